"""koralin.octant_table on every label of an atlas, from a numpy array already in memory, against
scikit-image's regionprops (centroid and inertia tensor eigenvalues) on the same array.

    PYTHONPATH=<build>/python KORALIN_ENV=share/koralin python3 bench/python/octant_table_vs_regionprops.py [atlas.nii.gz] [runs]

Prints the best time of each over the runs and their ratio; the goal is a ratio of at most 0.1.
"""
import sys
import time

import nibabel
import numpy as np
from skimage.measure import regionprops

import koralin

atlas = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/mricron/templates/aal.nii.gz"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
image = nibabel.load(atlas)
labels = np.asarray(image.dataobj).astype(np.uint8)
affine = image.affine


def best(work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - start)
    return min(times), result


def peer():
    return [(r.label, r.centroid, r.inertia_tensor_eigvals) for r in regionprops(labels)]


ours_time, rows = best(lambda: koralin.octant_table(labels, affine, levels=1, labels=True))
peer_time, props = best(peer)
assert len(rows) == len(props), (len(rows), len(props))
print(f"labels: {len(rows)}")
print(f"koralin.octant_table: {ours_time * 1000:.1f} ms")
print(f"skimage regionprops:  {peer_time * 1000:.1f} ms")
print(f"ratio: {ours_time / peer_time:.3f}")
