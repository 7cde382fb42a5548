/*
 * Tests minimum_branching on small graphs with known answers and on random ones against an
 * exhaustive search, and sort_in_edges on its own. Weight tables become graphs through
 * complete_graph, and branching_arcs reduces the result to pairs of source and target. For random
 * tables arborescence_cost first checks the shape of the result and adds up its cost, which must
 * then equal the optimum that brute_force_optimum finds.
 */
#include "optimum_branching.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

using Matrix = std::vector<std::vector<double>>;
using Arcs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The complete graph of a square weight table, edges added row by row as the driver adds them.
DirectedGraph complete_graph(const Matrix &w) {
  // w[k][l] is the cost of the edge from k to l; the diagonal is skipped, so the graph has no
  // loops.
  DirectedGraph g = make_graph(static_cast<std::uint32_t>(w.size()));
  for (std::uint32_t k = 0; k < w.size(); ++k)
    for (std::uint32_t l = 0; l < w.size(); ++l)
      if (k != l)
        add_edge(g, k, l, w[k][l]);
  return g;
}

// Without a root the list of roots stays empty and the algorithm chooses one itself. The arcs keep
// the order of the result, which some tests compare.
Arcs branching_arcs(const DirectedGraph &g, std::optional<std::uint32_t> root = std::nullopt) {
  std::vector<std::uint32_t> roots;
  if (root)
    roots.push_back(*root);
  std::vector<Edge> result;
  minimum_branching(g, roots, result);
  Arcs arcs;
  for (const Edge &e : result)
    arcs.emplace_back(e.source, e.target);
  return arcs;
}

constexpr double x = 0.0; // diagonal entries, never used

const Matrix four_vertices = {{x, 5, 1, 9}, {1, x, 7, 2}, {3, 1, x, 8}, {6, 2, 4, x}};
const Matrix three_equal = {{x, 1, 1}, {1, x, 1}, {1, 1, x}};

} // namespace

TEST(MinimumBranching, KnownTablesGiveTheirEdgesInOutputOrder) {
  // The arcs cost 1 + 1 + 2 = 4. The tree from root 3 below also costs 4, and its arcs show that
  // the output order need not run from the root outwards.
  EXPECT_EQ(branching_arcs(complete_graph(four_vertices)), (Arcs{{0, 2}, {2, 1}, {1, 3}}));
  EXPECT_EQ(branching_arcs(complete_graph(four_vertices), 3), (Arcs{{3, 1}, {0, 2}, {1, 0}}));
  EXPECT_EQ(branching_arcs(complete_graph(three_equal)), (Arcs{{0, 1}, {0, 2}}));
  EXPECT_EQ(branching_arcs(complete_graph(three_equal), 2), (Arcs{{2, 0}, {0, 1}}));
  const Matrix three = {{x, 1, 5}, {2, x, 1}, {3, 4, x}};
  EXPECT_EQ(branching_arcs(complete_graph(three)), (Arcs{{0, 1}, {1, 2}}));
  EXPECT_EQ(branching_arcs(complete_graph(three), 0), (Arcs{{0, 1}, {1, 2}}));
}

TEST(MinimumBranching, GraphsWithoutProperEdgesGiveNothing) {
  EXPECT_TRUE(branching_arcs(make_graph(0)).empty());
  EXPECT_TRUE(branching_arcs(make_graph(1), 0).empty());
  DirectedGraph loops = make_graph(1);
  // The negative weight would make the loop attractive if loops were considered.
  add_edge(loops, 0, 0, -5.0);
  EXPECT_TRUE(branching_arcs(loops).empty());
}

TEST(MinimumBranching, ParallelEdgesGiveTheLightestOneOfThem) {
  DirectedGraph g = make_graph(2);
  add_edge(g, 0, 1, 5.0);
  // The next edge weighs the same, so only the address of the weight record tells which of the two
  // was taken: the earlier one is expected.
  const Edge light = add_edge(g, 0, 1, 2.0);
  add_edge(g, 0, 1, 2.0);
  add_edge(g, 1, 0, 3.0);
  std::vector<Edge> result;
  minimum_branching(g, {}, result);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].source, 0u);
  EXPECT_EQ(result[0].target, 1u);
  EXPECT_EQ(result[0].weight_record, light.weight_record);
}

