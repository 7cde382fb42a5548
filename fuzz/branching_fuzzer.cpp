// The branching input parser and algorithm on arbitrary text, from a memory stream: the cost
// table, its graph, the branching without a root and grown from the last node, and its cost.
#include "cost_table.h"
#include "optimum_branching.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

// N - 1 edges between the n nodes, each node entered at most once and never the given root
// (-1: any), and no cycle: following the entering edges from any node ends at the one root.
bool is_spanning_arborescence(const std::vector<Edge> &edges, std::size_t n, int root) {
  if (n == 0)
    return edges.empty();
  if (edges.size() != n - 1)
    return false;
  std::vector<long> parent(n, -1);
  for (const Edge &e : edges) {
    if (e.source >= n || e.target >= n || e.source == e.target || parent[e.target] != -1 ||
        static_cast<long>(e.target) == root)
      return false;
    parent[e.target] = e.source;
  }
  for (std::size_t v = 0; v < n; ++v) {
    long at = static_cast<long>(v);
    for (std::size_t steps = 0; parent[at] != -1; ++steps) {
      if (steps == n)
        return false;
      at = parent[at];
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0; // a memory stream needs at least one byte
  std::vector<std::uint8_t> bytes(data, data + size);
  FILE *in = fmemopen(bytes.data(), bytes.size(), "rb");
  if (in == nullptr)
    return 0;
  CostTable table;
  const TableStatus status = read_cost_table(in, &table);
  std::fclose(in);
  if (status != TableStatus::ok)
    return 0;
  const DirectedGraph graph = make_cost_graph(table);
  std::uint32_t root = 0;
  const bool has_root =
      !table.names.empty() && find_root(table, table.names.back(), &root);
  for (bool rooted : {false, true}) {
    if (rooted && !has_root)
      continue;
    std::vector<Edge> result;
    minimum_branching(graph, std::span<const std::uint32_t>(&root, rooted ? 1 : 0), result);
    if (!is_spanning_arborescence(result, static_cast<std::size_t>(table.node_count),
                                  rooted ? static_cast<int>(root) : -1))
      std::abort();
    (void)tree_cost(result);
  }
  return 0;
}
