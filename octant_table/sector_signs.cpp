/*
 * Replaces the arbitrary signs of computed eigenvectors with signs fixed by world directions, and
 * obtains those directions from a CSV table. read_reference_axes parses the table into a map keyed
 * by label, then sector path; targets_by_number turns one label's entries into a vector indexed by
 * sector number; orient_axes applies one such entry to one sector's axes. No state is shared
 * beyond what callers pass along, and an empty map is valid: it leaves each target absent.
 */
#include "sector_signs.h"

#include "input_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

double dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The fields of one CSV line as the table writes them: quoted where they hold a comma or a
// quote, quotes inside doubled.
std::vector<std::string> csv_fields(const std::string &line) {
  // Starting with one field makes an empty line give one empty field, which the caller's field
  // count then rejects.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      fields.emplace_back();
    } else if (ch != '\r' || quoted) {
      // A carriage return outside quotes is dropped, so the last field of a CRLF line still
      // matches a column name or parses as a number.
      fields.back() += ch;
    }
  }
  return fields;
}

bool read_number(const std::string &text, double *value) {
  if (text.empty())
    return false;
  char *end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed and the result finite: "1.5x", "nan" and "inf" are refused.
  return *end == '\0' && std::isfinite(*value);
}

} // namespace

double orient_axes(const SceneWorld &frame, const AxisTargets &targets, double axes[9]) {
  double world[9];
  for (int i = 0; i < 3; ++i)
    KWorldVector(&frame, axes + 3 * i, world + 3 * i);
  // A dot product this close to 0 is a tie that rounding would decide (a sector lying in a plane
  // of the grid); the next direction decides it instead, so that every storage order agrees.
  constexpr double kTie = 1e-9;
  const double anterior[3] = {0, 1, 0}, superior[3] = {0, 0, 1}, right[3] = {1, 0, 0};
  const double *toward_first[4] = {targets.first, anterior, superior, right};
  const double *toward_third[4] = {targets.third, superior, anterior, right};
  // A unit axis cannot tie with all four directions, since the last three are the world's
  // coordinate axes.
  const auto sign_toward = [&](const double *axis, const double *const *directions) {
    for (int i = 0; i < 4; ++i)
      if (const double d = dot(axis, directions[i]); std::fabs(d) > kTie)
        return d < 0 ? -1.0 : 1.0;
    return 1.0;
  };
  const double s1 = sign_toward(world, toward_first), s3 = sign_toward(world + 6, toward_third);
  const double second_cross_third[3] = {world[4] * world[8] - world[5] * world[7],
                                        world[5] * world[6] - world[3] * world[8],
                                        world[3] * world[7] - world[4] * world[6]};
  // Each sign multiplies the triple product, so s1 * s3 * handedness on axis 2 makes it positive:
  // with s1 = -1, s3 = 1 and a right-handed input, axis 2 flips along with axis 1.
  const double handedness = dot(world, second_cross_third) < 0 ? -1 : 1;
  const double sign[3] = {s1, s1 * s3 * handedness, s3};
  for (int i = 0; i < 9; ++i)
    axes[i] *= sign[i / 3];
  // world still holds the axes before their signs, which magnitudes ignore: dot products of -0.8
  // and 0.95 give 0.8.
  return std::min(std::fabs(dot(world, targets.first)), std::fabs(dot(world + 6, targets.third)));
}

bool read_reference_axes(const char *path, ReferenceAxes *axes, std::string *why) {
  std::string text;
  int system_error = 0;
  if (const InputError read = read_input_text(path, kLargestReferenceTable, &text, &system_error);
      read != InputError::none) {
    *why = input_error_reason(read, system_error);
    return false;
  }
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line)) {
    *why = "is empty, not a table of octant_table";
    return false;
  }
  const std::vector<std::string> header = csv_fields(line);
  const char *const needed[] = {"label", "sector", "a1x", "a1y", "a1z", "a3x", "a3y", "a3z"};
  int column[8];
  // Later code relies on the order of needed: 0 is the label, 1 the sector path, 2 to 7 the six
  // components.
  for (int i = 0; i < 8; ++i) {
    const auto at = std::find(header.begin(), header.end(), needed[i]);
    if (at == header.end()) {
      *why = std::string("has no column ") + needed[i] + ", not a table of octant_table";
      return false;
    }
    column[i] = int(at - header.begin());
  }
  for (int number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> fields = csv_fields(line);
    if (fields.size() != header.size()) {
      *why = "line " + std::to_string(number) + " has " + std::to_string(fields.size()) +
             " fields where the header names " + std::to_string(header.size());
      return false;
    }
    double a[6];
    bool has_axes = true;
    for (int i = 0; i < 6; ++i)
      has_axes = has_axes && read_number(fields[column[2 + i]], &a[i]);
    // Tested before the label, so a row without axes is skipped whatever its label holds.
    if (!has_axes)
      continue;
    // An empty label stays nullopt, the whole-scene key. A later row with the same label and path
    // replaces the earlier one.
    std::optional<int> label;
    if (double value = 0; !fields[column[0]].empty()) {
      if (!read_number(fields[column[0]], &value) || value != std::floor(value)) {
        *why = "line " + std::to_string(number) + " has a label that is not a whole number";
        return false;
      }
      label = int(value);
    }
    (*axes)[label][fields[column[1]]] = {true, {a[0], a[1], a[2]}, {a[3], a[4], a[5]}};
  }
  return true;
}

std::vector<AxisTargets> targets_by_number(const ReferenceAxes &reference,
                                           const std::optional<int> &label,
                                           const std::vector<std::string> &paths) {
  // Entries start absent, so a label or path missing from the reference needs no further handling.
  std::vector<AxisTargets> targets(paths.size(), AxisTargets{false, {}, {}});
  const auto object = reference.find(label);
  if (object == reference.end())
    return targets;
  for (std::size_t n = 0; n < paths.size(); ++n)
    if (const auto sector = object->second.find(paths[n]); sector != object->second.end())
      targets[n] = sector->second;
  return targets;
}
