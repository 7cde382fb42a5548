#!/usr/bin/env bash
# The main job on the bundled samples; $1 is the folder that holds the built programs.
set -euo pipefail
bin=${1:-build/bin}
here=$(dirname "$0")
echo "== branching: cheapest tree over $here/costs.txt, grown from hub"
"$bin/branching" "$here/costs.txt" -root=hub

# octant_axes reads scene files, whose data dictionaries sit in the source tree.
export KORALIN_ENV=${KORALIN_ENV:-$(cd "$here/.." && pwd)/share/koralin}
out=demo-out
mkdir -p "$out"
echo "== octant_axes: a tilted, weighted ellipsoid, two levels, with its landmark image"
"$bin/scene_phantom" ellipsoid "$out/ellipsoid.scene" -size 64 48 40 -pixel 0.8 0.8 \
  -spacing 1.5 -radii 20 10 12 -tilt 30 15 -value 200 -ramp
"$bin/octant_axes" "$out/ellipsoid.scene" 2 "$out/ellipsoid_landmarks.bim" -v
echo "landmark image of the 9 sector centres: $out/ellipsoid_landmarks.bim"
