// Twin of scene/output_file.cpp: octant_axes links the image library alone, so the landmark image
// repeats the scene layer's way of putting a file in place whole or not at all (the destinations
// it takes or refuses, the temporary name beside it, the interrupt handlers). A change to one is
// a change to both; octant_axes/tests/output_twin_test.cpp runs one table through both.
#include "landmark_image.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "memory_limit.h"

namespace {

// The temporary landmark file, for the interrupt handler, which may only read a flagged path.
// The one piece of process state here: a signal handler has no other way to find the file.
volatile sig_atomic_t temporary_pending = 0;
char temporary_path[PATH_MAX];

extern "C" void remove_temporary_and_die(int signal_number) {
  if (temporary_pending)
    unlink(temporary_path);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// SIGINT, SIGTERM and SIGHUP remove the temporary file before they end the run, unless they were
// ignored when the run began (as under nohup).
void watch_interrupts() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

enum class Destination { file, stream, refused };

// How the landmark image reaches path: as a file (new, or replacing a regular file of one link,
// with *mode the bits it takes: an existing file's own, so a 0600 file stays private, else the
// umask's), straight through to a character device or FIFO (also behind a symbolic link), where
// nothing can be replaced, or not at all.
Destination destination_of(const char *path, mode_t *mode) {
  struct stat st;
  if (lstat(path, &st) != 0) {
    const mode_t mask = umask(0); // the umask can only be read by setting it
    umask(mask);
    *mode = 0666 & ~mask;
    return errno == ENOENT ? Destination::file : Destination::refused;
  }
  *mode = st.st_mode & 07777;
  struct stat target = st;
  if (S_ISLNK(st.st_mode) && stat(path, &target) != 0)
    return Destination::refused;
  if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))
    return Destination::stream;
  return S_ISREG(st.st_mode) && st.st_nlink == 1 ? Destination::file : Destination::refused;
}

// Copies the whole held file to a device or FIFO, opened only now (a FIFO waits for its reader).
bool copy_held(int held, const char *destination) {
  const int to = open(destination, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (to < 0)
    return false;
  bool copied = lseek(held, 0, SEEK_SET) == 0;
  char block[1 << 16];
  while (copied) {
    const ssize_t got = read(held, block, sizeof block);
    if (got == 0)
      break;
    if (got < 0) {
      copied = errno == EINTR;
      continue;
    }
    for (ssize_t done = 0; copied && done < got;) {
      const ssize_t put = write(to, block + done, static_cast<std::size_t>(got - done));
      done += put > 0 ? put : 0;
      copied = put >= 0 || errno == EINTR;
    }
  }
  return close(to) == 0 && copied;
}

// For a device or FIFO: the image waits in an unnamed file of the temporary folder, which the
// writer may seek in, as it cannot in a pipe; a second descriptor keeps it after the close.
bool open_held(LandmarkImage *image) {
  image->fp = std::tmpfile();
  image->held = image->fp != nullptr ? dup(fileno(image->fp)) : -1;
  return image->held >= 0;
}

// "<folder>/<name>.partXXXXXX" for mkstemp, the name cut so the last component stays within the
// folder's name length limit: every destination name the filesystem takes works.
std::string temporary_template(const std::string &destination) {
  const std::size_t slash = destination.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = slash == std::string::npos ? "." : destination.substr(0, name_start);
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::string suffix = ".partXXXXXX";
  const std::size_t room = static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX) - suffix.size();
  return destination.substr(0, name_start) + destination.substr(name_start, room) + suffix;
}

