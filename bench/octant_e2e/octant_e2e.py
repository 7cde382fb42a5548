"""End-to-end benchmark of octant_axes.

Scenes are made at bench time in a temporary folder: the brain template ch2bet.nii.gz of
mricron-data converted to an 8-bit scene (a tiny NIfTI-1 reader here, scene_phantom as the
writer), or an ellipsoid of the same size when the package is absent, and a 512^3 8-bit phantom.
Each run is timed as a whole process (best of a few) and its peak resident memory taken from the
kernel's rusage. The level-0 statistics (weighted centre, covariance, eigenvalues) are computed
again with numpy from the same voxels, which checks the program's figures and gives the time to
beat.
"""

import gzip
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

BRAIN = "/usr/share/mricron/templates/ch2bet.nii.gz"
NIFTI_TYPES = {2: "u1", 4: "i2", 8: "i4", 16: "f4", 64: "f8", 256: "i1", 512: "u2", 768: "u4"}


def read_nifti(path):
    """The voxels of a NIfTI-1 file as a (z, y, x) array, and the three voxel sizes."""
    raw = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    e = "<" if struct.unpack("<i", raw[:4])[0] == 348 else ">"
    dim = struct.unpack(e + "8h", raw[40:56])
    datatype = struct.unpack(e + "h", raw[70:72])[0]
    pixdim = struct.unpack(e + "8f", raw[76:108])
    offset = int(struct.unpack(e + "f", raw[108:112])[0])
    slope, inter = struct.unpack(e + "2f", raw[112:120])
    nx, ny, nz = dim[1:4]
    data = np.frombuffer(raw, dtype=e + NIFTI_TYPES[datatype], count=nx * ny * nz, offset=offset)
    vol = data.reshape(nz, ny, nx).astype(np.float64)
    if slope not in (0.0, 1.0) or inter != 0.0:
        vol = vol * (slope or 1.0) + inter
    return vol, [abs(v) for v in pixdim[1:4]]


def to_bytes(vol):
    """Scaled to 0..255, negative values clear."""
    vol = np.clip(vol, 0, None)
    top = vol.max()
    if top > 255 or not np.all(vol == np.round(vol)):
        vol = np.round(vol * (255.0 / top))
    return vol.astype(np.uint8)


def run(args):
    """Runs a program under GNU time, which forks it from a small process: a child forked from
    this interpreter would report the interpreter's resident size. Returns (seconds, peak RSS in
    bytes, stdout)."""
    with tempfile.NamedTemporaryFile("r") as usage:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", usage.name] + args,
                              capture_output=True)
        seconds = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"{' '.join(args)} failed ({proc.returncode}): {proc.stderr.decode()}")
        peak_kib = int(usage.read().split()[-1])
    return seconds, peak_kib * 1024, proc.stdout.decode()


def best(args, repeats):
    runs = [run(args) for _ in range(repeats)]
    return min(r[0] for r in runs), max(r[1] for r in runs), runs[0][2]


def best_side_by_side(first, second, repeats):
    """best() of two commands run in turns, so that a machine whose speed drifts during the
    benchmark weighs on both alike."""
    runs = [(run(first), run(second)) for _ in range(repeats)]
    return [(min(r[k][0] for r in runs), max(r[k][1] for r in runs), runs[0][k][2])
            for k in (0, 1)]


# sha256 of the verbose reports of the 16-bit phantom below, as the program has always printed
# them: a faster program must print them byte for byte.
REPORT_DIGESTS = {
    1: "5026e56ef0e701c13fa68764f8e38ddb756f18f15750a89c83a4535aab8bf08b",
    4: "abb0ddb0d092cd1842fd34d27a658fc6fcdfce3add76ac9ee8e3cfa282c13b6c",
}


