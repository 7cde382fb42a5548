"""A small cohort made at test time from mricron-data's templates, and the helpers the workflow
tests share: running koralin_cohort, the octant tables made by hand, and the files of a run."""

import csv
import os
import subprocess
import sys
from pathlib import Path

import nibabel as nib
import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from cohort_inputs import Subject  # noqa: E402
from cohort_layout import subject_paths  # noqa: E402

TEMPLATES = Path("/usr/share/mricron/templates")
BIN = Path(os.environ["KORALIN_BIN"])  # the build's programs, koralin_cohort among them
LEVELS = "2"


def reoriented(source, axes, target):
    """The template stored in another order of axes (e.g. ("L", "I", "P")), same world."""
    image = nib.load(source)
    now = nib.orientations.io_orientation(image.affine)
    turn = nib.orientations.ornt_transform(now, nib.orientations.axcodes2ornt(axes))
    nib.save(image.as_reoriented(turn), target)
    return str(target)


def make_cohort(folder):
    """Five subjects: AAL with its names as stored (RAS); Brodmann labels stored L-I-P; a brain
    stored P-S-L without a label map; a truncated scan; a label map that is not there. Returns the
    sheet's path."""
    folder.mkdir(parents=True, exist_ok=True)
    truncated = folder / "truncated.nii"
    nib.save(nib.load(TEMPLATES / "ch2bet.nii.gz"), truncated)
    with open(truncated, "r+b") as f:
        f.truncate(os.path.getsize(truncated) // 2)
    lip = ("L", "I", "P")
    rows = [
        ("aal", TEMPLATES / "ch2bet.nii.gz", TEMPLATES / "aal.nii.gz", TEMPLATES / "aal.nii.txt"),
        ("brodmann", reoriented(TEMPLATES / "ch2.nii.gz", lip, folder / "ch2_lip.nii.gz"),
         reoriented(TEMPLATES / "brodmann.nii.gz", lip, folder / "brodmann_lip.nii.gz"), ""),
        ("brain", reoriented(TEMPLATES / "ch2bet.nii.gz", ("P", "S", "L"), folder / "psl.nii.gz"),
         "", ""),
        ("truncated", truncated.name, "", ""),
        ("unknown-labels", TEMPLATES / "ch2bet.nii.gz", "no_such_dseg.nii.gz", ""),
    ]
    sheet = folder / "cohort.csv"
    with open(sheet, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["subject", "image", "labels", "names"])
        writer.writerows(rows)
    return sheet


def run_cohort(*arguments):
    return subprocess.run([str(BIN / "koralin_cohort"), *map(str, arguments)],
                          capture_output=True, text=True)


def run_tool(*arguments):
    found = subprocess.run([str(BIN / arguments[0]), *map(str, arguments[1:])],
                           capture_output=True, text=True)
    return found


def table_by_hand(folder, image, labels, names):
    """The subject's octant_table rows, by running the programs one by one, the sectors numbered
    by the axes' sign rule as the cohort numbers them."""
    folder.mkdir(parents=True, exist_ok=True)
    scene, table = folder / "scene", folder / "table.csv"
    if labels:
        run_tool("scene_import", "--nifti", labels, "--bits", "16", "-o", scene).check_returncode()
        options = ["--labels"] + (["--names", names] if names else [])
    else:
        run_tool("scene_import", "--nifti", image, "--threshold", "1", "-o", scene).check_returncode()
        options = []
    run_tool("octant_table", scene, "--levels", LEVELS, "--orient", *options,
             "-o", table).check_returncode()
    return read_rows(table)


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


def sheet_subjects(sheet):
    with open(sheet, newline="") as f:
        return list(csv.DictReader(f))


def file_times(folder):
    """Modification time of every result file under folder, Snakemake's own records left out."""
    return {str(p.relative_to(folder)): p.stat().st_mtime_ns
            for p in folder.rglob("*") if p.is_file() and ".snakemake" not in p.parts
            and ".koralin" not in p.parts}


def sheet_paths(name, session=""):
    """Where the results of a sheet's subject are, relative to the output folder."""
    return subject_paths(Subject(name, session, ""))


def small_scan(path, dtype=np.uint8, scale=1.0, offset=0.0, shape=(12, 14, 10)):
    """A ball in a small scan with 2 mm voxels: values 10..100 inside, 0 outside, as dtype after
    scale and offset. Quick to run; the ball's label map is the values of at least 50."""
    grid = np.indices(shape).astype(float)
    centre = (np.array(shape) - 1) / 2
    radius = np.sqrt(sum(((g - c) / (c * 0.8)) ** 2 for g, c in zip(grid, centre)))
    values = np.where(radius <= 1, 100 - 90 * radius, 0) * scale + offset
    affine = np.diag([2.0, 2.0, 2.0, 1.0])
    affine[:3, 3] = -np.array(shape)
    nib.save(nib.Nifti1Image(values.astype(dtype), affine), str(path))
    return str(path)
