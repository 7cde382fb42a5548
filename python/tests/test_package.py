"""The package as a Python user meets it: its version, names, help, types, repr, equality and the
sentences its refusals and warnings say."""
import inspect
import pathlib

import numpy as np
import pytest

import koralin


def scene_of(shape=(6, 5, 4), affine=None):
    data = np.zeros(shape, np.uint8)
    data[1:4, 1:3, 1:3] = 7
    data[4, 3, 2] = 9
    return koralin.Scene(data, np.eye(4) if affine is None else affine)


def test_the_version_is_the_programs(program):
    version = program("octant_table", "--version").stdout
    assert version == f"octant_table (Koralin) {koralin.__version__}\n"


def test_dir_lists_the_package_and_no_module_it_imports():
    names = dir(koralin)
    assert not {"np", "os", "pathlib", "warnings", "dataclass", "field", "Union"} & set(names)
    for name in ("load", "save", "Scene", "octant_table", "octant_frame", "__version__"):
        assert name in names
    assert all(hasattr(koralin, name) for name in names)


def test_help_shows_real_signatures_and_the_package_is_typed():
    table = inspect.signature(koralin.octant_table)
    frame = inspect.signature(koralin.octant_frame)
    assert list(frame.parameters) == list(table.parameters)
    assert list(table.parameters)[:4] == ["data", "affine", "levels", "labels"]
    assert table.parameters["levels"].annotation is int
    assert inspect.signature(koralin.load).return_annotation is koralin.Scene
    assert (pathlib.Path(koralin.__file__).parent / "py.typed").is_file()


def test_a_scene_shows_in_one_short_line(tmp_path):
    path = tmp_path / "s.scene"
    affine = np.array([[-2.0, 0, 0, 10], [0, 2.0, 0, 0], [0, 0, 2.5, 0], [0, 0, 0, 1]])
    koralin.save(path, scene_of((60, 50, 40), affine))
    text = repr(koralin.load(path))
    assert text == "<koralin.Scene 60x50x40, 8 bits, voxel 2x2x2.5, LAS>"


def test_scenes_are_equal_by_their_voxels_and_geometry(tmp_path):
    path = tmp_path / "s.scene"
    koralin.save(path, scene_of())
    one, two = koralin.load(path), koralin.load(path)
    assert one == two and not one != two
    assert one == koralin.Scene(one.data.copy(), one.affine, one.pixel_size, one.slice_locations)
    changed = one.data.copy()
    changed[0, 0, 0] = 1
    assert one != koralin.Scene(changed, one.affine, one.pixel_size, one.slice_locations)
    moved = one.affine.copy()
    moved[0, 3] += 1
    assert one != koralin.Scene(one.data, moved, one.pixel_size, one.slice_locations)
    assert (one == "a scene") is False
    with pytest.raises(TypeError):
        hash(one)


@pytest.mark.parametrize("call, words", [
    (lambda: koralin.from_nifti("x.nii.gz"), "from_nifti takes a nibabel image"),
    (lambda: koralin.to_nifti(np.zeros((2, 2, 2), np.uint8)), "to_nifti takes a koralin.Scene"),
    (lambda: koralin.octant_table("scene.IM0"), "numpy array or a koralin.Scene, not str"),
    (lambda: koralin.save("out.scene", [[[1]]]), "numpy array or a koralin.Scene, not list"),
])
def test_a_wrong_type_is_a_type_error_that_says_what_is_wanted(call, words):
    with pytest.raises(TypeError, match=words):
        call()


def test_names_without_labels_are_refused():
    with pytest.raises(koralin.DataError, match="names are given without labels"):
        koralin.octant_table(scene_of().data, names={7: "seven"})


def test_names_of_another_atlas_are_warned_of():
    data = scene_of().data
    with pytest.warns(UserWarning, match="only 2 of its 8 names name a label"):
        koralin.octant_table(data, labels=True, names={v: f"n{v}" for v in range(1, 10) if v != 4})
    with pytest.warns(UserWarning, match="1 labels have no name"):
        koralin.octant_table(data, labels=True, names={7: "seven"})
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        koralin.octant_table(data, labels=True, names={7: "seven", 9: "nine"})
        koralin.octant_table(data, labels=[7], names={v: f"n{v}" for v in range(1, 40)})


def test_one_volume_of_a_4d_image_is_the_scene_scene_import_makes_of_it(tmp_path, program):
    nib = pytest.importorskip("nibabel")
    volumes = np.zeros((6, 5, 4, 3), np.uint8)
    for t in range(3):
        volumes[1:4, 1:3, 1:3, t] = t + 1
    affine = np.diag([1.5, 2.0, 2.5, 1.0])
    affine[:3, 3] = [-10, 20, -5]
    path = tmp_path / "series.nii.gz"
    nib.save(nib.Nifti1Image(volumes, affine), path)
    program("scene_import", "--nifti", path, "--bits", "8", "--volume", 2, "-o", tmp_path / "v.IM0")
    scene = koralin.from_nifti(nib.load(path), volume=2)
    assert scene == koralin.load(tmp_path / "v.IM0")
    np.testing.assert_array_equal(scene.data, volumes[..., 2])
    with pytest.raises(koralin.DataError, match="has 3 volumes: there is no volume 3"):
        koralin.from_nifti(nib.load(path), volume=3)
