/*
 * Turns the command line into a complete PhantomRequest, or says why it cannot. The parser first
 * collects numbers as doubles in local variables while getopt walks the arguments, then checks
 * them, and only then converts them into the request's geometry and phantom. Defaults that depend
 * on other options, such as the weight and the radii, are settled after the walk, so options may
 * come in any order. The walk uses getopt's global state, so two parses must not run at the same
 * time.
 */
#include "phantom_request.h"

#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace {

// Reads count numbers: the option's own argument and the count - 1 arguments after it, which
// it takes from the command line. False when they are missing or do not parse.
bool read_numbers(int argc, char **argv, int count, double *out) {
  // For "-size 4 3 2", optarg is "4" and optind points at "3". Moving optind past "2" makes getopt
  // resume after the option's numbers. As they are taken straight from argv, a negative number is
  // not mistaken for an option.
  if (std::sscanf(optarg, "%lf", &out[0]) != 1)
    return false;
  for (int k = 1; k < count; ++k)
    if (optind >= argc || std::sscanf(argv[optind++], "%lf", &out[k]) != 1)
      return false;
  return true;
}

// Starting at 256 keeps these values clear of the codes getopt returns itself, 1 for a positional
// argument and '?' for an error. The order matters: size to value are the options with numbers,
// and both the options and the numbers tables are indexed by the distance from size.
enum Option {
  size = 256,
  bits,
  pixel,
  spacing,
  first,
  origin,
  radii,
  tilt,
  value,
  ramp,
  help,
  version
};

bool whole_in(double v, double lo, double hi) {
  return v >= lo && v <= hi && v == static_cast<double>(static_cast<long>(v));
}

} // namespace

// The defaults quoted in this text are set in parse_phantom_request, so a change in one place must
// be made in the other.
const char *phantom_usage() {
  return "Usage: scene_phantom <shape> <out_file> [options]\n"
         "Writes a synthetic scene. <shape> is ellipsoid, torus, blobs (two balls), or\n"
         "raw:<file> for 8-bit voxels read from <file>, row after row and slice after slice.\n"
         "Options (lengths in scene units):\n"
         "  -size X Y Z     voxels per row, rows per slice, slices (default 64 64 64)\n"
         "  -bits B         1, 8 or 16 bits per voxel (default 8)\n"
         "  -pixel W H      pixel width and height (default 1 1)\n"
         "  -spacing S      distance between slices, above 0 (default 1)\n"
         "  -first L        location of the first slice (default 0)\n"
         "  -origin X Y Z   origin of the scene's domain (default 0 0 0)\n"
         "  -radii A B C    ellipsoid: semi-axes along x, y, z; torus: ring and tube radius;\n"
         "                  blobs: the radii of the two balls (default: fractions of the scene)\n"
         "  -tilt A B       turn the object A degrees about z, then B degrees about x\n"
         "  -value V        weight of an object voxel (default 1 for 1 bit, else 100)\n"
         "  -ramp           weights rise along x from 1 at the first column to V\n"
         "KORALIN_ENV must name the folder that holds the data dictionaries.\n";
}

