// octant_table: the octant sectors of a scene's object, or of every label of a label map, as one
// CSV or JSON table.
#include "close_stdout.h"
#include "failures.h"
#include "imagelib.h"
#include "koralin_version.h"
#include "label_names.h"
#include "output_file.h"
#include "table_output.h"
#include "table_request.h"
#include "table_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>

static int fail(const std::string &what, const std::string &why) {
  std::fprintf(stderr, "octant_table: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

static int run(const TableRequest &req) {
  std::map<int, std::string> names;
  std::string why;
  if (req.names != nullptr && !read_label_names(req.names, &names, &why))
    return fail(req.names, why);
  ReferenceAxes reference; // empty: anterior and superior for every sector
  if (req.orient_like != nullptr && !read_reference_axes(req.orient_like, &reference, &why))
    return fail(req.orient_like, why);
  TableChoices choices;
  choices.levels = req.nlevels;
  choices.by_label = req.by_label;
  choices.wanted = req.labels;
  choices.names = &names;
  choices.orient = req.orient ? &reference : nullptr;
  // A NIfTI scene is read as the scene scene_import makes of it; messages still name the file.
  const TableSource source = table_files(req.scene, req.image, [&](const std::string &warning) {
    std::fprintf(stderr, "octant_table: %s: %s\n", req.scene, warning.c_str());
  });
  const TableRun table = run_octant_table(choices, source);
  switch (table.failed) {
  case TableStep::none:
    break;
  case TableStep::sectors:
    return fail("--levels " + std::to_string(req.nlevels),
                "the sector tables do not fit in memory");
  case TableStep::scene:
  case TableStep::labels:
  case TableStep::empty_object:
    return fail(req.scene, table.why);
  case TableStep::image:
    return fail(req.image, table.why);
  case TableStep::image_grid:
    return fail(req.image, std::string("is not on the grid of ") + req.scene);
  }
  const std::vector<TableObject> &objects = table.objects;
  const SectorTree &tree = table.tree;
  warn_of_failed_axes(stderr, objects, tree);
  if (!table.names_warning.empty())
    std::fprintf(stderr, "octant_table: %s: warning: %s\n", req.names, table.names_warning.c_str());
  // Last, so that no failure before it leaves a partial table.
  if (req.output == nullptr) {
    if (!write_table(stdout, req.format, objects, tree))
      return fail("standard output", std::strerror(errno));
    if (const int error = close_stdout(); error != 0)
      return fail("standard output", std::strerror(error));
    return 0;
  }
  OutputFile out;
  OutputError error = open_output(req.output, &out);
  if (error == OutputError::none && !write_table(out.stream, req.format, objects, tree)) {
    error = OutputError::cannot_write;
    out.system_error = errno;
  }
  if (error == OutputError::none)
    error = commit_output(&out);
  if (error != OutputError::none)
    return fail(req.output, with_system_reason(output_error_text(error), out.system_error));
  return 0;
}

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  TableRequest req;
  if (!parse_table_request(argc, argv, &req)) {
    std::fputs(kTableUsage, stderr);
    return 1;
  }
  if (req.info_option != nullptr)
    return print_program_info("octant_table", kTableHelp, req.info_option);
  try {
    return run(req);
  } catch (const std::bad_alloc &) {
    return fail(req.scene, "is too large to describe in memory");
  } catch (const std::exception &e) {
    return fail(req.scene, e.what());
  }
}
