"""What the later columns cost octant_table: all AAL labels at one level, as a whole process, with
every column that needs an option (--orient, --image ch2bet) against the table without them.

The atlas and the brain of mricron-data are imported with scene_import into a temporary folder.
Timed, best of RUNS runs taken in turns: octant_table <atlas> --labels, and the same with
--orient --image <brain>; both with the table written to a file. With a second folder of
programs (an earlier build), the table without the options is that build's, and it is timed in
the same turns. Goal: with every column at most 1.5 x without.

Usage: columns_bench.py BIN [EARLIER_BIN]
"""

import os
import subprocess
import sys
import tempfile
import time

TEMPLATES = "/usr/share/mricron/templates"
RUNS = int(os.environ.get("RUNS", "31"))


def seconds(args):
    start = time.perf_counter()
    proc = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({proc.returncode}): {proc.stderr.decode()}")
    return elapsed


def main():
    bin_dir = sys.argv[1]
    without_bin = os.path.join(sys.argv[2] if len(sys.argv) > 2 else bin_dir, "octant_table")
    with tempfile.TemporaryDirectory() as tmp:
        atlas, brain, table = (os.path.join(tmp, n) for n in ("aal.scene", "brain.scene", "t.csv"))
        for source, target in (("aal", atlas), ("ch2bet", brain)):
            subprocess.run([os.path.join(bin_dir, "scene_import"), "--nifti",
                            f"{TEMPLATES}/{source}.nii.gz", "--bits", "8", "-o", target],
                           check=True)
        runs = {
            "without": [without_bin, atlas, "--labels", "-o", table],
            "with": [os.path.join(bin_dir, "octant_table"), atlas, "--labels", "--orient",
                     "--image", brain, "-o", table],
        }
        best = {name: float("inf") for name in runs}
        for _ in range(RUNS):
            for name, args in runs.items():
                best[name] = min(best[name], seconds(args))
    ratio = best["with"] / best["without"]
    print(f"AAL, 116 labels, 1 level, whole process, best of {RUNS}")
    print(f"  without the later columns' options   {best['without'] * 1e3:6.1f} ms"
          + ("  (earlier build)" if len(sys.argv) > 2 else ""))
    print(f"  --orient --image ch2bet               {best['with'] * 1e3:6.1f} ms")
    print(f"  ratio {ratio:.2f} (goal: at most 1.5)")


if __name__ == "__main__":
    main()
