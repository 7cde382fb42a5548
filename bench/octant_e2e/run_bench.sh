#!/usr/bin/env bash
# End-to-end benchmark of octant_axes: whole-process time and peak memory on a brain scene, a 16-bit
# and an 8-bit 512^3 phantom, and the level-0 statistics against numpy. $1 is the folder of the
# built programs (a Release build: make build). OCTANT_REFERENCE=<folder of another build's
# programs> also times that build on the 16-bit phantom and checks that it prints the same
# reports. Needs python3-numpy and GNU time; uses mricron-data's ch2bet.nii.gz when installed, a
# phantom of the same size otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
export KORALIN_ENV=${KORALIN_ENV:-$here/../../share/koralin}
# Debian's interpreter, which has python3-numpy.
# OpenBLAS kernel overrides slow a current numpy down; the reference runs without them.
exec env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "${PYTHON:-/usr/bin/python3}" "$here/octant_e2e.py" "$bin"