// Makes the temporary file of image->destination, open as image->fp.
bool open_temporary(LandmarkImage *image) {
  mode_t mode = 0;
  const Destination destination = destination_of(image->destination.c_str(), &mode);
  if (destination == Destination::refused)
    return false;
  if (destination == Destination::stream)
    return open_held(image);
  std::string path = temporary_template(image->destination);
  if (path.size() >= sizeof temporary_path)
    return false;
  watch_interrupts();
  // Interrupts wait while the file is made and recorded, so none can leave it unrecorded.
  sigset_t interrupts, previous;
  sigemptyset(&interrupts);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&interrupts, signal_number);
  sigprocmask(SIG_BLOCK, &interrupts, &previous);
  const int fd = mkstemp(path.data());
  if (fd >= 0) {
    std::memcpy(temporary_path, path.c_str(), path.size() + 1);
    temporary_pending = 1;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0)
    return false;
  image->temporary.swap(path); // no allocation between making the file and recording it
  fchmod(fd, mode);            // mkstemp makes the file private; if this fails it stays so
  image->fp = fdopen(fd, "wb+");
  if (image->fp == nullptr) {
    close(fd);
    return false;
  }
  return true;
}

void remove_temporary(LandmarkImage *image) {
  if (image->held >= 0)
    close(image->held);
  image->held = -1;
  if (!image->temporary.empty())
    unlink(image->temporary.c_str());
  image->temporary.clear();
  temporary_pending = 0;
}

// Whether KWriteHeader would end the process over vh, or read past one of its lists: it cannot be
// written, like any header that the writer refuses. A header read from a file can be so in three
// ways. After a foreign recognition code it is all zero. A lookup list is counted by its
// descriptor's first value even when the descriptor item was absent or of the wrong size, so it can
// be valid without its descriptor, which the writer takes for a caller's mistake.
// Past dimension 4 the reader keeps one subscene value, while the writer counts the list over
// dimension - 3 levels from it: with a first value above 0 it would read beyond the list.
bool writer_refuses(const FileHeader &vh) {
  const GeneralRecord &g = vh.gen;
  const bool lookup_without_descriptor = (g.gray_lookup_data_valid && !g.gray_descriptor_valid) ||
                                         (g.red_lookup_data_valid && !g.red_descriptor_valid) ||
                                         (g.green_lookup_data_valid && !g.green_descriptor_valid) ||
                                         (g.blue_lookup_data_valid && !g.blue_descriptor_valid);
  const SceneRecord &scn = vh.scn;
  const bool uncountable_subscenes = scn.dimension > 4 && scn.num_of_subscenes_valid &&
                                     scn.num_of_subscenes != nullptr && scn.num_of_subscenes[0] > 0;
  return !g.recognition_code_valid || lookup_without_descriptor || uncountable_subscenes;
}

// Renames the finished temporary file onto the destination, or copies the held image to it.
bool put_in_place(LandmarkImage *image) {
  if (image->held >= 0)
    return copy_held(image->held, image->destination.c_str());
  if (std::rename(image->temporary.c_str(), image->destination.c_str()) != 0)
    return false;
  image->temporary.clear();
  temporary_pending = 0;
  return true;
}

} // namespace

FileHeader landmark_header(const FileHeader &input, LandmarkLists *lists) {
  FileHeader out = input;
  out.gen.private_text_1_valid = 0;
  SceneRecord &scn = out.scn;
  scn.num_of_bits = 1;
  scn.num_of_bits_valid = 1;
  // A scene of several density values would announce more values than these lists hold.
  scn.num_of_density_values = 1;
  scn.num_of_density_values_valid = 1;
  lists->bit_fileds[0] = input.scn.bit_fileds != nullptr ? input.scn.bit_fileds[0] : 0;
  lists->bit_fileds[1] = 0;
  scn.bit_fileds = lists->bit_fileds;
  scn.bit_fileds_valid = 1;
  lists->smallest_density_value[0] = 0.0f;
  lists->largest_density_value[0] = 1.0f;
  scn.smallest_density_value = lists->smallest_density_value;
  scn.largest_density_value = lists->largest_density_value;
  scn.smallest_density_value_valid = 1;
  scn.largest_density_value_valid = 1;
  return out;
}

