"""Reading a cohort from a sheet or a BIDS-style folder."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from cohort_inputs import CohortError, Subject, read_cohort, write_lookup  # noqa: E402


def write(path, text=""):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return path


def temporary_folder(test):
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    return Path(folder.name)


class Sheets(unittest.TestCase):
    def setUp(self):
        self.dir = temporary_folder(self)

    def test_csv_and_tsv_give_the_same_subjects_with_paths_from_the_sheet_folder(self):
        sheets = {
            "s.csv": "subject,image,labels,names\nA,a.nii.gz,seg/a.nii.gz,n.txt\nB,/abs/b.nii,,\n",
            "s.tsv": "subject\timage\tlabels\tnames\nA\ta.nii.gz\tseg/a.nii.gz\tn.txt\nB\t/abs/b.nii\t\t\n",
            # A tab-separated sheet under another name, column order and spaces around cells.
            "s.txt": "image\t subject \nA.nii.gz\tA\n",
        }
        d = self.dir
        expected = {
            "s.csv": [Subject("A", f"{d}/a.nii.gz", f"{d}/seg/a.nii.gz", f"{d}/n.txt"),
                      Subject("B", "/abs/b.nii")],
            "s.txt": [Subject("A", f"{d}/A.nii.gz")],
        }
        expected["s.tsv"] = expected["s.csv"]
        for name, text in sheets.items():
            self.assertEqual(read_cohort(write(d / name, text)), expected[name], name)

    def test_sheet_mistakes_are_refused_with_the_line(self):
        cases = {
            "subject,scan\nA,a.nii\n": "no 'image' column",
            "subject,image\nA,\n": ":2: subject 'A' has no image",
            "subject,image,names\nA,a.nii,n.txt\n": ":2: subject 'A' has names but no labels",
            "subject,image\nA,a.nii\nA,b.nii\n": "subject 'A' appears twice",
            "subject,image\n../up,a.nii\n": "subject name '../up' must be",
            "subject,image\n.hidden,a.nii\n": "subject name '.hidden' must be",
            "subject,image\n\n": "no subjects",
        }
        for text, message in cases.items():
            with self.assertRaises(CohortError, msg=text) as caught:
                read_cohort(write(self.dir / "sheet.csv", text))
            self.assertIn(message, str(caught.exception), text)

    def test_a_missing_input_is_refused(self):
        with self.assertRaisesRegex(CohortError, "no such file or folder"):
            read_cohort(self.dir / "absent.csv")


class BidsFolders(unittest.TestCase):
    def setUp(self):
        self.root = temporary_folder(self)

    def test_each_t1w_image_is_a_subject_with_the_label_map_beside_it(self):
        r = self.root
        files = ["sub-02/anat/sub-02_T1w.nii.gz", "sub-02/anat/sub-02_desc-aal_dseg.nii.gz",
                 "sub-01/anat/sub-01_T1w.nii", "sub-01/anat/sub-01_T2w.nii",
                 "sub-03/ses-1/anat/sub-03_ses-1_T1w.nii.gz", "sub-03/ses-1/anat/sub-03_ses-1_dseg.nii",
                 "sub-03/ses-1/anat/sub-03_ses-1_dseg.tsv",
                 "sub-04/func/sub-04_bold.nii.gz", "notes/sub-05_T1w.nii"]
        for f in files:
            write(r / f)
        self.assertEqual(read_cohort(r), [
            Subject("sub-01", f"{r}/sub-01/anat/sub-01_T1w.nii"),
            Subject("sub-02", f"{r}/sub-02/anat/sub-02_T1w.nii.gz",
                    f"{r}/sub-02/anat/sub-02_desc-aal_dseg.nii.gz"),
            Subject("sub-03_ses-1", f"{r}/sub-03/ses-1/anat/sub-03_ses-1_T1w.nii.gz",
                    f"{r}/sub-03/ses-1/anat/sub-03_ses-1_dseg.nii",
                    f"{r}/sub-03/ses-1/anat/sub-03_ses-1_dseg.tsv"),
        ])

    def test_two_label_maps_for_one_image_or_no_image_are_refused(self):
        write(self.root / "sub-01/anat/sub-01_T1w.nii")
        write(self.root / "sub-01/anat/sub-01_desc-a_dseg.nii")
        write(self.root / "sub-01/anat/sub-01_desc-b_dseg.nii")
        with self.assertRaisesRegex(CohortError, "more than one label map for sub-01_T1w.nii"):
            read_cohort(self.root)
        with self.assertRaisesRegex(CohortError, "no subjects"):
            read_cohort(temporary_folder(self))


class BidsLookups(unittest.TestCase):
    def test_index_and_name_become_value_and_one_word_name_lines(self):
        d = temporary_folder(self)
        table = write(d / "dseg.tsv", "index\tname\tcolor\n1\tLeft  hippocampus\t#ff0000\n"
                                      "17\tBrain-Stem\t\n")
        write_lookup(str(table), str(d / "names.txt"))
        self.assertEqual((d / "names.txt").read_text(), "1 Left_hippocampus\n17 Brain-Stem\n")
        with self.assertRaisesRegex(CohortError, "no 'index' and 'name' columns"):
            write_lookup(str(write(d / "bad.tsv", "value\tlabel\n1\tx\n")), str(d / "out.txt"))
        self.assertFalse((d / "out.txt").exists())


if __name__ == "__main__":
    unittest.main()
