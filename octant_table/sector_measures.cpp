#include "sector_measures.h"

#include "moments.h"

#include <algorithm>
#include <cmath>
#include <limits>

double voxel_volume(const SceneGeometry &g, const SceneWorld &frame) {
  SceneWorld w = frame;
  w.stack_slices = {g.slices};
  w.slice_locations = g.slice_locations;
  double a[16];
  KMeanSpacingAffine(&w, a);
  // The slice spacing is the length of the slice step over that of the slice direction, as ITK's
  // spacing is, and the volume the product of the spacings: the stored directions are unit and
  // orthogonal only to single precision.
  const double *d = w.directions + 6;
  const double step = std::hypot(a[2], a[6], a[10]), direction = std::hypot(d[0], d[1], d[2]);
  const double spacing = w.placed && direction > 0 ? step / direction : step;
  return std::fabs(g.pixel_width * g.pixel_height * spacing);
}

void world_box(const std::vector<VoxelRun> &runs, const SceneGeometry &g, const SceneWorld &frame,
               double box[6]) {
  for (int j = 0; j < 3; ++j) {
    box[2 * j] = std::numeric_limits<double>::infinity();
    box[2 * j + 1] = -std::numeric_limits<double>::infinity();
  }
  // World positions are linear along a run: its two end voxels bound it.
  for (const VoxelRun &run : runs)
    for (const int x : {run.x0, run.x1 - 1}) {
      const double scene[3] = {x * g.pixel_width, run.y * g.pixel_height, g.slice_locations[run.z]};
      double world[3];
      KWorldPoint(&frame, scene, world);
      for (int j = 0; j < 3; ++j) {
        box[2 * j] = std::min(box[2 * j], world[j]);
        box[2 * j + 1] = std::max(box[2 * j + 1], world[j]);
      }
    }
}

namespace {

// The first pass of the image's values at runs, as the core sums a weighted object, so that the
// weighted centre is the one octant_axes gives a scene of these values; each run's values go to
// take(first, count) too.
template <typename T, typename Take>
Moments weighted_pass(const std::vector<VoxelRun> &runs, const T *image, const SceneVoxels &voxels,
                      const SceneGeometry &g, Take &&take) {
  FirstPassSums sums;
  for (const VoxelRun &run : runs) {
    const T *row = image + value_index(voxels, g, run.z, run.y, run.x0);
    take(row, run.x1 - run.x0);
    add_stretch_sums(&sums, g, run.z, run.y, stretch_sums(run.x0, row, run.x1 - run.x0));
  }
  return finish_first_pass(&sums, g);
}

// Mean, sd, min, max and median of 8-bit values from their counts.
void figures_of_counts(const std::uint64_t counts[256], std::uint64_t n, ImageFigures *f) {
  double sum = 0;
  for (int v = 0; v < 256; ++v)
    sum += double(counts[v]) * v;
  f->mean = sum / double(n);
  double squares = 0;
  int low = 255, high = 0;
  for (int v = 0; v < 256; ++v)
    if (counts[v] > 0) {
      squares += double(counts[v]) * (v - f->mean) * (v - f->mean);
      low = std::min(low, v);
      high = std::max(high, v);
    }
  f->sd = std::sqrt(squares / double(n));
  f->min = low;
  f->max = high;
  // The values of ranks (n - 1) / 2 and n / 2, counted from 0.
  std::uint64_t below = 0;
  int lower = -1, upper = -1;
  for (int v = 0; v < 256 && upper < 0; ++v) {
    below += counts[v];
    if (lower < 0 && below > (n - 1) / 2)
      lower = v;
    if (below > n / 2)
      upper = v;
  }
  f->median = (lower + upper) / 2.0;
}

// The same of any values, gathered in *values.
void figures_of_values(std::vector<std::uint16_t> *values, ImageFigures *f) {
  const std::size_t n = values->size();
  double sum = 0;
  for (const std::uint16_t v : *values)
    sum += v;
  f->mean = sum / double(n);
  double squares = 0;
  for (const std::uint16_t v : *values)
    squares += (v - f->mean) * (v - f->mean);
  f->sd = std::sqrt(squares / double(n));
  const auto [low, high] = std::minmax_element(values->begin(), values->end());
  f->min = *low;
  f->max = *high;
  const auto middle = values->begin() + std::ptrdiff_t(n / 2);
  std::nth_element(values->begin(), middle, values->end());
  f->median = *middle;
  if (n % 2 == 0)
    f->median = (f->median + *std::max_element(values->begin(), middle)) / 2;
}

} // namespace

ImageFigures image_figures(const std::vector<VoxelRun> &runs, const SceneVoxels &image,
                           const SceneGeometry &g, const SceneWorld &frame,
                           std::vector<std::uint16_t> *values) {
  ImageFigures f{};
  Moments m{};
  if (image.bytes_per_voxel == 1) {
    // Counts of the 256 values: one increment a voxel, where a median of gathered values costs a
    // selection.
    std::uint64_t counts[256] = {};
    m = weighted_pass(runs, image.bytes.data(), image, g, [&](const std::uint8_t *v, int n) {
      for (int i = 0; i < n; ++i)
        ++counts[v[i]];
    });
    std::uint64_t n = 0;
    for (const std::uint64_t c : counts)
      n += c;
    figures_of_counts(counts, n, &f);
  } else {
    values->clear();
    m = weighted_pass(runs, image.words.data(), image, g, [&](const std::uint16_t *v, int n) {
      values->insert(values->end(), v, v + n);
    });
    figures_of_values(values, &f);
  }
  f.weighted = m.mass > 0;
  if (f.weighted) {
    double scene[3];
    centre_of(m, g, scene);
    KWorldPoint(&frame, scene, f.centre);
  }
  return f;
}
