#!/usr/bin/env bash
# The main job on the bundled samples; $1 is the folder that holds the built programs.
set -euo pipefail
bin=${1:-build/bin}
here=$(dirname "$0")
echo "== branching: cheapest tree over $here/costs.txt, grown from hub"
"$bin/branching" "$here/costs.txt" -root=hub
