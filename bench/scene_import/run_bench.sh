#!/usr/bin/env bash
# scene_import --nifti of a compressed brain beside its floors: the same file decompressed in memory
# by each deflate library (inflate_floor), gzip -dc as a whole process, and a plain read of the
# file. $1 is the folder of the built programs (-DKORALIN_BENCH=ON), $2 the .nii.gz (default
# mricron-data's ch2better), $3 the runs. Whole processes run in turns; best and median printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
file=${2:-/usr/share/mricron/templates/ch2better.nii.gz}
runs=${3:-11}
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$bin/inflate_floor" "$file" "$runs"
names=("scene_import --nifti FILE --bits 8" "gzip -dc FILE > /dev/null" "cat FILE > /dev/null")
commands=("$bin/scene_import --nifti $file --bits 8 -o $out/scene"
  "gzip -dc $file" "cat $file")
declare -A times
for ((r = 0; r < runs; r++)); do
  for i in "${!commands[@]}"; do
    start=$EPOCHREALTIME
    ${commands[$i]} >/dev/null
    end=$EPOCHREALTIME
    times[$i]+="$(echo "($end - $start) * 1000" | bc -l) "
  done
done
echo "whole processes, in turns, best and median of $runs:"
for i in "${!commands[@]}"; do
  read -r best median < <(tr ' ' '\n' <<<"${times[$i]}" | grep . | sort -g |
    awk '{v[NR] = $1} END {printf "%.1f %.1f\n", v[1], v[int((NR + 1) / 2)]}')
  printf '  %-36s %8s %8s ms\n' "${names[$i]}" "$best" "$median"
done
