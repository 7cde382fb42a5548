"""The sectors of a cohort mean the same part of the object in every subject: a cohort of tilted
phantoms, numbered by the axes' sign rule that koralin_cohort uses by default."""

import csv
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cohort_fixture import read_rows, run_cohort, run_tool  # noqa: E402

# Turns about z across the range where the axes' own signs flip (between 44 and 45 degrees), of an
# ellipsoid long enough that each sector's centre stays on one side along every world axis.
TILTS = (30, 37, 44, 45, 52, 60)


class TiltedPhantoms(unittest.TestCase):
    def test_every_sector_lies_on_the_same_side_of_the_centre_in_every_subject(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            rows = []
            for tilt in TILTS:
                scene, scan = root / f"t{tilt}.scene", root / f"t{tilt}.nii.gz"
                run_tool("scene_phantom", "ellipsoid", scene, "-size", "64", "64", "40",
                         "-radii", "24", "9", "7", "-tilt", str(tilt), "0").check_returncode()
                run_tool("scene_export", scene, "-o", scan).check_returncode()
                rows.append((f"tilt{tilt}", scan))
            sheet = root / "phantoms.csv"
            with open(sheet, "w", newline="") as f:
                csv.writer(f).writerows([("subject", "image"), *rows])
            made = run_cohort(sheet, root / "out", "--levels", "3", "--cores", "4")
            self.assertEqual(made.returncode, 0, made.stderr[-3000:])

            header, *table = read_rows(root / "out" / "cohort.csv")
            column = {name: i for i, name in enumerate(header)}
            centre = {}
            for r in table:
                if r[column["sector"]] == "0":
                    centre[r[0]] = [float(r[column[c]]) for c in "xyz"]
            sides = {}
            for r in table:
                if r[column["sector"]] == "0" or not r[column["x"]]:
                    continue
                offset = [float(r[column[c]]) - o for c, o in zip("xyz", centre[r[0]])]
                sides.setdefault(r[column["sector"]], {})[r[0]] = tuple(v > 0 for v in offset)
            self.assertEqual(len(sides), 8 + 64)
            for sector, by_subject in sides.items():
                self.assertEqual(len(set(by_subject.values())), 1, (sector, by_subject))


if __name__ == "__main__":
    unittest.main()