Failure create_landmark_image(const char *path, const FileHeader &input, const SceneGeometry &g,
                              LandmarkImage *image) {
  image->fp = nullptr;
  image->held = -1;
  image->destination = path;
  if (!open_temporary(image))
    return Failure::cannot_create_output;
  image->columns = g.columns;
  image->rows = g.rows;
  image->slices = g.slices;
  image->slice_bytes = (static_cast<std::size_t>(g.columns) * g.rows + 7) / 8;
  image->first_location = g.slices > 0 ? g.slice_locations[0] : 0.0;
  // The difference of the two single-precision locations, as the header holds them.
  image->slice_spacing =
      g.slices > 1 ? static_cast<float>(g.slice_locations[1] - g.slice_locations[0]) : 0.0;
  const std::uint64_t size = static_cast<std::uint64_t>(image->slice_bytes) * g.slices;
  try {
    if (!fits_in_memory(size))
      throw std::bad_alloc();
    image->bits.assign(size, 0);
  } catch (const std::bad_alloc &) {
    return Failure::no_landmark_memory;
  }
  LandmarkLists lists;
  const FileHeader vh = landmark_header(input, &lists);
  if (writer_refuses(vh))
    return Failure::cannot_write_header;
  char group[6], element[6];
  const int rc = KWriteHeader(image->fp, &vh, group, element);
  if ((rc >= K_NO_MEMORY && rc <= K_MISSING_TYPE1) || rc < 0)
    return Failure::cannot_write_header;
  KSeekData(image->fp, 0);
  return Failure::none;
}

void mark_landmark(LandmarkImage *image, double mass, const double sums[3]) {
  if (mass == 0)
    return;
  double slice = 0;
  if (image->slices > 1) {
    // Signed: descending locations count slices down from the first. Without a spacing no slice
    // can be told from another.
    if (image->slice_spacing == 0 || !std::isfinite(image->slice_spacing))
      return;
    // Counted from the first slice, so scenes whose locations do not start at 0 mark the right
    // slice; for those that do, this is the plain quotient.
    slice = std::floor((sums[2] / mass - image->first_location) / image->slice_spacing + 0.5);
  }
  const double row = std::floor(sums[1] / mass + 0.5);
  const double column = std::floor(sums[0] / mass + 0.5);
  if (!(slice >= 0 && slice < image->slices && row >= 0 && row < image->rows && column >= 0 &&
        column < image->columns))
    return;
  const std::size_t p =
      static_cast<std::size_t>(row) * image->columns + static_cast<std::size_t>(column);
  image->bits[static_cast<std::size_t>(slice) * image->slice_bytes + p / 8] |=
      static_cast<unsigned char>(0x80 >> (p % 8));
}

Failure finish_landmark_image(LandmarkImage *image) {
  // Slice by slice: a whole scene's byte count may not fit the int item count of KWriteData.
  for (int z = 0; z < image->slices && image->slice_bytes > 0; ++z) {
    int written = 0;
    if (KWriteData(image->bits.data() + z * image->slice_bytes, 1,
                   static_cast<int>(image->slice_bytes), image->fp, &written) != K_OK) {
      abandon_landmark_image(image, false);
      return Failure::cannot_write_data;
    }
  }
  // The close writes the length fields and flushes: only a close that succeeded leaves a whole
  // file to rename. It owns the stream from here, whatever it returns.
  FILE *fp = image->fp;
  image->fp = nullptr;
  if (KCloseData(fp) != K_OK || !put_in_place(image)) {
    remove_temporary(image);
    return Failure::cannot_write_data;
  }
  remove_temporary(image);
  return Failure::none;
}

void abandon_landmark_image(LandmarkImage *image, bool keep_header) {
  if (image->fp != nullptr) {
    const bool closed = std::fclose(image->fp) == 0;
    image->fp = nullptr;
    if (keep_header && closed)
      put_in_place(image);
  }
  remove_temporary(image);
}
