#include "morph_scene.h"

#include "input_file.h"
#include "output_file.h"
#include "packed_rows.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

const char *const kMorphUsage =
    "Usage: morph <source> <destination> <operation> <mode>\n"
    " operation: [+|-][5|7|9|19|27]\n"
    "   + dilates, - erodes; 5 and 9: in-slice 4- and 8-neighbours with the centre,\n"
    "   7, 19 and 27: 3-D 6-, 18- and 26-neighbours with the centre\n"
    " mode: 2, the only mode (reserved; any other value is refused)\n";

bool parse_morph_request(int argc, char **argv, MorphRequest *req) {
  if (argc != 5 || std::strcmp(argv[4], "2") != 0)
    return false;
  if (!parse_morph_operation(argv[3], &req->operation))
    return false;
  req->source = argv[1];
  req->destination = argv[2];
  return true;
}

namespace {

// The source, open and positioned at its first slice.
struct SourceScene {
  FILE *fp = nullptr;
  FileHeader header{};
  VoxelGrid geometry{};    // width, height, slices and bits; no voxels are held
  std::vector<int> stacks; // the slice count of each stack, in file order
  ~SourceScene() {
    if (fp != nullptr)
      std::fclose(fp);
  }
};

// Bytes one slice takes in the data part: 1-bit slices each start on a new byte.
size_t slice_bytes(const VoxelGrid &v) {
  const size_t area = size_t(v.width) * size_t(v.height);
  return v.bits == 1 ? (area + 7) / 8 : area * size_t(v.bits / 8);
}

// A 3-D scene is one stack; a 4-D one has num_of_subscenes[0] of them, none empty.
SceneError stack_sizes(const SceneRecord &scn, std::vector<int> *stacks) {
  if (scn.dimension == 3) {
    stacks->push_back(scn.num_of_subscenes[0]);
    return SceneError::none;
  }
  for (int stack = 1; stack <= scn.num_of_subscenes[0]; ++stack) {
    if (scn.num_of_subscenes[stack] <= 0)
      return SceneError::bad_geometry;
    stacks->push_back(scn.num_of_subscenes[stack]);
  }
  return SceneError::none;
}

SceneError open_source(const char *path, SourceScene *s, int *header_result) {
  if (const InputError opened = open_input(path, &s->fp); opened != InputError::none)
    return opened == InputError::not_regular ? SceneError::not_a_file : SceneError::cannot_open;
  char group[8] = "", element[8] = "";
  *header_result = KReadHeader(s->fp, &s->header, group, element);
  if (*header_result == K_NO_ENVIRONMENT || *header_result == K_NO_DICTIONARY)
    return SceneError::missing_dictionary;
  if (!header_result_usable(*header_result))
    return SceneError::not_a_scene;
  SceneError error = scene_geometry(s->header, &s->geometry);
  if (error == SceneError::none)
    error = stack_sizes(s->header.scn, &s->stacks);
  if (error != SceneError::none)
    return error;
  // The file must hold every slice before any is written: an endless or short source fails here.
  if (KSeekData(s->fp, 0) != K_OK)
    return SceneError::short_data;
  const long start = std::ftell(s->fp);
  struct stat st;
  if (start < 0 || fstat(fileno(s->fp), &st) != 0 || st.st_size < start ||
      size_t(st.st_size - start) / slice_bytes(s->geometry) < size_t(s->geometry.slices))
    return SceneError::short_data;
  return SceneError::none;
}

// Which side of the copy failed, for the message.
struct Transfer {
  FILE *in;
  FILE *out;
  bool read_failed = false;
  bool write_failed = false;
};

// Moves every stack through the operation, `size`-byte items of `items` to a slice; Packed for
// 1-bit slices, which are bytes in the file and words in the operation.
template <typename T, bool Packed>
bool morph_stacks(const SourceScene &s, Transfer &t, MorphOperation op, int size, int items) {
  auto read = [&](T *slice) {
    int got = 0;
    t.read_failed = KReadData(slice, size, items, t.in, &got) != K_OK;
    return !t.read_failed;
  };
  auto write = [&](const T *slice) {
    int put = 0;
    t.write_failed = KWriteData(slice, size, items, t.out, &put) != K_OK;
    return !t.write_failed;
  };
  const VoxelGrid &g = s.geometry;
  for (const int slices : s.stacks) {
    bool done;
    if constexpr (Packed)
      done = morph_packed_stack(g.width, g.height, slices, op, read, write);
    else
      done =
          morph_stack<T>(SliceShape{g.width, g.height, size_t(g.width)}, slices, op, read, write);
    if (!done)
      return false;
  }
  return true;
}

} // namespace

MorphOutcome morph_file(const MorphRequest &req) {
  MorphOutcome outcome{SceneError::none, false, 0};
  SourceScene source;
  outcome.error = open_source(req.source, &source, &outcome.header_result);
  if (outcome.error != SceneError::none)
    return outcome;
  outcome.at_destination = true;
  OutputFile out;
  outcome.error = scene_error_of(open_output(req.destination, &out));
  if (outcome.error != SceneError::none)
    return outcome;
  const int written = write_scene_header(out.stream, source.header);
  if (written != K_OK && written < K_MISSING_TYPE1) {
    outcome.error = SceneError::cannot_write;
    return outcome;
  }
  Transfer t{source.fp, out.stream};
  const VoxelGrid &g = source.geometry;
  const int area = g.width * g.height;
  bool done;
  if (g.bits == 1)
    done = morph_stacks<uint8_t, true>(source, t, req.operation, 1, int(slice_bytes(g)));
  else if (g.bits == 8)
    done = morph_stacks<uint8_t, false>(source, t, req.operation, 1, area);
  else
    done = morph_stacks<uint16_t, false>(source, t, req.operation, 2, area);
  if (!done) {
    outcome.at_destination = t.write_failed;
    outcome.error = t.write_failed ? SceneError::cannot_write : SceneError::short_data;
    return outcome;
  }
  outcome.error = scene_error_of(commit_output(&out, finish_scene_stream));
  return outcome;
}
