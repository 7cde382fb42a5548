// The branching input parser and algorithm on arbitrary text, from a memory stream: the cost
// table, its graph, the branching without a root and grown from the last node, and its cost,
// which for tables of up to five nodes must be the least of all arborescences.
#include "cost_table.h"
#include "optimum_branching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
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

// The least cost of a spanning arborescence of a small table by trying every parent choice: root r
// (the given one, or each in turn) and for every other node a parent among the rest.
double brute_force_minimum(const std::vector<std::vector<double>> &rows, int given_root) {
  const int n = static_cast<int>(rows.size());
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < n; ++r) {
    if (given_root >= 0 && r != given_root)
      continue;
    std::vector<int> parent(n, 0);
    std::vector<int> choice(n, 0); // index among the n - 1 possible parents
    for (;;) {
      for (int v = 0; v < n; ++v)
        parent[v] = v == r ? -1 : (choice[v] < v ? choice[v] : choice[v] + 1);
      bool acyclic = true;
      for (int v = 0; v < n && acyclic; ++v) {
        int at = v;
        for (int steps = 0; at != -1 && acyclic; ++steps, at = parent[at])
          acyclic = steps <= n;
      }
      if (acyclic) {
        double cost = 0.0;
        for (int v = 0; v < n; ++v)
          if (v != r)
            cost += rows[parent[v]][v];
        best = std::min(best, cost);
      }
      int v = 0;
      for (; v < n; ++v) {
        if (v == r)
          continue;
        if (++choice[v] < n - 1)
          break;
        choice[v] = 0;
      }
      if (v == n)
        break;
    }
  }
  return best;
}

// Whether the costs are small enough that every sum of them is exact to a fine tolerance.
bool moderate(const std::vector<std::vector<double>> &rows, double *scale) {
  *scale = 1.0;
  for (const std::vector<double> &row : rows)
    for (double c : row) {
      if (!(std::fabs(c) < 1e100))
        return false;
      *scale += std::fabs(c);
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
  // Small tables are checked against every arborescence; the graph takes the costs over.
  const std::size_t n = static_cast<std::size_t>(table.node_count);
  const std::vector<std::vector<double>> small_rows =
      n <= 5 ? table.rows : std::vector<std::vector<double>>();
  const DirectedGraph graph = make_cost_graph(table);
  std::uint32_t root = 0;
  const bool has_root = !table.names.empty() && find_root(table, table.names.back(), &root);
  for (bool rooted : {false, true}) {
    if (rooted && !has_root)
      continue;
    std::vector<Edge> result;
    minimum_branching(graph, std::span<const std::uint32_t>(&root, rooted ? 1 : 0), result);
    const int root_checked = rooted ? static_cast<int>(root) : -1;
    if (!is_spanning_arborescence(result, n, root_checked))
      std::abort();
    const double cost = tree_cost(result);
    double scale = 1.0;
    if (n >= 2 && n <= 5 && moderate(small_rows, &scale) &&
        std::fabs(cost - brute_force_minimum(small_rows, root_checked)) > 1e-9 * scale)
      std::abort();
  }
  return 0;
}
