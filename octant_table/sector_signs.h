// Signs for the axes of the table's sectors, so that a sector number means the same part of a
// structure in every subject: the core's signs follow from its arithmetic, not from anatomy.
#pragma once

#include "scene_world.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// World directions that one sector's axes 1 and 3 are turned toward.
struct AxisTargets {
  bool present;    // false: no such sector in the reference, the rule of kAnteriorSuperior holds
  double first[3]; // axis 1 toward this
  double third[3]; // axis 3 toward this
};

// Axis 1 toward anterior (+y), axis 3 toward superior (+z) of the world (RAS+ for NIfTI scans).
inline constexpr AxisTargets kAnteriorSuperior = {true, {0, 1, 0}, {0, 0, 1}};

// Gives the axes of a sector (scene coordinates, axis by axis, as the core computed them; frame
// takes them to the world) the signs that turn axis 1 toward targets.first and axis 3 toward
// targets.third in the world, and axis 2 the sign that makes the world triad right-handed. Each
// axis is only negated, so it stays the same eigenvector. A dot product within 1e-9 of 0 is a tie,
// decided by the next direction: superior, then right for axis 1 (anterior first when the target
// is another's); anterior, then right for axis 3. Returns the margin: the smaller of the two dot
// products' magnitudes with the targets, near 0 where a sign was close to a tie.
double orient_axes(const SceneWorld &frame, const AxisTargets &targets, double axes[9]);

// The axes of a table made with --orient, by label (none for a whole-scene object) and sector path
// ("0.3.5"): the targets of the same sector of another subject.
using ReferenceAxes = std::map<std::optional<int>, std::map<std::string, AxisTargets>>;

// The largest reference table read: a table of several hundred labels at five levels.
constexpr std::size_t kLargestReferenceTable = std::size_t{1} << 30;

// Reads a CSV table of octant_table (its columns label, sector, a1x..a1z and a3x..a3z, found by
// name) into *axes; rows without axes are left out. Returns false with *why set for a file that
// cannot be read (one that is not a regular file, or larger than kLargestReferenceTable, is not
// read) or that is not such a table.
bool read_reference_axes(const char *path, ReferenceAxes *axes, std::string *why);

// The targets of every sector of an object, by the preorder numbers of a tree whose sectors have
// the paths `paths`: the reference's where it has the sector, absent (present false) elsewhere.
std::vector<AxisTargets> targets_by_number(const ReferenceAxes &reference,
                                           const std::optional<int> &label,
                                           const std::vector<std::string> &paths);
