"""koralin_cohort with hostile names and paths, dead and live runs, signals, a full disk and an
output folder that cannot be made: nothing run, nothing lost, a message instead of a traceback."""

import csv
import html
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cohort_fixture import (BIN, TEMPLATES, file_times, read_rows, run_cohort,  # noqa: E402
                            sheet_paths, small_scan)

# Names that a shell, YAML or Snakemake's formatting would read as something else.
FOLDER_NAME = "in #2: a {x} 'q' \"d\" é"
SCAN_NAME = "$(touch pwned);`touch pwned2` 'q' #x.nii.gz"


def write_sheet(path, rows):
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["subject", "image"])
        writer.writerows(rows)
    return path


def engine_pid(wrapper_pid):
    """The Snakemake process that koralin_cohort started, or None before it has."""
    children = Path(f"/proc/{wrapper_pid}/task/{wrapper_pid}/children")
    try:
        found = children.read_text().split()
    except OSError:
        return None
    return int(found[0]) if found else None


def start_cohort(*arguments):
    """koralin_cohort in a process group of its own, as a batch system or `timeout` runs it."""
    return subprocess.Popen([str(BIN / "koralin_cohort"), *map(str, arguments)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            start_new_session=True)


def wait_for(condition, run, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if run.poll() is not None or time.monotonic() > deadline:
            raise AssertionError(f"the run ended or took too long: {run.communicate()}")
        time.sleep(0.02)


class NamesAndPaths(unittest.TestCase):
    """One cohort whose paths and IDs are data: each bad row fails alone, the rest are done."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = Path(cls.folder.name)
        cls.input = root / FOLDER_NAME
        cls.input.mkdir()
        scan = small_scan(cls.input / SCAN_NAME)
        (cls.input / "link.nii.gz").symlink_to(scan)
        (cls.input / "loop.nii.gz").symlink_to(cls.input / "loop2.nii.gz")
        (cls.input / "loop2.nii.gz").symlink_to(cls.input / "loop.nii.gz")
        (cls.input / "folder.nii.gz").mkdir()
        future = small_scan(cls.input / "future.nii.gz")
        a_day_ahead = time.time() + 86400
        os.utime(future, (a_day_ahead, a_day_ahead))
        # The folder's first word alone names another sheet, which must never be the one run.
        write_sheet(root / "in", [("decoy", scan)])
        cls.sheet = write_sheet(cls.input / "cohort #2: {x}.csv", [
            ("named", SCAN_NAME), ("linked", "link.nii.gz"), ("looped", "loop.nii.gz"),
            ("folder", "folder.nii.gz"), ("future", "future.nii.gz"), ("x" * 300, SCAN_NAME),
            ("../up", SCAN_NAME), ("/abs", SCAN_NAME), ("$(touch pwned)", SCAN_NAME)])
        cls.out = root / "out #1: {y} 'q' ü"
        cls.cwd = root / "cwd"
        cls.cwd.mkdir()
        cls.first = subprocess.run([str(BIN / "koralin_cohort"), cls.sheet, cls.out, "--keep-going",
                                  "--cores", "4"], capture_output=True, text=True, cwd=cls.cwd)
        cls.root = root

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_good_rows_are_done_and_each_bad_one_fails_alone_with_its_reason(self):
        self.assertEqual(self.first.returncode, 1, self.first.stderr[-3000:])
        self.assertIn("koralin_cohort: 3 subjects done, 6 failed; table ", self.first.stdout)
        self.assertEqual(sorted({r[0] for r in read_rows(self.out / "cohort.csv")[1:]}),
                         ["future", "linked", "named"])
        report = (self.out / "report.html").read_text()
        for reason in [f"inputs: {self.input}/loop.nii.gz: a loop of symbolic links",
                       f"inputs: {self.input}/folder.nii.gz: not a regular file",
                       "line 7: subject 'xxxxxxxxxxxxxxxxxxxx...' is longer than 100",
                       "line 8: subject '../up' must be",
                       "line 9: subject '/abs' must be",
                       "line 10: subject '$(touch pwned)' must be"]:
            self.assertIn(html.escape(reason), report)

    def test_no_name_ran_as_code_and_nothing_was_written_outside_the_output(self):
        for folder in (self.root, self.cwd, self.input, self.out):
            self.assertEqual([p for p in folder.rglob("pwned*")], [], folder)
        self.assertFalse((self.root / "up").exists())
        self.assertEqual(sorted(p.name for p in self.root.iterdir()),
                         sorted(["in", FOLDER_NAME, self.out.name, "cwd"]))
        self.assertEqual(list(self.cwd.iterdir()), [])

    def test_a_scan_dated_in_the_future_is_done_and_not_redone(self):
        self.assertTrue((self.out / sheet_paths("future").picture).is_file())
        before = file_times(self.out / "sub-future")
        again = run_cohort(self.sheet, self.out, "--keep-going", "--cores", "4")
        self.assertEqual(again.stdout, self.first.stdout, again.stderr[-3000:])
        self.assertEqual(file_times(self.out / "sub-future"), before)


class OutputFolders(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.sheet = write_sheet(self.root / "s.csv", [("a", small_scan(self.root / "a.nii.gz"))])

    def test_an_output_folder_that_is_a_file_or_cannot_be_made_is_one_message(self):
        (self.root / "file").write_text("")
        for out, reason in [(self.root / "file", "exists and is not a folder"),
                            (self.root / "file" / "out", "cannot make the output folder (Not a directory)"),
                            (Path("/proc/koralin-out"), "cannot make the output folder (")]:
            made = run_cohort(self.sheet, out)
            self.assertEqual(made.returncode, 1, out)
            self.assertEqual(made.stdout, "")
            self.assertTrue(made.stderr.startswith(f"koralin_cohort: {out}: {reason}"), made.stderr)
            self.assertEqual(made.stderr.count("\n"), 1, made.stderr)

    @unittest.skipIf(os.getuid() != 0, "mounting a small filesystem needs root")
    def test_a_full_disk_fails_its_subjects_and_leaves_no_part_file(self):
        scans = [("a", small_scan(self.root / "a.nii.gz")), ("b", small_scan(self.root / "b.nii.gz")),
                 ("c", str(TEMPLATES / "ch2bet.nii.gz"))]
        sheet = write_sheet(self.root / "three.csv", scans)
        for size in ("48k", "160k", "600k", "2m"):
            disk = self.root / f"disk-{size}"
            disk.mkdir()
            mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", disk],
                                     capture_output=True, text=True)
            if mounted.returncode != 0:
                self.skipTest(f"cannot mount a tmpfs here: {mounted.stderr.strip()}")
            try:
                full = run_cohort(sheet, disk / "out", "--keep-going", "--cores", "2")
                self.assertEqual(full.returncode, 1, size)
                self.assertEqual([str(p) for p in disk.rglob("*.part")], [], size)
                self.assertNotIn("Traceback", full.stdout, size)
            finally:
                subprocess.run(["umount", disk], check=True)


class RunsAndSignals(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        scan = TEMPLATES / "ch2bet.nii.gz"
        self.sheet = write_sheet(self.root / "s.csv", [(f"s{i}", scan) for i in range(6)])
        self.out = self.root / "out"

    def engine_locks(self):
        return list((self.out / ".snakemake" / "locks").glob("*"))

    def test_a_live_run_is_named_and_refused_and_sigterm_to_its_group_ends_it_within_seconds(self):
        # From the moment the command has made its output folder: before, while and after it starts
        # the engine, and once a subject is done.
        for delay in (0.0, 0.3, 1.0, "first subject"):
            shutil.rmtree(self.out, ignore_errors=True)
            run = start_cohort(self.sheet, self.out, "--cores", "1", "--levels", "2")
            wait_for(lambda: (self.out / ".koralin").is_dir(), run)
            if delay == "first subject":
                wait_for(lambda: list(self.out.glob("*/koralin/result.json")), run)
                second = run_cohort(self.sheet, self.out)
                self.assertEqual(second.returncode, 1)
                self.assertIn(f"koralin_cohort: {self.out}: in use by another koralin_cohort run "
                              f"(process {run.pid})", second.stderr)
            else:
                time.sleep(delay)
            stopped_at = time.monotonic()
            os.killpg(run.pid, signal.SIGTERM)
            _, err = run.communicate(timeout=60)
            # The wrapper gives its engine 8 s; the rest is room for a loaded machine or a
            # sanitizer build, where the engine's own exit takes several seconds more.
            self.assertLess(time.monotonic() - stopped_at, 30, delay)
            self.assertEqual(run.returncode, 143, (delay, err[-2000:]))
            self.assertIn("koralin_cohort: interrupted; the same command goes on from here", err)
            self.assertEqual(self.engine_locks(), [], delay)
            self.assertEqual(list(self.out.rglob("*.part")), [], delay)
        again = run_cohort(self.sheet, self.out, "--cores", "4", "--levels", "2")
        self.assertEqual(again.returncode, 0, again.stderr[-3000:])
        self.assertNotIn("cleared the lock", again.stderr)

    def test_participant_runs_of_other_subjects_share_the_folder_and_of_the_same_are_refused(self):
        # The first run's subjects one at a time, so that it is still going when the others start.
        sheet = write_sheet(self.root / "many.csv",
                            [(f"s{i}", TEMPLATES / "ch2bet.nii.gz") for i in range(27)])
        first = start_cohort(sheet, self.out, "participant", "--participant-label",
                             *[f"s{i}" for i in range(24)], "--cores", "1", "--levels", "3")
        wait_for(lambda: list(self.out.glob("*/koralin/result.json")), first)
        same = run_cohort(sheet, self.out, "participant", "--participant-label", "s23")
        self.assertEqual(same.returncode, 1)
        self.assertIn(f"koralin_cohort: {self.out}: sub-s23 is being run by another koralin_cohort "
                      f"run (process {first.pid})", same.stderr)
        whole = run_cohort(sheet, self.out, "group")
        self.assertIn(f"in use by another koralin_cohort run (process {first.pid})", whole.stderr)
        others = start_cohort(sheet, self.out, "participant", "--participant-label",
                              *[f"s{i}" for i in range(24, 27)], "--levels", "3")
        wait_for(lambda: (self.out / ".koralin" / "runs" / str(others.pid)).is_dir(), others)
        self.assertIsNone(first.poll(), "the first run ended before the second started")
        for run, subjects in ((first, 24), (others, 3)):
            self.assertEqual(run.communicate(timeout=300)[0],
                             f"koralin_cohort: {subjects} subjects done, 0 failed\n")
        group = run_cohort(sheet, self.out, "group", "--levels", "3")
        self.assertEqual(group.returncode, 0, group.stderr[-3000:])
        self.assertTrue(group.stdout.startswith("koralin_cohort: 27 subjects done, 0 failed; "))
        self.assertEqual(list((self.out / ".koralin" / "runs").iterdir()), [])

    def test_the_lock_of_a_killed_run_is_cleared_with_a_message(self):
        run = start_cohort(self.sheet, self.out, "--cores", "1")
        wait_for(lambda: list(self.out.glob("*/koralin/result.json")) and engine_pid(run.pid), run)
        # As a crash or a lost node ends it: the engine and its jobs, then the command, at once.
        os.killpg(engine_pid(run.pid), signal.SIGKILL)
        os.killpg(run.pid, signal.SIGKILL)
        run.communicate()
        self.assertNotEqual(self.engine_locks(), [])
        again = run_cohort(self.sheet, self.out, "--cores", "4")
        self.assertEqual(again.returncode, 0, again.stderr[-3000:])
        self.assertIn(f"koralin_cohort: {self.out}: cleared the lock of an earlier run that ended "
                      "without releasing it", again.stderr)
        self.assertEqual(again.stdout, f"koralin_cohort: 6 subjects done, 0 failed; table "
                                       f"{self.out}/cohort.csv, report {self.out}/report.html\n")


if __name__ == "__main__":
    unittest.main()
