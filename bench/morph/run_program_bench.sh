#!/usr/bin/env bash
# Whole-program time and peak memory of morph on a 512^3 1-bit scene, 26-neighbourhood dilation
# and erosion, from reading the scene to the renamed result.
# Usage: bench/morph/run_program_bench.sh <bin folder> [side]
set -euo pipefail
bin=${1:?usage: run_program_bench.sh <bin folder> [side]}
side=${2:-512}
here=$(cd "$(dirname "$0")" && pwd)
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A ball in a noisy background: one byte of 0 or 1 per voxel, as scene_import takes 1-bit raw data
# (Debian's numpy, beside /usr/bin/python3).
/usr/bin/python3 - "$side" "$work/in.raw" <<'PY'
import sys
import numpy as np
n = int(sys.argv[1])
z, y, x = np.ogrid[:n, :n, :n]
ball = (x - n / 2) ** 2 + (y - n / 2) ** 2 + (z - n / 2) ** 2 < (n / 3) ** 2
noise = np.random.default_rng(1).random((n, n, n)) < 0.05
(ball ^ noise).astype(np.uint8).tofile(sys.argv[2])
PY
"$bin/scene_import" --raw "$work/in.raw" --size "$side" "$side" "$side" --bits 1 -o "$work/in.BIM"
rm "$work/in.raw"
for op in +27 -27 +7 +19; do
  /usr/bin/time -f "morph $op on ${side}^3 1-bit: %e s elapsed, %M KiB peak" \
    "$bin/morph" "$work/in.BIM" "$work/out.BIM" "$op" 2
done
