// The compiled half of the Python package koralin: scenes read and written through the tools'
// scene layer, with the voxels handed to numpy in the vector they were read into, and their
// geometry as the scene world record of the programs (scene_world.h), which the package hands
// back unchanged. The package's __init__.py turns these plain results into its Scene record.
#include "field_printer.h"
#include "label_names.h"
#include "label_runs.h"
#include "new_scene_header.h"
#include "nifti_scene.h"
#include "nifti_world.h"
#include "quiet_stderr.h"
#include "scene_file.h"
#include "scene_world.h"
#include "table_request.h"
#include "table_run.h"
#include "world_axes.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// A file that cannot be opened, read or written (OSError), and data that are not what a call
// needs (ValueError). The package names their Python classes once it is imported.
struct FileProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct DataProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Held for the life of the process: released after the interpreter ends, they would crash it.
PyObject *file_error_class = PyExc_OSError;
PyObject *data_error_class = PyExc_ValueError;

void set_error_classes(const py::object &file_error, const py::object &data_error) {
  file_error_class = file_error.inc_ref().ptr();
  data_error_class = data_error.inc_ref().ptr();
}

[[noreturn]] void fail_for(const std::string &path, SceneError error) {
  const std::string message = path + ": " + scene_error_text(error);
  if (error == SceneError::cannot_open || error == SceneError::cannot_create ||
      error == SceneError::cannot_write || error == SceneError::not_regular ||
      error == SceneError::not_a_file || error == SceneError::short_data ||
      error == SceneError::missing_dictionary)
    throw FileProblem(message);
  throw DataProblem(message);
}

// A file name as the C library takes it: Python strings may hold a NUL byte, which would end the
// name early and name another file.
const char *file_name(const std::string &path) {
  if (path.find('\0') != std::string::npos)
    throw py::value_error("a file name holds a NUL byte");
  return path.c_str();
}

// The header of a load is freed when the load ends, however it ends.
struct HeaderOfLoad {
  FileHeader header{};
  HeaderOfLoad() = default;
  HeaderOfLoad(const HeaderOfLoad &) = delete;
  HeaderOfLoad &operator=(const HeaderOfLoad &) = delete;
  ~HeaderOfLoad() {
    KFreeHeader(&header);
  }
};

// The slices of every stack; one entry for a 3-D scene.
std::vector<long> stack_slices(const SceneRecord &scn) {
  if (scn.dimension != 4)
    return {scn.num_of_subscenes[0]};
  return std::vector<long>(scn.num_of_subscenes + 1,
                           scn.num_of_subscenes + 1 + scn.num_of_subscenes[0]);
}

// An (x, y, z) or (x, y, z, stack) array over voxels, x fastest, which keeps the vector alive.
template <typename T>
py::array voxel_array(std::vector<T> &&voxels, const VoxelGrid &v, const py::dtype &dtype,
                      const std::vector<long> &stacks) {
  auto *owner = new std::vector<T>(std::move(voxels));
  py::capsule keep(owner, [](void *p) { delete static_cast<std::vector<T> *>(p); });
  const auto item = static_cast<py::ssize_t>(sizeof(T));
  std::vector<py::ssize_t> shape{v.width, v.height, v.slices};
  std::vector<py::ssize_t> strides{item, item * v.width, item * v.width * v.height};
  const bool equal_stacks =
      stacks.size() > 1 &&
      std::all_of(stacks.begin(), stacks.end(), [&](long n) { return n == stacks.front(); });
  if (equal_stacks) {
    shape = {v.width, v.height, stacks.front(), static_cast<py::ssize_t>(stacks.size())};
    strides.push_back(strides[2] * stacks.front());
  }
  return py::array(dtype, shape, strides, owner->data(), keep);
}

py::list header_fields(const FileHeader &header) {
  std::vector<FieldValue> fields;
  print_header_fields(FieldPrinter{nullptr, &fields}, header);
  py::list out;
  for (const FieldValue &f : fields) {
    py::object value = py::none();
    if (!f.present)
      value = py::none();
    else if (f.is_text)
      value = py::str(f.text);
    else if (!f.labels.empty())
      value = py::cast(f.labels);
    else if (f.whole) {
      const std::vector<long> numbers(f.numbers.begin(), f.numbers.end());
      value = f.is_list ? py::cast(numbers) : py::cast(numbers.front());
    } else
      value = f.is_list ? py::cast(f.numbers) : py::cast(f.numbers.front());
    out.append(py::make_tuple(f.name, value, f.valid));
  }
  return out;
}

