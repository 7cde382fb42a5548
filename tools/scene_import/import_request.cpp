/*
 * Turns scene_import's command line into an ImportRequest and judges whether it makes sense as a
 * whole. parse_import_request lets getopt_long walk the arguments and hands the options to
 * take_option, which stores their values in the request and marks them in Seen. After the walk the
 * marks decide which combination was given and which conversion follows. Options with several
 * values read the later ones straight from argv through next_value, so getopt's optind is state
 * shared by the loop and the readers. nifti_request_of repacks the result for the NIfTI reader.
 */
#include "import_request.h"

#include <cmath>
#include <cstdio>
#include <getopt.h>
#include <string>

const char *const kImportUsage =
    "Usage: scene_import --raw FILE --size X Y Z --bits 1|8|16 [--pixel W H] [--spacing S]\n"
    "                    [--big-endian] -o OUT\n"
    "       scene_import --nifti FILE (--bits 8|16 [--rescale LOW HIGH] | --label L |\n"
    "                    --threshold T) [--volume N] -o OUT\n"
    " raw voxels: x fastest, then rows, then slices, no header; one byte per voxel for 1 bit\n"
    " (0 or 1) and 8 bits, two bytes for 16 bits, little-endian unless --big-endian\n"
    " NIfTI: the scene's domain is the file's world geometry (sform, else qform, else pixel\n"
    " sizes); --rescale maps LOW..HIGH linearly onto the depth's range, rounded and clipped;\n"
    " a 4-D file's volumes become the stacks of a 4-D scene, or --volume N (from 0) imports one\n";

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
  bool raw, nifti, size, bits, pixel, spacing, big_endian, label, threshold, output, rescale,
      volume;
};

// Codes start at 256, above every character code, so a long option cannot be mistaken for 'o', for
// the '?' of an error or for the 1 that getopt_long returns for a positional argument.
enum Option {
  raw = 256,
  nifti,
  size,
  bits,
  pixel,
  spacing,
  big_endian,
  rescale,
  label,
  threshold,
  volume,
  help,
  version
};

const option kOptions[] = {{"raw", required_argument, nullptr, Option::raw},
                           {"nifti", required_argument, nullptr, Option::nifti},
                           {"size", required_argument, nullptr, Option::size},
                           {"bits", required_argument, nullptr, Option::bits},
                           {"pixel", required_argument, nullptr, Option::pixel},
                           {"spacing", required_argument, nullptr, Option::spacing},
                           {"big-endian", no_argument, nullptr, Option::big_endian},
                           {"rescale", required_argument, nullptr, Option::rescale},
                           {"label", required_argument, nullptr, Option::label},
                           {"threshold", required_argument, nullptr, Option::threshold},
                           {"volume", required_argument, nullptr, Option::volume},
                           {"help", no_argument, nullptr, Option::help},
                           {"version", no_argument, nullptr, Option::version},
                           {nullptr, 0, nullptr, 0}};

// The option's argument and then its further values, taken from the command line in turn;
// nullptr when the command line ends first.
const char *next_value(int argc, char **argv, bool first) {
  if (first)
    return optarg;
  // Moving optind on makes getopt_long resume after the value. The text is taken even when it
  // starts with a dash, so --rescale -100 400 works, while in --size 3 2 --bits 8 the third size
  // is read from --bits and fails.
  return optind < argc ? argv[optind++] : nullptr;
}

// Reads count whole numbers into out, each from low to high inclusive. Values before a failing one
// are already stored, so out counts only after true.
bool read_ints(int argc, char **argv, int count, int *out, int low, int high) {
  for (int k = 0; k < count; ++k) {
    const char *text = next_value(argc, argv, k == 0);
    if (text == nullptr || !read_int(text, &out[k]) || out[k] < low || out[k] > high)
      return false;
  }
  return true;
}

bool read_doubles(int argc, char **argv, int count, double *out) {
  for (int k = 0; k < count; ++k) {
    const char *text = next_value(argc, argv, k == 0);
    if (text == nullptr || !read_double(text, &out[k]))
      return false;
  }
  return true;
}

