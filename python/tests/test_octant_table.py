"""octant_table from Python: the same rows as the program's CSV, on fixtures and a real atlas."""
import csv
import io
import pathlib

import numpy as np
import pytest

import koralin

ATLAS = pathlib.Path("/usr/share/mricron/templates/aal.nii.gz")
ATLAS_NAMES = ATLAS.with_suffix(".txt")


def program_rows(program, scene_path, *options):
    """The program's table, each cell read back as the package gives it."""
    text = program("octant_table", scene_path, *options).stdout
    rows = []
    for record in csv.DictReader(io.StringIO(text)):
        rows.append({column: record[column] for column in koralin.COLUMNS})
    return rows


def assert_same_rows(python_rows, csv_rows):
    assert len(python_rows) == len(csv_rows)
    for mine, theirs in zip(python_rows, csv_rows):
        assert list(mine) == list(koralin.COLUMNS)
        for column in koralin.COLUMNS:
            value, text = mine[column], theirs[column]
            if value is None:
                assert text == "", (column, text)
            elif isinstance(value, str):
                assert value == text, column
            else:
                # The CSV writes numbers that read back to the same double.
                assert type(value)(text) == value, (column, value, text)


def labelled_fixture():
    data = np.zeros((24, 20, 14), np.uint8)
    data[3:10, 4:12, 2:7] = 1
    data[12:21, 2:9, 5:12] = 7
    data[14, 15, 3] = 9  # a one-voxel label: zero eigenvalues, the unit axes, degenerate
    return data


@pytest.mark.parametrize("levels", [1, 2, 3])
def test_rows_equal_the_programs_csv_on_a_fixture(tmp_path, program, levels):
    affine = np.diag([0.8, 1.2, 2.0, 1.0])
    affine[:3, 3] = [-10, 5, 30]
    koralin.save(tmp_path / "l.scene", labelled_fixture(), affine)
    assert_same_rows(koralin.octant_table(labelled_fixture(), affine, levels=levels, labels=True),
                     program_rows(program, tmp_path / "l.scene", "--levels", levels, "--labels"))
    assert_same_rows(koralin.octant_table(labelled_fixture(), affine, levels=levels),
                     program_rows(program, tmp_path / "l.scene", "--levels", levels))


def test_chosen_labels_and_names_from_a_dict():
    rows = koralin.octant_table(labelled_fixture(), labels=[7, 3], names={7: "seven"})
    assert [(r["label"], r["name"], r["voxels"]) for r in rows] == [(3, None, 0),
                                                                    (7, "seven", 9 * 7 * 7)]
    assert rows[0]["x"] is None  # an absent label keeps its row, with no made-up numbers


def test_errors_are_the_packages():
    with pytest.raises(koralin.DataError, match="empty"):
        koralin.octant_table(np.zeros((3, 3, 3), np.uint8))
    with pytest.raises(koralin.DataError):
        koralin.octant_table(np.full((3, 3, 3), -1, np.int16))
    with pytest.raises(koralin.FileError):
        koralin.octant_table(labelled_fixture(), labels=True, names="/nonexistent/names.txt")


@pytest.mark.skipif(not ATLAS.exists(), reason="mricron-data's AAL atlas is not installed")
@pytest.mark.parametrize("levels", [1, 2, 3])
def test_rows_equal_the_programs_csv_on_the_aal_atlas(tmp_path, program, levels):
    scene_path = tmp_path / "aal.scene"
    program("scene_import", "--nifti", ATLAS, "--bits", 8, "-o", scene_path)
    scene = koralin.load(scene_path)
    python_rows = koralin.octant_table(scene, levels=levels, labels=True, names=ATLAS_NAMES)
    assert len({row["label"] for row in python_rows}) == 116
    assert_same_rows(python_rows, program_rows(program, scene_path, "--levels", levels,
                                               "--labels", "--names", ATLAS_NAMES))


@pytest.mark.skipif(not ATLAS.exists(), reason="mricron-data's AAL atlas is not installed")
def test_an_atlas_from_nibabel_gives_the_mni_centre_of_the_left_hippocampus():
    nibabel = pytest.importorskip("nibabel")
    scene = koralin.from_nifti(nibabel.load(ATLAS))
    row = koralin.octant_frame(scene, labels=[37]).iloc[0]
    assert row["x"] == pytest.approx(-26.03, abs=0.01)
    assert row["y"] == pytest.approx(-20.74, abs=0.01)
    assert row["z"] == pytest.approx(-10.13, abs=0.01)
