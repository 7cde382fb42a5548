#include "graph.h"

#include <algorithm>

DirectedGraph make_graph(std::uint32_t vertex_count) {
  DirectedGraph graph;
  graph.vertices.resize(vertex_count);
  return graph;
}

Edge add_edge(DirectedGraph &graph, std::uint32_t u, std::uint32_t v, double w) {
  const std::uint32_t larger = std::max(u, v);
  if (larger >= graph.vertices.size())
    graph.vertices.resize(std::size_t{larger} + 1);
  std::deque<OutEdge> &list = graph.vertices[u];
  list.push_back(OutEdge{v, EdgeWeight{w}});
  return Edge{u, v, &list.back().weight};
}

std::uint32_t vertex_count(const DirectedGraph &graph) {
  return static_cast<std::uint32_t>(graph.vertices.size());
}