// Reads a scene of data type 0: its voxels, geometry and every header field.
py::dict load_scene(const std::string &path) {
  HeaderOfLoad load;
  const FileHeader &header = load.header;
  int header_result = 0;
  VoxelGrid volume{};
  const SceneError error = read_scene(file_name(path), &load.header, &header_result, &volume);
  if (error != SceneError::none)
    fail_for(path, error);
  const SceneRecord &scn = header.scn;
  const std::vector<long> stacks = stack_slices(scn);
  py::dict out;
  out["bits"] = volume.bits;
  out["header_result"] = header_result;
  out["fields"] = header_fields(header);
  out["stacks"] = stacks;
  SceneWorld world;
  if (KGetSceneWorld(&scn, &world) != K_OK)
    throw DataProblem(path + ": has no slice locations");
  out["world"] = world;
  out["space"] = space_of_description(scn.description_valid ? scn.description : nullptr);
  if (volume.bits == 16)
    out["data"] = voxel_array(std::move(volume.words), volume, py::dtype::of<uint16_t>(), stacks);
  else
    out["data"] =
        voxel_array(std::move(volume.bytes), volume,
                    volume.bits == 1 ? py::dtype::of<bool>() : py::dtype::of<uint8_t>(), stacks);
  return out;
}

// The header of a scene of volume's size placed by world, which must hold volume's slices.
SceneLayout layout_of(const VoxelGrid &volume, const SceneWorld &world, float largest,
                      const std::string &description) {
  std::size_t slices = 0;
  for (int n : world.stack_slices)
    slices += static_cast<std::size_t>(n);
  if (slices != static_cast<std::size_t>(volume.slices) || world.slice_locations.size() != slices)
    throw DataProblem("the geometry does not match the array");
  SceneLayout layout{volume.width, volume.height, volume.slices, volume.bits, 0, 0, 0, 0,
                     largest,      description};
  layout.world = world;
  return layout;
}

// Refuses what is not an (x, y, z) Fortran-ordered array of bool, uint8 or uint16 of the depth.
void check_voxel_array(const py::array &data, int bits) {
  if (data.ndim() != 3 || (data.flags() & py::array::f_style) == 0 ||
      data.itemsize() != (bits == 16 ? 2 : 1))
    throw DataProblem("a scene is made from a Fortran-ordered 3-D array (x, y, z) of its depth");
  for (int axis = 0; axis < 3; ++axis)
    if (data.shape(axis) < 1 || data.shape(axis) > 32767)
      throw DataProblem("each side of a scene holds 1 to 32767 voxels");
}

// The voxels of an array that check_voxel_array accepts, copied into a volume; *largest is the
// greatest of them.
VoxelGrid volume_of(const py::array &data, int bits, unsigned *largest) {
  check_voxel_array(data, bits);
  const py::ssize_t w = data.shape(0), h = data.shape(1), d = data.shape(2);
  VoxelGrid volume{static_cast<int>(w), static_cast<int>(h), static_cast<int>(d), bits, {}, {}};
  const auto count = static_cast<std::size_t>(w * h * d);
  *largest = 0;
  if (bits == 16) {
    volume.words.resize(count);
    std::memcpy(volume.words.data(), data.data(), count * sizeof(uint16_t));
    for (uint16_t v : volume.words)
      *largest = std::max<unsigned>(*largest, v);
  } else {
    volume.bytes.resize(count);
    std::memcpy(volume.bytes.data(), data.data(), count);
    for (uint8_t v : volume.bytes)
      *largest = std::max<unsigned>(*largest, v);
  }
  return volume;
}

