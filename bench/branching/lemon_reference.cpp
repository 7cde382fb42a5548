// Reference timing: the same cost-table files solved with LEMON's MinCostArborescence. Reads the
// table with one strtod pass over the whole text; without a root, a virtual root joined to every
// node by one very expensive arc stands in for the free choice of root.
#include <lemon/min_cost_arborescence.h>
#include <lemon/smart_graph.h>

#include "table_text.h"
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s table [root-index]\n", argv[0]);
    return 1;
  }
  std::string text;
  if (!read_table_text(argv[1], &text))
    return 1;
  const char *p = text.c_str();
  char *end = nullptr;
  const long n = std::strtol(p, &end, 10);
  p = std::strchr(end, '\n') + 1; // rest of the header
  p = std::strchr(p, '\n') + 1;   // names
  std::vector<double> costs(static_cast<std::size_t>(n * n));
  double magnitude = 1.0;
  for (double &c : costs) {
    c = std::strtod(p, &end);
    p = end;
    magnitude += std::fabs(c);
  }

  lemon::SmartDigraph graph;
  graph.reserveNode(static_cast<int>(n + 1));
  graph.reserveArc(static_cast<int>(n * n));
  std::vector<lemon::SmartDigraph::Node> nodes;
  for (long i = 0; i <= n; ++i)
    nodes.push_back(graph.addNode());
  lemon::SmartDigraph::ArcMap<double> weight(graph);
  for (long k = 0; k < n; ++k)
    for (long l = 0; l < n; ++l)
      if (k != l)
        weight[graph.addArc(nodes[k], nodes[l])] = costs[static_cast<std::size_t>(k * n + l)];
  lemon::SmartDigraph::Node root = nodes[n];
  if (argc > 2) {
    root = nodes[std::atol(argv[2])];
  } else {
    for (long l = 0; l < n; ++l)
      weight[graph.addArc(nodes[n], nodes[l])] = magnitude;
  }
  lemon::MinCostArborescence<lemon::SmartDigraph, lemon::SmartDigraph::ArcMap<double>> mca(graph,
                                                                                           weight);
  mca.run(root);
  const double total = mca.arborescenceCost() - (argc > 2 ? 0.0 : magnitude);
  std::printf("Tree cost = %g\n", total);
  return 0;
}
