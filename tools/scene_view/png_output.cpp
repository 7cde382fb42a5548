#include "png_output.h"

#include "output_file.h"

#include <cstdio>

namespace {

cairo_status_t write_to_file(void *closure, const unsigned char *data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE *>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool write_png_file(cairo_surface_t *surface, const std::string &path, std::string *error) {
  OutputFile out;
  OutputError rc = open_output(path.c_str(), &out);
  if (rc == OutputError::none &&
      cairo_surface_write_to_png_stream(surface, write_to_file, out.stream) != CAIRO_STATUS_SUCCESS)
    rc = OutputError::cannot_write;
  if (rc == OutputError::none)
    rc = commit_output(&out);
  if (rc != OutputError::none)
    *error = path + " " + output_error_text(rc);
  return rc == OutputError::none;
}