// Writes a scene of data type 0 from an (x, y, z) Fortran-ordered array of bool, uint8 or
// uint16 (the slices of every stack one after another along z), placed by world, its
// description keeping the NIfTI space given (none for 0) as scene_import's does.
void save_scene(const std::string &path, const py::array &data, int bits, const SceneWorld &world,
                int space, const std::string &description) {
  unsigned largest = 0;
  const VoxelGrid volume = volume_of(data, bits, &largest);
  const std::string kept = space > 0 ? space_text(space) : "";
  const SceneLayout layout = layout_of(
      volume, world, static_cast<float>(largest),
      description.empty() || kept.empty() ? description + kept : description + ", " + kept);
  SceneHeaderStore store;
  const FileHeader header = make_scene_header(layout, &store);
  const SceneError error = write_scene(file_name(path), header, volume);
  if (error != SceneError::none)
    fail_for(path, error);
}

py::object cell_value(const TableCell &cell) {
  if (const auto *whole = std::get_if<std::int64_t>(&cell))
    return py::int_(*whole);
  if (const auto *real = std::get_if<double>(&cell))
    return py::float_(*real);
  if (const auto *text = std::get_if<std::string>(&cell))
    return py::str(*text);
  return py::none();
}

// *scene as the table takes an array of geometry's shape and bits bits placed by world: with its
// voxels copied into the core's buffer, or none when data is null.
void place_array(const void *data, int bits, const SceneGeometry &geometry, const SceneWorld &world,
                 TableScene *scene) {
  scene->geometry = geometry;
  scene->frame = world;
  scene->bits = bits;
  if (data == nullptr)
    return;
  if (allocate_scene_voxels(geometry, bits, &scene->voxels) != Failure::none)
    throw std::bad_alloc();
  const auto count = static_cast<std::size_t>(scene_voxel_count(geometry));
  std::memcpy(bits == 16 ? static_cast<void *>(scene->voxels.words.data())
                         : static_cast<void *>(scene->voxels.bytes.data()),
              data, count * (bits == 16 ? 2 : 1));
}

// The rows of octant_table for the voxels of data placed by world, taken as the program takes the
// world of its scene file: the whole object weighted by its values, or with by_label every label
// (only those of wanted_values, when given) as its own object, named from names; with orient the
// axes of every sector get the table's signs, toward the table at orient_like when that is not
// empty; with an image (an array of data's shape, of image_bits bits) every sector has the
// figures of its values. A world read from a file gives the program's doubles; one made here is
// used as it is, unrounded by a file. The computation runs without the interpreter's lock.
py::list octant_table_rows(const py::array &data, int bits, const SceneWorld &world, int levels,
                           bool by_label, const std::vector<py::int_> &wanted_values,
                           const std::map<int, std::string> &names, bool orient,
                           const std::string &orient_like, const std::optional<py::array> &image,
                           int image_bits) {
  if (levels < 1)
    throw DataProblem("levels must be at least 1");
  if (names_lack_labels(by_label, !names.empty()))
    throw DataProblem(kNamesWithoutLabels);
  ReferenceAxes reference;
  if (std::string why;
      !orient_like.empty() && !read_reference_axes(file_name(orient_like), &reference, &why))
    throw FileProblem(orient_like + ": " + why);
  std::vector<int> wanted;
  for (const py::int_ &value : wanted_values) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0 || !is_label_value(number))
      throw DataProblem("label " + py::str(py::handle(value)).cast<std::string>() +
                        " is not a value from 1 to 65535");
    wanted.push_back(static_cast<int>(number));
  }
  check_voxel_array(data, bits);
  if (image) {
    check_voxel_array(*image, image_bits);
    for (int axis = 0; axis < 3; ++axis)
      if (image->shape(axis) != data.shape(axis))
        throw DataProblem("the image is not on the grid of the labels: another shape");
  }
  std::size_t slices = 0;
  for (int n : world.stack_slices)
    slices += static_cast<std::size_t>(n);
  if (slices != static_cast<std::size_t>(data.shape(2)) || world.slice_locations.size() != slices)
    throw DataProblem("the geometry does not match the array");
  // The core takes pixel sizes and locations in single precision, as a header holds them.
  const std::vector<float> locations(world.slice_locations.begin(), world.slice_locations.end());
  SceneGeometry geometry;
  const Failure made =
      make_scene_geometry(static_cast<int>(data.shape(0)), static_cast<int>(data.shape(1)),
                          static_cast<int>(slices), static_cast<float>(world.pixel_size[0]),
                          static_cast<float>(world.pixel_size[1]), locations.data(), &geometry);
  if (made == Failure::non_finite_geometry)
    throw DataProblem("the pixel sizes or slice locations are not finite");
  if (made != Failure::none)
    throw std::bad_alloc();
  // The arrays are the source: the label pass reads the labels where they lie, the weighted
  // object's sums and the image's figures read copies in the core's own buffers.
  TableSource source;
  source.read_scene = [&](KeptVoxels, TableScene *scene, std::string *) {
    place_array(by_label ? nullptr : data.data(), bits, geometry, world, scene);
    return true;
  };
  source.open_labels = [&](const TableScene &, LabelSlices *map, std::string *) {
    *map = slices_in_memory(data.data(), bits == 16 ? 2 : 1, geometry);
    return true;
  };
  if (image)
    source.read_image = [&](TableScene *scene, std::string *) {
      place_array(image->data(), image_bits, geometry, world, scene);
      return true;
    };
  TableChoices choices;
  choices.levels = levels;
  choices.by_label = by_label;
  choices.wanted = wanted;
  choices.names = &names;
  choices.orient = orient || !orient_like.empty() ? &reference : nullptr;
  TableRun table;
  {
    py::gil_scoped_release unlocked;
    table = run_octant_table(choices, source);
  }
  if (table.failed == TableStep::sectors)
    throw std::bad_alloc();
  if (table.failed != TableStep::none)
    throw DataProblem(table.why);
  if (!table.names_warning.empty() &&
      PyErr_WarnEx(PyExc_UserWarning, ("the names: " + table.names_warning).c_str(), 2) != 0)
    throw py::error_already_set();
  py::list rows;
  for_each_table_row(table.objects, table.tree, [&](const TableRow &row) {
    py::dict out;
    for (std::size_t c = 0; c < row.size(); ++c)
      out[kTableColumns[c]] = cell_value(row[c]);
    rows.append(out);
  });
  return rows;
}

