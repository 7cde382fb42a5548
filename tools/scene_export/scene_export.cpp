/*
 * Turns a command line into a request, a scene header into a NIfTI grid and affine, and voxels
 * into a plain or gzip-compressed file. The output goes to a temporary file that is committed
 * after write_bytes has succeeded in full. The name's ending, checked during parsing, later
 * decides whether the data is compressed.
 */
#include "scene_export.h"

#include "nifti_name.h"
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

// Writes everything in one pass through zlib, plain ("T") or compressed; false on any failure.
bool write_bytes(FILE *stream, bool compressed, const nifti_1_header &header,
                 const VoxelGrid &volume) {
  // gzclose_w closes the descriptor it was given, so zlib gets a duplicate and stream stays open
  // for commit_output.
  const int fd = dup(fileno(stream));
  if (fd < 0)
    return false;
  gzFile gz = gzdopen(fd, compressed ? "wb6" : "wbT");
  // A failed gzdopen does not take over the descriptor, so it is closed here.
  if (gz == nullptr) {
    close(fd);
    return false;
  }
  // In a single-file NIfTI-1 image four bytes follow the 348-byte header; a zero first byte means
  // that no extensions come before the voxels.
  const char no_extension[4] = {0, 0, 0, 0};
  bool ok = gzwrite(gz, &header, sizeof header) == int(sizeof header) &&
            gzwrite(gz, no_extension, 4) == 4;
  const char *data = volume.bits == 16 ? reinterpret_cast<const char *>(volume.words.data())
                                       : reinterpret_cast<const char *>(volume.bytes.data());
  size_t left = volume.bits == 16 ? volume.words.size() * 2 : volume.bytes.size();
  while (ok && left > 0) {
    // gzwrite takes an unsigned length and returns an int, so large volumes go in pieces of at
    // most 64 MiB: 150 MiB is written as 64, 64 and 22.
    const unsigned chunk = unsigned(std::min<size_t>(left, size_t(1) << 26));
    ok = gzwrite(gz, data, chunk) == int(chunk);
    data += chunk;
    left -= chunk;
  }
  // Closing flushes what zlib still buffers and can fail itself. It stands before ok so that it
  // also runs after a failed write.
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
  // getopt_long keeps its position in a global, so each parse has to start it again at the first
  // argument.
  optind = 1;
  bool malformed = false;
  for (int c; (c = getopt_long(argc, argv, "o:h", options, nullptr)) != -1;) {
    // A second -o falls through to malformed, because output is already set.
    if (c == 'o' && req->output == nullptr)
      req->output = optarg;
    else if (c == 'h' || c == 'V')
      req->info_option = c == 'h' ? "--help" : "--version";
    else
      malformed = true;
  }
  // Help and version win over malformed or missing arguments.
  if (req->info_option != nullptr)
    return true;
  if (malformed)
    return false;
  // getopt_long moves operands behind the options, so exactly one scene means that optind is at
  // the last argument.
  if (optind != argc - 1 || req->output == nullptr)
    return false;
  req->scene = argv[optind];
  return has_nifti_name(req->output);
}

bool nifti_geometry(const FileHeader &header, const VoxelGrid &volume, NiftiGeometry *g,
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

OutputError write_nifti(const char *path, const VoxelGrid &volume, const NiftiGeometry &g,
                        const std::string &description, int *system_error) {
  *system_error = 0;
  // The header is made before the output is opened, so a geometry it cannot hold fails with
  // system_error 0 and no file created.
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
