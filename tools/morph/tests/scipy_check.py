"""Checks morph against scipy.ndimage on random scenes of each depth.

Usage: scipy_check.py MORPH SCENE_IMPORT SCENE_TO_RAW
Exits 0 when every operation matches, 1 on a mismatch or a failed run, and 77 (skipped) when
numpy or scipy cannot be imported.
"""
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import ndimage
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

MORPH, SCENE_IMPORT, SCENE_TO_RAW = sys.argv[1:4]

# morph's neighbourhood sizes as scipy structuring elements: (rank, connectivity).
STRUCTURES = {5: (2, 1), 9: (2, 2), 7: (3, 1), 19: (3, 2), 27: (3, 3)}


def structure(n):
    rank, connectivity = STRUCTURES[n]
    s = ndimage.generate_binary_structure(rank, connectivity)
    # Arrays are indexed [z, y, x]; an in-slice element gets a z extent of one.
    return s[np.newaxis] if rank == 2 else s


def expected(voxels, bits, dilate, n):
    """Outside voxels count as clear for dilation and as set for erosion."""
    s = structure(n)
    if bits == 1:
        b = voxels.astype(bool)
        out = (ndimage.binary_dilation(b, structure=s) if dilate else
               ndimage.binary_erosion(b, structure=s, border_value=1))
        return out.astype(voxels.dtype)
    top = np.iinfo(voxels.dtype).max
    if dilate:
        return ndimage.grey_dilation(voxels, footprint=s, mode="constant", cval=0)
    return ndimage.grey_erosion(voxels, footprint=s, mode="constant", cval=top)


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"{' '.join(args)} failed with {done.returncode}: {done.stderr}")
        sys.exit(1)


def main():
    rng = np.random.default_rng(20261222)
    shape = (6, 11, 13)  # z, y, x; 143 voxels a slice, so 1-bit slices end mid-byte
    wide = (4, 5, 133)  # 1-bit rows of three machine words, the last one partly used
    cases = [
        (1, (rng.random(shape) < 0.35).astype(np.uint8)),
        (1, (rng.random(wide) < 0.7).astype(np.uint8)),
        (8, rng.integers(0, 256, shape, dtype=np.uint8)),
        (16, rng.integers(0, 65536, shape, dtype=np.uint16)),
    ]
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        for bits, voxels in cases:
            raw = os.path.join(tmp, f"in{bits}.raw")
            voxels.astype("<u2" if bits == 16 else np.uint8).tofile(raw)
            scene = os.path.join(tmp, f"in{bits}.IM0")
            z, y, x = voxels.shape
            run([SCENE_IMPORT, "--raw", raw, "--size", str(x), str(y), str(z), "--bits",
                 str(bits), "-o", scene])
            for n in STRUCTURES:
                for dilate in (True, False):
                    op = ("+" if dilate else "-") + str(n)
                    out = os.path.join(tmp, "out.IM0")
                    out_raw = os.path.join(tmp, "out.raw")
                    run([MORPH, scene, out, op, "2"])
                    run([SCENE_TO_RAW, out, out_raw])
                    dtype = "<u2" if bits == 16 else np.uint8
                    got = np.fromfile(out_raw, dtype=dtype).reshape(voxels.shape)
                    want = expected(voxels, bits, dilate, n)
                    checked += 1
                    if not np.array_equal(got, want):
                        failures += 1
                        wrong = np.argwhere(got != want)
                        print(f"{bits}-bit {op}: {len(wrong)} voxels differ, first at "
                              f"(x, y, z) = {tuple(int(c) for c in wrong[0][::-1])}")
    print(f"{checked - failures} of {checked} operations match scipy.ndimage")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
