#!/bin/bash
# Runs every harness for the same time, all at once, each from a copy of its seed corpus:
#   bash fuzz/run_fuzzers.sh BIN_DIR WORK_DIR SECONDS [PROCESSES_PER_HARNESS]
# BIN_DIR holds the *_fuzzer programs of a fuzz build; WORK_DIR receives per harness the grown
# corpus, the log and any crashing input (crash-*, oom-*, timeout-*). With one process a harness
# stops at its first finding; with more it runs in fork mode and keeps going. The status is 1 when
# any harness found something (slow-unit-* files, inputs that took over 10 s, are only noted).
set -uo pipefail
bin=$(realpath "$1")
work=$2
seconds=$3
processes=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
# Every harness the build made: fuzz/CMakeLists.txt is the one list of them.
harnesses=$(cd "$bin" && for f in *_fuzzer; do echo "${f%_fuzzer}"; done)

# The image library takes at most 1 GiB for one header list, and a structure header holds several;
# an allocation beyond the malloc limit means an input claimed more than it holds.
limits="-malloc_limit_mb=2048 -rss_limit_mb=4096 -timeout=30"
for name in $harnesses; do
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  cp -n "$here/corpus/$name"/* "$work/$name/corpus/"
  mode=()
  if [ "$processes" -gt 1 ]; then
    mode=(-fork="$processes" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  "$bin/${name}_fuzzer" "${mode[@]}" $limits -max_total_time="$seconds" -close_fd_mask=3 \
    -artifact_prefix="$work/$name/findings/" "$work/$name/corpus" >"$work/$name/log.txt" 2>&1 &
done
wait

status=0
for name in $harnesses; do
  summary=$(grep -E '^#[0-9]+' "$work/$name/log.txt" | tail -1)
  findings=$(ls "$work/$name/findings" | grep -vc '^slow-unit-')
  echo "$name: $findings finding(s); ${summary:-no progress line}"
  [ "$findings" -eq 0 ] || status=1
done
exit $status
