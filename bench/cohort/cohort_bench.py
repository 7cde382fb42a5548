"""Benchmark of koralin_cohort against the same programs run by a shell loop.

N synthetic subjects (a 48x56x48 scan of three ellipsoids and its label map of three labels) are
made in a temporary folder. The shell loop runs each subject's programs one after the other, the
subjects spread over the same number of cores with xargs -P; koralin_cohort runs the same
cohort through its engine (the participant level). The engine's overhead is its time less the
loop's. The group level (the table and the report, which the loop does not make) is timed apart.
Then the time for koralin_cohort to plan (a dry run) a cohort of 10,000 subjects.

    cohort_bench.py BIN [--cores 8] [--sizes 200 2000] [--plan 10000]
"""

import argparse
import csv
import os
import subprocess
import tempfile
import time
from pathlib import Path

import nibabel as nib
import numpy as np

SHAPE = (48, 56, 48)

# The steps of one subject as the workflow runs them, as a shell would: $1 the folder, $2 the
# scan, $3 its label map.
LOOP_STEPS = r"""set -e
mkdir -p "$1"
scene_import --nifti "$3" --bits 16 -o "$1/labels.IM0" 2>"$1/import_labels.log"
scene_import --nifti "$3" --threshold 1 -o "$1/mask.BIM" 2>"$1/import_mask.log"
octant_table "$1/labels.IM0" --levels 1 --labels -o "$1/octant_table.csv" 2>"$1/table.log"
octant_axes "$1/mask.BIM" 1 "$1/landmarks.BIM" -v >"$1/axes.txt" 2>"$1/landmarks.log"
scene_export "$1/landmarks.BIM" -o "$1/landmarks.nii.gz" 2>"$1/export.log"
scene_import --nifti "$2" --bits 16 -o "$1/underlay.IM0" 2>"$1/underlay.log"
scene_view "$1/mask.BIM" -u "$1/underlay.IM0" -l "$1/landmarks.BIM" -a "$1/axes.txt" \
  -o "$1/picture.png" 2>"$1/picture.log"
"""


def make_subject(folder, index):
    """A scan and a label map of three ellipsoids whose size and place vary with the index."""
    rng = np.random.default_rng(index)
    grid = np.indices(SHAPE).astype(float)
    labels = np.zeros(SHAPE, np.uint8)
    for label in (1, 2, 3):
        centre = np.array(SHAPE) * rng.uniform(0.3, 0.7, 3)
        radii = rng.uniform(4, 10, 3)
        inside = sum(((g - c) / r) ** 2 for g, c, r in zip(grid, centre, radii)) <= 1
        labels[inside] = label
    image = (labels * 60 + rng.integers(0, 20, SHAPE)).astype(np.uint8)
    affine = np.diag([1.5, 1.5, 1.5, 1.0])
    scan, label_map = folder / f"s{index}_T1w.nii.gz", folder / f"s{index}_dseg.nii.gz"
    nib.save(nib.Nifti1Image(image, affine), scan)
    nib.save(nib.Nifti1Image(labels, affine), label_map)
    return scan, label_map


def write_sheet(path, subjects):
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["subject", "image", "labels"])
        writer.writerows((f"s{i:05d}", scan, labels) for i, (scan, labels) in enumerate(subjects))


def timed(command, **kwargs):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   **kwargs)
    return time.monotonic() - start


def shell_loop(bin_dir, subjects, out, cores):
    script = out.parent / "steps.sh"
    script.write_text(LOOP_STEPS)
    lines = "".join(f"{out}/s{i:05d}\0{scan}\0{labels}\0"
                    for i, (scan, labels) in enumerate(subjects))
    env = {**os.environ, "PATH": f"{bin_dir}:{os.environ['PATH']}"}
    start = time.monotonic()
    subprocess.run(["xargs", "-0", "-n", "3", "-P", str(cores), "bash", str(script)],
                   input=lines.encode(), check=True, env=env)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--cores", type=int, default=8)
    parser.add_argument("--sizes", type=int, nargs="+", default=[200, 2000])
    parser.add_argument("--plan", type=int, default=10000)
    args = parser.parse_args()
    bin_dir = Path(args.bin).absolute()
    cohort = bin_dir / "koralin_cohort"
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        (root / "scans").mkdir()
        # Forty distinct subjects, repeated: every subject still runs all its steps.
        distinct = [make_subject(root / "scans", i) for i in range(40)]
        print(f"{'subjects':>9} {'loop s':>8} {'engine s':>9} {'overhead s':>11} "
              f"{'overhead / loop':>16} {'group s':>8}   ({args.cores} cores)")
        for size in args.sizes:
            subjects = [distinct[i % len(distinct)] for i in range(size)]
            sheet = root / f"cohort{size}.csv"
            write_sheet(sheet, subjects)
            loop = shell_loop(bin_dir, subjects, root / f"loop{size}", args.cores)
            out = str(root / f"engine{size}")
            engine = timed([str(cohort), str(sheet), out, "participant", "--cores", str(args.cores)])
            group = timed([str(cohort), str(sheet), out, "group"])
            print(f"{size:>9} {loop:>8.2f} {engine:>9.2f} {engine - loop:>11.2f} "
                  f"{(engine - loop) / loop:>16.2f} {group:>8.2f}", flush=True)
        sheet = root / f"plan{args.plan}.csv"
        write_sheet(sheet, [distinct[i % len(distinct)] for i in range(args.plan)])
        plan = timed([str(cohort), str(sheet), str(root / "plan"), "--dry-run"])
        print(f"planning {args.plan} subjects (--dry-run): {plan:.2f} s")
        slurm = timed([str(cohort), str(sheet), str(root / "plan-slurm"), "--dry-run", "--slurm"])
        print(f"planning {args.plan} subjects for Slurm (--dry-run --slurm): {slurm:.2f} s")


if __name__ == "__main__":
    main()
