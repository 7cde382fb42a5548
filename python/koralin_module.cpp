// The compiled half of the Python package koralin: scenes read and written through the tools'
// scene layer, with the voxels handed to numpy in the vector they were read into. The package's
// __init__.py turns these plain results into its Scene record and its affine.
#include "field_printer.h"
#include "label_names.h"
#include "label_runs.h"
#include "new_scene_header.h"
#include "scene_file.h"
#include "table_objects.h"
#include "worker_threads.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <map>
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
py::array voxel_array(std::vector<T> &&voxels, const SceneVolume &v, const py::dtype &dtype,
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
  print_header_fields(FieldPrinter{nullptr, -1, &fields}, header);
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
  SceneVolume volume{};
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
  if (volume.bits == 16)
    out["data"] = voxel_array(std::move(volume.words), volume, py::dtype::of<uint16_t>(), stacks);
  else
    out["data"] =
        voxel_array(std::move(volume.bytes), volume,
                    volume.bits == 1 ? py::dtype::of<bool>() : py::dtype::of<uint8_t>(), stacks);
  return out;
}

// The geometry a new scene's header records, from what the package passes.
SceneLayout layout_of(const SceneVolume &volume, const std::vector<float> &pixel_size,
                      const std::vector<float> &locations, const std::vector<float> &origin,
                      const std::vector<float> &directions, float largest,
                      const std::string &description) {
  if (pixel_size.size() != 2 || static_cast<int>(locations.size()) != volume.slices ||
      origin.size() != 3 || directions.size() != 9)
    throw DataProblem("the geometry does not match the array");
  SceneLayout layout{volume.width,  volume.height, volume.slices, volume.bits, pixel_size[0],
                     pixel_size[1], 1.0F,          0.0F,          largest,     description};
  layout.locations = locations;
  std::copy(origin.begin(), origin.end(), layout.origin.begin());
  std::copy(directions.begin(), directions.end(), layout.directions.begin());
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
SceneVolume volume_of(const py::array &data, int bits, unsigned *largest) {
  check_voxel_array(data, bits);
  const py::ssize_t w = data.shape(0), h = data.shape(1), d = data.shape(2);
  SceneVolume volume{static_cast<int>(w), static_cast<int>(h), static_cast<int>(d), bits, {}, {}};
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

// Writes a 3-D scene of data type 0 from an (x, y, z) Fortran-ordered array of bool, uint8 or
// uint16, placed by the domain (origin, three unit directions), pixel sizes and slice locations.
void save_scene(const std::string &path, const py::array &data, int bits,
                const std::vector<float> &pixel_size, const std::vector<float> &locations,
                const std::vector<float> &origin, const std::vector<float> &directions,
                const std::string &description) {
  unsigned largest = 0;
  const SceneVolume volume = volume_of(data, bits, &largest);
  const SceneLayout layout = layout_of(volume, pixel_size, locations, origin, directions,
                                       static_cast<float>(largest), description);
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

// The rows of octant_table for the voxels of data placed by the given geometry: the whole object
// weighted by its values, or with by_label every label (only those of wanted, when given) as its
// own object, named from names. The computation runs without the interpreter's lock.
py::list octant_table_rows(const py::array &data, int bits, const std::vector<float> &pixel_size,
                           const std::vector<float> &locations, const std::vector<float> &origin,
                           const std::vector<float> &directions, int levels, bool by_label,
                           const std::vector<py::int_> &wanted_values,
                           const std::map<int, std::string> &names) {
  if (levels < 1)
    throw DataProblem("levels must be at least 1");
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
  // The table needs the header for its domain only, so the value range is the depth's.
  const SceneVolume shape{static_cast<int>(data.shape(0)),
                          static_cast<int>(data.shape(1)),
                          static_cast<int>(data.shape(2)),
                          bits,
                          {},
                          {}};
  const SceneLayout layout = layout_of(shape, pixel_size, locations, origin, directions,
                                       static_cast<float>((1U << bits) - 1), "");
  SceneHeaderStore store;
  TableScene scene;
  scene.header = make_scene_header(layout, &store);
  scene.bits = bits;
  SectorTree tree;
  std::vector<TableObject> objects;
  bool empty = false;
  {
    py::gil_scoped_release unlocked;
    if (number_sectors(levels, &tree) != Failure::none ||
        make_scene_geometry(shape.width, shape.height, shape.slices, layout.pixel_width,
                            layout.pixel_height, layout.locations.data(),
                            &scene.geometry) != Failure::none)
      throw std::bad_alloc();
    scene.frame = report_frame(scene.header.scn);
    if (by_label) {
      // The label pass only reads the voxels: it works on the array itself.
      objects = label_objects(slices_in_memory(data.data(), bits == 16 ? 2 : 1, scene.geometry),
                              scene.geometry, scene.frame, tree, wanted, names, usable_processors());
    } else {
      // The weighted object's sums read the voxels from the core's own buffer.
      if (allocate_scene_voxels(scene.geometry, bits, &scene.voxels) != Failure::none)
        throw std::bad_alloc();
      const auto count = static_cast<std::size_t>(scene_voxel_count(scene.geometry));
      if (bits == 16)
        std::memcpy(scene.voxels.words.data(), data.data(), count * sizeof(uint16_t));
      else
        std::memcpy(scene.voxels.bytes.data(), data.data(), count);
      objects.resize(1);
      empty = !whole_scene_object(scene, tree, &objects[0]);
    }
  }
  if (empty)
    throw DataProblem("the object is empty: no voxel is non-zero");
  const std::vector<SectorPlace> places = sector_places(tree);
  py::list rows;
  for (const TableObject &object : objects)
    for (int number = 0; number < tree.count; ++number) {
      const TableRow row = table_row(object, number, tree, places);
      py::dict out;
      for (std::size_t c = 0; c < row.size(); ++c)
        out[kTableColumns[c]] = cell_value(row[c]);
      rows.append(out);
    }
  return rows;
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
  m.def("load_scene", &load_scene, py::arg("path"));
  m.def("save_scene", &save_scene, py::arg("path"), py::arg("data"), py::arg("bits"),
        py::arg("pixel_size"), py::arg("locations"), py::arg("origin"), py::arg("directions"),
        py::arg("description"));
  m.def("octant_table_rows", &octant_table_rows, py::arg("data"), py::arg("bits"),
        py::arg("pixel_size"), py::arg("locations"), py::arg("origin"), py::arg("directions"),
        py::arg("levels"), py::arg("by_label"), py::arg("wanted"), py::arg("names"));
  m.def("label_names", &label_names, py::arg("path"));
  m.attr("columns") =
      py::cast(std::vector<std::string>(kTableColumns.begin(), kTableColumns.end()));
}
