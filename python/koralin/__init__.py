"""Koralin scenes as numpy arrays with their world geometry, and octant tables as records.

Arrays are indexed (x, y, z): ``scene.data[i, j, k]`` is voxel (i, j, k), as in nibabel, and
``scene.affine @ [i, j, k, 1]`` is where it lies in world millimetres (RAS+ for scans imported from
NIfTI). The voxels of a loaded scene are the buffer they were read into, in the file's order (x
fastest), so the array is Fortran-ordered. A 4-D scene of equal stacks loads as (x, y, z, stack).
Where the voxels lie is the programs' own record, ``scene.world``, which every call here hands
back to them unchanged, so a scene gives the same numbers here as through the programs.
"""
import os
import pathlib
import warnings
from dataclasses import dataclass, field
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple, Union

import numpy as np

from . import _koralin

__version__ = _koralin.version
__all__ = ["COLUMNS", "DataError", "Error", "FileError", "Scene", "World", "__version__",
           "from_nifti", "load", "octant_frame", "octant_table", "save", "to_nifti"]


def __dir__():
    """The package's own names, without the modules it imports."""
    return sorted(__all__)


PathLike = Union[str, "os.PathLike[str]"]


class Error(Exception):
    """A Koralin operation failed; the message is the one the tools print."""


class FileError(Error, OSError):
    """A file cannot be opened, read, created or written."""


class DataError(Error, ValueError):
    """The data or their geometry are not what the operation needs."""


_koralin.set_error_classes(FileError, DataError)

_BITS_OF_DTYPE = {np.dtype(bool): 1, np.dtype(np.uint8): 8, np.dtype(np.uint16): 16}


def _find_dictionaries():
    """Points KORALIN_ENV at the package's data dictionaries when the caller has not: those a
    wheel carries beside the package, else an installation's, as its programs find them."""
    if "KORALIN_ENV" in os.environ:
        return
    here = pathlib.Path(__file__).resolve().parent
    # <prefix>/lib/python3/dist-packages/koralin -> <prefix>/share/koralin
    for folder in (here, here.parents[3] / "share" / "koralin"):
        if (folder / "FILES").is_dir():
            os.environ["KORALIN_ENV"] = str(folder)
            return


_find_dictionaries()


World = _koralin.World


@dataclass(eq=False, repr=False)
class Scene:
    """A scene: its voxels, where they lie, and every field of its header.

    Two scenes are equal when their voxels (shape, type and values) and their geometry (affine,
    pixel sizes and slice locations) are; the header's other fields do not count.
    """

    data: np.ndarray
    affine: Optional[np.ndarray] = None  # 4x4, world mm; None when the slices are not evenly spaced
    pixel_size: Tuple[float, float] = (1.0, 1.0)
    slice_locations: Optional[np.ndarray] = None  # of the first stack
    domain: Optional[np.ndarray] = None  # the origin, then one unit direction per scene axis
    header: Dict[str, Any] = field(default_factory=dict)  # "scn.xysize": {"value": [..], ...}
    world: Optional[World] = None  # where the voxels lie, as the programs place them
    space: int = 0  # the NIfTI space (sform or qform code) kept from the source; 0 for none

    def __repr__(self):
        data = np.asarray(self.data)
        bits = _BITS_OF_DTYPE.get(data.dtype, data.dtype)
        size = "x".join("%g" % s for s in self._voxel_size())
        where = "uneven slices" if self.affine is None else _koralin.orientation_code(self.affine)
        return (f"<koralin.Scene {'x'.join(map(str, data.shape))}, {bits} bits, voxel {size}, "
                f"{where}>")

    def _voxel_size(self):
        if self.affine is None:
            return tuple(self.pixel_size)
        return tuple(np.linalg.norm(np.asarray(self.affine)[:3, :3], axis=0))

    def __eq__(self, other):
        if not isinstance(other, Scene):
            return NotImplemented
        mine, theirs = np.asarray(self.data), np.asarray(other.data)
        same_voxels = (mine.shape == theirs.shape and mine.dtype == theirs.dtype
                       and np.array_equal(mine, theirs))
        return (same_voxels and _same(self.affine, other.affine)
                and tuple(self.pixel_size) == tuple(other.pixel_size)
                and _same(self.slice_locations, other.slice_locations))

    __hash__ = None


def _same(a, b):
    """Equal arrays, or both absent."""
    if a is None or b is None:
        return a is None and b is None
    return np.array_equal(np.asarray(a), np.asarray(b))


