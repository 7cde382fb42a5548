#!/usr/bin/env python3
"""NIfTI files made by nibabel in every storage order of the same data, imported with
scene_import and drawn with scene_view, give the same picture, byte for byte; so does a real
atlas stored three ways; an oblique copy, shown in its nearest axis-aligned orientation, has the
same panels and a note above them.

Usage: nifti_orders_check.py <scene_import> <scene_view>. Exits 77 (skipped) without nibabel."""
import io
import itertools
import os
import subprocess
import sys
import tempfile

try:
    import nibabel as nib
    import numpy as np
    from PIL import Image
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

SCENE_IMPORT, SCENE_VIEW = sys.argv[1:3]
ATLAS = "/usr/share/mricron/templates/aal.nii.gz"
UNDERLAY = "/usr/share/mricron/templates/ch2bet.nii.gz"
# Pixel rows of the title, and of the panels' names with the world coordinates of their slices,
# above the panels at the natural size.
TITLE_BAND, NAMES_BAND = 26, 36


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: status {done.returncode}: {done.stderr}")


def picture(folder, name, image, conversion, *view_options):
    """The PNG bytes scene_view draws of image after scene_import reads it."""
    nifti, scene, png = (os.path.join(folder, name + ext) for ext in (".nii.gz", ".IM0", ".png"))
    nib.save(image, nifti)
    run(SCENE_IMPORT, "--nifti", nifti, *conversion, "-o", scene)
    # One title for all: the pictures of differently named files are compared.
    run(SCENE_VIEW, scene, "--title", "scan", *view_options, "-o", png)
    with open(png, "rb") as f:
        return f.read()


def all_orders():
    """nibabel orientations: input axis i goes to output axis ornt[i][0], flipped when -1."""
    for axes in itertools.permutations(range(3)):
        for flips in itertools.product((1, -1), repeat=3):
            yield np.array(list(zip(axes, flips)))


def asymmetric_image():
    """A bright blob at the superior, anterior, left corner on a dimmer body, 1 x 1.5 x 2 mm."""
    data = np.zeros((9, 11, 7), np.uint8)
    i, j, k = np.indices(data.shape)
    data[(i + j + 2 * k < 16) & (i > 1)] = 60
    data[1:3, 8:10, 5:7] = 250
    affine = np.diag([1.0, 1.5, 2.0, 1.0])
    affine[:3, 3] = (-4, -7.5, -6)
    return nib.Nifti1Image(data, affine)


def turned(image, degrees):
    """The image with its affine turned about the superior axis."""
    a = np.radians(degrees)
    rotation = np.eye(4)
    rotation[:2, :2] = ((np.cos(a), -np.sin(a)), (np.sin(a), np.cos(a)))
    return nib.Nifti1Image(np.asarray(image.dataobj), rotation @ image.affine)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        image = asymmetric_image()
        for options in ((), ("--mip",), ("--radiological",)):
            reference = picture(folder, "ras", image, ("--bits", "8"), *options)
            for n, ornt in enumerate(all_orders()):
                if picture(folder, f"o{n}", image.as_reoriented(ornt), ("--bits", "8"),
                           *options) != reference:
                    failures.append(f"storage order {ornt.tolist()} with {options}")
            # The oblique copy has the same panels, and says that it is oblique above them (its
            # slices' coordinates differ, as they are not the same planes).
            oblique = picture(folder, "oblique", turned(image, 12), ("--bits", "8"), *options)
            with Image.open(io.BytesIO(reference)) as a, Image.open(io.BytesIO(oblique)) as b:
                band = TITLE_BAND
                if a.size != b.size or a.crop((0, band + NAMES_BAND, *a.size)).tobytes() != \
                        b.crop((0, band + NAMES_BAND, *b.size)).tobytes():
                    failures.append(f"oblique copy with {options}")
                if a.crop((0, 0, a.size[0], band)).tobytes() == \
                        b.crop((0, 0, b.size[0], band)).tobytes():
                    failures.append(f"no oblique note with {options}")

        if os.path.exists(ATLAS) and os.path.exists(UNDERLAY):
            underlay = os.path.join(folder, "t1.IM0")
            run(SCENE_IMPORT, "--nifti", UNDERLAY, "--bits", "8", "-o", underlay)
            atlas = nib.load(ATLAS)
            # The left hippocampus, stored as the file has it (RAS), left to right, and permuted.
            pictures = [picture(folder, f"aal{n}", atlas.as_reoriented(np.array(ornt)),
                                ("--label", "37"), "-u", underlay)
                        for n, ornt in enumerate(([[0, 1], [1, 1], [2, 1]],
                                                  [[0, -1], [1, 1], [2, 1]],
                                                  [[2, -1], [0, 1], [1, -1]]))]
            if pictures[1] != pictures[0] or pictures[2] != pictures[0]:
                failures.append("the atlas stored in three orders")
        else:
            print(f"{ATLAS} or {UNDERLAY} not found: the real atlas is not tried")

    for failure in failures:
        print(f"different picture: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
