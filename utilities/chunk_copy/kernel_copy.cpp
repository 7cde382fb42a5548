#include "chunk_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ways the kernel can move bytes from one descriptor to another without passing them through
// this process, in the order they are tried.
enum class Method { copy_range, send, splice_pipe };

bool applies(Method method, const struct stat &in, const struct stat &out) {
  switch (method) {
  case Method::copy_range:
    return S_ISREG(in.st_mode) && S_ISREG(out.st_mode);
  case Method::send:
    return S_ISREG(in.st_mode) || S_ISBLK(in.st_mode);
  case Method::splice_pipe:
    return S_ISFIFO(in.st_mode) || S_ISFIFO(out.st_mode);
  }
  return false;
}

// One call of the method for at most count bytes, at the descriptors' own positions.
ssize_t move_once(Method method, int in, int out, std::size_t count) {
  // Calls larger than this are cut by the kernel anyway.
  constexpr std::size_t kMaxCall = 0x7ffff000;
  if (count > kMaxCall)
    count = kMaxCall;
  switch (method) {
  case Method::copy_range:
    return copy_file_range(in, nullptr, out, nullptr, count, 0);
  case Method::send:
    return sendfile(out, in, nullptr, count);
  case Method::splice_pipe:
    return splice(in, nullptr, out, nullptr, count, SPLICE_F_MOVE);
  }
  errno = EINVAL;
  return -1;
}

// A pipe of 1 MiB between this process and its reader wakes each of them a sixteenth as often as
// the usual 64 KiB. Only a wish: a pipe that stays small works all the same.
void widen_pipe(int fd, const struct stat &st) {
  if (S_ISFIFO(st.st_mode))
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
}

} // namespace

KernelCopy copy_in_kernel(int in, int out, unsigned long long count) {
  KernelCopy copy = {0, KernelCopy::unsupported};
  struct stat in_st, out_st;
  if (count == 0 || fstat(in, &in_st) != 0 || fstat(out, &out_st) != 0)
    return copy;
  widen_pipe(out, out_st);
  for (const Method method : {Method::copy_range, Method::send, Method::splice_pipe}) {
    if (!applies(method, in_st, out_st))
      continue;
    while (copy.written < count) {
      const ssize_t moved = move_once(method, in, out, count - copy.written);
      if (moved > 0) {
        copy.written += static_cast<unsigned long long>(moved);
        continue;
      }
      if (moved < 0 && errno == EINTR)
        continue;
      if (copy.written > 0) {
        // A method that has moved bytes is not given up: its end is the input's end, its error
        // the copy's.
        copy.outcome = moved == 0 ? KernelCopy::finished : KernelCopy::failed;
        return copy;
      }
      // Refused at the first call (a kind of file it cannot handle, an output opened for
      // appending) or at an end it may be wrong about (some files of /proc report a size of 0):
      // the next method, and last the read/write path, decide.
      break;
    }
    if (copy.written == count) {
      copy.outcome = KernelCopy::finished;
      return copy;
    }
  }
  return copy;
}
