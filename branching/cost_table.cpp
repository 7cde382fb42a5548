#include "cost_table.h"

#include "cost_scan.h"
#include "optimum_branching.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// The input is read in large blocks and parsed in place: a stream conversion per number would take
// several times as long as the branching itself.
struct TextReader {
  std::FILE *in;
  std::vector<char> buffer;
  std::size_t begin; // first unread character
  std::size_t end;   // one past the last character read
  bool at_eof;
};

constexpr std::size_t block_size = std::size_t{1} << 20;
// Numbers are scanned with at least this much text ahead, so that the end of a block seldom cuts
// one (a cut one is scanned again).
constexpr std::size_t lookahead = 64;

// Keeps the unread text and appends more of the input, growing the buffer when the unread text
// fills it. False when the input has nothing more.
bool refill(TextReader &r) {
  if (r.at_eof)
    return false;
  if (r.begin > 0) {
    std::memmove(r.buffer.data(), r.buffer.data() + r.begin, r.end - r.begin);
    r.end -= r.begin;
    r.begin = 0;
  }
  if (r.end == r.buffer.size())
    r.buffer.resize(r.buffer.size() * 2);
  const std::size_t got = std::fread(r.buffer.data() + r.end, 1, r.buffer.size() - r.end, r.in);
  if (got == 0) {
    r.at_eof = true;
    return false;
  }
  r.end += got;
  return true;
}

// Reads on until wanted characters are unread or the input ends; returns how many are unread.
std::size_t available(TextReader &r, std::size_t wanted) {
  while (r.end - r.begin < wanted && refill(r)) {
  }
  return r.end - r.begin;
}

void skip_blanks(TextReader &r) {
  do {
    while (r.begin < r.end && is_blank(r.buffer[r.begin]))
      ++r.begin;
  } while (r.begin == r.end && refill(r));
}

// "%d": blanks, an optional sign and at least one digit. Counts beyond any table size saturate.
bool read_count(TextReader &r, std::int64_t *count) {
  skip_blanks(r);
  bool negative = false;
  if (available(r, 1) > 0 && (r.buffer[r.begin] == '+' || r.buffer[r.begin] == '-')) {
    negative = r.buffer[r.begin] == '-';
    ++r.begin;
  }
  constexpr std::int64_t saturated = std::int64_t{1} << 40;
  std::int64_t value = 0;
  bool got_digit = false;
  while (available(r, 1) > 0 && is_digit(r.buffer[r.begin])) {
    value = std::min(saturated, value * 10 + (r.buffer[r.begin] - '0'));
    got_digit = true;
    ++r.begin;
  }
  *count = negative ? -value : value;
  return got_digit;
}

// After the count: blanks, then the word nodes and the blanks after it when the whole word stands
// there. A name that merely starts with the same letters is left whole.
void skip_nodes_word(TextReader &r) {
  skip_blanks(r);
  const std::size_t have = available(r, 6);
  const char *text = r.buffer.data() + r.begin;
  if (have >= 5 && std::memcmp(text, "nodes", 5) == 0 && (have == 5 || is_blank(text[5]))) {
    r.begin += 5;
    skip_blanks(r);
  }
}

// Everything up to and including the next line feed, however long. False when the input is
// already exhausted.
bool read_line(TextReader &r, std::string *line) {
  if (available(r, 1) == 0)
    return false;
  while (available(r, 1) > 0) {
    const char *start = r.buffer.data() + r.begin;
    const auto *feed = static_cast<const char *>(std::memchr(start, '\n', r.end - r.begin));
    const std::size_t length = feed != nullptr ? feed + 1 - start : r.end - r.begin;
    line->append(start, length);
    r.begin += length;
    if (feed != nullptr)
      break;
  }
  return true;
}

// " %lf", with the number parsed in the buffer; a cost must be finite.
bool read_cost(TextReader &r, double *cost) {
  skip_blanks(r);
  available(r, lookahead);
  for (;;) {
    const CostScan scan = scan_cost(r.buffer.data() + r.begin, r.buffer.data() + r.end);
    if (r.begin + scan.length == r.end && refill(r))
      continue;
    r.begin += scan.length;
    *cost = scan.value;
    return scan.converted;
  }
}

} // namespace

TableStatus read_cost_table(std::FILE *in, CostTable *table) {
  TextReader reader{in, std::vector<char>(block_size), 0, 0, false};
  std::int64_t count = 0;
  if (!read_count(reader, &count) || count < 0)
    return TableStatus::read_error;
  if (!table_fits_in_memory(count))
    return TableStatus::too_large;
  skip_nodes_word(reader);
  std::string line;
  if (!read_line(reader, &line))
    return TableStatus::read_error;
  // Names end where a C string would: at the first '\0' of the line.
  const std::string_view text(line.c_str());

  const auto n = static_cast<std::size_t>(count);
  table->node_count = static_cast<std::int32_t>(count);
  table->names.clear();
  table->names.reserve(n);
  table->rows.clear();
  table->rows.reserve(n);
  std::size_t position = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (position >= text.size())
      return TableStatus::names_missing;
    std::size_t stop = position;
    while (stop < text.size() && !is_blank(text[stop]))
      ++stop;
    table->names.emplace_back(text.substr(position, stop - position));
    position = stop < text.size() ? stop + 1 : stop;
    std::vector<double> &row = table->rows.emplace_back();
    row.reserve(n);
    for (std::size_t l = 0; l < n; ++l) {
      double cost = 0.0;
      if (!read_cost(reader, &cost))
        return TableStatus::read_error;
      row.push_back(cost);
    }
  }
  return TableStatus::ok;
}

bool table_fits_in_memory(std::int64_t node_count) {
  // Edges are numbered in 32 bits, so N (N - 1) must stay below 2^32.
  if (node_count < 0 || node_count > 65536)
    return false;
  const auto n = static_cast<std::uint64_t>(node_count);
  // Per edge: its cost in the row, its target and weight in the graph, and its place in an
  // entering list (source and position, two 32-bit numbers).
  const std::uint64_t per_edge =
      sizeof(double) + sizeof(std::uint32_t) + sizeof(EdgeWeight) + 2 * sizeof(std::uint32_t);
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0)
    return true;
  return n * n * per_edge <=
         static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

DirectedGraph make_cost_graph(CostTable &table) {
  const auto n = static_cast<std::uint32_t>(table.node_count);
  DirectedGraph graph = make_graph(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    reserve_out_edges(graph, k, n - 1);
    for (std::uint32_t l = 0; l < n; ++l)
      if (l != k)
        add_edge(graph, k, l, table.rows[k][l]);
    // The graph now holds the row; its memory goes to the graph and the branching.
    std::vector<double>().swap(table.rows[k]);
  }
  return graph;
}

bool find_root(const CostTable &table, std::string_view root_name, std::uint32_t *root) {
  bool found = false;
  for (std::uint32_t k = 0; k < table.names.size(); ++k) {
    if (table.names[k] == root_name) {
      *root = k;
      found = true;
    }
  }
  return found;
}

double tree_cost(const std::vector<Edge> &edges) {
  double total = 0.0;
  for (const Edge &e : edges)
    total += e.weight_record->weight;
  return total;
}
