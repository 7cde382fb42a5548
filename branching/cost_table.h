// The named cost table that branching reads, the complete graph built from it and the cost of a
// result in it.
#pragma once

#include "graph.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// N named nodes and the N x N costs between them; the cost of the edge k -> l is rows[k][l].
// Each row is a block of its own, allocated when it is read, so a count that the text does not
// back up costs no memory.
struct CostTable {
  std::int32_t node_count;
  std::vector<std::string> names;
  std::vector<std::vector<double>> rows;
};

enum class TableStatus {
  ok,
  read_error,    // a count, the names line or a cost could not be read
  names_missing, // the names line ran out before the last name
  too_large,     // the table and its graph cannot be held in memory
};

// Reads "<N> nodes" (the word may be left out), a line of names and N rows of N costs from in
// (which stays open) into *table. A name runs up to the next blank; costs must be finite numbers.
// Rows are read in turn after their node's name, so an unreadable row is reported before a
// missing later name. A negative count is a read error; text after the last row is ignored.
TableStatus read_cost_table(std::FILE *in, CostTable *table);

// Whether a table of node_count nodes, its graph and the branching's working records fit in this
// machine's memory; false for any count that does not.
bool table_fits_in_memory(std::int64_t node_count);

// The complete directed graph of the table: vertex k is node k, and every ordered pair of
// distinct nodes is an edge weighted by its cost, added in ascending target order. The costs move
// into the graph: each row is released once its edges are in, and the weights are the costs, bit
// for bit.
DirectedGraph make_cost_graph(CostTable &table);

// Sets *root to the last node whose name is exactly root_name; false when none has it.
bool find_root(const CostTable &table, std::string_view root_name, std::uint32_t *root);

// The sum of the weights, that is the table costs, of the edges, in their order.
double tree_cost(const std::vector<Edge> &edges);
