// The weighted directed graph that the branching is computed on, and the edge handle that the
// result is returned in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The weight of one edge. Each one lives inside its graph entry and keeps its address for the
// graph's lifetime, so an Edge can refer to it.
struct EdgeWeight {
  double weight;
};

// The weights of one vertex's out-edges, in blocks that never move once made, so each weight
// keeps its address while later edges are appended and an Edge can point to it. The first block is
// as large as the first reservation (or 64); each later one as large as needed or as all before it.
struct OutWeights {
  std::unique_ptr<EdgeWeight[]> first;
  std::size_t first_capacity = 0;
  struct Block {
    std::size_t start; // index of its first weight
    std::unique_ptr<EdgeWeight[]> weights;
  };
  std::vector<Block> later;
  std::size_t size = 0;
  std::size_t capacity = 0; // of all blocks
};

// An adjacency-list graph; index = vertex number. The out-edges of vertex u, in the order they
// were added: entry i enters targets[u][i] and owns weight i of weights[u]. 12 bytes an edge.
struct DirectedGraph {
  std::vector<std::vector<std::uint32_t>> targets;
  std::vector<OutWeights> weights;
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

// Makes room for count more out-edges of u, which must be below the vertex count, so that adding
// them reallocates nothing.
void reserve_out_edges(DirectedGraph &graph, std::uint32_t u, std::size_t count);

// The number of vertices, which add_edge may have grown beyond the number made.
std::uint32_t vertex_count(const DirectedGraph &graph);

// Weight i of a vertex's out-edges, i below their count.
const EdgeWeight &later_weight(const OutWeights &weights, std::size_t i);
inline const EdgeWeight &out_weight(const DirectedGraph &graph, std::uint32_t u, std::size_t i) {
  const OutWeights &weights = graph.weights[u];
  return i < weights.first_capacity ? weights.first[i] : later_weight(weights, i);
}

// Calls visit(Edge) for every edge: vertices in ascending number, each one's out-edges in the
// order they were added.
template <class Visit> void for_each_edge(const DirectedGraph &graph, Visit &&visit) {
  for (std::uint32_t u = 0; u < graph.targets.size(); ++u)
    for (std::size_t i = 0; i < graph.targets[u].size(); ++i)
      visit(Edge{u, graph.targets[u][i], &out_weight(graph, u, i)});
}
