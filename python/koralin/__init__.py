"""Koralin scenes as numpy arrays with their world geometry, and octant tables as records.

Arrays are indexed (x, y, z): ``scene.data[i, j, k]`` is voxel (i, j, k), as in nibabel, and
``scene.affine @ [i, j, k, 1]`` is where it lies in world millimetres (RAS+ for scans imported from
NIfTI). The voxels of a loaded scene are the buffer they were read into, in the file's order (x
fastest), so the array is Fortran-ordered. A 4-D scene of equal stacks loads as (x, y, z, stack).
"""
import os
import pathlib
from dataclasses import dataclass, field

import numpy as np

from . import _koralin


class Error(Exception):
    """A Koralin operation failed; the message is the one the tools print."""


class FileError(Error, OSError):
    """A file cannot be opened, read, created or written."""


class DataError(Error, ValueError):
    """The data or their geometry are not what the operation needs."""


_koralin.set_error_classes(FileError, DataError)

_BITS_OF_DTYPE = {np.dtype(bool): 1, np.dtype(np.uint8): 8, np.dtype(np.uint16): 16}


def _find_dictionaries():
    """Points KORALIN_ENV at an installation's data dictionaries when the caller has not."""
    if "KORALIN_ENV" in os.environ:
        return
    # <prefix>/lib/python3/dist-packages/koralin -> <prefix>/share/koralin
    installed = pathlib.Path(__file__).resolve().parents[4] / "share" / "koralin"
    if (installed / "FILES").is_dir():
        os.environ["KORALIN_ENV"] = str(installed)


_find_dictionaries()


@dataclass
class Scene:
    """A scene: its voxels, where they lie, and every field of its header."""

    data: np.ndarray
    affine: np.ndarray = None  # 4x4, world mm; None when the slices are not evenly spaced
    pixel_size: tuple = (1.0, 1.0)
    slice_locations: np.ndarray = None
    domain: np.ndarray = None  # the origin, then one unit direction per scene axis (row by row)
    header: dict = field(default_factory=dict)  # "scn.xysize": {"value": [..], "valid": True}


def affine_from_geometry(domain, pixel_size, slice_locations):
    """The 4x4 affine of a 3-D scene's geometry, or None for slices that are not evenly spaced.

    Voxel (x, y, z) lies at origin + x * pixel width * direction of x + y * pixel height *
    direction of y + location of slice z * direction of z.
    """
    domain = np.asarray(domain, dtype=float)
    origin, directions = domain[:3], domain[3:12].reshape(3, 3)
    locations = np.asarray(slice_locations, dtype=float)
    steps = np.diff(locations)
    if len(steps) and not np.allclose(steps, steps[0], rtol=1e-5, atol=1e-6):
        return None
    spacing = steps[0] if len(steps) else 1.0
    affine = np.eye(4)
    affine[:3, 0] = directions[0] * pixel_size[0]
    affine[:3, 1] = directions[1] * pixel_size[1]
    affine[:3, 2] = directions[2] * spacing
    affine[:3, 3] = origin + locations[0] * directions[2]
    return affine


def geometry_from_affine(affine, slices):
    """The domain, pixel size and slice locations that place voxels as affine does."""
    affine = np.asarray(affine, dtype=float)
    if affine.shape != (4, 4) or not np.all(np.isfinite(affine)):
        raise DataError("an affine is a 4x4 matrix of finite numbers")
    lengths = np.linalg.norm(affine[:3, :3], axis=0)
    if np.any(lengths == 0):
        raise DataError("an affine with a column of length 0 places no voxels")
    directions = (affine[:3, :3] / lengths).T
    domain = np.concatenate([affine[:3, 3], directions.ravel()])
    return domain, (lengths[0], lengths[1]), np.arange(slices) * lengths[2]


def load(path):
    """Reads a scene file of data type 0 (1, 8 or 16 bits) into a Scene."""
    raw = _koralin.load_scene(os.fspath(path))
    fields = {name: {"value": value, "valid": valid} for name, value, valid in raw["fields"]}
    domain = np.asarray(fields["scn.domain"]["value"], dtype=float)
    pixel_size = tuple(fields["scn.xypixsz"]["value"])
    stacks = raw["stacks"]
    locations = np.asarray(fields["scn.loc_of_subscenes"]["value"], dtype=float)
    if len(stacks) > 1:
        # A 4-D scene lists its stack positions first, then the slices of every stack.
        locations = locations[len(stacks):len(stacks) + stacks[0]]
    affine = affine_from_geometry(domain[:12], pixel_size, locations)
    return Scene(raw["data"], affine, pixel_size, locations, domain, fields)


