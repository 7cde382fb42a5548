#!/usr/bin/env bash
# Whole-process wall time and peak memory of branching on complete graphs of 1000, 2000 and 3000
# nodes with random costs, with and without a root, beside a bare strtod pass over the same text
# and, when it was built, the LEMON reference. Each figure is the best of a few runs (RUNS, 3).
# Usage: run_bench.sh [build-dir] [sizes...]   (the build must have -DKORALIN_BENCH=ON)
set -euo pipefail
build=${1:-build}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 2000 3000)
bin=$build/bin
runs=${RUNS:-3}
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time, Debian package time)" >&2; exit 1; }
for tool in branching make_cost_table strtod_pass; do
  [[ -x $bin/$tool ]] || { echo "missing $bin/$tool: build with -DKORALIN_BENCH=ON" >&2; exit 1; }
done
have_lemon=0
[[ -x $bin/lemon_reference ]] && have_lemon=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "wall-seconds peak-KB cpu-seconds", each the best of $runs runs of the command; its stdout
# goes to $work/out. Wall time is taken from bash's microsecond clock around a bare run, since GNU
# time's %e has 10 ms steps, a sixth of a 1000-node run; GNU time, in a separate run, gives the
# peak memory and the cpu time (user + system, steadier than wall time on a busy machine).
measure() {
  local best_s="" best_kb="" best_cpu=""
  for ((r = 0; r < runs; r++)); do
    local start=$EPOCHREALTIME
    "$@" >"$work/out"
    local stop=$EPOCHREALTIME
    s=$(awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.4f", b - a }')
    /usr/bin/time -f "%M %U %S" -o "$work/time" "$@" >/dev/null
    read -r kb user sys <"$work/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [[ -z $best_s ]] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$s
    fi
    if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
      best_cpu=$cpu
    fi
    if [[ -z $best_kb || $kb -lt $best_kb ]]; then best_kb=$kb; fi
  done
  echo "$best_s $best_kb $best_cpu"
}

printf '%-6s %-6s %8s %8s %8s %8s %9s %8s %9s %s\n' N root "wall s" "cpu s" "peak MB" "B/edge" \
  "strtod s" "lemon s" "lemon MB" totals
declare -A wall cpu_time
for n in "${sizes[@]}"; do
  table=$work/costs-$n.txt
  "$bin/make_cost_table" "$n" 1 >"$table"
  read -r strtod_s _ < <(measure "$bin/strtod_pass" "$table")
  for mode in none n0; do
    args=("$table")
    lemon_args=("$table")
    if [[ $mode == n0 ]]; then
      args+=(-root=n0)
      lemon_args+=(0)
    fi
    read -r s kb cpu < <(measure "$bin/branching" "${args[@]}")
    ours=$(tail -n 1 "$work/out")
    wall[$n-$mode]=$s
    cpu_time[$n-$mode]=$cpu
    lemon_s=- lemon_mb=- same=-
    if ((have_lemon)); then
      read -r lemon_s lemon_kb _ < <(measure "$bin/lemon_reference" "${lemon_args[@]}")
      lemon_mb=$((lemon_kb / 1024))
      # The totals are summed in different orders, so they may differ in the last printed digit.
      same=$(awk -v a="${ours##* }" -v b="$(tail -n 1 "$work/out" | awk '{ print $NF }')" \
        'BEGIN { d = a - b; if (d < 0) d = -d; print (d <= 1e-5 * (a < 0 ? -a : a) + 1e-9) ? "equal" : "DIFFER " a " " b }')
    fi
    per_edge=$(awk -v kb="$kb" -v n="$n" 'BEGIN { printf "%.1f", kb * 1024 / (n * (n - 1)) }')
    printf '%-6s %-6s %8s %8s %8s %8s %9s %8s %9s %s\n' "$n" "$mode" "$s" "$cpu" $((kb / 1024)) \
      "$per_edge" "$strtod_s" "$lemon_s" "$lemon_mb" "$same"
  done
  rm -f "$table"
done
((have_lemon)) || echo "(LEMON reference not built: install liblemon-dev and reconfigure)"
if [[ -n ${wall[1000-none]:-} && -n ${wall[3000-none]:-} ]]; then
  for mode in none n0; do
    awk -v a="${wall[3000-$mode]}" -v b="${wall[1000-$mode]}" -v c="${cpu_time[3000-$mode]}" \
      -v d="${cpu_time[1000-$mode]}" -v m="$mode" 'BEGIN { printf "root %s: 3000 / 1000 nodes: wall %.2f, cpu %.1f (N^2 would be 9)\n", m, a / b, c / d }'
  done
fi
