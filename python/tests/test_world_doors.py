"""One table of geometry cases, each run through every door that places voxels in the world.

For a NIfTI case: scene_import then octant_table (the programs), koralin.from_nifti then
octant_table, koralin.load of the imported scene then octant_table, and scene_export of the
imported scene read back by nibabel. The routes through one scene file agree bit for bit;
from_nifti takes the header as scene_import does, so it agrees bit for bit too; and every centre
is nibabel's affine @ centre of mass of the file. Scenes whose slices NIfTI cannot hold (uneven
ones) are cases of their own.
"""
import os
import sys
import warnings

import numpy as np
import pytest

import koralin
from test_octant_table import assert_same_rows, program_rows

nibabel = pytest.importorskip("nibabel")
ndimage = pytest.importorskip("scipy.ndimage")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "scene_import", "tests"))
import nifti_orders  # noqa: E402

LABELS = (nifti_orders.LABEL, 5)


def rotation(about_z, about_x):
    a, b = np.radians(about_z), np.radians(about_x)
    z = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
    x = np.array([[1, 0, 0], [0, np.cos(b), -np.sin(b)], [0, np.sin(b), np.cos(b)]])
    return x @ z


def affine_of(matrix, offset):
    affine = np.eye(4)
    affine[:3, :3], affine[:3, 3] = matrix, offset
    return affine


ANISOTROPIC = affine_of(rotation(20, 35) @ np.diag([0.7, 1.3, 3.1]), [-51.5, 20.25, -30.0])
# x along world y, y along world -x: a 4-D scene's affine without a zero column.
TURNED = affine_of([[0, -1.5, 0], [2.0, 0, 0], [0, 0, 2.5]], [100.0, 200.0, 300.0])
OTHER = affine_of(rotation(-10, 5) @ np.diag([1.5, 2.0, 2.5]), [3.0, -4.0, 5.0])


def write_case(folder, name, data, affine, sform=2, qform=0, qform_affine=None, unit="mm",
               kind=nibabel.Nifti1Image):
    """data written with nibabel; returns the path and the affine the kit should place it by."""
    image = kind(data, None)
    if hasattr(image, "set_sform"):
        image.set_sform(affine if sform else None, code=sform)
        image.set_qform(qform_affine if qform_affine is not None else affine, code=qform)
        image.header.set_xyzt_units(unit)
    else:  # Analyze: pixel sizes only
        image.header.set_zooms(np.abs(np.diag(affine)[:3]))
    path = os.path.join(folder, name)
    nibabel.save(image, path)
    return path


def nifti_cases(folder):
    """(name, path, the affine in mm that places the voxels, whether the file has orientation)."""
    data = nifti_orders.labelled_volume()
    cases = []
    for path, affine in nifti_orders.write_all(folder):
        loaded = nibabel.load(path).affine
        # A qform of a half turn is read by nibabel up to 1e-3 mm off (see nifti_orders' users).
        cases.append((os.path.basename(path), path,
                      loaded if np.abs(loaded - affine).max() < 1e-6 else affine, True))
    anisotropic = write_case(folder, "anisotropic.nii.gz", data, ANISOTROPIC)
    cases.append(("anisotropic oblique", anisotropic, ANISOTROPIC, True))
    disagreeing = write_case(folder, "disagree.nii", data, ANISOTROPIC, sform=4, qform=1,
                             qform_affine=OTHER)
    cases.append(("sform and qform disagree", disagreeing, ANISOTROPIC, True))
    pixdim = np.diag([0.8, 1.2, 2.5, 1.0])
    cases.append(("no codes", write_case(folder, "none.nii", data, pixdim, sform=0), pixdim, False))
    cases.append(("analyze pair", write_case(folder, "pair.img", data, pixdim,
                                             kind=nibabel.AnalyzeImage), pixdim, False))
    for unit, factor in (("meter", 0.001), ("micron", 1000.0)):
        stored = ANISOTROPIC.copy()
        stored[:3] *= factor
        cases.append(("in %ss" % unit, write_case(folder, "%s.nii" % unit, data, stored,
                                                   unit=unit), ANISOTROPIC, True))
    four = np.stack([data, np.flip(data, 0)], axis=3)
    cases.append(("4-D of two stacks", write_case(folder, "four.nii.gz", four, TURNED), TURNED,
                  True))
    return cases


def nibabel_centres(path, affine):
    """affine @ centre of mass of each label, over every volume of a 4-D image."""
    values = np.asanyarray(nibabel.load(path).dataobj)
    centres = []
    for label in LABELS:
        mask = values == label
        com = ndimage.center_of_mass(mask)[:3]
        centres.append((affine @ np.append(com, 1))[:3])
    return centres


def centres_of(rows):
    return [np.array([r["x"], r["y"], r["z"]], dtype=float) for r in rows
            if int(r["level"]) == 0]


