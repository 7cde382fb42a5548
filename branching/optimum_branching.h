// Minimum-weight branching of a directed graph: every component that some edge enters is entered,
// so on a complete graph the result is a minimum-weight spanning arborescence.
#pragma once

#include "graph.h"

#include <cstdint>
#include <span>
#include <vector>

// The algorithm's record of one non-loop edge: where the graph keeps it (the out_index-th edge
// leaving source) and its working weight, which starts as the edge's weight and grows each time a
// cycle around the edge's target is contracted. The entering lists of contracted components hold
// these records themselves, 16 bytes each, so that scanning and merging them reads memory in order;
// in the complete graphs that the driver builds, a vertex not yet contracted keeps only the
// weights of its entering edges, 8 bytes each, their sources given by their places. The forest
// links of the chosen edges are kept apart, for those few edges only.
struct EdgeNode {
  std::uint32_t source;
  std::uint32_t out_index;
  double weight;
};

// Appends to result the edges of a minimum branching of graph in which the given roots receive no
// entering edge. Vertex numbers, of edges and roots alike, must stay below 2^31; a vertex that
// no edge enters is a root of the result. The graph is not changed.
void minimum_branching(const DirectedGraph &graph, std::span<const std::uint32_t> roots,
                       std::vector<Edge> &result);

// Sorts list by ascending source vertex with a stable radix sort, keeping one entry per source:
// the one of least working weight, the earlier of equally light ones.
void sort_in_edges(std::vector<EdgeNode> &list);
