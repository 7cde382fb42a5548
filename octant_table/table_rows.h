// The rows of the table: one per object and sector, with a fixed list of columns.
#pragma once

#include "object_sectors.h"
#include "sector_tree.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A cell holds no value (an empty field), a whole number, a real number or a text.
using TableCell = std::variant<std::monostate, std::int64_t, double, std::string>;

// The first 28 are the table's original columns; the later ones come after them, each new one at
// the end, so that a reader that finds columns by name keeps working.
inline constexpr std::array<const char *, 45> kTableColumns = {
    "label",      "name",    "level",      "sector",   "parent",        "voxels",
    "mass",       "x",       "y",          "z",        "scale",         "l1",
    "l2",         "l3",      "a1x",        "a1y",      "a1z",           "a2x",
    "a2y",        "a2z",     "a3x",        "a3y",      "a3z",           "length1",
    "length2",    "length3", "elongation", "flatness", "orient_margin", "axes_degenerate",
    "volume_mm3", "xmin",    "xmax",       "ymin",     "ymax",          "zmin",
    "zmax",       "mean",    "sd",         "min",      "max",           "median",
    "wx",         "wy",      "wz"};

// The position of a column in kTableColumns.
constexpr std::size_t column_of(std::string_view name) {
  for (std::size_t c = 0; c < kTableColumns.size(); ++c)
    if (name == kTableColumns[c])
      return c;
  return kTableColumns.size();
}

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

// Whether two of the sorted eigenvalues ev differ by no more than 1e-6 of the largest in
// magnitude (the closed-form roots of the cubic are good to some 1e-8 there): the axes in their
// plane are then not a property of the object, only a valid orthonormal pair of that plane.
bool axes_degenerate(const double ev[3]);

// The row of sector `number` of object: a number only where the sector has one (no centre,
// eigenvalues or axes for an empty sector, no ratios to a first eigenvalue of 0, nothing that is
// not finite). Lengths are 4 sqrt(eigenvalue), elongation
// sqrt(l2 / l1) and flatness sqrt(l3 / l1); eigenvalues that rounding leaves just below 0 count
// as 0 in them. orient_margin is given where the axes were given signs; axes_degenerate is 1 or 0;
// volume_mm3 is given for every sector, the box where there are voxels, and the image's figures
// where there are voxels and an image (the weighted centre wx, wy, wz where its values are not all
// 0).
TableRow table_row(const TableObject &object, int number, const SectorTree &tree,
                   const std::vector<SectorPlace> &places);

// Hands every row of the table of objects (all with sectors of tree) to take: object by object,
// sectors in preorder.
void for_each_table_row(const std::vector<TableObject> &objects, const SectorTree &tree,
                        const std::function<void(const TableRow &)> &take);