def save(path, data, affine=None, description=""):
    """Writes an (x, y, z) array of bool, uint8 or uint16 as a scene file that the programs read.

    affine places the voxels in the world (identity when None). The file is written beside path
    and renamed into place when complete, so a failure leaves no partial file.
    """
    data = np.asarray(data)
    bits = _BITS_OF_DTYPE.get(data.dtype)
    if bits is None:
        raise DataError(f"a scene holds bool, uint8 or uint16 voxels, not {data.dtype}")
    if data.ndim != 3:
        raise DataError("a scene is saved from a 3-D array (x, y, z)")
    domain, pixel_size, locations = geometry_from_affine(
        np.eye(4) if affine is None else affine, data.shape[2])
    _koralin.save_scene(os.fspath(path), np.asfortranarray(data), bits, list(pixel_size),
                        list(locations), list(domain[:3]), list(domain[3:]), description)


def from_nifti(img):
    """A Scene of a nibabel image whose voxels are whole numbers that fit 16 bits."""
    values = np.asanyarray(img.dataobj)
    if values.ndim != 3:
        raise DataError("only 3-D NIfTI images become scenes here")
    if values.dtype not in _BITS_OF_DTYPE:
        whole = np.all(np.isfinite(values)) and np.all(values == np.round(values))
        if not whole or values.min() < 0 or values.max() > 65535:
            raise DataError("the image holds values that a scene of 16 bits cannot")
        values = values.astype(np.uint8 if values.max() <= 255 else np.uint16)
    affine = np.asarray(img.affine, dtype=float)
    domain, pixel_size, locations = geometry_from_affine(affine, values.shape[2])
    return Scene(np.asfortranarray(values), affine, pixel_size, locations, domain, {})


def to_nifti(scene):
    """A nibabel Nifti1Image of a Scene: 1-bit voxels as uint8 0/1, the affine as sform and qform."""
    import nibabel

    if scene.affine is None:
        raise DataError("slices that are not evenly spaced have no NIfTI affine")
    values = scene.data.astype(np.uint8) if scene.data.dtype == bool else scene.data
    img = nibabel.Nifti1Image(np.asarray(values), scene.affine)
    img.set_sform(scene.affine, code=2)
    img.set_qform(scene.affine, code=2)
    return img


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


def octant_table(data, affine=None, levels=1, labels=None, names=None):
    """The rows of the program octant_table for an (x, y, z) array, as a list of dicts.

    data may also be a Scene, whose affine is then used. Without labels the non-zero voxels,
    weighted by their values, are one object; labels=True makes every distinct non-zero value its
    own unweighted object, and a list of values only those. names maps values to names, or names
    a lookup file of lines "<value> <name>". Positions are world millimetres of affine (scene
    coordinates when None). Columns: COLUMNS; a cell without a number is None.
    """
    if isinstance(data, Scene):
        affine = data.affine if affine is None else affine
        data = data.data
    values, bits = _voxels_for_table(data)
    if values.ndim != 3:
        raise DataError("an octant table is made of a 3-D array (x, y, z)")
    domain, pixel_size, locations = geometry_from_affine(
        np.eye(4) if affine is None else affine, values.shape[2])
    if isinstance(names, (str, os.PathLike)):
        names = _koralin.label_names(os.fspath(names))
    wanted = [] if labels is None or labels is True else [int(v) for v in labels]
    return _koralin.octant_table_rows(np.asfortranarray(values), bits, list(pixel_size),
                                      list(locations), list(domain[:3]), list(domain[3:]),
                                      int(levels), labels is not None, wanted,
                                      dict(names or {}))


def octant_frame(*args, **kwargs):
    """octant_table as a pandas DataFrame, its columns in the table's order."""
    import pandas

    return pandas.DataFrame(octant_table(*args, **kwargs), columns=list(COLUMNS))
