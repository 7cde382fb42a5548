"""octant_table --labels beside its peers, on the AAL atlas of mricron-data and on a 512^3 16-bit
map of 116 labels scattered as 32^3 cubes.

    table_bench.py <folder of the built programs> [runs]

Every figure is printed beside its peer, all measured in one run, whole processes in turns (one
run of each command, then the next round) so that a machine whose speed drifts weighs on all
alike; each figure is the best and the median of the runs:
  - the read floor: cat of the scene file to /dev/null;
  - octant_table <scene> --labels on every processor, on two (taskset), and at 3 levels;
  - ITK's label shape statistics (itk_label_shapes, built where libinsighttoolkit5-dev is
    installed) on one thread and on every processor, reading the map as an uncompressed .nii;
  - in this interpreter, from the array in memory: koralin.octant_table on one processor (when the
    package is on PYTHONPATH, <build>/python), scikit-image's regionprops (centroids and inertia
    eigenvalues; the atlas only: on the 512^3 map it takes minutes) and scipy's center_of_mass.
Peak resident memory comes from GNU time. The voxel counts of every label are checked to agree
between octant_table, ITK and regionprops before anything is timed.
"""

import csv
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import nibabel as nib

ATLAS = "/usr/share/mricron/templates/aal.nii.gz"


def whole_run(args):
    """Seconds of one whole-process run, its output thrown away."""
    start = time.perf_counter()
    proc = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({proc.returncode}): {proc.stderr.decode()[-300:]}")
    return seconds


