#!/usr/bin/env python3
"""NIfTI files given straight to octant_table, scene_info and scene_view are read as scene_import
imports them: for every storage order nibabel writes, the table, the summary and the picture are
those of the imported scene, byte for byte. scene_import --volume N of a 4-D file gives volume N
of nibabel's array with the file's affine, and a volume the file lacks is refused.

Usage: straight_in_check.py <scene_import> <octant_table> <scene_info> <scene_view>.
Exits 77 (skipped) without nibabel."""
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

sys.path.insert(0, os.path.dirname(__file__))
import nifti_orders  # noqa: E402

SCENE_IMPORT, OCTANT_TABLE, SCENE_INFO, SCENE_VIEW = sys.argv[1:5]
failures = []


def run(*args, status=0):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != status:
        sys.exit(f"{' '.join(args)}: status {done.returncode}: {done.stderr.decode()}")
    return done


def check(condition, message):
    if not condition:
        failures.append(message)


def outputs(scene, folder):
    """What the three programs make of scene: the table, the summary after its first line, and
    the picture."""
    table = run(OCTANT_TABLE, scene, "--labels", "--levels", "2").stdout
    summary = run(SCENE_INFO, scene).stdout.split(b"\n", 1)[1]
    picture = os.path.join(folder, "picture.png")
    run(SCENE_VIEW, scene, "--title", "one title for both", "-o", picture)
    with open(picture, "rb") as png:
        return table, summary, png.read()


with tempfile.TemporaryDirectory() as folder:
    for path, _ in nifti_orders.write_all(folder):
        image = nib.load(path)
        bits = "8" if image.get_data_dtype() == np.uint8 else "16"
        scene = path + ".IM0"
        run(SCENE_IMPORT, "--nifti", path, "--bits", bits, "-o", scene)
        straight, imported = outputs(path, folder), outputs(scene, folder)
        for what, mine, theirs in zip(("table", "summary", "picture"), straight, imported):
            check(mine == theirs, f"{os.path.basename(path)}: the {what} differs from the import's")

    volumes = np.stack([nifti_orders.labelled_volume() * (t + 1) for t in range(3)], axis=-1)
    four_d = os.path.join(folder, "series.nii.gz")
    nib.save(nib.Nifti1Image(volumes.astype(np.uint8), nifti_orders.BASE_AFFINE), four_d)
    for volume in range(3):
        scene = os.path.join(folder, f"volume{volume}.IM0")
        run(SCENE_IMPORT, "--nifti", four_d, "--bits", "8", "--volume", str(volume), "-o", scene)
        summary = run(SCENE_INFO, scene).stdout.decode()
        check("dimensions: 7 x 6 x 5\n" in summary, f"volume {volume}: {summary}")
        expected = volumes[..., volume]
        check(f"value range: 0 to {expected.max()} ({np.count_nonzero(expected)} of 210" in summary,
              f"volume {volume}: {summary}")
        rows = run(OCTANT_TABLE, scene, "--labels").stdout.decode().splitlines()[1:]
        labels = sorted(int(row.split(",")[0]) for row in rows)
        check(labels == sorted(np.unique(expected[expected > 0])), f"volume {volume}: {labels}")
    refused = run(SCENE_IMPORT, "--nifti", four_d, "--bits", "8", "--volume", "3", "-o",
                  os.path.join(folder, "none.IM0"), status=1)
    check(b"has 3 volumes: there is no volume 3" in refused.stderr, refused.stderr)

if failures:
    sys.exit("\n".join(failures))
print("NIfTI straight in gives what the import gives")