def sixteen_bit_phantom(octant, phantom, tmp):
    """nlevels 1 and 4 on a 512^3 16-bit tilted ellipsoid (about a tenth of the scene): time, peak
    memory against half the scene's size, the report's digest, and with OCTANT_REFERENCE (the
    folder of another build's octant_axes) the time of that build, run in turns with this one, and
    the same report from it."""
    path = os.path.join(tmp, "big16.scene")
    run([phantom, "ellipsoid", path, "-size", "512", "512", "512", "-bits", "16", "-radii", "200",
         "150", "120", "-tilt", "30", "20", "-value", "60000", "-ramp"])
    half_scene = 512 ** 3 * 2 / 2
    reference = os.environ.get("OCTANT_REFERENCE")
    print("phantom scene: 512 x 512 x 512 x 16 bits, tilted ellipsoid with a weight ramp")
    ok = True
    for levels, goal in ((1, 0.5), (4, 0.8)):
        args = [path, str(levels), "-v"]
        if reference:
            (t, rss, out), (t_ref, rss_ref, out_ref) = best_side_by_side(
                [octant] + args, [os.path.join(reference, "octant_axes")] + args, 9)
        else:
            t, rss, out = best([octant] + args, 7)
        digest = hashlib.sha256(out.encode()).hexdigest()
        same = digest == REPORT_DIGESTS[levels]
        line = (f"  nlevels {levels}: {t * 1000:.1f} ms, peak {rss / 2**20:.1f} MiB, report "
                f"{'as always' if same else 'CHANGED'}")
        ok &= same
        if levels == 1:
            line += f" (memory goal {half_scene / 2**20:.0f} MiB: {'ok' if rss <= half_scene else 'OVER'})"
            ok &= rss <= half_scene
        if reference:
            ratio = t / t_ref
            line += (f"; reference {t_ref * 1000:.1f} ms, peak {rss_ref / 2**20:.1f} MiB, ratio "
                     f"{ratio:.2f} (goal {goal}: {'ok' if ratio <= goal else 'OVER'}), reports "
                     f"{'identical' if out == out_ref else 'DIFFER'}")
            ok &= out == out_ref
        print(line)
    os.remove(path)
    return ok


def numpy_level0(vol, pixel_width, pixel_height, locations):
    """Mass, centre, covariance eigenvalues (largest first) of the non-zero voxels."""
    z, y, x = np.nonzero(vol)
    w = vol[z, y, x].astype(np.float64)
    mass = w.sum()
    p = np.stack([x * pixel_width, y * pixel_height, locations[z]])
    centre = p @ w / mass
    d = p - centre[:, None]
    cov = (d * w) @ d.T / mass
    return mass, centre, np.linalg.eigvalsh(cov)[::-1]


def reported(out):
    """Centre and eigenvalues of the first block of a verbose report."""
    lines = out.splitlines()
    centre = [float(v) for v in lines[1].split("(")[1].rstrip(")").split(",")]
    eigen = [float(v) for v in lines[3].split("{")[1].rstrip("}").split(",")]
    return np.array(centre), np.array(eigen)


def scene_voxels(path, shape):
    """The 8-bit voxels at the end of a scene file."""
    count = shape[0] * shape[1] * shape[2]
    size = os.path.getsize(path)
    return np.fromfile(path, dtype=np.uint8, count=count, offset=size - count).reshape(shape)


