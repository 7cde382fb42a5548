"""koralin_cohort --slurm through a real one-node Slurm cluster started for the test."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cohort_fixture import LEVELS, make_cohort, read_rows, run_cohort  # noqa: E402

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

    def test_the_same_cohort_through_slurm_gives_the_same_table_and_report(self):
        sheet = make_cohort(self.root / "input")
        local = run_cohort(sheet, self.root / "local", "--cores", "4", "--levels", LEVELS,
                           "--keep-going")
        slurm = run_cohort(sheet, self.root / "slurm", "--slurm", "--cores", "8", "--levels",
                           LEVELS, "--keep-going")
        self.assertEqual(slurm.returncode, 1, slurm.stderr[-3000:])
        self.assertEqual(slurm.stdout, local.stdout.replace("/local/", "/slurm/"))
        self.assertEqual(read_rows(self.root / "slurm" / "cohort.csv"),
                         read_rows(self.root / "local" / "cohort.csv"))
        report = (self.root / "slurm" / "report.html").read_text()
        self.assertIn("import_image failed: ", report)
        self.assertIn("<td>jobs ran on</td><td>Slurm jobs (slurm", report)

        # Every step of the three good subjects ran as a Slurm job, and the imports of the bad
        # subjects failed as Slurm jobs. The group steps run where koralin_cohort runs.
        jobs = (self.cluster / "jobcomp.txt").read_text().splitlines()
        names = [field.partition("=")[2] for line in jobs for field in line.split()
                 if field.startswith("Name=")]
        states = {n: line for n, line in zip(names, jobs)}
        steps = {"import_image", "import_labels", "import_mask", "table", "landmarks", "export",
                 "picture"}
        for subject, ran in {"aal": steps, "brodmann": steps,
                             "brain": steps - {"import_labels"}}.items():
            self.assertEqual({n.split("-")[1] for n in names if n.endswith("-" + subject)}, ran)
        for step in ("import_image", "import_mask"):  # both read the truncated scan
            self.assertIn("JobState=FAILED", states[f"koralin-{step}-truncated"])
        for step in ("import_labels", "import_mask"):  # both read the absent label map
            self.assertIn("JobState=FAILED", states[f"koralin-{step}-unknown-labels"])
        self.assertIn("JobState=COMPLETED", states["koralin-import_image-unknown-labels"])
        self.assertEqual(len(names), 7 + 7 + 6 + 2 + 3)


if __name__ == "__main__":
    unittest.main()
