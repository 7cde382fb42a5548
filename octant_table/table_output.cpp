#include "table_output.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace {

template <typename Number> std::string shortest(Number value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string quoted(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '"')
      out += '"';
    out += ch;
  }
  return out + '"';
}

nlohmann::json json_value(const TableCell &cell) {
  if (const auto *whole = std::get_if<std::int64_t>(&cell))
    return *whole;
  if (const auto *real = std::get_if<double>(&cell))
    return *real;
  if (const auto *text = std::get_if<std::string>(&cell))
    return *text;
  return nullptr;
}

void write_csv_row(FILE *out, const TableRow &row) {
  std::string line;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c > 0)
      line += ',';
    line += csv_field(row[c]);
  }
  line += '\n';
  std::fputs(line.c_str(), out);
}

// Every key and value is written by the library, one at a time: a JSON object or array of the
// library allocates while it is destroyed, which an allocation failure would turn into a crash,
// where lone numbers and texts free without allocating. Names come from a file and need not be
// valid UTF-8: bad bytes become U+FFFD, not a failure.
void write_json_row(FILE *out, const TableRow &row, bool first) {
  std::string text = first ? "[\n{" : ",\n{";
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c > 0)
      text += ',';
    text += nlohmann::json(kTableColumns[c]).dump();
    text += ':';
    text += json_value(row[c]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  text += '}';
  std::fputs(text.c_str(), out);
}

} // namespace

std::string csv_field(const TableCell &cell) {
  if (const auto *whole = std::get_if<std::int64_t>(&cell))
    return shortest(*whole);
  if (const auto *real = std::get_if<double>(&cell))
    return shortest(*real);
  if (const auto *text = std::get_if<std::string>(&cell))
    return quoted(*text);
  return {};
}

bool write_table(FILE *out, TableFormat format, const std::vector<TableObject> &objects,
                 const SectorTree &tree) {
  if (format == TableFormat::csv) {
    TableRow header;
    for (std::size_t c = 0; c < header.size(); ++c)
      header[c] = std::string(kTableColumns[c]);
    write_csv_row(out, header);
  }
  bool first = true;
  for_each_table_row(objects, tree, [&](const TableRow &row) {
    if (format == TableFormat::csv)
      write_csv_row(out, row);
    else
      write_json_row(out, row, first);
    first = false;
  });
  if (format == TableFormat::json)
    std::fputs(first ? "[]\n" : "\n]\n", out);
  return std::ferror(out) == 0;
}

void warn_of_failed_axes(FILE *err, const std::vector<TableObject> &objects,
                         const SectorTree &tree) {
  const std::vector<SectorPlace> places = sector_places(tree);
  for (const TableObject &object : objects)
    for (int n = 0; n < tree.count; ++n)
      if (object.sectors[n].mass > 0 && object.sectors[n].axes_failed) {
        const std::string label =
            object.label ? "label " + std::to_string(*object.label) + " " : std::string();
        std::fprintf(err, "octant_table: %ssector %s: cannot compute eigenvectors\n", label.c_str(),
                     places[n].path.c_str());
      }
}