// Takes option c, with its values, into *req; false for a repeated, unknown or malformed one.
bool take_option(int c, int argc, char **argv, ImportRequest *req, Seen *seen) {
  // Marks the option and tells whether this was its first time. It stands before the readers in
  // the && chains, so a repeated option is refused without its values being read.
  auto once = [](bool *flag) {
    const bool first = !*flag;
    *flag = true;
    return first;
  };
  switch (c) {
  case Option::raw:
  case Option::nifti:
    // optarg points into argv, so the request is valid only as long as argv is.
    req->input = optarg;
    return once(c == Option::raw ? &seen->raw : &seen->nifti);
  case 'o':
    req->output = optarg;
    return once(&seen->output);
  case Option::size:
    return once(&seen->size) && read_ints(argc, argv, 3, req->size, 1, 32767);
  case Option::bits:
    return once(&seen->bits) && read_ints(argc, argv, 1, &req->bits, 1, 16) &&
           (req->bits == 1 || req->bits == 8 || req->bits == 16);
  case Option::pixel:
    return once(&seen->pixel) && read_doubles(argc, argv, 2, req->pixel) && req->pixel[0] > 0 &&
           req->pixel[1] > 0;
  case Option::spacing:
    return once(&seen->spacing) && read_doubles(argc, argv, 1, &req->spacing) && req->spacing > 0;
  case Option::big_endian:
    req->big_endian = true;
    return once(&seen->big_endian);
  case Option::rescale:
    req->rescale = true;
    // An empty or reversed range is refused here, since the conversion divides by range[1] -
    // range[0].
    return once(&seen->rescale) && read_doubles(argc, argv, 2, req->range) &&
           req->range[0] < req->range[1];
  case Option::volume:
    // At most 32767 volumes of one slice each fit a scene, so the last index, counted from 0, is
    // 32766.
    return once(&seen->volume) && read_ints(argc, argv, 1, &req->volume, 0, 32766);
  case Option::label:
  case Option::threshold:
    // Both options share level; parse_import_request refuses them together, so neither can replace
    // the other's value unnoticed.
    return once(c == Option::label ? &seen->label : &seen->threshold) &&
           read_doubles(argc, argv, 1, &req->level);
  default: // a positional argument, an unknown option or one without its value
    return false;
  }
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
                       {0, 0},
                       -1,
                       nullptr};
  Seen seen{};
  opterr = 0;
  optind = 1;
  // In order ("-"), so that an option's further values can be taken as they come.
  bool malformed = false;
  // The walk goes on after a malformed option so that a later --help or --version is still found;
  // that is why info_option is tested before malformed.
  for (int c; (c = getopt_long(argc, argv, "-o:", kOptions, nullptr)) != -1;) {
    if (c == Option::help || c == Option::version)
      req->info_option = c == Option::help ? "--help" : "--version";
    else if (!take_option(c, argc, argv, req, &seen))
      malformed = true;
  }
  if (req->info_option != nullptr)
    return true;
  if (malformed)
    return false;
  if (seen.raw == seen.nifti || !seen.output)
    return false;
  if (seen.raw) {
    req->source = ImportSource::raw;
    return seen.size && seen.bits && !seen.label && !seen.threshold && !seen.rescale &&
           !seen.volume;
  }
  req->source = ImportSource::nifti;
  if (seen.size || seen.pixel || seen.spacing || seen.big_endian)
    return false; // the NIfTI header gives the geometry
  // Exactly one of the three must name the conversion: --label 1 --threshold 2 adds up to 2 and is
  // refused, and so is a sum of 0.
  if (int(seen.bits) + int(seen.label) + int(seen.threshold) != 1)
    return false;
  if (seen.bits) {
    req->conversion = ImportConversion::depth;
    return req->bits != 1;
  }
  if (seen.rescale)
    return false; // a mask has no range to map onto
  req->conversion = seen.label ? ImportConversion::label : ImportConversion::threshold;
  // --bits was not given on this path, so bits is still 0 and the mask's depth has to be set.
  req->bits = 1;
  return true;
}

NiftiRequest nifti_request_of(const ImportRequest &req) {
  return NiftiRequest{req.input, req.conversion, req.bits,
                      req.level, req.rescale,    {req.range[0], req.range[1]},
                      req.volume};
}
