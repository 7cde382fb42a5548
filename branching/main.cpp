// branching: reads a named cost table and prints a minimum-cost spanning arborescence over it,
// optionally grown from a named root.
#include "close_stdout.h"
#include "cost_table.h"
#include "heap_pages.h"
#include "koralin_version.h"
#include "optimum_branching.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <span>
#include <sys/stat.h>
#include <vector>

namespace {

struct BranchingRequest {
  const char *path;      // input file, or nullptr for standard input
  const char *root_name; // text after "-root=", or nullptr
};

// "-root=" counts only as the last argument; the first other argument is the input file and any
// further ones are ignored.
BranchingRequest parse_branching_request(int argc, char **argv) {
  BranchingRequest request{nullptr, nullptr};
  int remaining = argc - 1;
  if (remaining > 0 && std::strncmp(argv[argc - 1], "-root=", 6) == 0) {
    request.root_name = argv[argc - 1] + 6;
    --remaining;
  }
  if (remaining > 0)
    request.path = argv[1];
  return request;
}

// The report counts only when standard output took all of it. std::cout is synchronised with
// stdio, so a write it could not make is in stdout's error flag.
int finish_report() {
  const int error = close_stdout();
  if (error == 0)
    return 0;
  std::fprintf(stderr, "error writing the report: %s\n", std::strerror(error));
  return 1;
}

int run(const BranchingRequest &request, std::FILE *in) {
  CostTable table;
  switch (read_cost_table(in, &table)) {
  case TableStatus::ok:
    break;
  case TableStatus::read_error:
    std::fprintf(stderr, "error reading input file\n");
    return 1;
  case TableStatus::names_missing:
    std::fprintf(stderr, "names missing in input file\n");
    return 1;
  case TableStatus::too_large:
    std::fprintf(stderr, "cost table too large to hold in memory\n");
    return 1;
  }
  const DirectedGraph graph = make_cost_graph(table);
  std::uint32_t root = 0;
  const bool has_root = request.root_name != nullptr && find_root(table, request.root_name, &root);
  if (request.root_name != nullptr && !has_root) {
    std::fprintf(stderr, "No such root.\n");
    return -1;
  }
  std::vector<Edge> result;
  minimum_branching(graph, std::span<const std::uint32_t>(&root, has_root ? 1 : 0), result);

  std::cout << "This is the minimum branching\n";
  for (const Edge &e : result)
    std::cout << "(" << table.names[e.source] << ", " << table.names[e.target] << ")\n";
  std::cout << "Tree cost = " << tree_cost(result) << "\n";
  return finish_report();
}

} // namespace

constexpr const char *help =
    "Usage: branching [costs-file] [-root=NAME]\n"
    "Reads a cost table (a header \"N nodes\", a line of N names, then N rows of N costs) from\n"
    "the file or standard input and prints a minimum-cost spanning arborescence over the nodes and\n"
    "its total cost; with -root=NAME it grows from the last node of that name.\n";

int main(int argc, char **argv) {
  if (is_sole_info_request(argc, argv))
    return print_program_info("branching", help, argv[1]);
  const BranchingRequest request = parse_branching_request(argc, argv);
  std::FILE *in = request.path != nullptr ? std::fopen(request.path, "rb") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "Cannot open %s.\n", request.path);
    return 1;
  }
  // The table's text takes about a quarter of the memory that its rows, graph and entering
  // lists take.
  struct stat info {};
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode))
    reserve_heap_in_huge_pages(4 * static_cast<std::size_t>(info.st_size));
  try {
    return run(request, in);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "cost table too large to hold in memory\n");
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "branching: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "branching: unexpected failure\n");
    return 1;
  }
}
