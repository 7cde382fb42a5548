// octant_axes: centre, scale, eigenvalues and principal axes of the object in a scene and of its
// octant sectors, level by level; optionally a landmark image of the sector centres.
#include <cstdio>

#include "koralin_version.h"

#include "landmark_image.h"
#include "octant_codes.h"
#include "octant_request.h"
#include "octant_tree.h"
#include "read_scene.h"
#include "report.h"
#include "sector_loop.h"

constexpr const char *help =
    "Usage: octant_axes <in_file> <nlevels> [<out_BIM>] [-v]\n"
    "Prints the centre of the object in a scene (its non-zero voxels, weighted by their values)\n"
    "and, with -v, its scale measure, eigenvalues and principal axes; then the same for its octant\n"
    "sectors, nlevels levels deep. With out_BIM it writes a 1-bit landmark image of the sector\n"
    "centres. KORALIN_ENV names the folder of the data dictionaries.\n";

int main(int argc, char **argv) {
  if (is_sole_info_request(argc, argv))
    return print_program_info("octant_axes", help, argv[1]);
  OctantRequest req;
  if (!parse_octant_request(argc, argv, &req)) {
    std::fprintf(stderr, "Usage: octant_axes <in_file> <nlevels> [<out_BIM>]\n");
    return -1;
  }
  SectorTree tree;
  if (number_sectors(req.nlevels, &tree) != OCTANT_OK) {
    std::fprintf(stderr, "Out of memory.\n"); // the tables of 8^nlevels sectors cannot be held
    return 1;
  }
  Scene scene;
  if (int status = read_scene(req.in_path, &scene))
    return status;
  LandmarkImage landmark;
  LandmarkImage *marks = req.out_path != nullptr ? &landmark : nullptr;
  if (marks != nullptr)
    if (int status = create_landmark_image(req.out_path, scene.header, scene.geometry, marks))
      return status;
  if (int status = compute_sectors(scene, &tree, marks))
    return status;
  if (marks != nullptr)
    if (int status = finish_landmark_image(marks))
      return status;
  // Last, so that no failure can cut the report short.
  print_report(tree, report_frame(scene.header.scn), req.verbose, stdout);
  return 0;
}