TEST(MinimumBranching, VertexThatOnlySendsEdgesBecomesARoot) {
  DirectedGraph g = make_graph(4);
  add_edge(g, 3, 0, 1.0);
  add_edge(g, 3, 1, 5.0);
  add_edge(g, 0, 1, 1.0);
  add_edge(g, 1, 0, 0.5);
  // The lightest entering edges of 0 and 1 form a cycle of cost 1.5. Entering it by 3 to 0
  // replaces 0.5 with 1.0 and gives 2.0; entering by 3 to 1 would give 5.5. Vertex 2 has no edges
  // and so appears in no arc.
  Arcs arcs = branching_arcs(g);
  std::sort(arcs.begin(), arcs.end());
  EXPECT_EQ(arcs, (Arcs{{0, 1}, {3, 0}}));
}

TEST(SortInEdges, KeepsTheLightestEarliestEdgePerSourceInSourceOrder) {
  // Sources that differ only in their higher bytes need every pass.
  const std::vector<std::pair<std::uint32_t, double>> input = {
      {0x01000003u, 4.0}, {3, 2.0}, {0x00010003u, 1.0}, {3, 1.0},  {0x01000003u, 4.0},
      {7, 0.0},           {3, 1.0}, {0x00010003u, 0.5}, {7, -1.0}, {0xFF000000u, 9.0}};
  std::vector<EdgeNode> list;
  // The second field records the position in the input, which shows which of several equal edges
  // survived: source 3 has weight 1.0 at positions 3 and 6, and 3 is kept.
  for (std::uint32_t k = 0; k < input.size(); ++k)
    list.push_back(EdgeNode{input[k].first, k, input[k].second});
  sort_in_edges(list);
  // (source, position in the input) of the survivors
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {3, 3}, {7, 8}, {0x00010003u, 7}, {0x01000003u, 0}, {0xFF000000u, 9}};
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].source, expected[k].first) << k;
    EXPECT_EQ(list[k].out_index, expected[k].second) << k;
  }
}

namespace {

// Marks a vertex whose parent is still open, as distinct from -1 for the root.
constexpr int unset = -2;

// Exhaustive search over parent choices, cut off only where even the lightest entering edges of
// the vertices still open cannot beat the best tree found so far.
struct BruteForce {
  const Matrix &w;
  // The vertices other than the root, in the order in which extend gives them parents.
  std::vector<int> order;
  std::vector<int> parent;
  // The least weight entering each vertex from any other, a floor for what its parent choice can
  // cost.
  std::vector<double> lightest_in;
  double best = std::numeric_limits<double>::infinity();

  // Tells whether v is from itself or one of its ancestors. The walk ends at the root or at an
  // open vertex, and it cannot circle because extend refuses each parent that would close a cycle.
  bool reaches(int from, int v) const {
    for (int u = from; u >= 0; u = parent[u]) {
      if (u == v)
        return true;
      if (parent[u] == unset)
        return false;
    }
    return false;
  }

  void extend(std::size_t depth, double cost) {
    double bound = cost;
    for (std::size_t k = depth; k < order.size(); ++k)
      bound += lightest_in[order[k]];
    // A tie is cut off too, so a complete choice that gets past this line is strictly better than
    // best. The bound also holds for negative weights, since no parent costs less than the
    // lightest one.
    if (bound >= best)
      return;
    if (depth == order.size()) {
      best = cost;
      return;
    }
    const int v = order[depth];
    for (int p = 0; p < static_cast<int>(w.size()); ++p) {
      if (p == v || reaches(p, v))
        continue;
      parent[v] = p;
      extend(depth + 1, cost + w[p][v]);
      // Reopens v before the next candidate and before returning, because reaches reads the
      // parents of the whole partial tree.
      parent[v] = unset;
    }
  }
};

double brute_force_optimum(const Matrix &w, std::optional<int> root) {
  const int n = static_cast<int>(w.size());
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < n; ++r) {
    if (root && r != *root)
      continue;
    // Starting from the best of the earlier roots lets the bound cut this search from its first
    // step.
    BruteForce search{w, {}, std::vector<int>(n, unset), std::vector<double>(n), best};
    search.parent[r] = -1;
    for (int v = 0; v < n; ++v) {
      if (v == r)
        continue;
      search.order.push_back(v);
      search.lightest_in[v] = std::numeric_limits<double>::infinity();
      for (int p = 0; p < n; ++p)
        if (p != v)
          search.lightest_in[v] = std::min(search.lightest_in[v], w[p][v]);
    }
    search.extend(0, 0.0);
    best = std::min(best, search.best);
  }
  // With no vertices the loop never runs and best would still be infinite.
  return n <= 1 ? 0.0 : best;
}

