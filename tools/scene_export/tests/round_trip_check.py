"""A NIfTI file of any storage order, imported as a scene and exported again, has the source's
voxels, affine (to 1e-5 mm) and space code (that of the sform, else of the qform) when nibabel
opens the export.

Usage: round_trip_check.py SCENE_IMPORT SCENE_EXPORT. Exits 77 (skipped) without nibabel.
"""

import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import nibabel as nib
except ImportError as missing:
    print("skipped: %s" % missing)
    sys.exit(77)

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scene_import", "tests"))
import nifti_orders  # noqa: E402

SCENE_IMPORT, SCENE_EXPORT = sys.argv[1], sys.argv[2]
failures = []


def run(args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        failures.append("%s: %s" % (" ".join(args), result.stderr))
    return result.returncode == 0


with tempfile.TemporaryDirectory() as work:
    scene = os.path.join(work, "s.IM0")
    for i, (source, affine) in enumerate(nifti_orders.write_all(work)):
        exported = os.path.join(work, "back%d%s" % (i, ".nii.gz" if i % 2 else ".nii"))
        if not (run([SCENE_IMPORT, "--nifti", source, "--bits", "8", "-o", scene])
                and run([SCENE_EXPORT, scene, "-o", exported])):
            continue
        before, after = nib.load(source), nib.load(exported)
        name = os.path.basename(source)
        if not np.array_equal(np.asanyarray(before.dataobj), np.asanyarray(after.dataobj)):
            failures.append("%s: the voxels differ" % name)
        # A qform-only half turn is the one case where nibabel's reading of the source is off by
        # up to 1e-3 mm; the export is compared with the affine the source was made with.
        if np.abs(before.affine - affine).max() < 1e-6:
            affine = before.affine
        space = int(before.header["sform_code"]) or int(before.header["qform_code"])
        for form, (matrix, code) in (("sform", after.get_sform(coded=True)),
                                     ("qform", after.get_qform(coded=True))):
            if code != space or np.abs(matrix - affine).max() > 1e-5:
                failures.append("%s: %s code %s\n%s\nsource\n%s" % (name, form, code, matrix,
                                                                      affine))
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
