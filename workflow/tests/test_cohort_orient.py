"""The sectors of a cohort mean the same part of the object in every subject: a cohort of tilted
phantoms, numbered by the axes' sign rule that koralin_cohort uses by default, or like a
reference table."""

import csv
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cohort_fixture import read_rows, run_cohort, run_tool, sheet_paths  # noqa: E402

# Turns about z across the range where the axes' own signs flip (between 44 and 45 degrees), of an
# ellipsoid long enough that each sector's centre stays on one side along every world axis.
TILTS = (30, 37, 44, 45, 52, 60)


def sector_sides(table_file):
    """For each sector path, each subject's sides of the object's centre along x, y and z."""
    header, *table = read_rows(table_file)
    column = {name: i for i, name in enumerate(header)}
    centre = {r[0]: [float(r[column[c]]) for c in "xyz"] for r in table
              if r[column["sector"]] == "0"}
    sides = {}
    for r in table:
        if r[column["sector"]] != "0" and r[column["x"]]:
            offset = [float(r[column[c]]) - o for c, o in zip("xyz", centre[r[0]])]
            sides.setdefault(r[column["sector"]], {})[r[0]] = tuple(v > 0 for v in offset)
    return sides


class TiltedPhantoms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = Path(cls.folder.name)
        rows = []
        for tilt in TILTS:
            scene, scan = cls.root / f"t{tilt}.scene", cls.root / f"t{tilt}.nii.gz"
            run_tool("scene_phantom", "ellipsoid", scene, "-size", "64", "64", "40",
                     "-radii", "24", "9", "7", "-tilt", str(tilt), "0").check_returncode()
            run_tool("scene_export", scene, "-o", scan).check_returncode()
            rows.append((f"tilt{tilt}", scan))
        cls.sheet = cls.root / "phantoms.csv"
        with open(cls.sheet, "w", newline="") as f:
            csv.writer(f).writerows([("subject", "image"), *rows])
        cls.default = run_cohort(cls.sheet, cls.root / "out", "--levels", "2", "--cores", "4")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assert_sides_agree(self, table_file):
        sides = sector_sides(table_file)
        self.assertEqual(len(sides), 8)
        for sector, by_subject in sides.items():
            self.assertEqual(len(by_subject), len(TILTS), sector)
            self.assertEqual(len(set(by_subject.values())), 1, (sector, by_subject))

    def test_every_sector_lies_on_the_same_side_of_the_centre_in_every_subject(self):
        self.assertEqual(self.default.returncode, 0, self.default.stderr[-3000:])
        self.assert_sides_agree(self.root / "out" / "cohort.csv")

    def test_a_reference_table_numbers_the_cohort_like_itself(self):
        reference = self.root / "out" / sheet_paths("tilt45").octant_table
        like = run_cohort(self.sheet, self.root / "like", "--levels", "2", "--cores", "4",
                          "--orient-like", reference)
        self.assertEqual(like.returncode, 0, like.stderr[-3000:])
        self.assert_sides_agree(self.root / "like" / "cohort.csv")
        # The reference subject itself keeps the reference's numbering and figures, sector by
        # sector; only the margins differ, taken against the reference instead of the world.
        def without_margin(rows):
            margin = rows[0].index("orient_margin")
            return [r[:margin] + r[margin + 1:] for r in rows]

        self.assertEqual(
            without_margin(read_rows(self.root / "like" / sheet_paths("tilt45").octant_table)),
            without_margin(read_rows(reference)))
        missing = run_cohort(self.sheet, self.root / "none", "--orient-like", self.root / "no.csv")
        self.assertEqual((missing.returncode, missing.stderr),
                         (1, f"koralin_cohort: --orient-like {self.root}/no.csv: no such file\n"))


if __name__ == "__main__":
    unittest.main()
