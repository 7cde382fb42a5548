"""koralin_cohort as a BIDS App: a BIDS dataset with raw and derivatives folders, two sessions of
one subject, a float T1, a broken scan and a space in the output path; one run against
participant runs and a group run; the derivative it makes."""

import csv
import json
import os
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

import nibabel as nib
import numpy as np
from bids_validator import BIDSValidator
from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cohort_fixture import TEMPLATES, read_rows, run_cohort  # noqa: E402

DONE = ["sub-01", "sub-02_ses-1", "sub-02_ses-2", "sub-04"]
# A derivative file: the entities of its scan, a desc, and a suffix BIDS derivatives use.
DERIVATIVE_FILE = re.compile(
    r"sub-(?P<s>[a-zA-Z0-9]+)/(?:ses-(?P<t>[a-zA-Z0-9]+)/)?anat/sub-(?P=s)(?:_ses-(?P=t))?"
    r"_desc-[a-zA-Z0-9]+_(?:morph\.tsv|morph\.json|mask\.nii\.gz)"
    r"|sub-(?P<f>[a-zA-Z0-9]+)/figures/sub-(?P=f)(?:_ses-[a-zA-Z0-9]+)?_desc-[a-zA-Z0-9]+_T1w\.png")


def make_dataset(root):
    """Raw scans of four subjects (sub-02 with two sessions, the first a float T1 with negative
    values; sub-03 cut short) and their AAL label maps in a pipeline's derivatives, with the
    pipeline's dataset-level lookup table; participants.tsv."""
    ch2bet = nib.load(TEMPLATES / "ch2bet.nii.gz")
    aal = TEMPLATES / "aal.nii.gz"
    atlas = root / "derivatives" / "atlas"

    def anat(folder, name):
        (root / folder / "anat").mkdir(parents=True, exist_ok=True)
        return root / folder / "anat" / name

    shutil.copy(TEMPLATES / "ch2bet.nii.gz", anat("sub-01", "sub-01_T1w.nii.gz"))
    values = np.asanyarray(ch2bet.dataobj).astype(np.float32) * 0.37 - 12.5
    nib.save(nib.Nifti1Image(values, ch2bet.affine), anat("sub-02/ses-1", "sub-02_ses-1_T1w.nii.gz"))
    shutil.copy(TEMPLATES / "ch2.nii.gz", anat("sub-02/ses-2", "sub-02_ses-2_T1w.nii.gz"))
    broken = anat("sub-03", "sub-03_T1w.nii")
    nib.save(ch2bet, broken)
    os.truncate(broken, os.path.getsize(broken) // 2)
    shutil.copy(TEMPLATES / "ch2bet.nii.gz", anat("sub-04", "sub-04_T1w.nii.gz"))
    for folder, name in [("sub-01", "sub-01"), ("sub-02/ses-1", "sub-02_ses-1"),
                         ("sub-02/ses-2", "sub-02_ses-2")]:
        (atlas / folder / "anat").mkdir(parents=True)
        shutil.copy(aal, atlas / folder / "anat" / f"{name}_desc-aal_dseg.nii.gz")
    names = [line.split()[:2] for line in (TEMPLATES / "aal.nii.txt").read_text().splitlines()
             if line.strip()]
    (atlas / "desc-aal_dseg.tsv").write_text(
        "index\tname\n" + "".join(f"{v}\t{n}\n" for v, n in names))
    (atlas / "dataset_description.json").write_text(json.dumps(
        {"Name": "atlas", "BIDSVersion": "1.8.0", "DatasetType": "derivative",
         "GeneratedBy": [{"Name": "copy"}]}))
    (root / "dataset_description.json").write_text(
        json.dumps({"Name": "cohort", "BIDSVersion": "1.8.0"}))
    (root / "participants.tsv").write_text(
        "participant_id\tage\tsex\tgroup\nsub-01\t34\tF\tpatient\nsub-02\t51\tM\tcontrol\n"
        "sub-03\t28\tF\tcontrol\nsub-04\t40\tM\tpatient\n")
    return dict(names)


class BidsApp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = Path(cls.folder.name)
        cls.bids = root / "bids"
        cls.names = make_dataset(cls.bids)
        cls.out = root / "results é" / "one run"
        cls.one = run_cohort(cls.bids, cls.out, "--keep-going", "--cores", "4")
        cls.split = root / "results é" / "by level"
        cls.levels = [
            run_cohort(cls.bids, cls.split, "participant", "--participant-label", "02",
                       "--session-label", "ses-2"),
            run_cohort(cls.bids, cls.split, "participant", "--keep-going", "--cores", "4"),
            run_cohort(cls.bids, cls.split, "group"),
        ]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_participant_then_group_gives_the_table_of_one_run(self):
        self.assertEqual(self.one.returncode, 1, self.one.stderr[-3000:])
        self.assertEqual(self.one.stdout, f"koralin_cohort: 4 subjects done, 1 failed; table "
                                          f"{self.out}/cohort.csv, report {self.out}/report.html\n")
        self.assertEqual([r.stdout for r in self.levels], [
            "koralin_cohort: 1 subjects done, 0 failed\n",
            "koralin_cohort: 4 subjects done, 1 failed\n",
            f"koralin_cohort: 4 subjects done, 1 failed; table {self.split}/cohort.csv, "
            f"report {self.split}/report.html\n"])
        self.assertEqual([r.returncode for r in self.levels], [0, 1, 1])
        table = read_rows(self.out / "cohort.csv")
        self.assertEqual(read_rows(self.split / "cohort.csv"), table)
        report = (self.split / "report.html").read_text()
        self.assertIn("<td>sub-03</td><td>import_mask failed: scene_import: ", report)

    def test_the_table_joins_the_participants_and_names_labels_from_the_pipelines_lookup(self):
        header, *rows = read_rows(self.out / "cohort.csv")
        self.assertEqual(header[:7], ["subject", "session", "age", "sex", "group", "label", "name"])
        by_scan = {}
        for r in rows:
            by_scan.setdefault((r[0], r[1]), []).append(r)
        self.assertEqual(sorted(by_scan), [("01", ""), ("02", "1"), ("02", "2"), ("04", "")])
        self.assertEqual({tuple(r[2:5]) for r in by_scan[("02", "1")]}, {("51", "M", "control")})
        # Every AAL label at levels 0 and 1, each named; the subject without a map is one object.
        for scan in [("01", ""), ("02", "1"), ("02", "2")]:
            level0 = [r for r in by_scan[scan] if r[header.index("sector")] == "0"]
            self.assertEqual(len(level0), 116, scan)
            self.assertTrue(all(r[6] == self.names[r[5]] for r in level0), scan)
        self.assertEqual([r[5:7] for r in by_scan[("04", "")] if r[8] == "0"], [["", ""]])
        # The float T1 only feeds the picture: its table is that of the same labels elsewhere.
        centre = slice(header.index("voxels"), None)
        self.assertEqual([r[centre] for r in by_scan[("02", "1")]],
                         [r[centre] for r in by_scan[("01", "")]])

    def test_a_scan_without_a_label_map_says_so_in_its_log_and_the_report(self):
        log = (self.out / "sub-04" / "koralin" / "logs" / "inputs.log").read_text()
        self.assertEqual(log, "no label map found: the object is the threshold of the image\n")
        self.assertIn("<td>threshold of the image (no label map found)</td>",
                      (self.out / "report.html").read_text())

    def test_the_output_is_a_bids_derivative(self):
        description = json.loads((self.out / "dataset_description.json").read_text())
        self.assertEqual(description["DatasetType"], "derivative")
        self.assertEqual(description["GeneratedBy"][0]["Name"], "Koralin")
        self.assertRegex(description["GeneratedBy"][0]["Version"], r"^\d+\.\d+")
        self.assertEqual(description["SourceDatasets"], [{"URL": self.bids.as_uri()}])
        validator = BIDSValidator()
        self.assertTrue(validator.is_bids("/dataset_description.json"))
        # The input is valid raw BIDS, so its entities are the ones the derivative carries on.
        for f in self.bids.rglob("*"):
            if f.is_file() and "derivatives" not in f.parts:
                self.assertTrue(validator.is_bids("/" + str(f.relative_to(self.bids))), f)
        made = sorted(str(f.relative_to(self.out)) for f in self.out.glob("sub-*/**/*")
                      if f.is_file() and "koralin" not in f.parts)
        self.assertEqual(len(made), 4 * len(DONE))
        for f in made:
            self.assertRegex(f, DERIVATIVE_FILE)
        for scan in DONE:
            folder = self.out.joinpath(*scan.split("_"))  # sub-02_ses-1: sub-02/ses-1
            anat = folder / "anat"
            csv_rows = read_rows(folder / "koralin" / "octant_table.csv")
            with open(anat / f"{scan}_desc-octant_morph.tsv", newline="") as f:
                tsv_rows = list(csv.reader(f, delimiter="\t"))
            self.assertEqual(tsv_rows, [[c or "n/a" for c in r] for r in csv_rows], scan)
            sidecar = json.loads((anat / f"{scan}_desc-octant_morph.json").read_text())
            self.assertEqual(list(sidecar), csv_rows[0])
            self.assertTrue(all(v["Description"] for v in sidecar.values()))
            self.assertEqual(sidecar["x"]["Units"], "mm")

    def test_the_float_scan_draws_like_the_others(self):
        pictures = {s: self.out / s.split("_")[0] / "figures" / f"{s}_desc-octant_T1w.png"
                    for s in DONE}
        for scan, picture in pictures.items():
            colours = Image.open(picture).convert("RGB").getcolors(1 << 24)
            self.assertGreater(len(colours), 200, scan)
        # From robust percentiles, the float copy of ch2bet draws as ch2bet itself nearly does.
        float_picture = np.asarray(Image.open(pictures["sub-02_ses-1"]).convert("L"), float)
        same_scan = np.asarray(Image.open(pictures["sub-01"]).convert("L"), float)
        self.assertLess(np.abs(float_picture - same_scan).mean(), 2.0)


if __name__ == "__main__":
    unittest.main()