// The world of voxels that affine (4 x 4, world = affine @ (i, j, k, 1)) places, in stacks of
// stack_slices slices at stack_spacing from one another.
SceneWorld
world_from_affine(const py::array_t<double, py::array::c_style | py::array::forcecast> &affine,
                  const std::vector<int> &stack_slices, double stack_spacing) {
  if (affine.ndim() != 2 || affine.shape(0) != 4 || affine.shape(1) != 4)
    throw DataProblem("an affine is a 4x4 matrix of finite numbers");
  SceneWorld world;
  const int result =
      KSceneWorldFromAffine(affine.data(), stack_slices.data(),
                            static_cast<int>(stack_slices.size()), stack_spacing, &world);
  if (result == K_WORLD_NO_AFFINE)
    throw DataProblem("an affine with a column of length 0 or a value that is not finite "
                      "places no voxels");
  if (result != K_OK)
    throw DataProblem("a scene holds at least one slice");
  return world;
}

// The world of its parts: origin, the directions of x, y and z (three values each), pixel sizes,
// the slices of each stack (one stack of all slices when empty), the stacks' locations (t apart
// when empty) and every slice's location, stack after stack.
SceneWorld world_of_parts(const std::vector<double> &origin, const std::vector<double> &directions,
                          const std::vector<double> &pixel_size,
                          const std::vector<double> &slice_locations, std::vector<int> stack_slices,
                          const std::vector<double> &stack_locations) {
  if (stack_slices.empty())
    stack_slices = {static_cast<int>(slice_locations.size())};
  std::size_t slices = 0;
  for (int n : stack_slices)
    slices += n > 0 ? static_cast<std::size_t>(n) : 0;
  if (origin.size() != 3 || directions.size() != 9 || pixel_size.size() != 2 ||
      slice_locations.size() != slices || slices == 0 ||
      (!stack_locations.empty() && stack_locations.size() != stack_slices.size()))
    throw DataProblem("a world is an origin of 3 values, 3 directions of 3, 2 pixel sizes and a "
                      "location for each slice of each stack");
  SceneWorld w{};
  w.placed = 1;
  std::copy(origin.begin(), origin.end(), w.origin);
  std::copy(directions.begin(), directions.end(), w.directions);
  std::copy(pixel_size.begin(), pixel_size.end(), w.pixel_size);
  w.stack_slices = stack_slices;
  w.slice_locations = slice_locations;
  if (stack_slices.size() > 1) {
    w.stack_locations = stack_locations;
    for (std::size_t t = 0; stack_locations.empty() && t < stack_slices.size(); ++t)
      w.stack_locations.push_back(static_cast<double>(t));
  }
  KSettleSceneWorld(&w);
  return w;
}

