#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "close_stdout.h"
#include "koralin_version.h"
#include "nifti_name.h"
#include "octant_axes.h"

constexpr const char *help =
    "Usage: octant_axes <in_file> <nlevels> [<out_BIM>] [-v]\n"
    "Prints the centre of the object in a scene (its non-zero voxels, weighted by their values)\n"
    "and, with -v, its scale measure, eigenvalues and principal axes; then the same for its octant\n"
    "sectors, nlevels levels deep. With out_BIM it writes a 1-bit landmark image of the sector\n"
    "centres. KORALIN_ENV names the folder of the data dictionaries.\n";

// A closed standard output or error would be handed to the next file opened, and the report
// written into it: a read-only placeholder holds the place, so writes to it fail and are seen.
void hold_closed_output(int fd) {
  if (fcntl(fd, F_GETFD) != -1)
    return;
  const int placeholder = open("/dev/null", O_RDONLY);
  if (placeholder >= 0 && placeholder != fd) {
    dup2(placeholder, fd);
    close(placeholder);
  }
}

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  hold_closed_output(STDOUT_FILENO);
  hold_closed_output(STDERR_FILENO);
  if (is_sole_info_request(argc, argv))
    return print_program_info("octant_axes", help, argv[1]);
  OctantAxesRequest req;
  if (!parse_octant_axes_request(argc, argv, &req))
    return report_failure(Failure::usage);
  Scene scene;
  Failure f = run_octant_axes(req, &scene, stdout);
  // A NIfTI file has no header of the format: the user is pointed to the import.
  if (f == Failure::bad_header && has_nifti_name(req.in_path))
    f = Failure::nifti_input;
  if (close_stdout() != 0 && f == Failure::none)
    f = Failure::cannot_write_report;
  return report_failure(f);
}
