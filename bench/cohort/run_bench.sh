#!/usr/bin/env bash
# Benchmark of koralin_cohort against a shell loop over the same programs: 200 and 2,000 synthetic
# subjects on the same number of local cores, and the time to plan 10,000 subjects (a dry run).
# $1 is the folder of the built programs (a Release build: make build); more arguments go to
# cohort_bench.py (--cores N, --sizes N ..., --plan N). Needs Snakemake, python3-nibabel and xargs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
shift || true
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
exec "${PYTHON:-/usr/bin/python3}" "$here/cohort_bench.py" "$bin" "$@"
