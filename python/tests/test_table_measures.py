"""The table's world measures and a second image's statistics, against nibabel and numpy over the
same voxels: AAL of mricron-data with ch2bet as the image, and a small oblique fixture."""
import csv
import io
import pathlib

import numpy as np
import pytest

import koralin

TEMPLATES = pathlib.Path("/usr/share/mricron/templates")
ATLAS, BRAIN = TEMPLATES / "aal.nii.gz", TEMPLATES / "ch2bet.nii.gz"


def expected_measures(labels, image, affine, spacing):
    """Per label, from the voxels themselves: the volume as ITK gives a physical size (voxel count
    times the product of the spacings), the world box of the voxel centres, and numpy's figures of
    the image over them."""
    out = {}
    for label in np.unique(labels[labels > 0]):
        ijk = np.argwhere(labels == label)
        world = ijk @ affine[:3, :3].T + affine[:3, 3]
        values = image[labels == label].astype(float)  # the same order as argwhere: C order
        expected = {"volume_mm3": len(ijk) * np.prod(spacing)}
        for axis, name in enumerate("xyz"):
            expected[name + "min"] = world[:, axis].min()
            expected[name + "max"] = world[:, axis].max()
        expected.update(mean=values.mean(), sd=values.std(), min=values.min(), max=values.max(),
                        median=np.median(values))
        if values.sum() > 0:
            centre = (values @ world) / values.sum()
            expected.update(wx=centre[0], wy=centre[1], wz=centre[2])
        out[int(label)] = expected
    return out


def assert_measures(rows, expected):
    roots = [row for row in rows if row["sector"] == "0"]
    assert {row["label"] for row in roots} == set(expected)
    for row in roots:
        for column, value in expected[row["label"]].items():
            assert row[column] == pytest.approx(value, rel=1e-9, abs=1e-9), (row["label"], column)


@pytest.mark.skipif(not (ATLAS.exists() and BRAIN.exists()), reason="mricron-data is not installed")
def test_aal_labels_measure_ch2bet_as_numpy_does(tmp_path, program):
    nibabel = pytest.importorskip("nibabel")
    atlas, brain = nibabel.load(ATLAS), nibabel.load(BRAIN)
    labels, image = np.asanyarray(atlas.dataobj), np.asanyarray(brain.dataobj)
    assert np.allclose(atlas.affine, brain.affine)
    expected = expected_measures(labels, image, atlas.affine, atlas.header.get_zooms())
    for name, path in (("aal", ATLAS), ("brain", BRAIN)):
        program("scene_import", "--nifti", path, "--bits", 8, "-o", tmp_path / name)
    text = program("octant_table", tmp_path / "aal", "--labels", "--levels", 2, "--image",
                   tmp_path / "brain").stdout
    cli = [{k: (float(v) if v else None) if k not in ("sector", "parent", "name") else v
            for k, v in row.items()} for row in csv.DictReader(io.StringIO(text))]
    for row in cli:
        row["label"] = int(row["label"])
    assert_measures(cli, expected)
    rows = koralin.octant_table(koralin.from_nifti(atlas), levels=2, labels=True,
                                image=koralin.from_nifti(brain))
    assert len(rows) == len(cli)
    for mine, theirs in zip(rows, cli):
        for column in koralin.COLUMNS[koralin.COLUMNS.index("volume_mm3"):]:
            assert (mine[column] is None) == (theirs[column] is None), column
            if mine[column] is not None:
                assert mine[column] == theirs[column], column
    # The sectors of a level share out their parent's voxels (those on a dividing plane twice).
    for label in (37, 38):
        root = next(r for r in rows if r["label"] == label and r["sector"] == "0")
        children = [r for r in rows if r["label"] == label and r["level"] == 1]
        assert sum(c["volume_mm3"] for c in children) >= root["volume_mm3"]


def test_an_oblique_anisotropic_fixture_measures_as_numpy_does(tmp_path):
    rng = np.random.default_rng(3)
    labels = np.zeros((15, 12, 9), np.uint8)
    labels[2:9, 3:10, 1:6] = 4
    labels[9:14, 1:7, 4:9] = 9
    labels[rng.random(labels.shape) < 0.1] = 0
    image = rng.integers(0, 4000, size=labels.shape).astype(np.uint16)
    turn = np.array([[np.cos(0.5), -np.sin(0.5), 0], [np.sin(0.5), np.cos(0.5), 0], [0, 0, 1]])
    affine = np.eye(4)
    affine[:3, :3] = turn @ np.diag([0.7, 1.3, 2.5])  # slices of 2.5 lie where its affine says
    affine[:3, 3] = [-30, 12.5, 40]
    # The scene stores its geometry in single precision: the figures are those of that geometry.
    koralin.save(tmp_path / "l.scene", labels, affine)
    stored = koralin.load(tmp_path / "l.scene")
    spacing = (*stored.world.pixel_size, np.diff(stored.world.slice_locations).mean())
    rows = koralin.octant_table(stored, labels=True, image=image)
    assert_measures(rows, expected_measures(labels, image, stored.affine, spacing))
    with pytest.raises(koralin.DataError, match="grid"):
        koralin.octant_table(labels, affine, labels=True, image=image[:-1])


def test_without_an_image_the_figures_are_empty_and_the_rest_is_as_before():
    labels = np.zeros((6, 5, 4), np.uint8)
    labels[1:4, 1:4, 1:3] = 2
    plain = koralin.octant_table(labels, labels=True)
    with_image = koralin.octant_table(labels, labels=True, image=np.zeros_like(labels))
    for column in ("mean", "sd", "min", "max", "median", "wx", "wy", "wz"):
        assert plain[0][column] is None
    assert with_image[0]["mean"] == 0 and with_image[0]["wx"] is None, "no weight, no centre"
    for column in koralin.COLUMNS[:koralin.COLUMNS.index("mean")]:
        assert plain[0][column] == with_image[0][column], column
    assert plain[0]["volume_mm3"] == 18
