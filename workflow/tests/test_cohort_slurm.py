"""koralin_cohort --slurm through a real one-node Slurm cluster started for the test."""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cohort_fixture import BIN, LEVELS, make_cohort, read_rows, run_cohort  # noqa: E402

CLUSTER_SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "slurm-one-node.sh"


def cluster_unavailable():
    if os.getuid() != 0:
        return "starting Slurm's daemons needs root"
    missing = [p for p in ("munged", "slurmctld", "slurmd", "sbatch", "scontrol")
               if shutil.which(p) is None]
    return f"Slurm is not installed ({', '.join(missing)} missing)" if missing else ""


class SlurmCohort(unittest.TestCase):
    def setUp(self):
        why = cluster_unavailable()
        if why:
            self.skipTest(why)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.cluster = self.root / "cluster"
        started = subprocess.run(["bash", str(CLUSTER_SCRIPT), "start", self.cluster, "4"],
                                 capture_output=True, text=True, timeout=120)
        self.addCleanup(subprocess.run, ["bash", str(CLUSTER_SCRIPT), "stop", self.cluster])
        if started.returncode != 0:
            self.skipTest(f"Slurm could not start here: {started.stderr.strip()}")
        os.environ["SLURM_CONF"] = str(self.cluster / "slurm.conf")
        self.addCleanup(os.environ.pop, "SLURM_CONF")

    def test_batches_of_subjects_through_slurm_give_the_same_table_and_report(self):
        sheet = make_cohort(self.root / "input")
        local = run_cohort(sheet, self.root / "local", "--cores", "4", "--levels", LEVELS,
                           "--keep-going")
        slurm = run_cohort(sheet, self.root / "slurm", "--slurm", "--batch", "2", "--cores", "2",
                           "--levels", LEVELS, "--keep-going")
        self.assertEqual(slurm.returncode, 1, slurm.stderr[-3000:])
        self.assertEqual(slurm.stdout, local.stdout.replace("/local/", "/slurm/"))
        self.assertEqual(read_rows(self.root / "slurm" / "cohort.csv"),
                         read_rows(self.root / "local" / "cohort.csv"))
        report = (self.root / "slurm" / "report.html").read_text()
        self.assertIn("import_mask failed: ", report)
        self.assertIn("<td>jobs ran on</td><td>Slurm jobs (slurm", report)

        # The cluster's own records: five subjects in batches of two are three submissions, each
        # asking for the batch's two cores at a time. A bad scan fails its subject, not its batch.
        jobs = (self.cluster / "jobcomp.txt").read_text().splitlines()
        self.assertEqual(len(jobs), math.ceil(5 / 2), jobs)
        for job in jobs:
            self.assertRegex(job, r"Name=koralin-batch-\S+ JobState=COMPLETED")
            self.assertRegex(job, r"ProcCnt=[12] ")

    def test_a_cancelled_batch_fails_its_subjects_and_the_others_are_done(self):
        scan = "/usr/share/mricron/templates/ch2bet.nii.gz"
        sheet = self.root / "three.csv"
        sheet.write_text("subject,image\n" + "".join(f"s{i},{scan}\n" for i in range(3)))
        out = self.root / "cancelled"
        run = subprocess.Popen([str(BIN / "koralin_cohort"), sheet, out, "--slurm", "--batch", "1",
                                "--levels", "3", "--keep-going"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 120
        while not (queued := subprocess.run(["squeue", "-h", "-o", "%i %j"], capture_output=True,
                                            text=True).stdout.split()) and run.poll() is None:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        subprocess.run(["scancel", queued[0]], check=True)
        out_text, err = run.communicate(timeout=300)
        self.assertEqual(run.returncode, 1, err[-3000:])
        self.assertIn("koralin_cohort: 2 subjects done, 1 failed; table ", out_text)
        states = (self.cluster / "jobcomp.txt").read_text()
        self.assertIn(f"JobId={queued[0]} ", states)
        self.assertRegex(states, rf"JobId={queued[0]} .*JobState=CANCELLED")


if __name__ == "__main__":
    unittest.main()