// Checks that arcs form a spanning arborescence of n vertices (rooted at root when given) and
// returns its cost.
double arborescence_cost(const Matrix &w, const Arcs &arcs, std::optional<std::uint32_t> root) {
  const auto n = static_cast<std::uint32_t>(w.size());
  if (n == 0) {
    EXPECT_TRUE(arcs.empty());
    return 0.0;
  }
  EXPECT_EQ(arcs.size(), n - 1);
  std::vector<int> parent(n, -1);
  double cost = 0.0;
  for (const auto &[s, t] : arcs) {
    EXPECT_EQ(parent[t], -1) << "vertex " << t << " entered twice";
    EXPECT_NE(s, t);
    if (root) {
      EXPECT_NE(t, *root);
    }
    parent[t] = static_cast<int>(s);
    cost += w[s][t];
  }
  for (std::uint32_t v = 0; v < n; ++v) {
    std::uint32_t steps = 0;
    // A path in a tree has at most n - 1 steps. On a cycle the limit stops the walk at n + 1,
    // which the check below reports.
    for (int u = static_cast<int>(v); parent[u] >= 0 && steps <= n; u = parent[u])
      ++steps;
    EXPECT_LE(steps, n) << "cycle through vertex " << v;
  }
  return cost;
}

} // namespace

TEST(MinimumBranching, RandomCompleteGraphsGiveAnOptimalSpanningArborescence) {
  std::mt19937 rng(20261222);
  for (std::uint32_t n = 1; n <= 8; ++n) {
    // The ranges vary with the trial: trial 0 draws from -4 to 3, trial 1 from 0 to 40, trial 2
    // from -4 to 40 and trial 3 from 0 to 3.
    for (int trial = 0; trial < 25; ++trial) {
      // Small integer weights make ties common and keep every sum exact.
      std::uniform_int_distribution<int> weight(trial % 2 == 0 ? -4 : 0, trial % 3 == 0 ? 3 : 40);
      Matrix w(n, std::vector<double>(n, 0.0));
      for (auto &row : w)
        for (double &c : row)
          c = weight(rng);
      const DirectedGraph g = complete_graph(w);
      const Arcs free_arcs = branching_arcs(g);
      EXPECT_EQ(arborescence_cost(w, free_arcs, std::nullopt), brute_force_optimum(w, std::nullopt))
          << "n " << n << " trial " << trial;
      const auto root = static_cast<std::uint32_t>(rng() % n);
      const Arcs rooted_arcs = branching_arcs(g, root);
      EXPECT_EQ(arborescence_cost(w, rooted_arcs, root),
                brute_force_optimum(w, static_cast<int>(root)))
          << "n " << n << " trial " << trial << " root " << root;
    }
  }
}

// A complete graph with a second, parallel edge into every other vertex is no longer the driver's
// kind of graph: its entering lists are sorted records from the start, the parallel edges among
// them.
TEST(MinimumBranching, ParallelEdgesInACompleteGraphGiveAnOptimalSpanningArborescence) {
  std::mt19937 rng(7);
  for (std::uint32_t n = 2; n <= 7; ++n) {
    for (int trial = 0; trial < 25; ++trial) {
      std::uniform_int_distribution<int> weight(-3, 12);
      Matrix w(n, std::vector<double>(n, 0.0));
      for (auto &row : w)
        for (double &c : row)
          c = weight(rng);
      DirectedGraph g = complete_graph(w);
      // The table as it would be with parallel edges merged to their lightest, which is what the
      // exhaustive search can work on.
      Matrix lightest = w;
      for (std::uint32_t t = 0; t < n; t += 2) {
        // The offset from t lies between 1 and n - 1, so s is never t: for n = 4 and t = 2 it
        // gives 3, 0 or 1.
        const std::uint32_t s = (t + 1 + rng() % (n - 1)) % n;
        const double parallel = weight(rng);
        add_edge(g, s, t, parallel);
        lightest[s][t] = std::min(lightest[s][t], parallel);
      }
      std::vector<Edge> result;
      minimum_branching(g, {}, result);
      Arcs arcs;
      double cost = 0.0;
      for (const Edge &e : result) {
        arcs.emplace_back(e.source, e.target);
        // Adding the weights of the chosen records, not the table's, exposes a result that took
        // the heavier of two parallel edges.
        cost += e.weight_record->weight;
      }
      // Called for its checks of the shape alone; the cost it returns comes from the table and is
      // not used.
      arborescence_cost(lightest, arcs, std::nullopt);
      EXPECT_EQ(cost, brute_force_optimum(lightest, std::nullopt))
          << "n " << n << " trial " << trial;
    }
  }
}
