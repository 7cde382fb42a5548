#include "scene_export.h"

#include "nifti_world.h"
#include "quiet_stderr.h"

#include <nifti2_io.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <getopt.h>
#include <new>
#include <unistd.h>

const char *const kExportUsage =
    "Usage: scene_export <scene> -o <out.nii | out.nii.gz>\n"
    " Writes a scene of data type 0 as a NIfTI-1 image in world millimetres: the affine is the\n"
    " scene's domain, pixel sizes and slice locations; 1-bit voxels become 8-bit 0 and 1.\n";

namespace {

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A half turn has a quaternion of first term 0, so the NIfTI library rebuilds it from the other
// three as 0 when they sum to 1 within 1e-7. In single precision that sum may fall short of 1,
// and readers that take the square root of what is left (nibabel) then see a small rotation
// added. The largest term is raised by units in the last place until the sum reaches 1, which
// the library reads the same way.
void settle_half_turn(nifti_1_header *h) {
  float *terms[3] = {&h->quatern_b, &h->quatern_c, &h->quatern_d};
  auto sum = [&] {
    return double(*terms[0]) * *terms[0] + double(*terms[1]) * *terms[1] +
           double(*terms[2]) * *terms[2];
  };
  if (!(1 - sum() < 1e-7))
    return;
  float *largest = *std::max_element(terms, terms + 3, [](const float *a, const float *b) {
    return std::fabs(*a) < std::fabs(*b);
  });
  for (int step = 0; step < 8 && sum() < 1; ++step)
    *largest = std::nextafter(*largest, *largest < 0 ? -2.0f : 2.0f);
}

// Writes everything in one pass through zlib, plain ("T") or compressed; false on any failure.
bool write_bytes(FILE *stream, bool compressed, const nifti_1_header &header,
                 const SceneVolume &volume) {
  const int fd = dup(fileno(stream));
  if (fd < 0)
    return false;
  gzFile gz = gzdopen(fd, compressed ? "wb6" : "wbT");
  if (gz == nullptr) {
    close(fd);
    return false;
  }
  const char no_extension[4] = {0, 0, 0, 0};
  bool ok = gzwrite(gz, &header, sizeof header) == int(sizeof header) &&
            gzwrite(gz, no_extension, 4) == 4;
  const char *data = volume.bits == 16 ? reinterpret_cast<const char *>(volume.words.data())
                                       : reinterpret_cast<const char *>(volume.bytes.data());
  size_t left = volume.bits == 16 ? volume.words.size() * 2 : volume.bytes.size();
  while (ok && left > 0) {
    const unsigned chunk = unsigned(std::min<size_t>(left, size_t(1) << 26));
    ok = gzwrite(gz, data, chunk) == int(chunk);
    data += chunk;
    left -= chunk;
  }
  return gzclose_w(gz) == Z_OK && ok;
}

} // namespace

