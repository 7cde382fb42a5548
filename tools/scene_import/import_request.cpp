#include "import_request.h"

#include <cmath>
#include <cstdio>
#include <string>

const char *const kImportUsage =
    "Usage: scene_import --raw FILE --size X Y Z --bits 1|8|16 [--pixel W H] [--spacing S]\n"
    "                    [--big-endian] -o OUT\n"
    "       scene_import --nifti FILE (--bits 8|16 [--rescale LOW HIGH] | --label L |\n"
    "                    --threshold T) -o OUT\n"
    " raw voxels: x fastest, then rows, then slices, no header; one byte per voxel for 1 bit\n"
    " (0 or 1) and 8 bits, two bytes for 16 bits, little-endian unless --big-endian\n"
    " NIfTI: the scene's domain is the file's world geometry (sform, else qform, else pixel\n"
    " sizes); --rescale maps LOW..HIGH linearly onto the depth's range, rounded and clipped\n";

namespace {

bool read_int(const char *text, int *value) {
  return std::sscanf(text, "%d", value) == 1;
}

// Infinities and NaN are no sizes, labels or thresholds.
bool read_double(const char *text, double *value) {
  return std::sscanf(text, "%lf", value) == 1 && std::isfinite(*value);
}

// The options seen so far, so that a repeated or foreign one can be refused.
struct Seen {
  bool raw, nifti, size, bits, pixel, spacing, big_endian, label, threshold, output, rescale;
};

// Takes the option at argv[*i] and its values, advancing *i past them.
bool take_option(int argc, char **argv, int *i, ImportRequest *req, Seen *seen) {
  const std::string opt = argv[*i];
  auto values = [&](int n) { return *i + n < argc; };
  auto once = [](bool *flag) {
    const bool first = !*flag;
    *flag = true;
    return first;
  };
  if ((opt == "--raw" || opt == "--nifti") && values(1)) {
    if (!once(opt == "--raw" ? &seen->raw : &seen->nifti))
      return false;
    req->input = argv[++*i];
    return true;
  }
  if (opt == "-o" && values(1) && once(&seen->output)) {
    req->output = argv[++*i];
    return true;
  }
  if (opt == "--size" && values(3) && once(&seen->size)) {
    for (int axis = 0; axis < 3; ++axis)
      if (!read_int(argv[++*i], &req->size[axis]) || req->size[axis] < 1 || req->size[axis] > 32767)
        return false;
    return true;
  }
  if (opt == "--bits" && values(1) && once(&seen->bits))
    return read_int(argv[++*i], &req->bits) &&
           (req->bits == 1 || req->bits == 8 || req->bits == 16);
  if (opt == "--pixel" && values(2) && once(&seen->pixel))
    return read_double(argv[++*i], &req->pixel[0]) && read_double(argv[++*i], &req->pixel[1]) &&
           req->pixel[0] > 0 && req->pixel[1] > 0;
  if (opt == "--spacing" && values(1) && once(&seen->spacing))
    return read_double(argv[++*i], &req->spacing) && req->spacing > 0;
  if (opt == "--big-endian" && once(&seen->big_endian)) {
    req->big_endian = true;
    return true;
  }
  if (opt == "--rescale" && values(2) && once(&seen->rescale)) {
    req->rescale = true;
    return read_double(argv[++*i], &req->range[0]) && read_double(argv[++*i], &req->range[1]) &&
           req->range[0] < req->range[1];
  }
  if ((opt == "--label" || opt == "--threshold") && values(1) &&
      once(opt == "--label" ? &seen->label : &seen->threshold))
    return read_double(argv[++*i], &req->level);
  return false;
}

} // namespace

bool parse_import_request(int argc, char **argv, ImportRequest *req) {
  *req = ImportRequest{ImportSource::raw,
                       nullptr,
                       nullptr,
                       ImportConversion::depth,
                       0,
                       0,
                       {0, 0, 0},
                       {1, 1},
                       1,
                       false,
                       false,
                       {0, 0}};
  Seen seen{};
  for (int i = 1; i < argc; ++i)
    if (!take_option(argc, argv, &i, req, &seen))
      return false;
  if (seen.raw == seen.nifti || !seen.output)
    return false;
  if (seen.raw) {
    req->source = ImportSource::raw;
    return seen.size && seen.bits && !seen.label && !seen.threshold && !seen.rescale;
  }
  req->source = ImportSource::nifti;
  if (seen.size || seen.pixel || seen.spacing || seen.big_endian)
    return false; // the NIfTI header gives the geometry
  if (int(seen.bits) + int(seen.label) + int(seen.threshold) != 1)
    return false;
  if (seen.bits) {
    req->conversion = ImportConversion::depth;
    return req->bits != 1;
  }
  if (seen.rescale)
    return false; // a mask has no range to map onto
  req->conversion = seen.label ? ImportConversion::label : ImportConversion::threshold;
  req->bits = 1;
  return true;
}
