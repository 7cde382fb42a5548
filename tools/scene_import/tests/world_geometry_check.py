"""scene_import keeps a NIfTI file's world geometry: octant_axes' centre of an imported label equals
nibabel's affine @ centre of mass, for every storage order and an oblique affine, and on a real
atlas; files that do not hold every voxel are refused.

Usage: world_geometry_check.py SCENE_IMPORT OCTANT_AXES. Exits 77 (skipped) without nibabel.
"""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import zlib

try:
    import numpy as np
    import nibabel as nib
    from scipy import ndimage
except ImportError as missing:
    print("skipped: %s" % missing)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nifti_orders  # noqa: E402

SCENE_IMPORT, OCTANT_AXES = sys.argv[1], sys.argv[2]
ATLAS = "/usr/share/mricron/templates/aal.nii.gz"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(args, env=None):
    return subprocess.run(args, capture_output=True, text=True, env=env)


def centre_and_axes(nifti, label, scene):
    imported = run([SCENE_IMPORT, "--nifti", nifti, "--label", str(label), "-o", scene])
    if imported.returncode != 0:
        failures.append("%s: import failed: %s" % (nifti, imported.stderr))
        return None, None
    report = run([OCTANT_AXES, scene, "1", "-v"]).stdout
    vectors = [tuple(map(float, m)) for m in
               re.findall(r"-> \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)", report)]
    if len(vectors) != 4:
        failures.append("%s: unexpected report %r" % (nifti, report))
        return None, None
    return np.array(vectors[0]), np.array(vectors[1:])


def nibabel_centre(nifti, label, affine=None):
    """affine @ centre of mass, with nibabel's affine unless another is given."""
    image = nib.load(nifti)
    mask = np.asanyarray(image.dataobj) == label
    affine = image.affine if affine is None else affine
    return (affine @ np.append(ndimage.center_of_mass(mask), 1))[:3]


def check_storage_orders(folder):
    first_axes = None
    for path, affine in nifti_orders.write_all(folder):
        centre, axes = centre_and_axes(path, nifti_orders.LABEL, os.path.join(folder, "s.BIM"))
        if centre is None:
            continue
        # A qform of a half turn is stored as a float quaternion whose first term is about 0;
        # nibabel rebuilds that term from the other three and lands up to 1e-3 mm off, where the
        # NIfTI library snaps it to 0. Such files are held to the affine they were made with.
        exact = np.abs(nib.load(path).affine - affine).max() < 1e-6
        expected = nibabel_centre(path, nifti_orders.LABEL, None if exact else affine)
        check(np.abs(centre - expected).max() < 1e-4,
              "%s: centre %s, expected %s" % (os.path.basename(path), centre, expected))
        if "oblique" in path:
            continue
        if first_axes is None:
            first_axes = axes
        # The same object in the same world has the same axes, each up to its sign.
        same = all(min(np.abs(a - b).max(), np.abs(a + b).max()) < 1e-4
                   for a, b in zip(axes, first_axes))
        check(same, "%s: axes %s, first order %s" % (os.path.basename(path), axes, first_axes))