def _scene_of(data, world, space, header=None):
    first = world.stack_slices[0]
    domain = np.concatenate([world.origin, world.directions])
    if header and header.get("scn.domain", {}).get("value") is not None:
        domain = np.asarray(header["scn.domain"]["value"], dtype=float)
    return Scene(data, world.affine, tuple(world.pixel_size),
                 np.asarray(world.slice_locations[:first], dtype=float), domain, header or {},
                 world, space)


def _stacked(data):
    """The voxels as the programs hold them, (x, y, slices of every stack), and the stacks."""
    data = np.asfortranarray(data)
    if data.ndim == 4:
        return data.reshape(data.shape[:2] + (-1,), order="F"), [data.shape[2]] * data.shape[3]
    if data.ndim != 3:
        raise DataError("a scene is an (x, y, z) or (x, y, z, stack) array")
    return data, [data.shape[2]]


def _world_of(data, affine):
    """The world of a Scene (its own unless an affine is given) or of an array and its affine."""
    if not isinstance(data, (Scene, np.ndarray)):
        raise TypeError(f"the voxels are a numpy array or a koralin.Scene, not {_kind(data)}")
    if isinstance(data, Scene):
        # Its own world unless its affine was changed since: then the affine places it.
        if affine is None and data.world is not None and _same(data.affine, data.world.affine):
            return data.data, data.world
        data, affine = data.data, data.affine if affine is None else affine
    voxels, stacks = _stacked(data)
    affine = np.eye(4) if affine is None else np.asarray(affine, dtype=float)
    if affine.shape != (4, 4):
        raise DataError("an affine is a 4x4 matrix of finite numbers")
    return data, _koralin.world_from_affine(affine, stacks, 1.0)


def _kind(value):
    """The type of value as a sentence names it: "str", "numpy.ndarray"."""
    kind = type(value)
    if kind.__module__ == "builtins":
        return kind.__qualname__
    return f"{kind.__module__}.{kind.__qualname__}"


def load(path: PathLike) -> Scene:
    """Reads a scene file of data type 0 (1, 8 or 16 bits) into a Scene."""
    raw = _koralin.load_scene(os.fspath(path))
    fields = {name: {"value": value, "valid": valid} for name, value, valid in raw["fields"]}
    return _scene_of(raw["data"], raw["world"], raw["space"], fields)


def save(path: PathLike, data: Union[np.ndarray, Scene], affine: Optional[np.ndarray] = None,
         description: str = "") -> None:
    """Writes an (x, y, z) or (x, y, z, stack) array of bool, uint8 or uint16, or a Scene, as a
    scene file that the programs read.

    affine places the voxels in the world (a Scene's own world when None, else the identity). The
    file is written beside path and renamed into place when complete, so a failure leaves no
    partial file.
    """
    space = data.space if isinstance(data, Scene) and affine is None else 0
    data, world = _world_of(data, affine)
    data = np.asarray(data)
    bits = _BITS_OF_DTYPE.get(data.dtype)
    if bits is None:
        raise DataError(f"a scene holds bool, uint8 or uint16 voxels, not {data.dtype}")
    _koralin.save_scene(os.fspath(path), _stacked(data)[0], bits, world, space, description)


def from_nifti(img, volume: Optional[int] = None) -> Scene:
    """A Scene of a nibabel image whose voxels are whole numbers that fit 16 bits.

    The voxels are placed by the image's header as scene_import places them: the sform, else the
    qform, else (no orientation codes, with a UserWarning) the pixel sizes alone with voxel
    (0, 0, 0) at the origin; lengths in millimetres whatever unit the header names. A 4-D image's
    volumes are the stacks of a 4-D scene, or volume=N takes volume N alone, as
    scene_import --volume N does.
    """
    if not (hasattr(img, "dataobj") and hasattr(img, "header")):
        raise TypeError(f"from_nifti takes a nibabel image, such as nibabel.load(path), "
                        f"not {_kind(img)}")
    world, space = _koralin.nifti_header_world(img.header.binaryblock,
                                               -1 if volume is None else int(volume))
    values = np.asanyarray(img.dataobj)
    if values.ndim not in (3, 4):
        raise DataError("only 3-D and 4-D NIfTI images become scenes here")
    if volume is not None and values.ndim == 4:
        values = values[..., int(volume)]
    if values.dtype not in _BITS_OF_DTYPE:
        whole = np.all(np.isfinite(values)) and np.all(values == np.round(values))
        if not whole or values.min() < 0 or values.max() > 65535:
            raise DataError("the image holds values that a scene of 16 bits cannot")
        values = values.astype(np.uint8 if values.max() <= 255 else np.uint16)
    if space == 0:
        warnings.warn("the image " + _koralin.no_orientation_warning, UserWarning, stacklevel=2)
    return _scene_of(np.asfortranarray(values), world, space)


