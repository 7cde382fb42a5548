#!/usr/bin/env bash
# octant_table --labels beside ITK, scikit-image, scipy and the read floor (table_bench.py says what
# is timed). $1 is the folder of the built programs (a Release build with -DKORALIN_BENCH=ON, for
# ITK's program), $2 the number of runs. Needs mricron-data, python3-skimage, GNU time and taskset
# (scripts/install-deps.sh --bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
export PYTHONPATH=$bin/../python${PYTHONPATH:+:$PYTHONPATH}
# Debian's interpreter, which has python3-skimage and numpy.
exec "${PYTHON:-/usr/bin/python3}" "$here/table_bench.py" "$bin" "${2:-11}"
