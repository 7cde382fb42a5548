/*
 * Computes the cells of the table from the figures of each sector. for_each_table_row works out
 * the sectors' places once, as all objects share the tree's numbering, and table_row combines them
 * with one object's figures. A cell starts out empty and is set only when its figure exists, so
 * skipping an assignment is how a missing value is expressed.
 */
#include "table_rows.h"

#include "principal_axes.h"

#include <algorithm>
#include <cmath>

std::vector<SectorPlace> sector_places(const SectorTree &tree) {
  std::vector<SectorPlace> places(tree.count);
  // A parent has to be visited before its children, whose paths extend its own: child 3 of "0"
  // becomes "0.3", and child 5 of that "0.3.5".
  walk_sectors(tree.nlevels, [&](const SectorVisit &v) {
    places[v.number].level = v.level;
    places[v.number].path =
        v.level == 0 ? "0"
                     : places[tree.parent[v.number]].path + "." + std::to_string(v.child_index);
    return Failure::none;
  });
  return places;
}

namespace {

// NaN and infinities become an empty cell.
TableCell number(double value) {
  if (!std::isfinite(value))
    return {};
  return value;
}

// Without this an eigenvalue such as -1e-12 would make sqrt return NaN, and the cell would be left
// empty instead of 0.
double non_negative(double eigenvalue) {
  return std::max(0.0, eigenvalue);
}

} // namespace

bool axes_degenerate(const double ev[3]) {
  // With ev in descending order the differences need no fabs. For 4, 4, 1 the tolerance is 4e-6
  // and the first difference 0, so the axes are degenerate; three zeros count as degenerate too.
  const double tolerance = 1e-6 * std::max(std::fabs(ev[0]), std::fabs(ev[2]));
  return ev[0] - ev[1] <= tolerance || ev[1] - ev[2] <= tolerance;
}

TableRow table_row(const TableObject &object, int number_of_sector, const SectorTree &tree,
                   const std::vector<SectorPlace> &places) {
  const SectorFigures &f = object.sectors[number_of_sector];
  const int parent = tree.parent[number_of_sector];
  TableRow row;
  // c runs through the first 28 columns in the order of kTableColumns, so these assignments must
  // keep that order. Later columns are placed by name and leave c alone.
  std::size_t c = 0;
  row[c++] = object.label ? TableCell(std::int64_t{*object.label}) : TableCell();
  row[c++] = object.name.empty() ? TableCell() : TableCell(object.name);
  row[c++] = std::int64_t{places[number_of_sector].level};
  row[c++] = places[number_of_sector].path;
  row[c++] = parent < 0 ? TableCell() : TableCell(places[parent].path);
  row[c++] = f.voxels;
  row[c++] = f.mass;
  row[column_of("volume_mm3")] = number(f.volume_mm3);
  if (f.voxels > 0)
    for (int i = 0; i < 6; ++i)
      row[column_of("xmin") + i] = number(f.box[i]);
  if (f.has_image) {
    const ImageFigures &m = f.image;
    const double figures[5] = {m.mean, m.sd, m.min, m.max, m.median};
    for (int i = 0; i < 5; ++i)
      row[column_of("mean") + i] = number(figures[i]);
    if (m.weighted)
      for (int i = 0; i < 3; ++i)
        row[column_of("wx") + i] = number(m.centre[i]);
  }
  if (f.mass > 0) {
    const double *e = f.eigenvalues;
    for (int i = 0; i < 3; ++i)
      row[c++] = number(f.centre[i]);
    row[c++] = number(scale_measure(e));
    for (int i = 0; i < 3; ++i)
      row[c++] = number(e[i]);
    for (int i = 0; i < 9; ++i)
      row[c++] = number(f.axes[i]);
    for (int i = 0; i < 3; ++i)
      row[c++] = number(4 * std::sqrt(non_negative(e[i])));
    // Guards the division. Eigenvalues 9, 4, 1 give elongation 2/3 and flatness 1/3.
    if (e[0] > 0) {
      row[c++] = number(std::sqrt(non_negative(e[1]) / e[0]));
      row[c++] = number(std::sqrt(non_negative(e[2]) / e[0]));
    }
    if (f.oriented)
      row[column_of("orient_margin")] = number(f.orient_margin);
    row[column_of("axes_degenerate")] = std::int64_t{axes_degenerate(e)};
  }
  return row;
}

void for_each_table_row(const std::vector<TableObject> &objects, const SectorTree &tree,
                        const std::function<void(const TableRow &)> &take) {
  // The row handed to take is a temporary, so take must copy what it wants to keep.
  const std::vector<SectorPlace> places = sector_places(tree);
  for (const TableObject &object : objects)
    for (int number = 0; number < tree.count; ++number)
      take(table_row(object, number, tree, places));
}
