#!/usr/bin/env bash
# octant_table against scikit-image regionprops on the AAL atlas (table_bench.py says what is
# timed). $1 is the folder of the built programs (a Release build). Needs mricron-data,
# python3-skimage, GNU time and taskset.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
# Debian's interpreter, which has python3-skimage and numpy.
exec "${PYTHON:-/usr/bin/python3}" "$here/table_bench.py" "$bin"
