"""One small labelled volume stored in every way a NIfTI file can hold it, written with nibabel.

The 48 storage orders are the permutations and flips of the voxel axes, each with the affine that
keeps every voxel at the same world position; an oblique (rotated) affine is added. The files cycle
through the integer and real data types, the sform, the qform or both, .nii and .nii.gz, and
NIfTI-1 and NIfTI-2, so one loop over them covers the ways a reader must choose the geometry.
"""

import itertools
import os

import numpy as np
import nibabel as nib

LABEL = 3  # an asymmetric blob; label 5 fills a slab elsewhere

BASE_AFFINE = np.array([[1.5, 0, 0, -10.0],
                        [0, 2.0, 0, 20.0],
                        [0, 0, 2.5, -5.0],
                        [0, 0, 0, 1]])

TYPES = [np.int16, np.uint8, np.int32, np.float32, np.uint16, np.int8, np.float64, np.int64]


def labelled_volume():
    data = np.zeros((7, 6, 5), dtype=np.int16)
    data[1:4, 2:5, 1:3] = LABEL
    data[3, 4, 3] = LABEL  # breaks every symmetry of the box
    data[4, 1, 2] = LABEL
    data[5:7, 0:2, 0:5] = 5
    return data


def reorder(data, affine, perm, flips):
    """data stored with its axes in order perm and flipped where flips says, and the affine that
    keeps each voxel where it was."""
    new = np.transpose(data, perm)
    to_old = np.zeros((4, 4))
    to_old[3, 3] = 1
    for k in range(3):
        if flips[k]:
            new = np.flip(new, k)
            to_old[perm[k], k] = -1
            to_old[perm[k], 3] = new.shape[k] - 1
        else:
            to_old[perm[k], k] = 1
    return np.ascontiguousarray(new), affine @ to_old


def oblique_affine():
    a, b = np.radians(20), np.radians(35)
    about_z = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
    about_x = np.array([[1, 0, 0], [0, np.cos(b), -np.sin(b)], [0, np.sin(b), np.cos(b)]])
    affine = np.eye(4)
    affine[:3, :3] = about_x @ about_z @ np.diag([1.5, 2.0, 2.5])
    affine[:3, 3] = [12.25, -30.5, 7.75]
    return affine


def write_image(path, data, affine, form, version):
    make = nib.Nifti2Image if version == 2 else nib.Nifti1Image
    image = make(data, None, dtype=data.dtype)
    if form in ("sform", "both"):
        image.set_sform(affine, code=2)
    else:
        image.set_sform(None, code=0)
    if form in ("qform", "both"):
        image.set_qform(affine, code=1)
    else:
        image.set_qform(None, code=0)
    nib.save(image, path)


def write_all(folder):
    """Writes the 48 orders and the oblique files into folder; returns (path, affine) pairs, the
    affine being the one each file was made to hold."""
    data = labelled_volume()
    paths = []
    cases = [(perm, flips) for perm in itertools.permutations(range(3))
             for flips in itertools.product([False, True], repeat=3)]
    for i, (perm, flips) in enumerate(cases):
        stored, affine = reorder(data, BASE_AFFINE, perm, flips)
        form = ("sform", "qform", "both")[i % 3]
        suffix = ".nii.gz" if i % 2 else ".nii"
        path = os.path.join(folder, "order%02d%s" % (i, suffix))
        write_image(path, stored.astype(TYPES[i % len(TYPES)]), affine, form, 2 if i % 7 == 3 else 1)
        paths.append((path, affine))
    for version in (1, 2):
        path = os.path.join(folder, "oblique%d.nii.gz" % version)
        write_image(path, data, oblique_affine(), "both", version)
        paths.append((path, oblique_affine()))
    return paths
