/*
 * Encodes a surface to PNG bytes in memory and writes byte strings to files. Keeping the two apart
 * lets a caller finish encoding before an output file is opened.
 */
#include "png_output.h"

#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

cairo_status_t append(void *closure, const unsigned char *data, unsigned int length) {
  try {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  } catch (const std::bad_alloc &) {
    // The exception must not pass through Cairo's C code, so it becomes a status that encode_png
    // sees as failure.
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool encode_png(cairo_surface_t *surface, std::string *png) {
  png->clear();
  return cairo_surface_write_to_png_stream(surface, append, png) == CAIRO_STATUS_SUCCESS;
}

bool write_whole_file(const std::string &bytes, const std::string &path, std::string *error) {
  OutputFile out;
  OutputError rc = open_output(path.c_str(), &out);
  if (rc == OutputError::none &&
      std::fwrite(bytes.data(), 1, bytes.size(), out.stream) != bytes.size()) {
    rc = OutputError::cannot_write;
    // errno is saved at once, before another call can change it.
    out.system_error = errno;
  }
  if (rc == OutputError::none)
    rc = commit_output(&out);
  if (rc != OutputError::none)
    *error = path + " " + with_system_reason(output_error_text(rc), out.system_error);
  return rc == OutputError::none;
}
