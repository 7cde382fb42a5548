"""Reading a cohort from a sheet or a BIDS folder: subjects, sessions, label maps, participants."""

import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from cohort_inputs import (CohortError, Rejected, Selection, Subject, read_cohort,  # noqa: E402
                           source_problem, write_lookup)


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
            "s.txt": "image\t subject \nA.nii.gz\tsub-A\n",
        }
        d = self.dir
        expected = {
            "s.csv": [Subject("A", "", f"{d}/a.nii.gz", f"{d}/seg/a.nii.gz", f"{d}/n.txt"),
                      Subject("B", "", "/abs/b.nii")],
            "s.txt": [Subject("A", "", f"{d}/A.nii.gz")],
        }
        expected["s.tsv"] = expected["s.csv"]
        for name, text in sheets.items():
            self.assertEqual(read_cohort(write(d / name, text)).subjects, expected[name], name)

    def test_a_bad_row_is_rejected_alone_with_its_line_and_the_id_it_names(self):
        rows = {
            "A,": "line 2: no image",
            "../up,a.nii": "line 2: subject '../up' must be",
            "/abs,a.nii": "line 2: subject '/abs' must be",
            ".hidden,a.nii": "line 2: subject '.hidden' must be",
            "-rf,a.nii": "line 2: subject '-rf' must be",
            "a;b,a.nii": "line 2: subject 'a;b' must be",
            "$(touch x),a.nii": "line 2: subject '$(touch x)' must be",
            "`id`,a.nii": "line 2: subject '`id`' must be",
            '"x""y",a.nii': "line 2: subject 'x\"y' must be",
            '"a\nb",a.nii': "line 2: subject 'a\nb' must be",
            "x" * 300 + ",a.nii": "is longer than 100 characters",
        }
        for row, message in rows.items():
            cohort = read_cohort(write(self.dir / "sheet.csv", f"subject,image\n{row}\nok,b.nii\n"))
            self.assertEqual([s.subject for s in cohort.subjects], ["ok"], row)
            self.assertEqual(len(cohort.rejected), 1, row)
            self.assertIn(message, cohort.rejected[0].reason, row)
        cohort = read_cohort(write(self.dir / "s.csv", "subject,image\nA,a.nii\nA,b.nii\n"))
        self.assertEqual(cohort.rejected, [Rejected("sub-A", "sub-A appears more than once")])

    def test_sheets_that_cannot_be_run_at_all_are_refused(self):
        cases = {
            "subject,scan\nA,a.nii\n": "no 'image' column",
            "subject,image\n\n": "no subjects",
        }
        for text, message in cases.items():
            with self.assertRaisesRegex(CohortError, message, msg=text):
                read_cohort(write(self.dir / "sheet.csv", text))
        with self.assertRaisesRegex(CohortError, "no such file or folder"):
            read_cohort(self.dir / "absent.csv")
        os.mkfifo(self.dir / "fifo.csv")
        with self.assertRaisesRegex(CohortError, "not a sheet file or a folder"):
            read_cohort(self.dir / "fifo.csv")

    def test_other_columns_are_the_participants_data_and_selection_keeps_labels(self):
        sheet = write(self.dir / "s.csv", "subject,session,image,age,group\n"
                                          "01,1,a.nii,31,patient\n01,2,b.nii,31,patient\n02,,c.nii,40,control\n")
        cohort = read_cohort(sheet)
        self.assertEqual([s.name for s in cohort.subjects], ["sub-01_ses-1", "sub-01_ses-2", "sub-02"])
        self.assertEqual(cohort.participant_columns, ["age", "group"])
        self.assertEqual(cohort.participants["02"], {"age": "40", "group": "control"})
        chosen = read_cohort(sheet, Selection(participants=("sub-01",), sessions=("ses-2",)))
        self.assertEqual([s.name for s in chosen.subjects], ["sub-01_ses-2"])


