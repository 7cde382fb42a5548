/*
 * Keeps the table of program runs that the fault suites try and builds the small input files those
 * runs read. Input names in the table must match keys of the fixture map, so the two change
 * together. The map is filled once, partly by running the built programs in a temporary folder and
 * partly from bytes composed here, and put_fixtures then writes it out for each test.
 */
#include "program_cases.h"

#include "run_program.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Without stdout_name the program's standard output is captured and dropped. A non-zero status
// throws, which includes death by a signal, since that is reported as 128 plus the signal number.
void make_with(const std::string &folder, const std::string &program,
               const std::vector<std::string> &args, const std::string &stdout_name = "") {
  RunOptions options;
  options.cwd = folder;
  options.env = program_environment();
  if (!stdout_name.empty())
    options.stdout_path = folder + "/" + stdout_name;
  const ProgramRun made = run_program(program_path(program), args, options);
  if (made.status != 0)
    throw std::runtime_error(program + " could not make a fixture: " + made.err);
}

// There is no bounds check: at + sizeof(T) must not pass the end of bytes. Callers spell out T
// because it sets the width and encoding, so put<float> of 352 stores a float, not an int.
template <typename T> void put(std::string &bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A NIfTI-1 file of 6 x 5 x 4 16-bit voxels, written field by field at the format's offsets
// (little-endian, as this host is).
std::string small_nifti() {
  // 348 header bytes and 4 zero bytes after them, so the voxels appended below start at 352, the
  // offset stored at 108.
  std::string bytes(352, '\0');
  put<int32_t>(bytes, 0, 348);
  const int16_t dim[8] = {3, 6, 5, 4, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i)
    put<int16_t>(bytes, 40 + 2 * i, dim[i]);
  put<int16_t>(bytes, 70, 4); // signed 16-bit
  put<int16_t>(bytes, 72, 16);
  const float pixdim[8] = {1, 1.5f, 1.5f, 2, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i)
    put<float>(bytes, 76 + 4 * i, pixdim[i]);
  put<float>(bytes, 108, 352);
  bytes[123] = 2; // millimetres
  // Four bytes, so the literal's closing null is copied too.
  std::memcpy(bytes.data() + 344, "n+1", 4);
  // 120 voxels of 2 bytes make a file of 592 bytes. The values wrap at 400, so v = 11 gives 407 %
  // 400 = 7, and no two voxels are equal.
  for (int v = 0; v < 6 * 5 * 4; ++v) {
    const int16_t value = static_cast<int16_t>((v * 37) % 400);
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
  }
  return bytes;
}

} // namespace

std::string program_path(const std::string &program) {
  return std::string(KORALIN_BIN_DIR) + "/" + program;
}

std::vector<std::string> program_environment() {
  return {"KORALIN_ENV=" KORALIN_DICTIONARY_DIR, "PATH=" KORALIN_BIN_DIR ":/usr/bin:/bin"};
}

const std::vector<ProgramCase> &program_cases() {
  // Fields follow the order of ProgramCase, and omitted ones keep their defaults. iterop asks for
  // 3 iterations, so its partial runs stop after 1 and 2.
  static const std::vector<ProgramCase> cases = {
      {"octant_axes", "octant_axes", {"e.scene", "2", "land.bim", "-v"}, {"land.bim"}, {}, true},
      {"branching", "branching", {"costs.txt", "-root=hub"}, {}, {}},
      {"chunk_copy", "chunk_copy", {"10", "300", "e.scene"}, {}, {}},
      {"best_label",
       "best_label",
       {"a", "b", "c", "0.1", "0.2", "0.3", "0.5", "0.4", "0.1"},
       {},
       {}},
      {"iterop",
       "iterop",
       {"m.BIM", "grown.BIM", "+7", "3"},
       {"grown.BIM"},
       {{"m.BIM", "grown.BIM", "+7", "1"}, {"m.BIM", "grown.BIM", "+7", "2"}},
       false,
       "m.BIM"},
      {"morph", "morph", {"m.BIM", "eroded.BIM", "-27", "2"}, {"eroded.BIM"}, {}},
      {"scene_info", "scene_info", {"e.scene"}, {}, {}},
      {"scene_import_raw",
       "scene_import",
       {"--raw", "raw.bin", "--size", "8", "6", "4", "--bits", "8", "-o", "raw.BIM"},
       {"raw.BIM"},
       {}},
      {"scene_import_nifti",
       "scene_import",
       {"--nifti", "small.nii", "--bits", "16", "-o", "nifti.BIM"},
       {"nifti.BIM"},
       {}},
      {"scene_view",
       "scene_view",
       {"e.scene", "-l", "e.bim", "-a", "e.txt", "-o", "e.png"},
       {"e.png"},
       {}},
      {"scene_export", "scene_export", {"e.scene", "-o", "e.nii.gz"}, {"e.nii.gz"}, {}},
      {"octant_table", "octant_table", {"e.scene", "--levels", "2", "-o", "e.csv"}, {"e.csv"}, {}},
      {"octant_table_stdout", "octant_table", {"e.scene", "--levels", "2", "--json"}, {}, {}},
      {"octant_table_labels",
       "octant_table",
       {"e.scene", "--labels", "--names", "names.txt", "-o", "l.csv"},
       {"l.csv"},
       {}},
      {"scene_phantom",
       "scene_phantom",
       {"torus", "p.scene", "-size", "12", "10", "8"},
       {"p.scene"},
       {}},
  };
  return cases;
}

const std::map<std::string, std::string> &fixture_files() {
  static const std::map<std::string, std::string> files = [] {
    TempDir folder;
    make_with(folder.path, "scene_phantom",
              {"ellipsoid", "e.scene", "-size", "12", "10", "8", "-tilt", "30", "0", "-ramp"});
    // e.scene has to exist before the octant_axes runs below, which read it.
    make_with(folder.path, "scene_phantom",
              {"torus", "m.BIM", "-size", "16", "16", "8", "-bits", "1"});
    make_with(folder.path, "octant_axes", {"e.scene", "2", "-v"}, "e.txt");
    make_with(folder.path, "octant_axes", {"e.scene", "2", "e.bim"}, "e.out");
    std::map<std::string, std::string> made;
    for (const char *name : {"e.scene", "m.BIM", "e.txt", "e.bim"})
      made[name] = read_file(folder.file(name));
    made["costs.txt"] = read_file(KORALIN_SAMPLES_DIR "/costs.txt");
    // 192 one-byte voxels, matching the --size 8 6 4 --bits 8 of scene_import_raw.
    std::string raw;
    for (int v = 0; v < 8 * 6 * 4; ++v)
      raw.push_back(static_cast<char>((v * 11) % 256));
    made["raw.bin"] = raw;
    made["small.nii"] = small_nifti();
    // Mixes CRLF line ends, gaps in the numbering, extra words and a blank line.
    made["names.txt"] = "0 background\r\n1 first\r\n3 third extra fields\r\n\r\n200 last\r\n";
    return made;
  }();
  return files;
}

// The first call may run the programs, and so throws if one of them fails.
void put_fixtures(const std::string &folder) {
  for (const auto &[name, bytes] : fixture_files())
    write_file(folder + "/" + name, bytes);
}
