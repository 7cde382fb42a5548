"""The cohort report as a researcher opens it, in headless chromium from disk: a cohort of the AAL
atlas over its template at four head sizes (one far larger than the rest) and a brain without a
label map."""

import json
import math
import re
import sys
import tempfile
import unittest
from pathlib import Path

import nibabel as nib
import numpy as np
from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import browser_check  # noqa: E402
import cohort_plots  # noqa: E402
from cohort_fixture import TEMPLATES, run_cohort, sheet_paths  # noqa: E402

# The atlas and its template scaled about the world's origin: head sizes of a cohort.
SCALES = {"aal": 1.0, "aal-small": 0.96, "aal-large": 1.04, "aal-huge": 1.5}
OUTLIER = "sub-aal-huge"


def scaled(source, scale, target):
    image = nib.load(source)
    affine = np.diag([scale, scale, scale, 1.0]) @ image.affine
    nib.save(nib.Nifti1Image(np.asarray(image.dataobj), affine, image.header), target)
    return target


def report_centres(axes_report):
    """The centres of the blocks of a verbose octant_axes report, read here on their own."""
    return [tuple(float(v) for v in m.split(","))
            for m in re.findall(r"^Center\s*-> \(([^)]*)\)", axes_report, re.MULTILINE)]


class RobustZ(unittest.TestCase):
    def test_outliers_are_told_by_median_and_spread_not_by_rounding(self):
        cases = [
            ([1, 2, 3, 4, 100], [False, False, False, False, True]),
            ([5, 5, 5, 6], [False, False, False, True]),  # no spread: any other value stands out
            ([0.34323226117569, 0.343232262938, 0.343232264248], [False] * 3),  # rounding
            ([1, 1000], [False, False]),  # too few to tell
        ]
        for values, flagged in cases:
            self.assertEqual([cohort_plots.is_outlier(z) for z in cohort_plots.robust_z(values)],
                             flagged, values)


class CohortReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = Path(cls.folder.name)
        (root / "input").mkdir()
        rows = ["subject,image,labels,names"]
        for subject, scale in SCALES.items():
            t1 = scaled(TEMPLATES / "ch2bet.nii.gz", scale, root / "input" / f"{subject}_t1.nii.gz")
            labels = scaled(TEMPLATES / "aal.nii.gz", scale, root / "input" / f"{subject}.nii.gz")
            rows.append(f"{subject},{t1},{labels},{TEMPLATES / 'aal.nii.txt'}")
        rows.append(f"brain,{TEMPLATES / 'ch2bet.nii.gz'},,")
        sheet = root / "input" / "cohort.csv"
        sheet.write_text("\n".join(rows) + "\n")
        cls.out = root / "out"
        cls.made = run_cohort(sheet, cls.out, "--cores", "4", "--levels", "2")
        cls.summary = cls.out / "report.html"

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr[-3000:])

    def test_an_atlas_subject_is_summarised_by_its_labels_and_the_outlier_flagged(self):
        text = self.summary.read_text()
        row = re.search(r'<tr><td><a href="report/sub-aal.html">sub-aal</a></td>(.*?)</tr>',
                        text).group(1)
        cells = re.findall(r"<td[^>]*>(.*?)</td>", row)
        self.assertEqual(cells[2], "116")  # labels found
        self.assertRegex(cells[4], r"^\d+ \w+ \(\d+ mm³\); ")  # the largest labels, named
        self.assertEqual(cells[5], "", "a subject of the common size is no outlier")
        # Scaled about the origin, the huge head's hippocampus lies far to the left of the rest.
        huge = re.search(rf'<a href="report/{OUTLIER}.html">.*?</tr>', text).group(0)
        self.assertRegex(huge, r'<td class="outlier">volume: \d+ labels; centre x: \d+ labels')
        page = (self.out / "report" / f"{OUTLIER}.html").read_text()
        self.assertRegex(page, r"outlier in centre x</summary><p>[^<]*37 Hippocampus_L;")
        # In the plot of that label's centre, the huge head alone is marked, and every subject
        # is a point.
        plots = re.search(r'<div class="label-plots" data-label="37 Hippocampus_L".*?</div>',
                          text, re.DOTALL).group(0)
        strip = re.search(r'<svg class="strip"[^>]*aria-label="centre x.*?</svg>', plots).group(0)
        points = re.findall(r'<circle class="pt( out)?" data-subject="([^"]+)"', strip)
        self.assertEqual(sorted(s for _, s in points), sorted(f"sub-{s}" for s in SCALES))
        self.assertEqual([s for flag, s in points if flag], [OUTLIER])

    def test_an_atlas_picture_shows_its_labels_apart_with_the_colours_it_wrote(self):
        paths = sheet_paths("aal")
        picture = np.asarray(Image.open(self.out / paths.picture).convert("RGB")).astype(int)
        colours = {}
        for line in (self.out / paths.colours).read_text().splitlines():
            value, name, *rgb = line.split()
            colours[tuple(map(int, rgb))] = f"{value} {name}"
        self.assertEqual(len(colours), 116, "a colour of its own for every label")
        self.assertIn("37 Hippocampus_L", colours.values())
        # The legend's squares carry the labels' exact colours.
        present = {tuple(c) for c in np.unique(picture.reshape(-1, 3), axis=0)}
        self.assertGreaterEqual(len(present & set(colours)), 40)
        # Where two tinted pixels meet along a row, most differ by a clear margin.
        a, b = picture[:, :-1], picture[:, 1:]

        def tinted(p):
            return p.max(axis=2) - p.min(axis=2) > 40

        meet = tinted(a) & tinted(b) & np.any(a != b, axis=2)
        apart = np.sqrt(((a - b) ** 2).sum(axis=2)) > 60
        self.assertGreater(np.count_nonzero(meet & apart), 500)

    def test_the_landmarks_open_as_markups_and_as_a_connectome(self):
        centres = report_centres((self.out / sheet_paths("aal").axes_report).read_text())
        markups = json.loads((self.out / "report" / "sub-aal.mrk.json").read_text())
        self.assertIn("markups-schema", markups["@schema"])
        points, *lines = markups["markups"]
        self.assertEqual(points["type"], "Fiducial")
        self.assertEqual(points["coordinateSystem"], "RAS")
        np.testing.assert_allclose([p["position"] for p in points["controlPoints"]], centres,
                                   atol=1e-6)
        # Three axes of the whole object and of each level-1 sector, each through its centre.
        self.assertEqual(len(lines), 3 * len(centres))
        for line in lines:
            self.assertEqual(line["type"], "Line")
            ends = np.array([p["position"] for p in line["controlPoints"]])
            middle = ends.mean(axis=0)
            self.assertTrue(any(np.allclose(middle, c, atol=1e-5) for c in centres), line["name"])

        connectome = json.loads((self.out / "report" / "sub-aal.connectome.json").read_text())
        nodes = connectome["nodes"]
        n = len(nodes["names"])
        self.assertEqual(len(nodes["X"]), n)
        np.testing.assert_allclose(list(zip(nodes["X"], nodes["Y"], nodes["Z"]))[:len(centres)],
                                   centres, atol=1e-6)
        edges = np.array(connectome["edges"]).reshape(n, n)
        np.testing.assert_array_equal(edges, edges.T)
        self.assertEqual(np.count_nonzero(edges) // 2, 3 * len(centres))

    def test_the_summary_draws_its_pictures_and_plots_and_the_highlight_changes_them(self):
        if browser_check.chromium() is None:
            self.skipTest("chromium is not installed")
        state = browser_check.page_state(self.summary)
        self.assertEqual(state["errors"], [])
        self.assertEqual((state["loaded"], state["images"]), (5, 5))
        self.assertGreater(state["plots"], 0)
        self.assertEqual(state["plotsWithPoints"], state["plots"])
        # Every point of the subject, in every plot, shown or not.
        points = self.summary.read_text().count(f'data-subject="{OUTLIER}"')
        self.assertEqual(browser_check.page_state(self.summary, f"#highlight={OUTLIER}")
                         ["highlighted"], points)
        plain = browser_check.screenshot(self.summary, 1280, 2400)
        marked = browser_check.screenshot(self.summary, 1280, 2400, f"#highlight={OUTLIER}")
        changed = np.any(np.asarray(plain) != np.asarray(marked), axis=2)
        rows = np.nonzero(changed.any(axis=1))[0]
        self.assertGreater(len(rows), 0, "the highlight changed nothing")
        # Only the plots (and the subject chosen above them) change.
        self.assertGreaterEqual(rows.min(), state["firstPlot"][1] - 150)

    def test_a_subject_page_draws_its_picture_and_its_3d_view(self):
        if browser_check.chromium() is None:
            self.skipTest("chromium is not installed")
        page = self.out / "report" / "sub-aal.html"
        self.assertNotRegex(page.read_text(), r'(src|href)="(https?:)?//')  # works offline
        state = browser_check.page_state(page)
        self.assertEqual(state["errors"], [])
        self.assertEqual((state["loaded"], state["images"]), (1, 1))
        self.assertEqual(state["viewer"], "drawn")
        left, top, width, height = (int(v) for v in state["canvas"])
        self.assertGreater(width * height, 200 * 200)
        shot = browser_check.screenshot(page, 1280, top + height + 40)
        view = np.asarray(shot.crop((left, top, left + width, top + height)))
        lit = np.count_nonzero(view.max(axis=2) > 40) / (width * height)
        colours = len(np.unique(view.reshape(-1, 3), axis=0))
        self.assertGreater(lit, 0.1, "the 3-D view is blank")
        self.assertGreater(colours, 100, "the 3-D view is flat")
        # The label map in colour: many pixels far from grey.
        saturation = view.max(axis=2).astype(int) - view.min(axis=2)
        self.assertGreater(np.count_nonzero(saturation > 80), 0.01 * width * height)

    def test_a_subject_page_shows_its_rows_landmarks_and_logs(self):
        text = (self.out / "report" / "sub-aal.html").read_text()
        self.assertIn("<td>Hippocampus_L</td>", text)
        centres = report_centres((self.out / sheet_paths("aal").axes_report).read_text())
        self.assertIn(", ".join(f"{v:.2f}" for v in centres[0]), text)
        for step in ("inputs", "import_labels", "table", "landmarks", "picture"):
            self.assertIn(f"<h3>{step}</h3>", text)
        # The page with its data stays within a few megabytes: the scan and the atlas as stored.
        sizes = sum(p.stat().st_size for p in (self.out / "report").glob("sub-aal.*"))
        source = sum(Path(TEMPLATES / f).stat().st_size for f in ("ch2bet.nii.gz", "aal.nii.gz"))
        self.assertLess(sizes, math.ceil(source * 4 / 3) + 1_000_000)


if __name__ == "__main__":
    unittest.main()
