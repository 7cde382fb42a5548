#include "koralin_version.h"
#include "octant_axes.h"

constexpr const char *help =
    "Usage: octant_axes <in_file> <nlevels> [<out_BIM>] [-v]\n"
    "Prints the centre of the object in a scene (its non-zero voxels, weighted by their values)\n"
    "and, with -v, its scale measure, eigenvalues and principal axes; then the same for its octant\n"
    "sectors, nlevels levels deep. With out_BIM it writes a 1-bit landmark image of the sector\n"
    "centres. KORALIN_ENV names the folder of the data dictionaries.\n";

int main(int argc, char **argv) {
  if (is_sole_info_request(argc, argv))
    return print_program_info("octant_axes", help, argv[1]);
  OctantAxesRequest req;
  if (!parse_octant_axes_request(argc, argv, &req))
    return report_failure(Failure::usage);
  Scene scene;
  return report_failure(run_octant_axes(req, &scene, stdout));
}
