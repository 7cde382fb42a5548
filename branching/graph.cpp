#include "graph.h"

#include <algorithm>

DirectedGraph make_graph(std::uint32_t vertex_count) {
  DirectedGraph graph;
  graph.targets.resize(vertex_count);
  graph.weights.resize(vertex_count);
  return graph;
}

Edge add_edge(DirectedGraph &graph, std::uint32_t u, std::uint32_t v, double w) {
  const std::uint32_t larger = std::max(u, v);
  if (larger >= graph.targets.size()) {
    graph.targets.resize(std::size_t{larger} + 1);
    graph.weights.resize(std::size_t{larger} + 1);
  }
  graph.targets[u].push_back(v);
  graph.weights[u].push_back(EdgeWeight{w});
  return Edge{u, v, &graph.weights[u].back()};
}

void reserve_out_edges(DirectedGraph &graph, std::uint32_t u, std::size_t count) {
  graph.targets[u].reserve(graph.targets[u].size() + count);
}

std::uint32_t vertex_count(const DirectedGraph &graph) {
  return static_cast<std::uint32_t>(graph.targets.size());
}