def main():
    bin_dir = sys.argv[1]
    octant = os.path.join(bin_dir, "octant_axes")
    phantom = os.path.join(bin_dir, "scene_phantom")
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        brain = os.path.join(tmp, "brain.scene")
        if os.path.exists(BRAIN):
            vol, sizes = read_nifti(BRAIN)
            raw = os.path.join(tmp, "brain.raw")
            to_bytes(vol).tofile(raw)
            nz, ny, nx = vol.shape
            run([phantom, "raw:" + raw, brain, "-size", str(nx), str(ny), str(nz),
                 "-pixel", str(sizes[0]), str(sizes[1]), "-spacing", str(sizes[2])])
            source = BRAIN
        else:
            nx, ny, nz = 181, 217, 181
            run([phantom, "ellipsoid", brain, "-size", "181", "217", "181", "-tilt", "20", "10",
                 "-value", "200", "-ramp"])
            source = "an ellipsoid phantom (mricron-data is not installed)"
        voxel_bytes = nx * ny * nz
        print(f"brain scene: {nx} x {ny} x {nz} x 8 bits from {source}")
        times = {}
        for levels in (1, 3, 4):
            t, rss, _ = best([octant, brain, str(levels), "-v"], 3)
            limit = (levels + 1) * voxel_bytes * 1.1
            times[levels] = t
            print(f"  nlevels {levels}: {t:.3f} s, peak {rss / 2**20:.1f} MiB "
                  f"(limit {limit / 2**20:.1f} MiB) {'ok' if rss <= limit else 'OVER'}")
            ok &= rss <= limit
        ratio = times[4] / times[1]
        print(f"  nlevels 4 / nlevels 1: {ratio:.2f} (limit 6) {'ok' if ratio <= 6 else 'OVER'}")
        ok &= ratio <= 6
        os.remove(brain)

        ok &= sixteen_bit_phantom(octant, phantom, tmp)

        big = os.path.join(tmp, "big.scene")
        run([phantom, "ellipsoid", big, "-size", "512", "512", "512", "-radii", "200", "150", "120",
             "-tilt", "30", "20", "-value", "200", "-ramp"])
        voxel_bytes = 512 ** 3
        print("phantom scene: 512 x 512 x 512 x 8 bits, tilted ellipsoid with a weight ramp")
        for levels in (1, 3):
            t, rss, out = best([octant, big, str(levels), "-v"], 3)
            limit = (levels + 1) * voxel_bytes * 1.1
            times[("big", levels)] = t
            print(f"  nlevels {levels}: {t:.3f} s, peak {rss / 2**20:.1f} MiB "
                  f"(limit {limit / 2**20:.1f} MiB) {'ok' if rss <= limit else 'OVER'}")
            ok &= rss <= limit
            if levels == 1:
                first = out

        # Each reference run is a fresh interpreter, as each program run is a fresh process; a
        # second computation in the same interpreter reuses memory already mapped (warm).
        cold, warm = [], []
        for _ in range(2):
            child = subprocess.run([sys.executable, __file__, "--numpy", big], capture_output=True,
                                   check=True, text=True).stdout.split()
            cold.append(float(child[0]))
            warm.append(float(child[1]))
            centre, eigen = np.array(child[2:5], float), np.array(child[5:8], float)
        numpy_seconds = min(cold)
        speedup = numpy_seconds / times[("big", 1)]
        print(f"  numpy level-0 statistics (voxels in memory): {numpy_seconds:.3f} s in a fresh "
              f"interpreter, {min(warm):.3f} s repeated in the same one")
        print(f"  octant_axes nlevels 1 is {speedup:.1f}x faster than the fresh numpy run "
              f"(target 10x) {'ok' if speedup >= 10 else 'UNDER'}; "
              f"{min(warm) / times[('big', 1)]:.1f}x faster than the repeated one")
        ok &= speedup >= 10
        got_centre, got_eigen = reported(first)
        agree = np.allclose(got_centre, centre, atol=2e-6 * 512) and np.allclose(
            got_eigen, eigen, rtol=1e-5, atol=1e-5)
        print(f"  centre {got_centre} / numpy {centre}; eigenvalues {got_eigen} / numpy {eigen}: "
              f"{'agree' if agree else 'DIFFER'}")
        ok &= agree
    return 0 if ok else 1


def numpy_child(path):
    """Prints the time of a first and a second level-0 computation, then the centre and the
    eigenvalues, for the 512^3 scene at path."""
    vol = scene_voxels(path, (512, 512, 512))
    locations = np.arange(512, dtype=np.float64)
    seconds = []
    for _ in range(2):
        start = time.perf_counter()
        _, centre, eigen = numpy_level0(vol, 1.0, 1.0, locations)
        seconds.append(time.perf_counter() - start)
    print(*seconds, *centre, *eigen)


if __name__ == "__main__":
    if sys.argv[1] == "--numpy":
        numpy_child(sys.argv[2])
    else:
        sys.exit(main())
