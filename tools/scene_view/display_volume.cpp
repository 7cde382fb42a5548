/*
 * Reorders a scene's voxels so that the grid axes run along the world axes nearest to them, then
 * maps positions and gathers figures on the result. make_display_volume has to succeed first,
 * since it fills the frame, the inverse, the axis assignment and the values that the rest reads.
 * World and display indices are converted by way of scene indices, and resample_onto chains two
 * such conversions to lay one volume on another's grid. The centres, the label list and the grey
 * window come from the stored values and sizes alone.
 */
#include "display_volume.h"

#include "world_axes.h"

#include <algorithm>
#include <cmath>

namespace {

// Inverts by cofactors over the determinant. On false, out may already be partly or wholly written
// and must not be used.
bool invert_frame(const VoxelFrame &f, double out[12]) {
  // m maps scene index to world (columns are the frame's columns); out gets its inverse.
  const double m[9] = {f.columns[0][0], f.columns[1][0], f.columns[2][0],
                       f.columns[0][1], f.columns[1][1], f.columns[2][1],
                       f.columns[0][2], f.columns[1][2], f.columns[2][2]};
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8],
               c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // The cube of this sum scales as the determinant does, so the limit is independent of voxel
  // size: spacings of 0.001 give a determinant of 1e-9 against a limit of 2.7e-20. An all-zero
  // matrix fails too, as 0 <= 0.
  const double scale = std::fabs(m[0]) + std::fabs(m[4]) + std::fabs(m[8]) + std::fabs(m[1]) +
                       std::fabs(m[2]) + std::fabs(m[3]) + std::fabs(m[5]) + std::fabs(m[6]) +
                       std::fabs(m[7]);
  if (!std::isfinite(det) || std::fabs(det) <= 1e-12 * scale * scale * scale)
    return false;
  const double inv[9] = {
      c00 / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
      c01 / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      c02 / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  std::copy(inv, inv + 9, out);
  // index = inverse * (world - origin), so the constant part is minus the inverse times the
  // origin.
  for (int r = 0; r < 3; ++r)
    out[9 + r] =
        -(inv[3 * r] * f.origin[0] + inv[3 * r + 1] * f.origin[1] + inv[3 * r + 2] * f.origin[2]);
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(out[i]))
      return false;
  return true;
}

bool frame_is_finite(const VoxelFrame &f) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(f.origin[i]) || !std::isfinite(f.columns[0][i]) ||
        !std::isfinite(f.columns[1][i]) || !std::isfinite(f.columns[2][i]))
      return false;
  return true;
}

int scene_length(const ViewScene &s, int axis) {
  return axis == 0 ? s.grid.width : axis == 1 ? s.grid.height : s.grid.slices;
}

} // namespace

bool make_display_volume(const ViewScene &scene, DisplayVolume *v, std::string *error) {
  v->frame = voxel_frame(scene);
  if (!frame_is_finite(v->frame)) {
    *error = "the pixel sizes, slice locations or domain of the scene are not finite";
    return false;
  }
  if (!invert_frame(v->frame, v->world_to_scene)) {
    *error = "the directions of the scene's domain cannot be inverted";
    return false;
  }
  // Has to come back as a permutation of 0, 1, 2: the loop below fills entry w of each array
  // through it, and the voxel copy needs all three scene indices set.
  int world_of_scene[3];
  nearest_world_axes(v->frame.columns, world_of_scene);
  // Set once any axis has a cosine below 1 - 1e-9 with its world axis, an angle of about 0.0026
  // degrees.
  v->oblique = false;
  for (int a = 0; a < 3; ++a) {
    const int w = world_of_scene[a];
    const double *c = v->frame.columns[a];
    v->scene_axis[w] = a;
    v->reversed[w] = c[w] < 0;
    v->size[w] = scene_length(scene, a);
    v->step[w] = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // Off its world axis by more than rounding: the panels are not true axial, coronal, sagittal.
    v->oblique = v->oblique || std::fabs(c[w]) < v->step[w] * (1 - 1e-9);
  }
  v->values.resize(static_cast<size_t>(v->size[0]) * static_cast<size_t>(v->size[1]) *
                   static_cast<size_t>(v->size[2]));
  size_t n = 0;
  int s[3];
  for (int k = 0; k < v->size[2]; ++k)
    for (int j = 0; j < v->size[1]; ++j)
      for (int i = 0; i < v->size[0]; ++i) {
        const int d[3] = {i, j, k};
        // On a reversed axis of 10 voxels, display index 0 reads scene index 9.
        for (int w = 0; w < 3; ++w)
          s[v->scene_axis[w]] = v->reversed[w] ? v->size[w] - 1 - d[w] : d[w];
        v->values[n++] = voxel_at(scene, s[0], s[1], s[2]);
      }
  const VoxelStats stats = voxel_stats(scene.grid);
  v->smallest = stats.smallest;
  v->largest = stats.largest;
  return true;
}