// The world of the voxels of a NIfTI-1, NIfTI-2 or Analyze header (its bytes as the file holds
// them) and its space, as scene_import takes them: every volume as a stack, or volume alone.
py::tuple nifti_header_world(const py::bytes &header, int volume) {
  const std::string bytes = header;
  nifti_image *nim = nullptr;
  {
    const QuietStderr quiet; // the package's message says what went wrong
    nifti_set_debug_level(0);
    int size = 0;
    if (bytes.size() >= sizeof size)
      std::memcpy(&size, bytes.data(), sizeof size);
    const bool two = size == 540 || size == 0x1C020000; // either byte order
    if (two && bytes.size() >= sizeof(nifti_2_header)) {
      nifti_2_header h;
      std::memcpy(&h, bytes.data(), sizeof h);
      nim = nifti_convert_n2hdr2nim(h, nullptr);
    } else if (!two && bytes.size() >= sizeof(nifti_1_header)) {
      nifti_1_header h;
      std::memcpy(&h, bytes.data(), sizeof h);
      nim = nifti_convert_n1hdr2nim(h, nullptr);
    }
  }
  if (nim == nullptr)
    throw DataProblem("the image's header cannot be read as a NIfTI-1, NIfTI-2 or Analyze header");
  NiftiWorld world;
  std::string why;
  const bool placed = nifti_world(*nim, &world, &why);
  nifti_image_free(nim);
  if (!placed)
    throw DataProblem("the image " + why);
  const auto volumes = static_cast<long long>(world.world.stack_slices.size());
  if (!volume_exists(volumes, volume, &why))
    throw DataProblem("the image " + why);
  if (volume >= 0 && volumes > 1)
    keep_volume_world(volume, &world.world);
  return py::make_tuple(world.world, world.space);
}

// The NIfTI-1 header bytes that scene_export writes for a scene of width x height voxels a
// slice, of the given bits, placed by world in the NIfTI space given (0 for none).
py::bytes nifti_header_of(const SceneWorld &world, int space, int width, int height, int bits) {
  NiftiGeometry geometry;
  std::string why;
  if (!world_nifti_geometry(world, width, height, space, &geometry, &why))
    throw DataProblem("the scene " + why);
  nifti_1_header header;
  if (!make_nifti_header(bits, geometry, "", &header))
    throw DataProblem("the NIfTI library cannot hold the scene's geometry");
  return py::bytes(reinterpret_cast<const char *>(&header), sizeof header);
}

py::object affine_of(const SceneWorld &w) {
  if (w.uneven != K_WORLD_EVEN)
    return py::none();
  py::array_t<double> affine({4, 4});
  std::copy(w.affine, w.affine + 16, affine.mutable_data());
  return affine;
}

// Two worlds place every voxel alike: the same placement, origin, directions, pixel sizes, stacks
// and locations.
bool same_world(const SceneWorld &a, const SceneWorld &b) {
  return a.placed == b.placed && std::equal(a.origin, a.origin + 3, b.origin) &&
         std::equal(a.directions, a.directions + 9, b.directions) &&
         std::equal(a.pixel_size, a.pixel_size + 2, b.pixel_size) &&
         a.stack_slices == b.stack_slices && a.stack_locations == b.stack_locations &&
         a.slice_locations == b.slice_locations;
}

std::string uneven_text(const SceneWorld &w) {
  switch (w.uneven) {
  case K_WORLD_EVEN:
    return "";
  case K_WORLD_STILL:
    return "the slices do not advance";
  case K_WORLD_UNEQUAL_STACKS:
    return "stack " + std::to_string(w.off_stack) + " holds another slice count than stack 0";
  default:
    return "slice " + std::to_string(w.off_slice) +
           (w.off_stack > 0 ? " of stack " + std::to_string(w.off_stack) : "") + " lies at " +
           std::to_string(w.off_location) + ", not at " + std::to_string(w.off_expected);
  }
}

