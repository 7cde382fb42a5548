"""Benchmark of octant_table on the AAL atlas of mricron-data against scikit-image.

The atlas is imported with scene_import into a temporary folder; its voxels, taken from the end
of the scene file, are saved as a .npy for the peer. Timed, best of RUNS:
  - octant_table <atlas> --labels, as a whole process (start, read, one pass, every label, CSV);
  - the same at 3 levels, pinned to one core;
  - scikit-image regionprops in this running interpreter, from np.load of the .npy to the last
    region's centroid and inertia tensor eigenvalues.
Peak resident memory of octant_table comes from GNU time. The figures are checked against each
other first: voxel counts, centroids and inertia eigenvalues (trace minus the covariance
eigenvalues) of every label must agree.
"""

import csv
import io
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from skimage.measure import regionprops

ATLAS = "/usr/share/mricron/templates/aal.nii.gz"
RUNS = int(os.environ.get("RUNS", "21"))


def run(args, out=subprocess.PIPE):
    """(seconds, stdout) of one whole-process run, from its start to its end."""
    start = time.perf_counter()
    proc = subprocess.run(args, stdout=out, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({proc.returncode}): {proc.stderr.decode()}")
    return seconds, proc.stdout.decode() if proc.stdout is not None else ""


def peak_memory(args):
    """Peak resident bytes of a run under GNU time, which forks the program from a small process
    rather than from this interpreter (whose size a child would report)."""
    with tempfile.NamedTemporaryFile("r") as usage:
        run(["/usr/bin/time", "-f", "%M", "-o", usage.name] + args)
        return int(usage.read().split()[-1]) * 1024


def best(args):
    """Best time of RUNS runs with the table written to a file, the peak memory and the table."""
    with tempfile.NamedTemporaryFile() as table:
        seconds = min(run(args + ["-o", table.name], subprocess.DEVNULL)[0] for _ in range(RUNS))
    return seconds, peak_memory(args), run(args)[1]


def peer(npy):
    """The regionprops figures, and the time from np.load to the last of them."""
    start = time.perf_counter()
    labels = np.load(npy)
    figures = [(r.label, r.area, r.centroid, r.inertia_tensor_eigvals) for r in regionprops(labels)]
    return time.perf_counter() - start, figures


def check(table, figures):
    """Every label's count, centre and inertia eigenvalues agree with regionprops."""
    rows = list(csv.DictReader(io.StringIO(table)))
    if len(rows) != len(figures):
        sys.exit(f"{len(rows)} table rows, {len(figures)} regions")
    for row, (label, area, centroid, inertia) in zip(rows, figures):
        if int(row["label"]) != label or int(row["voxels"]) != area:
            sys.exit(f"label {row['label']}: {row['voxels']} voxels, regionprops {label}: {area}")
        # regionprops' centroid is (slice, row, column); the atlas has 1 mm voxels and the table's
        # positions are those of the domain, which moves them by its origin only.
        centre = np.array([float(row[k]) for k in "xyz"])
        l = np.array([float(row[k]) for k in ("l1", "l2", "l3")])
        expected_inertia = np.sort(l.sum() - l)[::-1]
        if not np.allclose(expected_inertia, inertia, rtol=1e-9, atol=1e-9):
            sys.exit(f"label {label}: inertia {expected_inertia} against {inertia}")
        yield centre - np.array(centroid[::-1])


def main():
    bin_dir = sys.argv[1]
    table_bin = os.path.join(bin_dir, "octant_table")
    with tempfile.TemporaryDirectory() as tmp:
        scene = os.path.join(tmp, "aal.scene")
        run([os.path.join(bin_dir, "scene_import"), "--nifti", ATLAS, "--bits", "8", "-o", scene])
        shape = (181, 217, 181)  # slices, rows, columns
        count = shape[0] * shape[1] * shape[2]
        voxels = np.fromfile(scene, dtype=np.uint8, count=count,
                             offset=os.path.getsize(scene) - count).reshape(shape)
        npy = os.path.join(tmp, "aal.npy")
        np.save(npy, voxels)

        one, one_peak, table = best([table_bin, scene, "--labels"])
        three, three_peak, _ = best(["taskset", "-c", "1", table_bin, scene, "--labels",
                                     "--levels", "3"])
        peer_seconds = min(peer(npy)[0] for _ in range(RUNS))
        offsets = list(check(table, peer(npy)[1]))
        if np.ptp(np.array(offsets), axis=0).max() > 1e-9:
            sys.exit("the table's centres are not regionprops' centroids moved by one offset")

    labels = len(offsets)
    print(f"AAL: {shape[2]} x {shape[1]} x {shape[0]} voxels, {labels} labels, "
          f"{count / 1e6:.1f} MB scene; best of {RUNS}")
    print(f"  octant_table --labels (1 level)      {one * 1e3:7.1f} ms   peak {one_peak / 1e6:5.1f} MB")
    print(f"  octant_table --labels --levels 3     {three * 1e3:7.1f} ms   peak {three_peak / 1e6:5.1f} MB"
          f"  (one core)")
    print(f"  regionprops, np.load to last result  {peer_seconds * 1e3:7.1f} ms")
    print(f"  speed-up at 1 level: {peer_seconds / one:.1f} x (goal: at least 10)")
    print(f"  3 levels: {'under' if three < 1 else 'OVER'} one second (goal: under one)")
    print("  checked: voxel counts, centroids and inertia eigenvalues of every label agree")


if __name__ == "__main__":
    main()
