#!/usr/bin/env bash
# Copies a 1 GiB chunk at offset 512 MiB of a 2 GiB file (in page cache) with chunk_copy and with
# dd, to /dev/null and through a pipe; prints the best of a few runs, the ratios to dd and the
# peak memory of chunk_copy. Usage: run.sh [path/to/chunk_copy] (default build/bin/chunk_copy).
set -euo pipefail

bin=${1:-"$(dirname "$0")/../../build/bin/chunk_copy"}
runs=${RUNS:-5}
offset=$((512 << 20))
size=$((1 << 30))

work=$(mktemp -d "${TMPDIR:-/tmp}/chunk-copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/source.bin
head -c $((2 << 30)) /dev/urandom >"$file"
cat "$file" >/dev/null # into the page cache

# Best wall time in seconds over $runs runs of the shell command $1.
best_time() {
  local best=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    bash -c "$1"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  echo "$best"
}

cc="'$bin' $offset $size '$file' 2>/dev/null"
dd="dd if='$file' bs=1M iflag=skip_bytes,count_bytes skip=$offset count=$size status=none"

cc_null=$(best_time "$cc >/dev/null")
dd_null=$(best_time "$dd of=/dev/null")
cc_pipe=$(best_time "$cc | cat >/dev/null")
dd_pipe=$(best_time "$dd | cat >/dev/null")

printf '%-22s %8s %8s %7s\n' "1 GiB chunk" "chunk_copy" "dd" "ratio"
printf '%-22s %8.3fs %7.3fs %7.2f\n' "to /dev/null" "$cc_null" "$dd_null" "$(echo "$cc_null / $dd_null" | bc -l)"
printf '%-22s %8.3fs %7.3fs %7.2f\n' "through a pipe" "$cc_pipe" "$dd_pipe" "$(echo "$cc_pipe / $dd_pipe" | bc -l)"

# Peak resident memory of chunk_copy itself (GNU time's %M, in KiB).
/usr/bin/time -f '%M' -o "$work/peak" "$bin" $offset $size "$file" >/dev/null 2>/dev/null
echo "peak memory of chunk_copy: $(cat "$work/peak") KiB"