def check_refusals(folder):
    good = os.path.join(folder, "order00.nii")  # plain: 352 bytes of header, then the voxels
    whole = open(good, "rb").read()
    cut = os.path.join(folder, "cut.nii")
    open(cut, "wb").write(whole[:-7])
    noise = os.path.join(folder, "noise.nii")  # voxels that do not compress
    values = np.random.default_rng(1).integers(0, 255, (64, 64, 8), dtype=np.uint8)
    nib.save(nib.Nifti1Image(values, np.eye(4)), noise)
    packed = gzip.compress(open(noise, "rb").read())
    cut_gz = os.path.join(folder, "cut.nii.gz")
    open(cut_gz, "wb").write(packed[:-4000])
    damaged = os.path.join(folder, "damaged.nii.gz")
    open(damaged, "wb").write(packed[:-8] + bytes(b ^ 0xFF for b in packed[-8:]))
    # The trailer's length alone wrong; a block of the reserved type 3 after the first 256 KiB
    # (which a flush ends on a whole byte), past what the NIfTI library reads ahead for the header;
    # a header claiming far more voxels than its few compressed bytes can hold.
    wrong_length = os.path.join(folder, "length.nii.gz")
    open(wrong_length, "wb").write(packed[:-4] + bytes([packed[-4] ^ 1]) + packed[-3:])
    # Without the trailer; with 16 bytes scrambled in the middle. zlib's reader, stopping at the
    # last voxel, imported both.
    no_trailer = os.path.join(folder, "no_trailer.nii.gz")
    open(no_trailer, "wb").write(packed[:-8])
    scrambled = os.path.join(folder, "scrambled.nii.gz")
    middle = len(packed) // 2
    scramble = bytes(b ^ 0x55 for b in packed[middle:middle + 16])
    open(scrambled, "wb").write(packed[:middle] + scramble + packed[middle + 16:])
    large = os.path.join(folder, "large.nii")
    nib.save(nib.Nifti1Image(np.tile(values, (4, 4, 4)), np.eye(4)), large)
    large_bytes = open(large, "rb").read()
    deflate = zlib.compressobj(9, zlib.DEFLATED, 31)
    first_blocks = deflate.compress(large_bytes[:1 << 18]) + deflate.flush(zlib.Z_FULL_FLUSH)
    later_blocks = deflate.compress(large_bytes[1 << 18:]) + deflate.flush()
    bad_block = os.path.join(folder, "block.nii.gz")
    open(bad_block, "wb").write(first_blocks + bytes([later_blocks[0] | 0x06]) + later_blocks[1:])
    huge_gz = os.path.join(folder, "huge.nii.gz")
    huge = os.path.join(folder, "huge.nii")
    header = nib.Nifti1Image(np.zeros((2, 2, 2), np.uint8), np.eye(4)).header
    header.set_data_shape((1000, 1000, 1000))
    header["vox_offset"] = 352
    open(huge, "wb").write(header.binaryblock + b"\0" * 4 + b"\1" * 14)
    open(huge_gz, "wb").write(gzip.compress(header.binaryblock + b"\0" * 4 + b"\1" * 14))
    out = os.path.join(folder, "refused.BIM")
    for path, message in [(cut, "is cut short: its header describes 420 bytes of voxels, the "
                                "file holds 413"),
                          (cut_gz, "cut.nii.gz: is cut short"),
                          (damaged, "damaged.nii.gz: cannot be read: incorrect data check"),
                          (wrong_length, "length.nii.gz: cannot be read: incorrect data check"),
                          (no_trailer, "no_trailer.nii.gz: is cut short: its compressed data end "
                                       "before their CRC and length"),
                          (scrambled, "scrambled.nii.gz: "),
                          (bad_block, "block.nii.gz: cannot be read: its compressed data are "
                                      "damaged"),
                          (huge_gz, "huge.nii.gz: is cut short: its header describes 1000000000 "
                                    "bytes of voxels, more than its "),
                          (huge, "is cut short: its header describes 1000000000 bytes")]:
        result = run([SCENE_IMPORT, "--nifti", path, "--threshold", "1", "-o", out])
        check(result.returncode == 1 and message in result.stderr and not os.path.exists(out),
              "%s: status %d, %r" % (path, result.returncode, result.stderr))
        check(result.stderr.count("\n") == 1, "%s: more than one line: %r" % (path, result.stderr))
    env = dict(os.environ)
    env["KORALIN_ENV"] = folder
    result = run([SCENE_IMPORT, "--nifti", good, "--label", "3", "-o", out], env)
    check(result.returncode == 1 and "data dictionaries" in result.stderr
          and "cannot be written" not in result.stderr, "no dictionaries: %r" % result.stderr)


