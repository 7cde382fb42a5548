#include "optimum_branching.h"

#include "disjoint_sets.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <utility>

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// Whether every vertex u sends exactly one edge to each other vertex, in ascending target order:
// the complete graphs that the driver builds.
bool complete_in_target_order(const DirectedGraph &graph) {
  const std::size_t n = graph.targets.size();
  for (std::uint32_t u = 0; u < n; ++u) {
    const std::vector<std::uint32_t> &targets = graph.targets[u];
    if (targets.size() != n - 1)
      return false;
    for (std::uint32_t i = 0; i < targets.size(); ++i)
      if (targets[i] != (i < u ? i : i + 1))
        return false;
  }
  return true;
}

// In such a graph, entry i of the entering edges of v comes from the vertex before or after it.
std::uint32_t column_source(std::uint32_t v, std::uint32_t i) {
  return i < v ? i : i + 1;
}

// ... and the edge u -> v is the out_index-th edge leaving u.
std::uint32_t complete_out_index(std::uint32_t u, std::uint32_t v) {
  return v < u ? v : v - 1;
}

// The entering weights of vertex v of such a graph as EdgeNodes with offset added.
std::vector<EdgeNode> column_nodes(std::uint32_t v, const std::vector<double> &weights,
                                   double offset) {
  std::vector<EdgeNode> nodes(weights.size());
  for (std::uint32_t i = 0; i < weights.size(); ++i) {
    const std::uint32_t source = column_source(v, i);
    nodes[i] = EdgeNode{source, complete_out_index(source, v), offset + weights[i]};
  }
  return nodes;
}

// A chosen edge as a node of the forest that records which choice superseded which. The edge's
// working weight is taken at the choice: it changes afterwards only when the edge has become
// internal to a contracted cycle, when it is never read again.
struct ForestNode {
  Edge edge;
  double weight;        // working weight when chosen
  std::uint32_t parent; // index into the forest, or none
  std::vector<std::uint32_t> children;
  bool removed;
};

struct Forest {
  std::vector<ForestNode> chosen;   // in the order chosen
  std::vector<std::uint32_t> stack; // nodes awaiting output
};

// Discards the path from x up to its forest root; the children of the nodes on it wait on the
// stack for their turn.
void remove_from_forest(Forest &forest, std::uint32_t x) {
  while (x != none) {
    ForestNode &node = forest.chosen[x];
    node.removed = true;
    for (const std::uint32_t child : node.children) {
      forest.stack.push_back(child);
      forest.chosen[child].parent = none;
    }
    std::vector<std::uint32_t>().swap(node.children);
    x = node.parent;
  }
}

// Merges two entering lists sorted by source vertex, dropping edges whose source lies inside the
// contracted component w and keeping one edge per source (p's only when q's weighs more).
std::vector<EdgeNode> merge_in_edges(const std::vector<EdgeNode> &p, const std::vector<EdgeNode> &q,
                                     DisjointSets &strong, std::uint32_t w) {
  std::vector<EdgeNode> merged;
  merged.reserve(p.size() + q.size());
  std::size_t i = 0;
  std::size_t j = 0;
  auto internal = [&](const EdgeNode &e) { return find(strong, e.source) == w; };
  for (;;) {
    while (i < p.size() && internal(p[i]))
      ++i;
    while (j < q.size() && internal(q[j]))
      ++j;
    if (i == p.size() && j == q.size())
      break;
    if (i == p.size()) {
      merged.push_back(q[j++]);
    } else if (j == q.size()) {
      merged.push_back(p[i++]);
    } else if (p[i].source < q[j].source) {
      merged.push_back(p[i++]);
    } else if (q[j].source < p[i].source) {
      merged.push_back(q[j++]);
    } else {
      merged.push_back(q[j].weight > p[i].weight ? p[i] : q[j]);
      ++i;
      ++j;
    }
  }
  return merged;
}

