#!/usr/bin/env python3
"""scene_info's summary of scans imported by scene_import says what nibabel says of the NIfTI
files: the orientation code (nibabel's axis codes) and the affine for every storage order and an
oblique one, and for the AAL atlas its size, voxel size, value range and number of labels.

Usage: summary_check.py <scene_import> <scene_info>. Exits 77 (skipped) without nibabel."""
import os
import subprocess
import sys
import tempfile

try:
    import nibabel as nib
    import numpy as np
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scene_import", "tests"))
import nifti_orders  # noqa: E402

SCENE_IMPORT, SCENE_INFO = sys.argv[1:3]
ATLAS = "/usr/share/mricron/templates/aal.nii.gz"
failures = []


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: status {done.returncode}: {done.stderr}")
    return done.stdout


def summary(scene):
    """The summary's lines by their names, and the affine's four rows."""
    lines = run(SCENE_INFO, scene).splitlines()
    fields = dict(line.split(": ", 1) for line in lines if ": " in line)
    at = next(i for i, line in enumerate(lines) if line.startswith("affine"))
    affine = np.array([[float(v) for v in line.split()] for line in lines[at + 1:at + 5]])
    return fields, affine, len(lines)


def check(condition, message):
    if not condition:
        failures.append(message)


with tempfile.TemporaryDirectory() as folder:
    for path, affine in nifti_orders.write_all(folder):
        scene = path + ".BIM"
        run(SCENE_IMPORT, "--nifti", path, "--label", str(nifti_orders.LABEL), "-o", scene)
        fields, got, count = summary(scene)
        name = os.path.basename(path)
        expected = "".join(nib.aff2axcodes(affine))
        check(fields["orientation"] == expected, f"{name}: {fields['orientation']}, not {expected}")
        check(np.allclose(got, affine, atol=1e-4), f"{name}: affine\n{got}\nnot\n{affine}")
        check(count <= 12, f"{name}: {count} lines")
    if os.path.exists(ATLAS):
        image = nib.load(ATLAS)
        data = np.asanyarray(image.dataobj)
        scene = os.path.join(folder, "aal.IM0")
        run(SCENE_IMPORT, "--nifti", ATLAS, "--bits", "8", "-o", scene)
        fields, got, _ = summary(scene)
        check(fields["dimensions"] == " x ".join(map(str, data.shape)), fields["dimensions"])
        sizes = " x ".join("%g" % z for z in image.header.get_zooms()[:3])
        check(fields["voxel size"] == sizes + " mm", fields["voxel size"])
        check(fields["orientation"] == "".join(nib.aff2axcodes(image.affine)), fields["orientation"])
        check(np.allclose(got, image.affine, atol=1e-4), f"aal affine\n{got}")
        labels = np.unique(data[data != 0])
        check(fields["labels"] == str(len(labels)), f"labels: {fields['labels']}, not {len(labels)}")
        check(fields["value range"] == f"{data.min()} to {data.max()} "
                                       f"({np.count_nonzero(data)} of {data.size} voxels non-zero)",
              fields["value range"])

if failures:
    sys.exit("\n".join(failures))
print("every summary says what nibabel says")
