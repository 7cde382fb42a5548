#include "png_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

cairo_status_t write_to_file(void *closure, const unsigned char *data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE *>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

std::string folder_of(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode the picture gets: that of the file it replaces, else what a plain create would give.
bool destination_mode(const std::string &path, mode_t *mode, std::string *error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    const mode_t mask = umask(0);
    umask(mask);
    *mode = 0666 & ~mask;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path + " exists and is not a regular file; it is left as it is";
    return false;
  }
  if (st.st_nlink > 1) {
    *error = path + " has other hard links; it is left as it is";
    return false;
  }
  *mode = st.st_mode & 07777;
  return true;
}

} // namespace

bool write_png_file(cairo_surface_t *surface, const std::string &path, std::string *error) {
  mode_t mode = 0;
  if (!destination_mode(path, &mode, error))
    return false;
  std::string temporary = folder_of(path) + "/.scene_view.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  // The first failing step names the cause; a PNG encoder failure without one is an I/O error.
  int failure = 0;
  const auto check = [&failure](bool good) {
    if (!good && failure == 0)
      failure = errno != 0 ? errno : EIO;
  };
  errno = 0;
  check(fchmod(fd, mode) == 0);
  FILE *out = fdopen(fd, "wb");
  check(out != nullptr);
  if (out == nullptr) {
    close(fd);
  } else {
    check(cairo_surface_write_to_png_stream(surface, write_to_file, out) == CAIRO_STATUS_SUCCESS);
    check(std::fflush(out) == 0);
    check(fsync(fd) == 0);
    check(std::fclose(out) == 0);
  }
  if (failure == 0)
    check(std::rename(temporary.c_str(), path.c_str()) == 0);
  if (failure != 0) {
    *error = "cannot write " + path + ": " + std::strerror(failure);
    unlink(temporary.c_str());
  }
  return failure == 0;
}