def check_rescale(folder):
    path = os.path.join(folder, "real.nii.gz")
    values = np.array([-1.0, 0.0, 0.25, 0.5, 1.0, 7.5], np.float32).reshape(6, 1, 1)
    nib.save(nib.Nifti1Image(values, np.eye(4)), path)
    scene = os.path.join(folder, "rescaled.IM0")
    result = run([SCENE_IMPORT, "--nifti", path, "--bits", "8", "--rescale", "0", "1", "-o", scene])
    check(result.returncode == 0 and result.stdout == "values 0 to 1 mapped linearly onto 0 to "
          "255, rounded, the values outside clipped\n", "rescale: %r %r" % (result.stdout,
                                                                          result.stderr))
    voxels = open(scene, "rb").read()[-6:] if os.path.exists(scene) else b""
    check(list(voxels) == [0, 0, 64, 128, 255, 255], "rescaled voxels %s" % list(voxels))
    unwritten = os.path.join(folder, "unwritten.IM0")
    with open("/dev/full", "w") as full:
        lost = subprocess.run([SCENE_IMPORT, "--nifti", path, "--bits", "8", "--rescale", "0", "1",
                               "-o", unwritten], stdout=full, stderr=subprocess.PIPE, text=True)
    check(lost.returncode == 1 and lost.stderr == "scene_import: the value mapping cannot be "
          "written\n" and not os.path.exists(unwritten),
          "mapping to a full disk: %d %r" % (lost.returncode, lost.stderr))


def check_units(folder):
    """A file in metres gives the same millimetres as the same file in millimetres."""
    data = nifti_orders.labelled_volume()
    centres = []
    for unit, factor in (("mm", 1.0), ("meter", 0.001), ("micron", 1000.0)):
        path = os.path.join(folder, "units_%s.nii" % unit)
        affine = nifti_orders.BASE_AFFINE.copy()
        affine[:3] *= factor
        image = nib.Nifti1Image(data, affine)
        image.header.set_xyzt_units(unit)
        nib.save(image, path)
        centres.append(centre_and_axes(path, nifti_orders.LABEL, os.path.join(folder, "u.BIM"))[0])
    if all(c is not None for c in centres):
        check(np.abs(centres[1] - centres[0]).max() < 1e-4 and
              np.abs(centres[2] - centres[0]).max() < 1e-4, "units: centres %s" % centres)


def check_atlas(folder):
    if not os.path.exists(ATLAS):
        print("note: %s is not installed; the atlas check is skipped" % ATLAS)
        return
    centre, _ = centre_and_axes(ATLAS, 37, os.path.join(folder, "hippocampus.BIM"))
    if centre is None:
        return
    check(np.abs(centre - nibabel_centre(ATLAS, 37)).max() < 1e-4, "atlas centre %s" % centre)
    check(np.abs(centre - [-26.03, -20.74, -10.13]).max() < 0.01, "atlas centre %s" % centre)


def check_members(folder):
    """A .nii.gz of two gzip members, as concatenating two gzip files makes, holds the voxels of
    the whole; 8 and 16-bit values land in the scene as the file stores them."""
    for dtype, bits in ((np.uint8, "8"), (np.uint16, "16")):
        values = np.random.default_rng(2).integers(0, 200, (40, 30, 6), dtype=dtype)
        plain = os.path.join(folder, "members.nii")
        nib.save(nib.Nifti1Image(values, np.eye(4)), plain)
        whole = open(plain, "rb").read()
        two = os.path.join(folder, "members.nii.gz")
        open(two, "wb").write(gzip.compress(whole[:1000]) + gzip.compress(whole[1000:]))
        scene = os.path.join(folder, "members.BIM")
        result = run([SCENE_IMPORT, "--nifti", two, "--bits", bits, "-o", scene])
        check(result.returncode == 0, "two members: %r" % result.stderr)
        if result.returncode == 0:
            stored = np.frombuffer(open(scene, "rb").read()[-values.nbytes:],
                                   values.dtype.newbyteorder(">"))
            check(np.array_equal(stored, values.ravel(order="F")), "two members, %s bits" % bits)


with tempfile.TemporaryDirectory() as work:
    check_storage_orders(work)
    check_refusals(work)
    check_members(work)
    check_rescale(work)
    check_units(work)
    check_atlas(work)
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