def test_every_door_places_every_case_alike(tmp_path, program):
    failures = []
    for name, path, affine, oriented in nifti_cases(str(tmp_path)):
        scene = tmp_path / "case.IM0"
        imported = program("scene_import", "--nifti", path, "--bits", 8, "-o", scene)
        assert ("has no world orientation" in imported.stderr) != oriented, name
        by_program = program_rows(program, scene, "--labels", "--levels", 2)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            from_nifti = koralin.from_nifti(nibabel.load(path))
        assert any("has no world orientation" in str(w.message) for w in caught) != oriented, name
        # Both routes through the file give the program's doubles.
        assert_same_rows(koralin.octant_table(koralin.load(scene), levels=2, labels=True),
                         by_program)
        expected = nibabel_centres(path, affine)
        for door, rows in (("from_nifti", koralin.octant_table(from_nifti, labels=True)),
                           ("the file", by_program)):
            for got, want in zip(centres_of(rows), expected):
                if np.abs(got - want).max() > 1e-6:
                    failures.append("%s, %s: centre %s, nibabel %s" % (name, door, got, want))
        np.testing.assert_allclose(from_nifti.affine, affine, atol=1e-5, err_msg=name)
        # The export holds the same world, in the source's space.
        exported = tmp_path / "case.nii"
        program("scene_export", scene, "-o", exported)
        back = nibabel.load(exported)
        source = nibabel.load(path).header
        space = int(source.get("sform_code", 0)) or int(source.get("qform_code", 0)) or 2
        assert int(back.header["sform_code"]) == space, name
        np.testing.assert_allclose(back.affine, affine, atol=1e-5, err_msg=name)
        if back.ndim == 4:  # the affine scene_export writes is the Scene's, to its float32
            np.testing.assert_allclose(koralin.load(scene).affine, back.affine, atol=1e-9)
            np.testing.assert_allclose(koralin.to_nifti(koralin.load(scene)).affine,
                                       back.affine, atol=1e-9)
    assert not failures, "\n".join(failures)


@pytest.mark.parametrize("option", [["--label", 900], ["--bits", 16], ["--threshold", 1000]])
def test_one_and_sixteen_bit_oblique_scenes_give_the_programs_doubles(tmp_path, program, option):
    data = nifti_orders.labelled_volume().astype(np.uint16) * 300
    path = write_case(str(tmp_path), "o.nii.gz", data, ANISOTROPIC)
    scene = tmp_path / "o.IM0"
    program("scene_import", "--nifti", path, *option, "-o", scene)
    assert_same_rows(koralin.octant_table(koralin.load(scene), levels=3),
                     program_rows(program, scene, "--levels", 3))


def uneven_world():
    """Slices at 0, 1, 2 and 5 from an origin of (100, 200, 300), x along world y."""
    return koralin.World([100.0, 200.0, 300.0], [0, 1, 0, -1, 0, 0, 0, 0, 1], [0.5, 2.0],
                         [0.0, 1.0, 2.0, 5.0])


def test_uneven_slices_are_placed_where_they_lie_by_every_door(tmp_path, program):
    data = np.zeros((4, 3, 4), np.uint8)
    data[1, 2, 0] = data[3, 0, 3] = data[2, 1, 1] = 1
    scene = tmp_path / "uneven.IM0"
    koralin.save(scene, koralin.Scene(data, world=uneven_world()))
    loaded = koralin.load(scene)
    assert loaded.affine is None and loaded.world == uneven_world()
    assert "slice 3" in loaded.world.uneven
    np.testing.assert_array_equal(loaded.slice_locations, [0, 1, 2, 5])
    # Voxel (i, j, k) lies at origin + i * 0.5 * (0, 1, 0) + j * 2 * (-1, 0, 0) + location k.
    i, j, k = np.nonzero(data)
    world = np.stack([100 - 2.0 * j, 200 + 0.5 * i, 300 + np.array([0, 1, 2, 5.0])[k]], axis=1)
    by_program = program_rows(program, scene)
    np.testing.assert_allclose(centres_of(koralin.octant_table(loaded))[0], world.mean(axis=0))
    assert_same_rows(koralin.octant_table(loaded), by_program)
    refused = program("scene_export", scene, "-o", tmp_path / "u.nii", check=False)
    assert refused.returncode == 1 and "slice 3 lies at 5, not at 3" in refused.stderr
    with pytest.raises(koralin.DataError, match="slice 3 lies at 5, not at 3"):
        koralin.to_nifti(loaded)
    drawn = program("scene_view", scene, "-o", tmp_path / "u.png")
    assert "drawn at their mean spacing" in drawn.stderr


def test_a_shifted_stack_has_no_affine_and_is_not_exported(tmp_path, program):
    data = np.zeros((3, 3, 2, 2), np.uint8)
    data[1, 1, 0, 0] = data[2, 1, 1, 1] = 1
    world = koralin.World([0.0, 0.0, 0.0], [1, 0, 0, 0, 1, 0, 0, 0, 1], [1.0, 1.0],
                          [0.0, 1.0, 4.0, 5.0], [2, 2])
    scene = tmp_path / "shifted.IM0"
    koralin.save(scene, koralin.Scene(data, world=world))
    assert koralin.load(scene).affine is None
    refused = program("scene_export", scene, "-o", tmp_path / "s.nii", check=False)
    assert refused.returncode == 1 and "slice 0 of stack 1 lies at 4, not at 0" in refused.stderr
