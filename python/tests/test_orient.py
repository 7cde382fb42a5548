"""Sector numbers that mean the same part of a structure in every subject: octant_table --orient
and --orient-like, and the package's orient=True, on tilted phantoms and re-stored label maps."""
import csv
import io
import itertools

import numpy as np
import pytest

import koralin


def table(program, *args):
    return list(csv.DictReader(io.StringIO(program("octant_table", *args).stdout)))


def centres(rows):
    return {row["sector"]: np.array([float(row[c]) for c in "xyz"]) for row in rows if row["x"]}


def phantom(program, path, tilt_z, tilt_x=0, radii=(18, 9, 6)):
    program("scene_phantom", "ellipsoid", path, "-size", 48, 48, 32, "-radii", *radii,
            "-tilt", tilt_z, tilt_x)
    return path


def test_a_tilt_across_45_degrees_keeps_the_numbering(tmp_path, program):
    near = {}
    for tilt in (44, 45):
        scene = phantom(program, tmp_path / f"e{tilt}.scene", tilt)
        near[tilt] = [centres(table(program, scene, "--levels", 3, *flag)) for flag in ([], ["--orient"])]
    unoriented = [np.linalg.norm(near[44][0][s] - near[45][0][s]) for s in near[44][0]]
    assert max(unoriented) > 10, "without --orient the core's signs flip between 44 and 45"
    for sector, centre in near[44][1].items():
        assert np.linalg.norm(centre - near[45][1][sector]) < 2, sector


def test_mirror_tilts_put_each_octant_on_the_same_anterior_and_superior_side(tmp_path, program):
    sides = []
    for tilt in (60, -60):
        rows = table(program, phantom(program, tmp_path / f"e{tilt}.scene", tilt), "--levels",
                     2, "--orient")
        c = centres(rows)
        sides.append({s: tuple(np.sign(c[s][1:] - c["0"][1:])) for s in c if s != "0"})
    assert sides[0] == sides[1]
    assert len(set(sides[0].values())) == 4, "the octants lie on all four A/S sides"


def test_the_margin_is_small_only_where_an_axis_reverses(tmp_path, program):
    # The long axis turns in the axial plane: axis 1's sign toward anterior reverses where it runs
    # left to right, at 0 and 180 degrees.
    for tilt in range(0, 181, 10):
        rows = table(program, phantom(program, tmp_path / f"e{tilt}.scene", tilt), "--orient")
        margin = float(rows[0]["orient_margin"])
        distance = min(tilt, 180 - tilt)
        if distance <= 2:
            assert margin <= 0.1, tilt
        elif distance >= 30:
            assert margin >= 0.15, tilt


def blob():
    """A lumpy label map of two labels: a tilted ellipsoid with a bump, and a flat ellipsoid
    (grid-aligned boxes would put voxels exactly on dividing planes, where rounding decides)."""
    i, j, k = np.meshgrid(np.arange(20), np.arange(17), np.arange(13), indexing="ij")
    u, v, w = i - 9.3, j - 8.1, k - 6.2
    data = np.zeros(i.shape, np.uint8)
    data[(0.8 * u + 0.5 * v) ** 2 / 64 + (v - 0.3 * w) ** 2 / 20 + w ** 2 / 12 <= 1] = 3
    data[(u - 4) ** 2 + (v + 3) ** 2 + (w - 2) ** 2 <= 6] = 3
    data[(u + 5.1) ** 2 / 9 + (v - 1.7) ** 2 / 40 + (w - 4.2) ** 2 / 2 <= 1] = 5
    return data


def undetermined(row):
    """Whether two eigenvalues of a row (nearly) coincide: the axes in their plane, and so the
    sector's children, are then not a property of the object but of the arithmetic."""
    l1, l2, l3 = row["l1"], row["l2"], row["l3"]
    return l1 is None or l1 - l2 <= 1e-6 * l1 or l2 - l3 <= 1e-6 * l1