bool parse_export_request(int argc, char **argv, ExportRequest *req) {
  *req = ExportRequest{nullptr, nullptr, nullptr};
  static const option options[] = {{"output", required_argument, nullptr, 'o'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
  opterr = 0; // the usage text says what is wrong
  optind = 1;
  bool malformed = false;
  for (int c; (c = getopt_long(argc, argv, "o:h", options, nullptr)) != -1;) {
    if (c == 'o' && req->output == nullptr)
      req->output = optarg;
    else if (c == 'h' || c == 'V')
      req->info_option = c == 'h' ? "--help" : "--version";
    else
      malformed = true;
  }
  if (req->info_option != nullptr)
    return true;
  if (malformed)
    return false;
  if (optind != argc - 1 || req->output == nullptr)
    return false;
  req->scene = argv[optind];
  const std::string out = req->output;
  return ends_with(out, ".nii") || ends_with(out, ".nii.gz");
}

bool nifti_geometry(const FileHeader &header, const SceneVolume &volume, NiftiGeometry *g,
                    std::string *why) {
  SceneWorld w;
  if (KGetSceneWorld(&header.scn, &w) != K_OK) {
    *why = "has no slice locations";
    return false;
  }
  const int space =
      space_of_description(header.scn.description_valid ? header.scn.description : nullptr);
  return world_nifti_geometry(w, volume.width, volume.height, space, g, why);
}

bool world_nifti_geometry(const SceneWorld &w, int width, int height, int space, NiftiGeometry *g,
                          std::string *why) {
  const int stacks = int(w.stack_slices.size());
  if (w.uneven == K_WORLD_UNEQUAL_STACKS) {
    *why = "stack " + std::to_string(w.off_stack) + " holds " +
           std::to_string(w.stack_slices[size_t(w.off_stack)]) + " slices and stack 0 " +
           std::to_string(w.stack_slices[0]) + ": NIfTI holds only stacks of equal size";
    return false;
  }
  if (w.uneven == K_WORLD_STILL) {
    *why = "has slices that do not advance (the first two lie at " + number(w.off_expected) +
           " and " + number(w.off_location) + ")";
    return false;
  }
  if (w.uneven == K_WORLD_UNEVEN_SLICE) {
    *why = "slice " + std::to_string(w.off_slice) +
           (w.off_stack > 0 ? " of stack " + std::to_string(w.off_stack) : "") + " lies at " +
           number(w.off_location) + ", not at " + number(w.off_expected) +
           ": the slices are not evenly spaced, which NIfTI cannot hold";
    return false;
  }
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      g->affine[row][column] = w.affine[4 * row + column];
  for (int axis = 0; axis < 3; ++axis)
    g->pixel[axis] = std::sqrt(g->affine[0][axis] * g->affine[0][axis] +
                               g->affine[1][axis] * g->affine[1][axis] +
                               g->affine[2][axis] * g->affine[2][axis]);
  g->pixel[3] = stacks > 1 ? w.stack_locations[1] - w.stack_locations[0] : 1;
  g->size[0] = width, g->size[1] = height, g->size[2] = w.stack_slices[0];
  g->size[3] = stacks;
  g->space = space > 0 ? space : NIFTI_XFORM_ALIGNED_ANAT;
  g->orthogonal = true;
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      double dot = 0;
      for (int row = 0; row < 3; ++row)
        dot += g->affine[row][a] * g->affine[row][b];
      g->orthogonal = g->orthogonal && std::fabs(dot) <= 1e-6 * g->pixel[a] * g->pixel[b];
    }
  for (int axis = 0; axis < 3; ++axis)
    if (!(std::isfinite(g->pixel[axis]) && g->pixel[axis] > 0)) {
      *why = "has a domain direction or pixel size of length 0 or that is not finite";
      return false;
    }
  return true;
}

bool make_nifti_header(int bits, const NiftiGeometry &g, const std::string &description,
                       nifti_1_header *header) {
  const int64_t dims[8] = {
      g.size[3] > 1 ? 4 : 3, g.size[0], g.size[1], g.size[2], g.size[3], 1, 1, 1};
  const QuietStderr quiet; // the tool's message says what went wrong
  nifti_set_debug_level(0);
  nifti_image *nim = nifti_make_new_nim(dims, bits == 16 ? DT_UINT16 : DT_UINT8, 0);
  if (nim == nullptr)
    throw std::bad_alloc();
  nifti_dmat44 affine{};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      affine.m[row][column] = g.affine[row][column];
  affine.m[3][3] = 1;
  nim->sto_xyz = affine;
  nim->sform_code = g.space;
  double dx, dy, dz, qfac;
  nifti_dmat44_to_quatern(affine, &nim->quatern_b, &nim->quatern_c, &nim->quatern_d,
                          &nim->qoffset_x, &nim->qoffset_y, &nim->qoffset_z, &dx, &dy, &dz, &qfac);
  nim->qfac = qfac;
  nim->qform_code = g.orthogonal ? g.space : NIFTI_XFORM_UNKNOWN;
  nim->dx = nim->pixdim[1] = g.pixel[0];
  nim->dy = nim->pixdim[2] = g.pixel[1];
  nim->dz = nim->pixdim[3] = g.pixel[2];
  nim->dt = nim->pixdim[4] = g.pixel[3];
  nim->xyz_units = NIFTI_UNITS_MM;
  nim->nifti_type = NIFTI_FTYPE_NIFTI1_1;
  nim->iname_offset = 352; // the 348-byte header and an empty extension block
  std::snprintf(nim->descrip, sizeof nim->descrip, "%s", description.c_str());
  const bool converted = nifti_convert_nim2n1hdr(nim, header) == 0;
  nifti_image_free(nim);
  if (converted)
    settle_half_turn(header);
  return converted;
}

OutputError write_nifti(const char *path, const SceneVolume &volume, const NiftiGeometry &g,
                        const std::string &description, int *system_error) {
  *system_error = 0;
  nifti_1_header header;
  if (!make_nifti_header(volume.bits, g, description, &header))
    return OutputError::cannot_write;
  OutputFile out;
  OutputError error = open_output(path, &out);
  if (error == OutputError::none) {
    if (write_bytes(out.stream, ends_with(path, ".gz"), header, volume)) {
      error = commit_output(&out);
    } else {
      out.system_error = errno;
      error = OutputError::cannot_write; // out removes the temporary file
    }
  }
  *system_error = out.system_error;
  return error;
}
