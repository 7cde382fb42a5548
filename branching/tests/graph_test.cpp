/*
 * Pins down what the branching code relies on in its two data structures. The graph tests read
 * edges back through for_each_edge to check order, growth and stable weight records; the
 * disjoint-set tests look at parent and rank directly to check which representative survives a
 * union and how find shortens paths.
 */
#include "disjoint_sets.h"
#include "graph.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Copies the weights out of their records, so that edge lists compare by value.
std::vector<std::tuple<std::uint32_t, std::uint32_t, double>> edges_of(const DirectedGraph &g) {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, double>> edges;
  for_each_edge(
      g, [&](const Edge &e) { edges.emplace_back(e.source, e.target, e.weight_record->weight); });
  return edges;
}

} // namespace

TEST(DirectedGraph, ForEachEdgeGoesByVertexThenInsertionOrder) {
  DirectedGraph g = make_graph(3);
  EXPECT_TRUE(edges_of(g).empty());
  add_edge(g, 2, 0, 1.5);
  add_edge(g, 1, 2, -2.0);
  add_edge(g, 2, 1, 3.0);
  add_edge(g, 1, 1, 4.0);
  add_edge(g, 1, 2, 5.0); // parallel edges and loops are kept
  using E = std::tuple<std::uint32_t, std::uint32_t, double>;
  EXPECT_EQ(edges_of(g),
            (std::vector<E>{{1, 2, -2.0}, {1, 1, 4.0}, {1, 2, 5.0}, {2, 0, 1.5}, {2, 1, 3.0}}));
}

TEST(DirectedGraph, AddEdgeGrowsToItsEndpointsAndWeightRecordsStayPut) {
  DirectedGraph g = make_graph(0);
  const Edge first = add_edge(g, 0, 4, 7.0);
  EXPECT_EQ(vertex_count(g), 5u);
  add_edge(g, 6, 1, 1.0);
  EXPECT_EQ(vertex_count(g), 7u);
  // k % 5 stays within the existing vertices, so these edges lengthen the list of vertex 0 without
  // adding vertices.
  for (std::uint32_t k = 0; k < 1000; ++k)
    add_edge(g, 0, k % 5, k);
  EXPECT_EQ(first.source, 0u);
  EXPECT_EQ(first.target, 4u);
  EXPECT_EQ(first.weight_record->weight, 7.0);
  const EdgeWeight *presented = nullptr;
  for_each_edge(g, [&](const Edge &e) {
    if (presented == nullptr)
      presented = e.weight_record;
  });
  // The same address after 1000 more edges shows that the record was not moved, which an Edge kept
  // by a caller depends on.
  EXPECT_EQ(presented, first.weight_record);
  // Every weight of the 1001 edges of vertex 0 reads back as added, across its storage blocks.
  std::vector<double> weights;
  for_each_edge(g, [&](const Edge &e) {
    if (e.source == 0)
      weights.push_back(e.weight_record->weight);
  });
  ASSERT_EQ(weights.size(), 1001u);
  EXPECT_EQ(weights[0], 7.0);
  for (std::uint32_t k = 0; k < 1000; ++k)
    EXPECT_EQ(weights[k + 1], double(k)) << k;
}

TEST(DisjointSets, UnionOfSingletonsKeepsTheSecondAsRepresentative) {
  DisjointSets sets = make_disjoint_sets(4);
  union_sets(sets, 0, 1);
  EXPECT_EQ(find(sets, 0), 1u);
  EXPECT_EQ(sets.rank[1], 1);
  union_sets(sets, 2, 3);
  union_sets(sets, 1, 3); // equal ranks: the second argument's representative stays
  EXPECT_EQ(find(sets, 0), 3u);
  EXPECT_EQ(sets.rank[3], 2);
}

TEST(DisjointSets, UnionWithinOneSetChangesNothingButPaths) {
  DisjointSets sets = make_disjoint_sets(4);
  union_sets(sets, 0, 1);
  // Vertex 1 already has rank 1 and 2 has rank 0, so 1 stays the representative. The next union
  // then finds 0 and 2 in one set, where raising a rank would be wrong.
  union_sets(sets, 2, 1);
  const std::vector<std::uint8_t> ranks = sets.rank;
  union_sets(sets, 0, 2);
  EXPECT_EQ(sets.rank, ranks);
  EXPECT_EQ(find(sets, 0), find(sets, 2));
  EXPECT_EQ(find(sets, 3), 3u);
}

TEST(DisjointSets, UnionBeyondTheCapacityGrows) {
  DisjointSets sets = make_disjoint_sets(2);
  union_sets(sets, 1, 5);
  ASSERT_EQ(sets.parent.size(), 6u);
  EXPECT_EQ(find(sets, 1), 5u);
  EXPECT_EQ(find(sets, 4), 4u);
  // Takes 1 out from under 5 and makes it a set of its own again.
  make_set(sets, 1);
  EXPECT_EQ(find(sets, 1), 1u);
}

TEST(DisjointSets, FindCompressesTheWholePath) {
  DisjointSets sets = make_disjoint_sets(4);
  // A chain 0, 1, 2, 3 set by hand; after one find from 0 each vertex on it points straight at 3.
  sets.parent = {1, 2, 3, 3};
  EXPECT_EQ(find(sets, 0), 3u);
  EXPECT_EQ(sets.parent, (std::vector<std::uint32_t>{3, 3, 3, 3}));
}
