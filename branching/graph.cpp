/*
 * Stores a directed graph as one target list and one weight list per vertex, with matching
 * positions describing the same edge. Weights sit in blocks that are added to but never moved,
 * because each Edge returned by add_edge points at its weight record. The target lists are plain
 * vectors and may move as they grow.
 */
#include "graph.h"

#include <algorithm>

DirectedGraph make_graph(std::uint32_t vertex_count) {
  DirectedGraph graph;
  graph.targets.resize(vertex_count);
  graph.weights.resize(vertex_count);
  return graph;
}

namespace {

// Adds a block of at least count weights at the end.
void grow(OutWeights &w, std::size_t count) {
  auto block = std::make_unique_for_overwrite<EdgeWeight[]>(count);
  if (w.first == nullptr) {
    w.first = std::move(block);
    w.first_capacity = count;
  } else {
    // The block starts at the old capacity, so capacity may only be raised afterwards.
    w.later.push_back(OutWeights::Block{w.capacity, std::move(block)});
  }
  w.capacity += count;
}

} // namespace

// i must not lie in the first block, or there is no block before the one found. With later blocks
// starting at 64 and 128, i = 130 gives the second one, offset 2.
const EdgeWeight &later_weight(const OutWeights &weights, std::size_t i) {
  // The last block that starts at or before i.
  const auto block = std::upper_bound(
      weights.later.begin(), weights.later.end(), i,
      [](std::size_t index, const OutWeights::Block &b) { return index < b.start; });
  return (block - 1)->weights[i - (block - 1)->start];
}

Edge add_edge(DirectedGraph &graph, std::uint32_t u, std::uint32_t v, double w) {
  const std::uint32_t larger = std::max(u, v);
  if (larger >= graph.targets.size()) {
    graph.targets.resize(std::size_t{larger} + 1);
    graph.weights.resize(std::size_t{larger} + 1);
  }
  graph.targets[u].push_back(v);
  OutWeights &weights = graph.weights[u];
  // Without a reservation the capacity goes 64, 128, 256, doubling each time.
  if (weights.size == weights.capacity)
    grow(weights, std::max<std::size_t>(64, weights.capacity));
  // A new weight always falls in the last block.
  const std::size_t i = weights.size++;
  EdgeWeight &record = i < weights.first_capacity
                           ? weights.first[i]
                           : weights.later.back().weights[i - weights.later.back().start];
  record.weight = w;
  return Edge{u, v, &record};
}

void reserve_out_edges(DirectedGraph &graph, std::uint32_t u, std::size_t count) {
  graph.targets[u].reserve(graph.targets[u].size() + count);
  OutWeights &weights = graph.weights[u];
  if (weights.size + count > weights.capacity)
    grow(weights, weights.size + count - weights.capacity);
}

std::uint32_t vertex_count(const DirectedGraph &graph) {
  return static_cast<std::uint32_t>(graph.targets.size());
}