def in_turns(commands, runs):
    """{name: [seconds, ...]} of every command (a list of arguments or a function), in turns."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            if callable(command):
                start = time.perf_counter()
                command()
                times[name].append(time.perf_counter() - start)
            else:
                times[name].append(whole_run(command))
    return times


def whole_runs_in_turns(commands, runs):
    """in_turns of whole-process commands, run from a fresh interpreter that holds no arrays: a
    large process takes milliseconds longer to start each child."""
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--turns"], check=True,
                         input=json.dumps({"runs": runs, "commands": commands}),
                         capture_output=True, text=True).stdout
    return json.loads(out)


def peak_memory(args):
    """Peak resident bytes of a run under GNU time, which forks it from a small process."""
    with tempfile.NamedTemporaryFile("r") as usage:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", usage.name] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(usage.read().split()[-1]) * 1024


def one_processor(work):
    """work() run with this process held to one processor."""
    def run():
        allowed = os.sched_getaffinity(0)
        os.sched_setaffinity(0, {min(allowed)})
        try:
            return work()
        finally:
            os.sched_setaffinity(0, allowed)
    return run


def table_counts(table):
    return {int(r["label"]): int(r["voxels"]) for r in csv.DictReader(io.StringIO(table))
            if r["level"] == "0"}


def check_counts(name, ours, theirs):
    if ours != theirs:
        wrong = sorted(k for k in set(ours) | set(theirs) if ours.get(k) != theirs.get(k))[:5]
        sys.exit(f"{name}: voxel counts differ from octant_table's, labels {wrong}")


def scattered_cubes():
    """(x, y, z) array: each 32^3 cube of a 16^3 grid has one of 116 labels or, for about a tenth,
    none, by a fixed hash of its place (the map of the tests that compare with earlier tables)."""
    i, j, k = np.meshgrid(*(np.arange(16),) * 3, indexing="ij")
    h = (i * 73856093 ^ j * 19349663 ^ k * 83492791) % 1289
    cubes = np.where(h < 1160, h % 116 + 1, 0).astype(np.uint16)
    # The cubes' array is (slice, row, column), as the raw file is written.
    return np.repeat(np.repeat(np.repeat(cubes, 32, 0), 32, 1), 32, 2).transpose()


def bench_map(title, voxels, bits, affine, bin_dir, tmp, runs, with_regionprops):
    """voxels: the (x, y, z) label array."""
    table_bin = os.path.join(bin_dir, "octant_table")
    itk_bin = os.path.join(bin_dir, "itk_label_shapes")
    raw, scene, nii = (os.path.join(tmp, title + ext) for ext in (".raw", ".scene", ".nii"))
    voxels.ravel(order="F").astype("<u2" if bits == 16 else "u1").tofile(raw)  # x fastest
    sx, sy, sz = voxels.shape
    subprocess.run([os.path.join(bin_dir, "scene_import"), "--raw", raw, "--size", str(sx),
                    str(sy), str(sz), "--bits", str(bits), "-o", scene], check=True)
    os.remove(raw)
    nib.save(nib.Nifti1Image(voxels, affine), nii)
    have_itk = os.path.exists(itk_bin)

    table = subprocess.run([table_bin, scene, "--labels"], capture_output=True, text=True,
                           check=True).stdout
    ours = table_counts(table)
    if have_itk:
        lines = subprocess.run([itk_bin, nii, "1"], capture_output=True, text=True,
                               check=True).stdout.split("\n")
        check_counts("ITK", ours, {int(l.split()[0]): int(l.split()[1]) for l in lines if l})
    if with_regionprops:
        from skimage.measure import regionprops
        check_counts("regionprops", ours, {r.label: int(r.area) for r in regionprops(voxels)})

    cores = len(os.sched_getaffinity(0))
    two = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
    whole = {
        "read floor: cat <scene> > /dev/null": ["cat", scene],
        f"octant_table --labels, {cores} processors": [table_bin, scene, "--labels"],
        "octant_table --labels, 2 processors": ["taskset", "-c", two, table_bin, scene, "--labels"],
        f"octant_table --labels --levels 3, {cores} processors":
            [table_bin, scene, "--labels", "--levels", "3"],
    }
    if have_itk:
        whole["ITK label shape statistics, 1 thread"] = [itk_bin, nii, "1"]
        whole[f"ITK label shape statistics, {cores} threads"] = [itk_bin, nii, str(cores)]
    labels = list(ours)
    commands = {}
    from scipy import ndimage
    commands["in-process: scipy center_of_mass"] = (
        lambda: ndimage.center_of_mass(voxels, voxels, labels))
    if with_regionprops:
        from skimage.measure import regionprops
        commands["in-process: regionprops (centroid, inertia eigenvalues)"] = (
            lambda: [(r.centroid, r.inertia_tensor_eigvals) for r in regionprops(voxels)])
    try:
        import koralin
        commands["in-process: koralin.octant_table, 1 processor"] = one_processor(
            lambda: koralin.octant_table(voxels, affine, labels=True))
        commands[f"in-process: koralin.octant_table, {cores} processors"] = (
            lambda: koralin.octant_table(voxels, affine, labels=True))
    except ImportError:
        print("  (koralin is not on PYTHONPATH: its in-process figures are left out)")

    times = whole_runs_in_turns(whole, runs)
    times.update(in_turns(commands, runs))
    peak = peak_memory([table_bin, scene, "--labels"])
    scene_bytes = os.path.getsize(scene)
    print(f"{title}: {sx} x {sy} x {sz}, {bits} bits, {len(labels)} labels, scene file "
          f"{scene_bytes / 2**20:.1f} MiB; best and median of {runs}")
    floor = min(times["read floor: cat <scene> > /dev/null"])
    for name, seconds in times.items():
        best = min(seconds)
        print(f"  {name:58s} {best * 1e3:9.1f} {statistics.median(seconds) * 1e3:9.1f} ms"
              f"  {best / floor:7.1f} x the read")
    print(f"  octant_table --labels peak resident memory {peak / 2**20:.1f} MiB, "
          f"{peak / scene_bytes:.2f} x the scene file")
    print("  checked: every label's voxel count agrees with "
          + ", ".join(["ITK"] * have_itk + ["regionprops"] * with_regionprops or ["itself"]))


def main():
    if sys.argv[1] == "--turns":
        request = json.load(sys.stdin)
        print(json.dumps(in_turns(request["commands"], request["runs"])))
        return
    bin_dir = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    with tempfile.TemporaryDirectory() as tmp:
        if os.path.exists(ATLAS):
            atlas = nib.load(ATLAS)
            bench_map("aal", np.asarray(atlas.dataobj).astype(np.uint8), 8, atlas.affine,
                      bin_dir, tmp, runs, True)
        else:
            print(f"{ATLAS} is not installed (mricron-data): the atlas is left out")
        bench_map("cubes512", scattered_cubes(), 16, np.eye(4), bin_dir, tmp, max(3, runs // 3),
                  False)


if __name__ == "__main__":
    main()