def test_every_storage_order_gives_the_same_oriented_table():
    data = blob()
    affine = np.diag([1.1, 0.9, 1.7, 1.0])
    affine[:3, 3] = [-20, 31, 4]
    expected = koralin.octant_table(data, affine, levels=3, labels=True, orient=True)
    numbers = [c for c in koralin.COLUMNS if c not in ("label", "name", "level", "sector",
                                                       "parent")]
    # Rows below a sector whose axes the object does not determine are not compared.
    loose = {(r["label"], r["sector"]) for r in expected if r["voxels"] and undetermined(r)}
    compared = [i for i, r in enumerate(expected)
                if not any((r["label"], p) in loose for p in
                           [r["sector"][:n] for n in range(1, len(r["sector"]), 2)])]
    assert len(compared) > 0.8 * len(expected)
    for order in itertools.permutations(range(3)):
        for flips in itertools.product((False, True), repeat=3):
            stored, index = np.transpose(data, order), np.eye(4)
            index[:3, :3] = np.eye(3)[list(order)].T  # stored index -> original index
            for axis, flip in enumerate(flips):
                if flip:
                    stored = np.flip(stored, axis)
                    turn = np.eye(4)
                    turn[axis, axis], turn[axis, 3] = -1, stored.shape[axis] - 1
                    index = index @ turn
            rows = koralin.octant_table(stored, affine @ index, levels=3, labels=True,
                                        orient=True)
            for i in compared:
                mine, theirs = rows[i], expected[i]
                where = (order, flips, mine["label"], mine["sector"])
                assert mine["voxels"] == theirs["voxels"], where
                for c in numbers:
                    if theirs[c] is None:
                        assert mine[c] is None, (where, c)
                    elif not undetermined(theirs) or c in ("mass", "x", "y", "z", "scale", "l1"):
                        # Axes move with rounding as much as their eigenvalues' gaps allow.
                        close = 1e-4 if c[0] == "a" or c == "orient_margin" else 1e-6
                        assert mine[c] == pytest.approx(theirs[c], rel=close, abs=close), (where, c)


def test_orient_like_numbers_left_right_structures_alike(tmp_path, program):
    # Long axes left to right, a few degrees either way: toward anterior the sign of axis 1 is a
    # coin toss, toward a template subject's axes it is not.
    template = tmp_path / "template.csv"
    template.write_text(program("octant_table", phantom(program, tmp_path / "t.scene", 3, 12),
                                "--levels", 2, "--orient").stdout)
    sides = {"--orient": set(), "--orient-like": set()}
    for tilt in (-8, -4, 4, 8):
        scene = phantom(program, tmp_path / f"s{tilt}.scene", tilt, 12)
        for flag, extra in (("--orient", []), ("--orient-like", [template])):
            c = centres(table(program, scene, "--levels", 2, flag, *extra))
            sides[flag].add(tuple(tuple(np.sign(c[s] - c["0"])[[0, 2]]) for s in sorted(c)
                                  if s != "0"))
    assert len(sides["--orient-like"]) == 1
    assert len(sides["--orient"]) > 1, "the anterior rule alone flips these subjects"


def test_the_package_orients_as_the_program(tmp_path, program):
    affine = np.diag([0.8, 1.2, 2.0, 1.0])
    koralin.save(tmp_path / "b.scene", blob(), affine)
    template = tmp_path / "t.csv"
    template.write_text(program("octant_table", tmp_path / "b.scene", "--labels", "--levels", 2,
                                "--orient").stdout)
    for kwargs, flags in (({"orient": True}, ["--orient"]),
                          ({"orient_like": template}, ["--orient-like", template])):
        rows = koralin.octant_table(blob(), affine, levels=2, labels=True, **kwargs)
        theirs = table(program, tmp_path / "b.scene", "--labels", "--levels", 2, *flags)
        assert len(rows) == len(theirs)
        for mine, other in zip(rows, theirs):
            for c in koralin.COLUMNS:
                assert (mine[c] is None and other[c] == "") or str(mine[c]) == other[c] or \
                    float(other[c]) == mine[c], c
