// The rows of the table: one per object and sector, with a fixed list of columns.
#pragma once

#include "object_sectors.h"
#include "sector_tree.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A cell holds no value (an empty field), a whole number, a real number or a text.
using TableCell = std::variant<std::monostate, std::int64_t, double, std::string>;

inline constexpr std::array<const char *, 28> kTableColumns = {
    "label", "name", "level",   "sector",  "parent",  "voxels",     "mass",
    "x",     "y",    "z",       "scale",   "l1",      "l2",         "l3",
    "a1x",   "a1y",  "a1z",     "a2x",     "a2y",     "a2z",        "a3x",
    "a3y",   "a3z",  "length1", "length2", "length3", "elongation", "flatness"};

using TableRow = std::array<TableCell, kTableColumns.size()>;

// One object of the table and its sectors in preorder.
struct TableObject {
  std::optional<int> label; // none for the whole scene as one object
  std::string name;         // empty when unnamed
  std::vector<SectorFigures> sectors;
};

// Where each sector of tree stands: its level and its path from the root, "0" for the root and
// the parent's path, a dot and the child index below it ("0.3.5").
struct SectorPlace {
  int level;
  std::string path;
};
std::vector<SectorPlace> sector_places(const SectorTree &tree);

// The row of sector `number` of object: a number only where the sector has one (no centre or
// eigenvalues for an empty sector, no axes where they could not be computed, no ratios to a
// first eigenvalue of 0, nothing that is not finite). Lengths are 4 sqrt(eigenvalue), elongation
// sqrt(l2 / l1) and flatness sqrt(l3 / l1); eigenvalues that rounding leaves just below 0 count
// as 0 in them.
TableRow table_row(const TableObject &object, int number, const SectorTree &tree,
                   const std::vector<SectorPlace> &places);
