#!/usr/bin/env bash
# What octant_table's later columns cost (columns_bench.py says what is timed). $1 is the folder of
# the built programs (a Release build), $2 optionally that of an earlier build to time the table
# without them. Needs mricron-data.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
earlier=()
if [[ $# -ge 2 ]]; then earlier=("$(cd "$2" && pwd)"); fi
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
exec "${PYTHON:-/usr/bin/python3}" "$here/columns_bench.py" "$bin" "${earlier[@]}"
