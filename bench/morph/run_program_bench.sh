#!/usr/bin/env bash
# Whole-process time and peak memory of morph on a side^3 1-bit scene (a ball in noise), beside
# scipy.ndimage doing the same work as a whole process: np.load, binary_dilation or
# binary_erosion (border_value=1) with the 3x3x3 element, np.save. Each time is the best of RUNS
# (default 3) runs; the ratios are morph's time to scipy's and morph's peak memory to the packed
# scene. When scene_to_raw is built (with the tests), the +27 and -27 results are compared with
# scipy's voxel by voxel.
# Usage: bench/morph/run_program_bench.sh <bin folder> [side]
set -euo pipefail
bin=${1:?usage: run_program_bench.sh <bin folder> [side]}
side=${2:-512}
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One byte of 0 or 1 per voxel, as scene_import takes 1-bit raw data, and the same as .npy
# (Debian's numpy and scipy, beside /usr/bin/python3).
/usr/bin/python3 - "$side" "$work/in.raw" "$work/in.npy" <<'PY'
import sys
import numpy as np
n = int(sys.argv[1])
z, y, x = np.ogrid[:n, :n, :n]
ball = (x - n / 2) ** 2 + (y - n / 2) ** 2 + (z - n / 2) ** 2 < (n / 3) ** 2
noise = np.random.default_rng(1).random((n, n, n)) < 0.05
voxels = ball ^ noise
voxels.astype(np.uint8).tofile(sys.argv[2])
np.save(sys.argv[3], voxels)
PY
"$bin/scene_import" --raw "$work/in.raw" --size "$side" "$side" "$side" --bits 1 -o "$work/in.BIM"
rm "$work/in.raw"
cat >"$work/scipy_step.py" <<'PY'
import sys
import numpy as np
from scipy import ndimage
voxels = np.load(sys.argv[1])
element = ndimage.generate_binary_structure(3, 3)
if sys.argv[3] == "+":
    out = ndimage.binary_dilation(voxels, structure=element)
else:
    out = ndimage.binary_erosion(voxels, structure=element, border_value=1)
np.save(sys.argv[2], out)
PY

# Best wall time in seconds of $runs runs of the command, from bash's microsecond clock.
best_time() {
  local best=""
  for ((r = 0; r < runs; r++)); do
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local stop=$EPOCHREALTIME
    best=$(awk -v a="$start" -v b="$stop" -v best="$best" \
      'BEGIN { t = b - a; if (best == "" || t < best) best = t; printf "%.4f", best }')
  done
  echo "$best"
}

packed_kib=$(((side * side + 7) / 8 * side / 1024))
printf '%-5s %9s %9s %7s %10s %7s\n' op "morph s" "scipy s" ratio "peak KiB" "/packed"
for op in +27 -27 +7 -7 +19 +5 -9; do
  morph_s=$(best_time "$bin/morph" "$work/in.BIM" "$work/out.BIM" "$op" 2)
  /usr/bin/time -f '%M' -o "$work/peak" "$bin/morph" "$work/in.BIM" "$work/out.BIM" "$op" 2
  peak=$(cat "$work/peak")
  scipy_s=- ratio=-
  if [[ $op == ?27 ]]; then
    scipy_s=$(best_time /usr/bin/python3 "$work/scipy_step.py" "$work/in.npy" "$work/ref.npy" \
      "${op:0:1}")
    ratio=$(awk -v a="$morph_s" -v b="$scipy_s" 'BEGIN { printf "%.3f", a / b }')
    if [[ -x $bin/../tests/bin/scene_to_raw ]]; then
      "$bin/../tests/bin/scene_to_raw" "$work/out.BIM" "$work/out.raw"
      /usr/bin/python3 -c '
import sys, numpy as np
got = np.fromfile(sys.argv[1], dtype=np.uint8).astype(bool)
sys.exit(0 if np.array_equal(got, np.load(sys.argv[2]).ravel()) else "voxels differ from scipy")
' "$work/out.raw" "$work/ref.npy"
    fi
  fi
  printf '%-5s %9s %9s %7s %10s %7s\n' "$op" "$morph_s" "$scipy_s" "$ratio" "$peak" \
    "$(awk -v a="$peak" -v b="$packed_kib" 'BEGIN { printf "%.2f", a / b }')"
done