class BidsFolders(unittest.TestCase):
    def setUp(self):
        self.root = temporary_folder(self)

    def test_each_t1w_image_is_a_subject_with_the_label_map_beside_it_or_in_derivatives(self):
        r = self.root
        files = ["sub-02/anat/sub-02_T1w.nii.gz", "sub-02/anat/sub-02_desc-aal_dseg.nii.gz",
                 "sub-01/anat/sub-01_T1w.nii", "sub-01/anat/sub-01_T2w.nii",
                 "sub-03/ses-1/anat/sub-03_ses-1_T1w.nii.gz", "sub-03/ses-2/anat/sub-03_ses-2_T1w.nii",
                 "sub-04/func/sub-04_bold.nii.gz", "notes/sub-05_T1w.nii",
                 # Maps of a pipeline: one with its own lookup, one with the dataset's.
                 "derivatives/seg/sub-03/ses-1/anat/sub-03_ses-1_desc-aseg_dseg.nii.gz",
                 "derivatives/seg/sub-03/ses-1/anat/sub-03_ses-1_desc-aseg_dseg.tsv",
                 "derivatives/seg/sub-03/ses-2/anat/sub-03_ses-2_desc-aseg_dseg.nii.gz",
                 "derivatives/seg/desc-aseg_dseg.tsv",
                 # Not the scan's space, and not this session's: never taken.
                 "derivatives/seg/sub-01/anat/sub-01_space-MNI_dseg.nii.gz",
                 "derivatives/seg/sub-03/anat/sub-03_dseg.nii.gz"]
        for f in files:
            write(r / f)
        seg = r / "derivatives" / "seg"
        self.assertEqual(read_cohort(r).subjects, [
            Subject("01", "", f"{r}/sub-01/anat/sub-01_T1w.nii", note="no label map found"),
            Subject("02", "", f"{r}/sub-02/anat/sub-02_T1w.nii.gz",
                    f"{r}/sub-02/anat/sub-02_desc-aal_dseg.nii.gz",
                    note="label map sub-02_desc-aal_dseg.nii.gz"),
            Subject("03", "1", f"{r}/sub-03/ses-1/anat/sub-03_ses-1_T1w.nii.gz",
                    f"{seg}/sub-03/ses-1/anat/sub-03_ses-1_desc-aseg_dseg.nii.gz",
                    f"{seg}/sub-03/ses-1/anat/sub-03_ses-1_desc-aseg_dseg.tsv",
                    note=f"label map {seg}/sub-03/ses-1/anat/sub-03_ses-1_desc-aseg_dseg.nii.gz"),
            Subject("03", "2", f"{r}/sub-03/ses-2/anat/sub-03_ses-2_T1w.nii",
                    f"{seg}/sub-03/ses-2/anat/sub-03_ses-2_desc-aseg_dseg.nii.gz",
                    f"{seg}/desc-aseg_dseg.tsv",
                    note=f"label map {seg}/sub-03/ses-2/anat/sub-03_ses-2_desc-aseg_dseg.nii.gz"),
        ])
        # --labels-dir names the derivatives folder to search instead.
        elsewhere = temporary_folder(self)
        write(elsewhere / "sub-01/anat/sub-01_dseg.nii.gz")
        subjects = read_cohort(r, Selection(labels_dir=str(elsewhere))).subjects
        self.assertEqual(subjects[0].labels, f"{elsewhere}/sub-01/anat/sub-01_dseg.nii.gz")

    def test_two_label_maps_for_one_scan_reject_it_alone(self):
        write(self.root / "sub-01/anat/sub-01_T1w.nii")
        write(self.root / "sub-01/anat/sub-01_desc-a_dseg.nii")
        write(self.root / "sub-01/anat/sub-01_desc-b_dseg.nii")
        write(self.root / "sub-02/anat/sub-02_T1w.nii")
        cohort = read_cohort(self.root)
        self.assertEqual([s.name for s in cohort.subjects], ["sub-02"])
        self.assertIn("more than one label map: sub-01_desc-a_dseg.nii, sub-01_desc-b_dseg.nii",
                      cohort.rejected[0].reason)
        with self.assertRaisesRegex(CohortError, "no subjects"):
            read_cohort(temporary_folder(self))

    def test_participants_tsv_is_read_by_label(self):
        write(self.root / "sub-01/anat/sub-01_T1w.nii")
        write(self.root / "participants.tsv", "participant_id\tage\tsex\nsub-01\t33\tF\nsub-02\t41\n")
        cohort = read_cohort(self.root)
        self.assertEqual(cohort.participant_columns, ["age", "sex"])
        self.assertEqual(cohort.participants, {"01": {"age": "33", "sex": "F"},
                                               "02": {"age": "41", "sex": ""}})


class Sources(unittest.TestCase):
    def test_links_are_followed_to_files_only_and_loops_are_refused(self):
        d = temporary_folder(self)
        write(d / "scan.nii")
        (d / "link.nii").symlink_to(d / "scan.nii")
        (d / "folder.nii").mkdir()
        (d / "loop.nii").symlink_to(d / "loop2.nii")
        (d / "loop2.nii").symlink_to(d / "loop.nii")
        os.mkfifo(d / "fifo.nii")
        self.assertEqual(source_problem(str(d / "link.nii")), "")
        for name, problem in [("folder.nii", "not a regular file"), ("fifo.nii", "not a regular file"),
                              ("loop.nii", "a loop of symbolic links"), ("absent.nii", "no such file")]:
            self.assertEqual(source_problem(str(d / name)), f"{d / name}: {problem}")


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