bool strictly_ascending_sources(const std::vector<EdgeNode> &list) {
  for (std::size_t k = 1; k < list.size(); ++k)
    if (list[k - 1].source >= list[k].source)
      return false;
  return true;
}

} // namespace

void sort_in_edges(std::vector<EdgeNode> &list) {
  // A list already in strictly ascending source order passes every pass unchanged.
  if (strictly_ascending_sources(list))
    return;
  std::vector<EdgeNode> scratch(list.size());
  for (unsigned shift = 0; shift < 32; shift += 8) {
    auto digit = [shift](const EdgeNode &e) { return (e.source >> shift) & 0xFFu; };
    std::array<std::size_t, 257> start{};
    for (const EdgeNode &e : list)
      ++start[digit(e) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (const EdgeNode &e : list)
      scratch[start[digit(e)]++] = e;
    std::size_t kept = 0;
    for (const EdgeNode &e : scratch) {
      if (kept > 0 && list[kept - 1].source == e.source) {
        if (list[kept - 1].weight > e.weight)
          list[kept - 1] = e;
      } else {
        list[kept++] = e;
      }
    }
    list.resize(kept);
    scratch.resize(kept);
  }
}

namespace {

// The per-component tables and working containers of one run, indexed by vertex number; a
// component is named by its representative in strong.
struct Components {
  // In a complete graph in target order, a vertex that has never been contracted keeps only the
  // weights of its entering edges, 8 bytes each, in source order (column_source): they are still
  // the working weights. At its first contraction they become EdgeNodes; its in_edges list stays
  // empty until then. Other graphs leave these lists empty.
  std::vector<std::vector<double>> entering_weights;
  std::vector<std::vector<EdgeNode>> in_edges;
  std::vector<std::vector<std::uint32_t>> cycle_edges; // forest indices
  std::vector<std::uint32_t> entering;                 // forest index or none
  std::vector<std::uint32_t> leaf_edge;                // forest index or none
  std::vector<double> offset;
  std::vector<std::uint32_t> root_vertex;
  std::vector<std::uint32_t> pending;
  std::vector<std::uint32_t> roots;
  DisjointSets strong;
  DisjointSets weak;
};

// The tables around the entering lists.
Components finish_components(Components c, std::uint32_t n,
                             std::span<const std::uint32_t> given_roots) {
  std::vector<bool> is_root(n, false);
  for (const std::uint32_t r : given_roots) {
    is_root[r] = true;
    c.roots.push_back(r);
  }
  c.cycle_edges.resize(n);
  c.entering.assign(n, none);
  c.leaf_edge.assign(n, none);
  c.offset.assign(n, 0.0);
  c.root_vertex.resize(n);
  std::iota(c.root_vertex.begin(), c.root_vertex.end(), 0u);
  c.strong = make_disjoint_sets(2 * n);
  c.weak = make_disjoint_sets(2 * n);
  // Pushed in ascending order, so the highest-numbered vertex is handled first.
  for (std::uint32_t i = 0; i < n; ++i)
    if (!is_root[i])
      c.pending.push_back(i);
  return c;
}

bool has_entering_weights(const Components &c, std::uint32_t v) {
  return v < c.entering_weights.size() && !c.entering_weights[v].empty();
}

// The entering list of every vertex, sorted, and the tables around them. The tables cover every
// vertex that an edge or a given root names, so a vertex that only sends edges is a root like any
// other vertex that nothing enters.
Components make_components(const DirectedGraph &graph, std::span<const std::uint32_t> given_roots) {
  std::vector<std::size_t> entering_count;
  for_each_edge(graph, [&](const Edge &e) {
    if (e.source == e.target)
      return;
    const std::size_t larger = std::max(e.source, e.target);
    if (larger >= entering_count.size())
      entering_count.resize(larger + 1, 0);
    ++entering_count[e.target];
  });
  std::size_t table_size = std::max<std::size_t>(entering_count.size(), 1);
  for (const std::uint32_t r : given_roots)
    table_size = std::max<std::size_t>(table_size, std::size_t{r} + 1);
  const auto n = static_cast<std::uint32_t>(table_size);

  Components c;
  c.in_edges.resize(n);
  const auto vertices = static_cast<std::uint32_t>(graph.targets.size());
  if (complete_in_target_order(graph)) {
    c.entering_weights.resize(n);
    for (std::uint32_t v = 0; v < vertices; ++v)
      c.entering_weights[v].resize(vertices - 1);
    for (std::uint32_t u = 0; u < vertices; ++u)
      for (std::uint32_t i = 0; i < graph.targets[u].size(); ++i) {
        const std::uint32_t v = graph.targets[u][i];
        c.entering_weights[v][u < v ? u : u - 1] = out_weight(graph, u, i).weight;
      }
    return finish_components(std::move(c), n, given_roots);
  }
  for (std::uint32_t v = 0; v < entering_count.size(); ++v)
    c.in_edges[v].reserve(entering_count[v]);
  std::vector<std::size_t>().swap(entering_count);
  for (std::uint32_t u = 0; u < vertices; ++u) {
    const std::vector<std::uint32_t> &targets = graph.targets[u];
    for (std::uint32_t out_index = 0; out_index < targets.size(); ++out_index)
      if (targets[out_index] != u)
        c.in_edges[targets[out_index]].push_back(
            EdgeNode{u, out_index, out_weight(graph, u, out_index).weight});
  }
  for (auto &list : c.in_edges)
    sort_in_edges(list);
  return finish_components(std::move(c), n, given_roots);
}

// best, just chosen to enter component v, closes a cycle of entering edges: contracts the cycle
// into one new pending component whose entering edges are the merged, reweighted lists of the
// cycle's components.
void contract_cycle(Components &c, const Forest &forest, std::uint32_t v, std::uint32_t best) {
  std::vector<std::uint32_t> cycle{best};
  std::vector<std::uint32_t> components{find(c.strong, forest.chosen[best].edge.target)};
  std::uint32_t heaviest = best;
  c.entering[v] = none;
  // The walk ends at v, the one component of the cycle without an entering edge.
  for (std::uint32_t u = find(c.strong, forest.chosen[best].edge.source); c.entering[u] != none;) {
    const std::uint32_t e = c.entering[u];
    cycle.push_back(e);
    components.push_back(u);
    if (forest.chosen[heaviest].weight < forest.chosen[e].weight)
      heaviest = e;
    u = find(c.strong, forest.chosen[e].edge.source);
  }
  for (const std::uint32_t e : cycle)
    c.offset[find(c.strong, forest.chosen[e].edge.target)] =
        forest.chosen[heaviest].weight - forest.chosen[e].weight;
  const std::uint32_t new_root = c.root_vertex[find(c.strong, forest.chosen[heaviest].edge.target)];
  std::uint32_t w = components.front();
  for (const std::uint32_t k : components) {
    union_sets(c.strong, k, w);
    w = find(c.strong, w);
  }
  c.root_vertex[w] = new_root;
  c.pending.push_back(w);
  c.cycle_edges[w] = std::move(cycle);
  for (const std::uint32_t k : components) {
    if (has_entering_weights(c, k)) {
      c.in_edges[k] = column_nodes(k, c.entering_weights[k], c.offset[k]);
      std::vector<double>().swap(c.entering_weights[k]);
      continue;
    }
    for (EdgeNode &e : c.in_edges[k])
      e.weight = c.offset[k] + e.weight;
  }
  // Lists of components that are merged away are never read again; release them at once.
  for (std::size_t i = 1; i < components.size(); ++i) {
    std::vector<EdgeNode> merged =
        merge_in_edges(c.in_edges[components[i]], c.in_edges[components[i - 1]], c.strong, w);
    c.in_edges[components[i]] = std::move(merged);
    std::vector<EdgeNode>().swap(c.in_edges[components[i - 1]]);
  }
  std::swap(c.in_edges[components.back()], c.in_edges[w]);
  c.offset[w] = 0.0;
}

// Reads the branching off the forest: the forest roots first, each output edge discarding the
// path of choices it supersedes.
void expand(Forest &forest, const Components &c, std::vector<Edge> &result) {
  for (std::uint32_t x = 0; x < forest.chosen.size(); ++x)
    if (forest.chosen[x].parent == none)
      forest.stack.push_back(x);
  for (const std::uint32_t r : c.roots)
    if (c.leaf_edge[r] != none)
      remove_from_forest(forest, c.leaf_edge[r]);
  while (!forest.stack.empty()) {
    const std::uint32_t x = forest.stack.back();
    forest.stack.pop_back();
    if (forest.chosen[x].removed)
      continue;
    const Edge edge = forest.chosen[x].edge;
    result.push_back(edge);
    remove_from_forest(forest, c.leaf_edge[edge.target]);
  }
}

// The position and weight of the first entry of least weight in a non-empty list. The least
// weight is kept in a local, not read back through a pointer, so that it can stay in a register.
template <typename Entry, typename WeightOf>
std::pair<std::size_t, double> first_lightest(const std::vector<Entry> &list, WeightOf weight_of) {
  std::size_t lightest_at = 0;
  double least = weight_of(list.front());
  for (std::size_t k = 1; k < list.size(); ++k) {
    const double weight = weight_of(list[k]);
    if (least > weight) {
      least = weight;
      lightest_at = k;
    }
  }
  return {lightest_at, least};
}

// The first edge of least working weight among those entering component v.
EdgeNode lightest_entering(const Components &c, std::uint32_t v) {
  if (has_entering_weights(c, v)) {
    const auto [at, weight] = first_lightest(c.entering_weights[v], [](double w) { return w; });
    const std::uint32_t source = column_source(v, static_cast<std::uint32_t>(at));
    return EdgeNode{source, complete_out_index(source, v), weight};
  }
  const std::vector<EdgeNode> &list = c.in_edges[v];
  return list[first_lightest(list, [](const EdgeNode &e) { return e.weight; }).first];
}

} // namespace

void minimum_branching(const DirectedGraph &graph, std::span<const std::uint32_t> given_roots,
                       std::vector<Edge> &result) {
  Components c = make_components(graph, given_roots);
  Forest forest;
  while (!c.pending.empty()) {
    const std::uint32_t v = c.pending.back();
    c.pending.pop_back();
    if (c.in_edges[v].empty() && !has_entering_weights(c, v)) {
      c.roots.push_back(c.root_vertex[v]);
      continue;
    }
    const EdgeNode lightest = lightest_entering(c, v);
    const auto best = static_cast<std::uint32_t>(forest.chosen.size());
    forest.chosen.push_back(
        ForestNode{Edge{lightest.source, graph.targets[lightest.source][lightest.out_index],
                        &out_weight(graph, lightest.source, lightest.out_index)},
                   lightest.weight,
                   none,
                   {},
                   false});
    for (const std::uint32_t child : c.cycle_edges[v]) {
      forest.chosen[child].parent = best;
      forest.chosen[best].children.push_back(child);
    }
    if (c.cycle_edges[v].empty())
      c.leaf_edge[v] = best;

    const Edge best_edge = forest.chosen[best].edge;
    const std::uint32_t weak_source = find(c.weak, best_edge.source);
    const std::uint32_t weak_target = find(c.weak, best_edge.target);
    if (weak_source != weak_target) {
      c.entering[v] = best;
      union_sets(c.weak, weak_source, weak_target);
    } else {
      contract_cycle(c, forest, v, best);
    }
  }
  expand(forest, c, result);
}
