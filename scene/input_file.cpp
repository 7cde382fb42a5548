/*
 * Opens a path as a stdio stream only when it is a regular file, and reads whole files of bounded
 * size on top of that. open_input hands the caller a stream to close; read_input_text gathers that
 * stream block by block and closes it itself. The errno travels beside the InputError, and
 * input_error_reason turns the pair into words.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void set_errno_of(int *system_error, int value) {
  if (system_error != nullptr)
    *system_error = value;
}

} // namespace

const char *input_error_text(InputError error) {
  switch (error) {
  case InputError::none:
    return "no error";
  case InputError::cannot_open:
    return "cannot be opened";
  case InputError::not_regular:
    return "is not a regular file (a folder, device, FIFO or socket): not read";
  case InputError::too_large:
    return "is too large for a text file of this kind";
  case InputError::cannot_read:
    return "cannot be read";
  }
  return "unknown error";
}

InputError open_input(const char *path, FILE **fp, int *system_error) {
  *fp = nullptr;
  set_errno_of(system_error, 0);
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved before stat below can overwrite errno.
    set_errno_of(system_error, errno);
    // A socket cannot be opened at all; it is named for what it is.
    struct stat st;
    return stat(path, &st) == 0 && !S_ISREG(st.st_mode) ? InputError::not_regular
                                                        : InputError::cannot_open;
  }
  struct stat st;
  // Asks about the descriptor, not the path, so the file checked is the one that will be read even
  // if the path is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    set_errno_of(system_error, errno);
    close(fd);
    return InputError::cannot_open;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return InputError::not_regular;
  }
  // Reads of a regular file never wait, but the flag is cleared so the stream behaves as fopen's.
  const int flags = fcntl(fd, F_GETFL);
  *fp = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  // Until fdopen succeeds the descriptor still belongs to this function; afterwards fclose on the
  // stream closes it.
  if (*fp == nullptr) {
    set_errno_of(system_error, errno);
    close(fd);
    return InputError::cannot_open;
  }
  return InputError::none;
}

InputError read_input_text(const char *path, std::size_t limit, std::string *text,
                           int *system_error) {
  FILE *fp = nullptr;
  if (const InputError opened = open_input(path, &fp, system_error); opened != InputError::none)
    return opened;
  text->clear();
  char block[65536];
  InputError error = InputError::none;
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, fp)) > 0;) {
    // Tested before the append, so *text never exceeds limit. With limit 100000, a block of 65536
    // and one of 34464 are accepted; one byte more gives too_large.
    if (text->size() + got > limit) {
      error = InputError::too_large;
      break;
    }
    text->append(block, got);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  if (error == InputError::none && std::ferror(fp)) {
    set_errno_of(system_error, errno);
    error = InputError::cannot_read;
  }
  std::fclose(fp);
  return error;
}

std::string input_error_reason(InputError error, int system_error) {
  if (error == InputError::cannot_open || error == InputError::cannot_read)
    return std::strerror(system_error);
  return input_error_text(error);
}
