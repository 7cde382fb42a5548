"""koralin_cohort on local cores: a cohort of real templates, one of them a truncated scan."""

import base64
import html
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import nibabel as nib
import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

import browser_check  # noqa: E402
from cohort_fixture import (BIN, LEVELS, file_times, make_cohort, read_rows, run_cohort,  # noqa: E402
                            run_tool, sheet_paths, sheet_subjects, table_by_hand)

GOOD = ["aal", "brodmann", "brain"]
FAILED = ["truncated", "unknown-labels"]


class LocalCohort(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = Path(cls.folder.name)
        cls.sheet = make_cohort(root / "input")
        cls.out = root / "out"
        cls.first = run_cohort(cls.sheet, cls.out, "--cores", "4", "--levels", LEVELS, "--keep-going")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_bad_scan_fails_alone_and_the_summary_says_so(self):
        self.assertEqual(self.first.returncode, 1, self.first.stderr[-3000:])
        self.assertEqual(
            self.first.stdout,
            f"koralin_cohort: 3 subjects done, 2 failed; table {self.out}/cohort.csv, "
            f"report {self.out}/report.html\n",
        )
        for subject in GOOD:
            self.assertTrue((self.out / sheet_paths(subject).picture).is_file(), subject)
        # Nothing of the failed step is left, nor any half-written file anywhere.
        self.assertFalse((self.out / sheet_paths("truncated").mask).exists())
        self.assertEqual(list(self.out.rglob("*.part")), [])

    def test_the_table_is_the_union_of_the_subjects_octant_tables(self):
        union = None
        for row in sheet_subjects(self.sheet):
            if row["subject"] not in GOOD:
                continue
            rows = table_by_hand(self.out.parent / "by-hand" / row["subject"], row["image"],
                                 row["labels"], row["names"])
            union = union or [["subject", "session"] + rows[0]]
            union += [[row["subject"], ""] + r for r in rows[1:]]
        self.assertEqual(read_rows(self.out / "cohort.csv"), union)

    def test_the_report_shows_each_subject_the_failure_and_the_versions_in_a_browser(self):
        if browser_check.chromium() is None:
            self.skipTest("chromium is not installed")
        report = (self.out / "report.html").read_text()
        for subject in GOOD:
            self.assertIn(f'src="{sheet_paths(subject).picture}"', report)
        # A failed subject with the message of the program whose step failed, or of the scan that
        # is not there.
        message = run_tool("scene_import", "--nifti", self.sheet.parent / "truncated.nii",
                           "--threshold", "1", "-o", self.out.parent / "scene").stderr.strip()
        self.assertTrue(message)
        self.assertIn(f"<td>sub-truncated</td><td>import_mask failed: {html.escape(message)}</td>",
                      report)
        self.assertIn(f"<td>sub-unknown-labels</td><td>inputs: {self.sheet.parent}/"
                      "no_such_dseg.nii.gz: no such file</td>", report)
        for program in ("scene_import", "octant_table", "octant_axes", "scene_export", "scene_view"):
            self.assertRegex(report, rf"<td>{program}</td><td>[^<]*</td><td>{BIN}/{program}</td>")
        self.assertNotRegex(report, r'(src|href)="(https?:)?//')  # works offline
        loaded, images, errors, what, content = browser_check.check_page(self.out / "report.html")
        self.assertEqual((loaded, images, errors), (3, 3, 0), what)
        self.assertTrue(content, "the screenshot is blank")

    def test_the_landmarks_are_exported_in_the_world_of_the_scan(self):
        for row in sheet_subjects(self.sheet):
            if row["subject"] in GOOD:
                scan = nib.load(row["image"])
                landmarks = nib.load(self.out / sheet_paths(row["subject"]).landmarks)
                self.assertEqual(landmarks.shape, scan.shape, row["subject"])
                np.testing.assert_allclose(landmarks.affine, scan.affine, atol=1e-5)
                # Levels 0 and 1: the whole object and up to eight sectors, a voxel each.
                self.assertIn(np.count_nonzero(landmarks.get_fdata()), range(2, 10))

    def test_a_second_run_does_nothing_and_a_deleted_output_redoes_its_subject_alone(self):
        def rerun():
            before = file_times(self.out)
            again = run_cohort(self.sheet, self.out, "--cores", "4", "--levels", LEVELS,
                               "--keep-going")
            self.assertEqual(again.stdout, self.first.stdout)
            after = file_times(self.out)
            # The failed subjects are tried again each time; the group's files are made again.
            return {f.split("/")[0] for f in after if before.get(f) != after[f]
                    and f.split("/")[0] not in [f"sub-{n}" for n in FAILED]
                    and "/" in f}

        self.assertEqual(rerun(), set())
        (self.out / sheet_paths("brodmann").landmarks).unlink()
        self.assertEqual(rerun(), {"sub-brodmann"})
        self.assertTrue((self.out / sheet_paths("brodmann").landmarks).is_file())

    def test_an_interrupted_run_goes_on_without_redoing_what_was_finished(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder) / "out"
            command = [BIN / "koralin_cohort", self.sheet, out, "--cores", "1", "--levels", LEVELS,
                       "--keep-going"]
            # In a session of its own, so the interrupt reaches it as a terminal's Ctrl-C would.
            run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, start_new_session=True)
            deadline = time.monotonic() + 300
            def done():  # the failed subjects are tried again by the next run
                return [p for p in out.glob("*/koralin/result.json")
                        if json.loads(p.read_text())["failed"] is None]

            while not (finished := done()) and run.poll() is None:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
            # A subject counts as finished once Snakemake has recorded its job, however long a
            # loaded machine takes to get there.
            records = [out / ".snakemake" / "metadata" /
                       base64.urlsafe_b64encode(str(p.relative_to(out)).encode()).decode()
                       for p in finished]
            while not all(r.exists() for r in records) and run.poll() is None:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
            made = {p: p.stat().st_mtime_ns for p in finished}
            os.killpg(run.pid, signal.SIGINT)
            _, err = run.communicate(timeout=300)
            self.assertEqual(run.returncode, 130, err[-3000:])
            self.assertIn("koralin_cohort: interrupted; the same command goes on from here", err)
            self.assertFalse((out / "report.html").exists())

            again = run_cohort(self.sheet, out, "--cores", "4", "--levels", LEVELS, "--keep-going")
            self.assertEqual(again.stdout, self.first.stdout.replace(str(self.out), str(out)))
            self.assertEqual(read_rows(out / "cohort.csv"), read_rows(self.out / "cohort.csv"))
            self.assertEqual({p: p.stat().st_mtime_ns for p in made}, made)

    def test_a_dry_run_plans_one_job_a_subject_and_runs_none(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder) / "out"
            planned = run_cohort(self.sheet, out, "--dry-run", "--keep-going")
            self.assertEqual(planned.returncode, 0, planned.stderr[-3000:])
            self.assertRegex(planned.stdout + planned.stderr, r"subject\s+5\s")
            self.assertEqual(list(out.glob("sub-*")), [])

    def test_without_keep_going_a_bad_scan_stops_the_run_with_no_report(self):
        with tempfile.TemporaryDirectory() as folder:
            sheet = Path(folder) / "sheet.csv"
            sheet.write_text(f"subject,image\ntruncated,{self.sheet.parent / 'truncated.nii'}\n")
            stopped = run_cohort(sheet, Path(folder) / "out", "--cores", "2")
            self.assertEqual(stopped.returncode, 1)
            self.assertIn("sub-truncated: import_mask failed: scene_import: ", stopped.stderr)
            self.assertEqual(stopped.stdout, "koralin_cohort: 0 subjects done, 1 failed; "
                                             "no table or report made\n")
            self.assertFalse((Path(folder) / "out" / "report.html").exists())

    def test_a_bids_folder_gives_the_rows_of_the_same_scans_with_names_from_its_lookup(self):
        with tempfile.TemporaryDirectory() as folder:
            bids = Path(folder) / "bids"
            rows = {r["subject"]: r for r in sheet_subjects(self.sheet)}
            anat = bids / "sub-brodmann" / "anat"
            anat.mkdir(parents=True)
            shutil.copy(rows["brodmann"]["image"], anat / "sub-brodmann_T1w.nii.gz")
            shutil.copy(rows["brodmann"]["labels"], anat / "sub-brodmann_desc-ba_dseg.nii.gz")
            (anat / "sub-brodmann_desc-ba_dseg.tsv").write_text(
                "index\tname\n4\tprimary motor\n17\tprimary visual\n")
            anat = bids / "sub-brain" / "ses-1" / "anat"
            anat.mkdir(parents=True)
            shutil.copy(rows["brain"]["image"], anat / "sub-brain_ses-1_T1w.nii.gz")
            run = run_cohort(bids, Path(folder) / "out", "--cores", "4", "--levels", LEVELS)
            self.assertEqual(run.returncode, 0, run.stderr[-3000:])

            names = {"4": "primary_motor", "17": "primary_visual"}
            sheet_run = read_rows(self.out / "cohort.csv")
            expected = [sheet_run[0]]
            for subject, session in [("brain", "1"), ("brodmann", "")]:
                for r in sheet_run[1:]:
                    if r[0] == subject:
                        label_name = names.get(r[2], "") if subject == "brodmann" else r[3]
                        expected.append([subject, session, r[2], label_name] + r[4:])
            self.assertEqual(read_rows(Path(folder) / "out" / "cohort.csv"), expected)

if __name__ == "__main__":
    unittest.main()
