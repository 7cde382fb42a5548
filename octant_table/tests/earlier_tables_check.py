"""octant_table --labels gives, byte for byte, the tables it gave before its label pass was shared
among threads: on the AAL atlas of mricron-data and on a 512^3 16-bit map of 116 labels scattered
as 32^3 cubes. The digests are those of the tables of the earlier, single-threaded program; only
the columns it had are compared, so that columns added since do not count. The tables of three
levels are those made since the axes of flat and straight sectors are eigenvectors (every row that
this changed had an axis that was none) and are given where the core's listed rows failed (which
changed only axis fields that were empty).

Usage: earlier_tables_check.py SCENE_IMPORT OCTANT_TABLE. Exits 77 (skipped) without numpy.
"""

import csv
import hashlib
import io
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    sys.exit(77)

ATLAS = "/usr/share/mricron/templates/aal.nii.gz"
COLUMNS = ("label,name,level,sector,parent,voxels,mass,x,y,z,scale,l1,l2,l3,a1x,a1y,a1z,a2x,a2y,"
           "a2z,a3x,a3y,a3z,length1,length2,length3,elongation,flatness").split(",")
# (scene, arguments after it) -> SHA-256 of the CSV in the columns above.
EARLIER = {
    ("aal", "--labels"): "5364fa63b57a7ba1f53084eba930cbf0d4ec11037fc1141dbfe5da901ceab501",
    ("aal", "--labels --levels 3"):
        "7c07592f1e9e287d7ac0da267c7b87f3706e823e53216feb01da843bfda66967",
    ("aal", "--labels 1,37,116 --levels 2"):
        "16d84e074c66a27330eb78d28d8c689d35b8714ef6e7934da23d4d354b4e2578",
    ("map", "--labels"): "abb3d47ab5a8f33486a38d617c803b6f029d46ad6749d4a886be97869275dcf5",
    ("map", "--labels --levels 3"):
        "8e3ab29aeee8585baec6ced4082a0b84daddd73afbfab3a63138b22f60eed090",
}


def scattered_cubes(path):
    """The 512^3 map: each 32^3 cube of a 16 x 16 x 16 grid has one of 116 labels or, for about
    a tenth of them, none, by a fixed hash of its place."""
    i, j, k = np.meshgrid(*(np.arange(16),) * 3, indexing="ij")
    h = (i * 73856093 ^ j * 19349663 ^ k * 83492791) % 1289
    cubes = np.where(h < 1160, h % 116 + 1, 0).astype("<u2")
    np.repeat(np.repeat(np.repeat(cubes, 32, 0), 32, 1), 32, 2).tofile(path)


def digest(table):
    rows = list(csv.DictReader(io.StringIO(table)))
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(COLUMNS)
    for row in rows:
        writer.writerow([row[c] for c in COLUMNS])
    return hashlib.sha256(out.getvalue().encode()).hexdigest()


def main():
    scene_import, octant_table = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        scenes = {"aal": os.path.join(tmp, "aal"), "map": os.path.join(tmp, "map")}
        if os.path.exists(ATLAS):
            subprocess.run([scene_import, "--nifti", ATLAS, "--bits", "8", "-o", scenes["aal"]],
                           check=True)
        else:
            print("mricron-data is not installed: the atlas's tables are not compared")
        raw = os.path.join(tmp, "map.raw")
        scattered_cubes(raw)
        subprocess.run([scene_import, "--raw", raw, "--size", "512", "512", "512", "--bits", "16",
                        "-o", scenes["map"]], check=True)
        os.remove(raw)
        for (scene, args), expected in EARLIER.items():
            if not os.path.exists(scenes[scene]):
                continue
            run = subprocess.run([octant_table, scenes[scene]] + args.split(),
                                 capture_output=True, text=True, check=True)
            got = digest(run.stdout)
            if got != expected:
                print(f"{scene} {args}: table {got}, earlier {expected}")
                failures += 1
    print(f"{len(EARLIER) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