// The orientation code of the voxel axes of a 4 x 4 affine, as scene_info names it.
using Matrix = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::string affine_orientation(const Matrix &affine) {
  if (affine.ndim() != 2 || affine.shape(0) != 4 || affine.shape(1) != 4)
    throw DataProblem("an affine is a 4x4 matrix of finite numbers");
  double columns[3][3];
  for (int axis = 0; axis < 3; ++axis)
    for (int row = 0; row < 3; ++row)
      columns[axis][row] = affine.at(row, axis);
  return orientation_code(columns);
}

std::map<int, std::string> label_names(const std::string &path) {
  std::map<int, std::string> names;
  std::string why;
  if (!read_label_names(file_name(path), &names, &why))
    throw FileProblem(path + ": " + why);
  return names;
}

} // namespace

PYBIND11_MODULE(_koralin, m) {
  m.doc() = "Scenes of the Koralin image format for numpy; use the package koralin.";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p)
        std::rethrow_exception(p);
    } catch (const FileProblem &e) {
      PyErr_SetString(file_error_class, e.what());
    } catch (const DataProblem &e) {
      PyErr_SetString(data_error_class, e.what());
    }
  });
  m.def("set_error_classes", &set_error_classes);
  py::class_<SceneWorld>(m, "World", "Where a scene's voxels lie, as the programs place them.")
      .def(py::init(&world_of_parts), py::arg("origin"), py::arg("directions"),
           py::arg("pixel_size"), py::arg("slice_locations"),
           py::arg("stack_slices") = std::vector<int>{},
           py::arg("stack_locations") = std::vector<double>{})
      .def_property_readonly("placed", [](const SceneWorld &w) { return w.placed != 0; })
      .def_property_readonly(
          "origin", [](const SceneWorld &w) { return std::vector<double>(w.origin, w.origin + 3); })
      .def_property_readonly(
          "directions",
          [](const SceneWorld &w) { return std::vector<double>(w.directions, w.directions + 9); })
      .def_property_readonly(
          "pixel_size",
          [](const SceneWorld &w) { return std::vector<double>(w.pixel_size, w.pixel_size + 2); })
      .def_readonly("stack_slices", &SceneWorld::stack_slices)
      .def_readonly("stack_locations", &SceneWorld::stack_locations)
      .def_readonly("slice_locations", &SceneWorld::slice_locations)
      .def_property_readonly("affine", &affine_of)
      .def_property_readonly("uneven", &uneven_text)
      .def("__eq__", &same_world, py::is_operator())
      .def("__repr__", [](const SceneWorld &w) {
        return "World(origin=" +
               py::repr(py::cast(std::vector<double>(w.origin, w.origin + 3))).cast<std::string>() +
               ", slices=" + py::repr(py::cast(w.stack_slices)).cast<std::string>() +
               (w.uneven == K_WORLD_EVEN ? ", even" : ", uneven") + ")";
      });
  m.def("world_from_affine", &world_from_affine, py::arg("affine"), py::arg("stack_slices"),
        py::arg("stack_spacing"));
  m.def("nifti_header_world", &nifti_header_world, py::arg("header"), py::arg("volume") = -1);
  m.def("nifti_header_of", &nifti_header_of, py::arg("world"), py::arg("space"), py::arg("width"),
        py::arg("height"), py::arg("bits"));
  m.def("load_scene", &load_scene, py::arg("path"));
  m.def("save_scene", &save_scene, py::arg("path"), py::arg("data"), py::arg("bits"),
        py::arg("world"), py::arg("space"), py::arg("description"));
  m.def("octant_table_rows", &octant_table_rows, py::arg("data"), py::arg("bits"), py::arg("world"),
        py::arg("levels"), py::arg("by_label"), py::arg("wanted"), py::arg("names"),
        py::arg("orient"), py::arg("orient_like"), py::arg("image"), py::arg("image_bits"));
  m.def("label_names", &label_names, py::arg("path"));
  m.def("orientation_code", &affine_orientation, py::arg("affine"));
  m.attr("version") = KORALIN_PACKAGE_VERSION;
  m.attr("no_orientation_warning") = kNoOrientationWarning;
  m.attr("columns") =
      py::cast(std::vector<std::string>(kTableColumns.begin(), kTableColumns.end()));
}
