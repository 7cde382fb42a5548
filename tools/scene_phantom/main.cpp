// scene_phantom: writes a synthetic scene (or wraps raw 8-bit voxels) as a scene file.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "input_file.h"
#include "koralin_version.h"
#include "output_file.h"
#include "phantom_request.h"
#include "scene_file.h"

namespace {

// Stores one voxel value as the scene's depth keeps it: 1 bit "value != 0", 8 bits the low byte.
void put_slice(const std::vector<uint16_t> &slice, int z, VoxelGrid *v) {
  const size_t first = size_t(z) * slice.size();
  for (size_t i = 0; i < slice.size(); ++i) {
    if (v->bits == 16)
      v->words[first + i] = slice[i];
    else
      v->bytes[first + i] = uint8_t(v->bits == 1 ? slice[i] != 0 : slice[i] & 0xFF);
  }
}

// The voxels of the request: the phantom's, or the raw file's, read whole before anything is
// written. False, with the message printed, when the raw file cannot give them.
bool make_volume(const PhantomRequest &req, VoxelGrid *v) {
  const SceneLayout &g = req.geometry;
  *v = VoxelGrid{g.width, g.height, g.slices, g.bits, {}, {}};
  const size_t area = size_t(g.width) * size_t(g.height);
  if (g.bits == 16)
    v->words.resize(area * size_t(g.slices));
  else
    v->bytes.resize(area * size_t(g.slices));
  std::vector<uint16_t> slice(area);
  if (req.raw_path == nullptr) {
    for (int z = 0; z < g.slices; ++z) {
      phantom_slice(req.phantom, g, z, slice.data());
      put_slice(slice, z, v);
    }
    return true;
  }
  FILE *raw = nullptr;
  if (const InputError opened = open_input(req.raw_path, &raw); opened != InputError::none) {
    std::fprintf(stderr, "scene_phantom: %s: %s\n", req.raw_path, input_error_text(opened));
    return false;
  }
  std::vector<unsigned char> bytes(area);
  bool whole = true;
  for (int z = 0; z < g.slices && whole; ++z) {
    whole = std::fread(bytes.data(), 1, area, raw) == area;
    slice.assign(bytes.begin(), bytes.end());
    put_slice(slice, z, v);
  }
  std::fclose(raw);
  if (!whole)
    std::fprintf(stderr, "scene_phantom: %s holds fewer than %d slices\n", req.raw_path, g.slices);
  return whole;
}

int write_phantom(const PhantomRequest &req) {
  VoxelGrid volume;
  if (!make_volume(req, &volume))
    return 1;
  SceneHeaderStore store;
  const FileHeader header = make_scene_header(req.geometry, &store);
  int system_error = 0;
  const SceneError error = write_scene(req.out_path, header, volume, &system_error);
  if (error == SceneError::cannot_create)
    std::fprintf(stderr, "scene_phantom: cannot create %s\n", req.out_path);
  else if (error != SceneError::none)
    std::fprintf(stderr, "scene_phantom: %s: %s\n", req.out_path,
                 with_system_reason(scene_error_text(error).c_str(), system_error).c_str());
  return error == SceneError::none ? 0 : 1;
}

int run(int argc, char **argv) {
  PhantomRequest req;
  std::string error;
  if (!parse_phantom_request(argc, argv, &req, &error)) {
    // An empty error means the command line was merely incomplete, and the usage text alone is
    // printed.
    if (!error.empty())
      std::fprintf(stderr, "scene_phantom: %s\n", error.c_str());
    std::fputs(phantom_usage(), stderr);
    return 1;
  }
  // Must come before write_phantom: when an information option was given, the parser returns early
  // and leaves the geometry unset.
  if (req.info_option != nullptr)
    return print_program_info("scene_phantom", phantom_usage(), req.info_option);
  return write_phantom(req);
}

} // namespace

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "scene_phantom: out of memory\n");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "scene_phantom: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "scene_phantom: unexpected failure\n");
  }
  return 1;
}