// False with an empty error means that the shape or output file is missing. True with info_option
// set means that only that option counts, as geometry and phantom are not filled in completely.
bool parse_phantom_request(int argc, char **argv, PhantomRequest *req, std::string *error) {
  error->clear();
  req->info_option = nullptr;
  req->out_path = req->raw_path = nullptr;
  req->phantom.shape = PhantomShape::ellipsoid; // also for raw voxels, which have no shape
  const char *shape = nullptr;
  // These locals hide the enumerators of the same names, which is why the enumerators are written
  // with Option:: below.
  double size[3] = {64, 64, 64}, bits = 8, pixel[2] = {1, 1}, spacing = 1, first = 0;
  double origin[3] = {0, 0, 0}, radii[3] = {0, 0, 0}, value = 0;
  bool radii_given = false, value_given = false;
  req->phantom.tilt[0] = req->phantom.tilt[1] = 0;
  req->phantom.ramp = false;

  // Options take one dash or two; their numbers follow them. Arguments are taken in order ("-"),
  // so an option's further numbers can be taken from the command line as they come.
  static const option options[] = {{"size", required_argument, nullptr, Option::size},
                                   {"bits", required_argument, nullptr, Option::bits},
                                   {"pixel", required_argument, nullptr, Option::pixel},
                                   {"spacing", required_argument, nullptr, Option::spacing},
                                   {"first", required_argument, nullptr, Option::first},
                                   {"origin", required_argument, nullptr, Option::origin},
                                   {"radii", required_argument, nullptr, Option::radii},
                                   {"tilt", required_argument, nullptr, Option::tilt},
                                   {"value", required_argument, nullptr, Option::value},
                                   {"ramp", no_argument, nullptr, Option::ramp},
                                   {"help", no_argument, nullptr, Option::help},
                                   {"version", no_argument, nullptr, Option::version},
                                   {nullptr, 0, nullptr, 0}};
  // The numbers each option takes, where they go, and whether it was given.
  struct Numbers {
    int count;
    double *into;
    bool *given;
  };
  // One row for each option with numbers, in the order of Option. Radii and value carry a flag
  // because their defaults depend on the shape, the scene's size or the depth.
  const Numbers numbers[] = {{3, size, nullptr},       {1, &bits, nullptr},
                             {2, pixel, nullptr},      {1, &spacing, nullptr},
                             {1, &first, nullptr},     {3, origin, nullptr},
                             {3, radii, &radii_given}, {2, req->phantom.tilt, nullptr},
                             {1, &value, &value_given}};
  // Keeps getopt from printing messages of its own; the caller prints the error text instead.
  opterr = 0;
  optind = 1;
  int index = -1;
  for (int c; (c = getopt_long_only(argc, argv, "-", options, &index)) != -1; index = -1) {
    if (c == 1) { // a positional argument: the shape, then the output file
      // A surplus number ends up here too: after a shape and a file, "-size 4 3 2 1" leaves "1" as
      // a third positional argument.
      if (shape != nullptr && req->out_path != nullptr) {
        *error = std::string("unknown option '") + optarg + "'";
        return false;
      }
      (shape == nullptr ? shape : req->out_path) = optarg;
    } else if (c >= Option::size && c <= Option::value) {
      // For -pixel, c is 258, so row 2 is used and two numbers are read.
      const Numbers &n = numbers[c - Option::size];
      if (!read_numbers(argc, argv, n.count, n.into)) {
        *error = std::string("-") + options[index].name + " needs numbers";
        return false;
      }
      if (n.given != nullptr)
        *n.given = true;
    } else if (c == Option::ramp) {
      req->phantom.ramp = true;
    } else if (c == Option::help || c == Option::version) {
      req->info_option = c == Option::help ? "--help" : "--version";
    } else if (optopt >= Option::size) { // a known option without its numbers
      *error = std::string("-") + options[optopt - Option::size].name + " needs numbers";
      return false;
    } else {
      *error = std::string("unknown option '") + argv[optind - 1] + "'";
      return false;
    }
  }
  // Tested before the output file, so that --help works without a shape or a file.
  if (req->info_option != nullptr)
    return true;
  // The first positional argument fills shape and the second out_path, so an output path implies
  // that shape is not null in the comparisons below.
  if (req->out_path == nullptr)
    return false;
  if (std::strcmp(shape, "torus") == 0) {
    req->phantom.shape = PhantomShape::torus;
  } else if (std::strcmp(shape, "blobs") == 0) {
    req->phantom.shape = PhantomShape::blobs;
  } else if (std::strncmp(shape, "raw:", 4) == 0 && shape[4] != '\0') {
    // Points into argv, just past "raw:". A bare "raw:" does not get here and is refused as an
    // unknown shape.
    req->raw_path = shape + 4;
  } else if (std::strcmp(shape, "ellipsoid") != 0) {
    *error = std::string("unknown shape '") + shape + "'";
    return false;
  }

  for (double s : size)
    if (!whole_in(s, 1, 32767)) {
      *error = "-size needs whole numbers from 1 to 32767";
      return false;
    }
  if (bits != 1 && bits != 8 && bits != 16) {
    *error = "-bits must be 1, 8 or 16";
    return false;
  }
  // Written as a negated test so that NaN, which fails every comparison, is refused as well.
  if (!(pixel[0] > 0 && pixel[1] > 0 && spacing > 0)) {
    *error = "pixel sizes and slice spacing must be above 0";
    return false;
  }
  const double largest = bits == 1 ? 1 : bits == 8 ? 255 : 65535;
  // The flag, not a value of 0, decides on the default, so an explicit "-value 0" is refused below
  // and not replaced.
  if (!value_given)
    value = bits == 1 ? 1 : 100;
  if (!whole_in(value, 1, largest)) {
    *error = "-value must be a whole number from 1 to the largest value of the depth";
    return false;
  }
  if (req->phantom.ramp && bits == 1) {
    *error = "-ramp needs 8 or 16 bits";
    return false;
  }

  SceneLayout &g = req->geometry;
  g.width = static_cast<int>(size[0]);
  g.height = static_cast<int>(size[1]);
  g.slices = static_cast<int>(size[2]);
  g.bits = static_cast<int>(bits);
  g.pixel_width = static_cast<float>(pixel[0]);
  g.pixel_height = static_cast<float>(pixel[1]);
  g.first_location = static_cast<float>(first);
  g.slice_spacing = static_cast<float>(spacing);
  for (int i = 0; i < 3; ++i)
    g.origin[size_t(i)] = static_cast<float>(origin[i]);
  g.smallest_value = 0;
  // Raw voxels have not been read yet, so the largest value of the depth stands in for theirs: 255
  // at 8 bits. A phantom uses its own weight, 100 by default.
  g.largest_value = static_cast<float>(req->raw_path != nullptr ? largest : value);
  // A fixed date and time, so the same command line always writes the same bytes.
  g.date = "2026.01.01";
  g.time = "12:00:00";
  g.density_unit = 0;

  const double width = g.width * pixel[0], height = g.height * pixel[1], depth = g.slices * spacing;
  double *r = req->phantom.radii;
  // The default scene measures 64 each way, which gives an ellipsoid of 22.4, 16 and 12.8, a torus
  // with ring 16 and tube 6.4, or balls of 9.6 and 6.4.
  if (radii_given) {
    for (int i = 0; i < 3; ++i)
      r[i] = radii[i];
  } else if (req->phantom.shape == PhantomShape::ellipsoid) {
    r[0] = 0.35 * width, r[1] = 0.25 * height, r[2] = 0.2 * depth;
  } else if (req->phantom.shape == PhantomShape::torus) {
    r[0] = 0.25 * width, r[1] = 0.1 * width, r[2] = 0;
  } else {
    r[0] = 0.15 * width, r[1] = 0.1 * width, r[2] = 0;
  }
  // Only the ellipsoid uses the third radius, so it may be 0 for the other shapes. Raw voxels use
  // none, and the test is skipped for them.
  if (req->raw_path == nullptr &&
      !(r[0] > 0 && r[1] > 0 && (r[2] > 0 || req->phantom.shape != PhantomShape::ellipsoid))) {
    *error = "-radii must be above 0";
    return false;
  }
  req->phantom.value = static_cast<unsigned>(value);
  return true;
}
