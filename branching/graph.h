// The weighted directed graph that the branching is computed on, and the edge handle that the
// result is returned in.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

// The weight of one edge. Each one lives inside its graph entry and keeps its address for the
// graph's lifetime, so an Edge can refer to it.
struct EdgeWeight {
  double weight;
};

// One out-edge entry: the vertex it enters and its owned weight.
struct OutEdge {
  std::uint32_t target;
  EdgeWeight weight;
};

// An adjacency-list graph; index = vertex number. A deque per vertex keeps every entry in place
// while later edges are appended, so weight records never move.
struct DirectedGraph {
  std::vector<std::deque<OutEdge>> vertices;
};

// A copyable handle of one graph edge, valid while the graph lives.
struct Edge {
  std::uint32_t source;
  std::uint32_t target;
  const EdgeWeight *weight_record;
};

// A graph of vertex_count vertices, all with empty out-edge lists.
DirectedGraph make_graph(std::uint32_t vertex_count);

// Appends the edge u -> v with weight w to u's out-edge list, first growing the graph when u or v
// is not below its vertex count. Self-loops and parallel edges are kept as added.
Edge add_edge(DirectedGraph &graph, std::uint32_t u, std::uint32_t v, double w);

// The number of vertices, which add_edge may have grown beyond the number made.
std::uint32_t vertex_count(const DirectedGraph &graph);

// Calls visit(Edge) for every edge: vertices in ascending number, each one's out-edges in the
// order they were added.
template <class Visit> void for_each_edge(const DirectedGraph &graph, Visit &&visit) {
  for (std::uint32_t u = 0; u < graph.vertices.size(); ++u)
    for (const OutEdge &out : graph.vertices[u])
      visit(Edge{u, out.target, &out.weight});
}
