"""Scenes between numpy and files: round trips, the programs' own files, and errors."""
import re

import numpy as np
import pytest

import koralin


def oblique_affine():
    turn = np.radians(25)
    rotation = np.array([[np.cos(turn), -np.sin(turn), 0], [np.sin(turn), np.cos(turn), 0],
                         [0, 0, 1]])
    affine = np.eye(4)
    affine[:3, :3] = rotation @ np.diag([0.9, 1.1, 2.5])
    affine[:3, 3] = [-40.5, 12.25, 7.0]
    return affine


@pytest.mark.parametrize("dtype, high", [(bool, 1), (np.uint8, 255), (np.uint16, 65535)])
def test_save_then_load_gives_the_same_voxels_and_affine(tmp_path, dtype, high):
    rng = np.random.default_rng(7)
    data = rng.integers(0, high + 1, size=(9, 6, 4)).astype(dtype)
    koralin.save(tmp_path / "s.scene", data, oblique_affine())
    scene = koralin.load(tmp_path / "s.scene")
    assert scene.data.dtype == np.dtype(dtype)
    assert scene.data.shape == (9, 6, 4)
    np.testing.assert_array_equal(scene.data, data)
    np.testing.assert_allclose(scene.affine, oblique_affine(), atol=1e-5)


def test_a_loaded_scene_whose_affine_was_changed_is_saved_where_the_new_affine_puts_it(tmp_path):
    koralin.save(tmp_path / "s.scene", np.ones((4, 3, 2), np.uint8))
    scene = koralin.load(tmp_path / "s.scene")
    scene.affine = oblique_affine()
    koralin.save(tmp_path / "moved.scene", scene)
    np.testing.assert_allclose(koralin.load(tmp_path / "moved.scene").affine, oblique_affine(),
                               atol=1e-5)


def test_a_c_ordered_or_strided_array_is_saved_by_its_indices(tmp_path):
    data = np.arange(4 * 6 * 4, dtype=np.uint8).reshape(4, 6, 4)[::2, ::2, :]
    koralin.save(tmp_path / "s.scene", data)
    np.testing.assert_array_equal(koralin.load(tmp_path / "s.scene").data, data)


def test_a_scene_of_the_programs_loads_with_what_scene_info_reports(tmp_path, program):
    path = tmp_path / "e.scene"
    program("scene_phantom", "ellipsoid", path, "-size", 20, 16, 12, "-pixel", 0.5, 0.75,
            "-spacing", 2, "-origin", 3, 4, 5)
    info = program("scene_info", "-a", path).stdout
    scene = koralin.load(path)
    nonzero = int(re.search(r"non-zero voxels: (\d+)", info).group(1))
    assert np.count_nonzero(scene.data) == nonzero
    assert scene.data.shape == (20, 16, 12)
    assert scene.pixel_size == (0.5, 0.75)
    assert scene.header["scn.xysize"] == {"value": [20, 16], "valid": True}
    assert scene.header["gen.data_type"]["value"] == 0
    np.testing.assert_allclose(scene.affine @ [1, 1, 1, 1], [3.5, 4.75, 7, 1])


def test_the_voxel_buffer_is_handed_over_not_copied(tmp_path):
    koralin.save(tmp_path / "s.scene", np.ones((4, 4, 4), np.uint8))
    data = koralin.load(tmp_path / "s.scene").data
    assert data.flags.f_contiguous and data.base is not None


def test_failures_raise_the_package_errors_with_the_tools_messages(tmp_path):
    with pytest.raises(koralin.FileError, match="cannot be opened"):
        koralin.load(tmp_path / "missing.scene")
    (tmp_path / "junk").write_bytes(b"not a scene at all" * 10)
    with pytest.raises(koralin.DataError, match="is not a readable file"):
        koralin.load(tmp_path / "junk")
    with pytest.raises(koralin.DataError, match="not float64"):
        koralin.save(tmp_path / "f.scene", np.zeros((2, 2, 2)))
    (tmp_path / "folder").mkdir()
    with pytest.raises(koralin.FileError):
        koralin.save(tmp_path / "folder", np.zeros((2, 2, 2), np.uint8))
    assert issubclass(koralin.FileError, OSError) and issubclass(koralin.DataError, ValueError)


def test_nifti_images_become_scenes_and_back_with_their_geometry():
    nibabel = pytest.importorskip("nibabel")
    data = np.zeros((5, 6, 7), np.int16)
    data[1, 2, 3] = 9
    img = nibabel.Nifti1Image(data, oblique_affine())
    scene = koralin.from_nifti(img)
    assert scene.data.dtype == np.uint8
    back = koralin.to_nifti(scene)
    np.testing.assert_array_equal(np.asanyarray(back.dataobj), data)
    np.testing.assert_allclose(back.affine, oblique_affine(), atol=1e-6)


def test_to_nifti_of_a_loaded_scene_is_what_scene_export_writes(tmp_path, program):
    nibabel = pytest.importorskip("nibabel")
    data = np.zeros((7, 5, 4), np.uint16)
    data[1, 2, 3], data[6, 0, 1] = 500, 7
    source = tmp_path / "s.nii.gz"
    nibabel.save(nibabel.Nifti1Image(data, oblique_affine()), source)
    program("scene_import", "--nifti", source, "--bits", 16, "-o", tmp_path / "s.scene")
    program("scene_export", tmp_path / "s.scene", "-o", tmp_path / "e.nii.gz")
    exported = nibabel.load(tmp_path / "e.nii.gz")
    ours = koralin.to_nifti(koralin.load(tmp_path / "s.scene"))
    np.testing.assert_array_equal(np.asanyarray(ours.dataobj), np.asanyarray(exported.dataobj))
    np.testing.assert_allclose(ours.affine, exported.affine, atol=1e-5)