void display_from_scene(const DisplayVolume &v, const double scene[3], double display[3]) {
  for (int w = 0; w < 3; ++w) {
    const double t = scene[v.scene_axis[w]];
    display[w] = v.reversed[w] ? v.size[w] - 1 - t : t;
  }
}

// The flip t -> size - 1 - t undoes itself, so both directions share the formula and differ only
// in which side scene_axis indexes.
void scene_from_display(const DisplayVolume &v, const double display[3], double scene[3]) {
  for (int w = 0; w < 3; ++w)
    scene[v.scene_axis[w]] = v.reversed[w] ? v.size[w] - 1 - display[w] : display[w];
}

void display_from_world(const DisplayVolume &v, const double world[3], double display[3]) {
  const double *m = v.world_to_scene;
  double scene[3];
  for (int r = 0; r < 3; ++r)
    scene[r] = m[3 * r] * world[0] + m[3 * r + 1] * world[1] + m[3 * r + 2] * world[2] + m[9 + r];
  display_from_scene(v, scene, display);
}

void world_from_display(const DisplayVolume &v, const double display[3], double world[3]) {
  double scene[3];
  scene_from_display(v, display, scene);
  for (int i = 0; i < 3; ++i)
    world[i] = v.frame.origin[i] + scene[0] * v.frame.columns[0][i] +
               scene[1] * v.frame.columns[1][i] + scene[2] * v.frame.columns[2][i];
}

// The negated test makes a NaN count as outside. For size 10, 9.4 is inside and becomes voxel 9,
// while 9.5 would round to 10 and is refused.
bool inside_display(const DisplayVolume &v, const double t[3]) {
  for (int w = 0; w < 3; ++w)
    if (!(t[w] >= -0.5 && t[w] < v.size[w] - 0.5))
      return false;
  return true;
}

// Copying base supplies its grid and frame and a value buffer of the right length, which is then
// wholly overwritten. The range is that of the entire object, even where base does not cover it.
DisplayVolume resample_onto(const DisplayVolume &base, const DisplayVolume &object) {
  DisplayVolume out = base;
  out.smallest = object.smallest;
  out.largest = object.largest;
  // Base index to object index is affine: its offset and one column per base axis.
  const double zero[3] = {0, 0, 0};
  double world[3], offset[3], column[3][3];
  world_from_display(base, zero, world);
  display_from_world(object, world, offset);
  for (int axis = 0; axis < 3; ++axis) {
    double unit[3] = {0, 0, 0};
    unit[axis] = 1;
    world_from_display(base, unit, world);
    display_from_world(object, world, column[axis]);
    for (int w = 0; w < 3; ++w)
      column[axis][w] -= offset[w];
  }
  size_t n = 0;
  for (int k = 0; k < base.size[2]; ++k)
    for (int j = 0; j < base.size[1]; ++j)
      for (int i = 0; i < base.size[0]; ++i) {
        double t[3];
        // Computed afresh from i, j and k, so rounding errors do not build up along a row.
        for (int w = 0; w < 3; ++w)
          t[w] = offset[w] + i * column[0][w] + j * column[1][w] + k * column[2][w];
        // The inside test must come first, because display_value does no bounds check.
        out.values[n++] = inside_display(object, t)
                              ? display_value(object, nearest_index(t[0]), nearest_index(t[1]),
                                              nearest_index(t[2]))
                              : 0;
      }
  return out;
}

void weighted_centre(const DisplayVolume &v, double centre[3]) {
  double sum[3] = {0, 0, 0}, weight = 0;
  size_t n = 0;
  for (int k = 0; k < v.size[2]; ++k)
    for (int j = 0; j < v.size[1]; ++j)
      for (int i = 0; i < v.size[0]; ++i) {
        const double value = v.values[n++];
        sum[0] += value * i;
        sum[1] += value * j;
        sum[2] += value * k;
        weight += value;
      }
  for (int w = 0; w < 3; ++w)
    centre[w] = weight > 0 ? sum[w] / weight : (v.size[w] - 1) / 2.0;
}