def to_nifti(scene: Scene):
    """A nibabel Nifti1Image of a Scene with the header scene_export writes for it: 1-bit voxels
    as uint8 0/1, the affine as sform (and qform where its axes are at right angles) in the
    scene's NIfTI space, "aligned" (2) when it keeps none."""
    import nibabel

    if not isinstance(scene, Scene):
        raise TypeError(f"to_nifti takes a koralin.Scene, not {_kind(scene)}; an array and its "
                        f"affine make one: koralin.Scene(data, affine)")
    data, world = _world_of(scene, None)
    values = np.asarray(data)
    values = values.astype(np.uint8) if values.dtype == bool else values
    bits = _BITS_OF_DTYPE.get(values.dtype)
    if bits is None:
        raise DataError(f"a scene holds bool, uint8 or uint16 voxels, not {values.dtype}")
    header = nibabel.Nifti1Header(_koralin.nifti_header_of(
        world, scene.space, values.shape[0], values.shape[1], bits))
    return nibabel.Nifti1Image(values, header.get_best_affine(), header)


COLUMNS = tuple(_koralin.columns)


def _voxels_for_table(data):
    data = np.asarray(data)
    if data.dtype in _BITS_OF_DTYPE:
        return data, _BITS_OF_DTYPE[data.dtype]
    if data.dtype.kind not in "iu" or (data.size and (data.min() < 0 or data.max() > 65535)):
        raise DataError(f"voxels must be whole numbers from 0 to 65535, not {data.dtype}")
    if data.size and data.max() <= 255:
        return data.astype(np.uint8), 8
    return data.astype(np.uint16), 16


def _image_for_table(image):
    """The voxels and depth of an image for octant_table, or (None, 0)."""
    if image is None:
        return None, 0
    values, bits = _voxels_for_table(_stacked(image.data if isinstance(image, Scene) else image)[0])
    return np.asfortranarray(values), bits


def octant_table(data: Union[np.ndarray, Scene], affine: Optional[np.ndarray] = None,
                 levels: int = 1, labels: Union[None, bool, Sequence[int]] = None,
                 names: Union[None, PathLike, Mapping[int, str]] = None, orient: bool = False,
                 orient_like: Optional[PathLike] = None,
                 image: Union[None, np.ndarray, Scene] = None) -> List[Dict[str, Any]]:
    """The rows of the program octant_table for an (x, y, z) or (x, y, z, stack) array, as a list
    of dicts.

    data may also be a Scene, whose world is then used, as the program uses the scene file's: its
    real slice locations even where they are not evenly spaced. Without labels the non-zero
    voxels, weighted by their values, are one object; labels=True makes every distinct non-zero
    value its own unweighted object, and a list of values only those. names maps values to names,
    or names a lookup file of lines "<value> <name>". Positions are world millimetres of affine
    (scene coordinates when None). orient=True gives every sector's axes the signs of
    octant_table --orient, and orient_like (the path of a CSV table made with --orient) those of
    --orient-like. image (an array of data's shape, or a Scene of it, on the same grid) adds the
    figures of its values over every sector, as --image does. Columns: COLUMNS; a cell without a
    number is None.
    """
    data, world = _world_of(data, affine)
    values, bits = _voxels_for_table(_stacked(data)[0])
    if isinstance(names, (str, os.PathLike)):
        names = _koralin.label_names(os.fspath(names))
    wanted = [] if labels is None or labels is True else [int(v) for v in labels]
    return _koralin.octant_table_rows(np.asfortranarray(values), bits, world, int(levels),
                                      labels is not None, wanted, dict(names or {}), bool(orient),
                                      "" if orient_like is None else os.fspath(orient_like),
                                      *_image_for_table(image))


def octant_frame(data: Union[np.ndarray, Scene], affine: Optional[np.ndarray] = None,
                 levels: int = 1, labels: Union[None, bool, Sequence[int]] = None,
                 names: Union[None, PathLike, Mapping[int, str]] = None, orient: bool = False,
                 orient_like: Optional[PathLike] = None,
                 image: Union[None, np.ndarray, Scene] = None):
    """octant_table as a pandas DataFrame, its columns in the table's order."""
    import pandas

    rows = octant_table(data, affine, levels, labels, names, orient, orient_like, image)
    return pandas.DataFrame(rows, columns=list(COLUMNS))