void largest_label_centre(const DisplayVolume &v, double centre[3]) {
  std::vector<size_t> counts(65536, 0);
  for (const uint16_t value : v.values)
    ++counts[value];
  int largest = 0;
  size_t most = 0;
  // Starting at 1 keeps the background out, and the strict comparison keeps the smaller label on a
  // tie. largest stays 0 when every voxel is zero, which skips the search below.
  for (int label = 1; label < 65536; ++label)
    if (counts[label] > most) {
      most = counts[label];
      largest = label;
    }
  // Its parts, face-connected, found in storage order; the first of the most voxels is kept.
  const size_t nx = static_cast<size_t>(v.size[0]), ny = static_cast<size_t>(v.size[1]);
  std::vector<bool> seen(v.values.size(), false);
  std::vector<size_t> queue;
  double best_sum[3] = {0, 0, 0};
  size_t best = 0;
  for (size_t start = 0; largest > 0 && start < v.values.size(); ++start) {
    if (seen[start] || v.values[start] != largest)
      continue;
    double sum[3] = {0, 0, 0};
    queue.assign(1, start);
    seen[start] = true;
    // Entries are never removed, so the queue's final length is the part's voxel count. It grows
    // during the loop, hence the index instead of an iterator.
    for (size_t head = 0; head < queue.size(); ++head) {
      const size_t at = queue[head];
      // With nx = 4 and ny = 3, position 17 is (1, 1, 1): 17 % 4, 17 / 4 % 3 and 17 / 12.
      const int t[3] = {static_cast<int>(at % nx), static_cast<int>(at / nx % ny),
                        static_cast<int>(at / (nx * ny))};
      const size_t step[3] = {1, nx, nx * ny};
      for (int w = 0; w < 3; ++w) {
        sum[w] += t[w];
        for (const int d : {-1, 1}) {
          // Without this check a step off the end of a row would land in the next one: with nx =
          // 4, position 3 plus 1 is the start of row 1.
          if (t[w] + d < 0 || t[w] + d >= v.size[w])
            continue;
          const size_t next = d < 0 ? at - step[w] : at + step[w];
          if (!seen[next] && v.values[next] == largest) {
            // Marked when queued, not when visited, so that a voxel reached from two neighbours is
            // counted once.
            seen[next] = true;
            queue.push_back(next);
          }
        }
      }
    }
    if (queue.size() > best) {
      best = queue.size();
      std::copy(sum, sum + 3, best_sum);
    }
  }
  for (int w = 0; w < 3; ++w)
    centre[w] = best > 0 ? best_sum[w] / static_cast<double>(best) : (v.size[w] - 1) / 2.0;
}

std::vector<int> volume_labels(const DisplayVolume &v) {
  std::vector<bool> present(65536, false);
  for (const uint16_t value : v.values)
    present[value] = true;
  std::vector<int> labels;
  for (int label = 1; label < 65536; ++label)
    if (present[label])
      labels.push_back(label);
  return labels;
}

GreyWindow robust_window(const DisplayVolume &v) {
  std::vector<size_t> counts(65536, 0);
  size_t nonzero = 0;
  for (const uint16_t value : v.values)
    if (value != 0) {
      ++counts[value];
      ++nonzero;
    }
  // The value below which lie at most fraction of the non-zero voxels.
  const auto percentile = [&](double fraction) {
    // With 120 non-zero voxels, 0.02 gives rank 2 (2.4 cut down), so the third smallest value is
    // returned. Rank stays below nonzero for fractions under 1, so the 0 after the loop is reached
    // only without non-zero voxels.
    const size_t rank = static_cast<size_t>(fraction * static_cast<double>(nonzero));
    size_t below = 0;
    for (int value = 1; value < 65536; ++value) {
      below += counts[value];
      if (below > rank)
        return value;
    }
    return 0;
  };
  GreyWindow window{static_cast<double>(percentile(0.02)), static_cast<double>(percentile(0.98))};
  // When all voxels share one value, low and high are still equal after this, so a caller cannot
  // rely on a width above 0.
  if (!(window.low < window.high))
    window = {static_cast<double>(v.smallest), static_cast<double>(v.largest)};
  return window;
}
