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
"$bin/octant_axes" "$out/ellipsoid.scene" 2 "$out/ellipsoid_landmarks.bim" -v |
  tee "$out/ellipsoid_report.txt"
echo "landmark image of the 9 sector centres: $out/ellipsoid_landmarks.bim"
"$bin/scene_view" "$out/ellipsoid.scene" -l "$out/ellipsoid_landmarks.bim" \
  -a "$out/ellipsoid_report.txt" --mip -o "$out/ellipsoid.png"
echo "picture of the projections, landmarks and axes: $out/ellipsoid.png"

echo "== iterop and morph: a 1-bit torus grown by two 6-neighbourhood dilations"
"$bin/scene_phantom" torus "$out/torus.bim" -size 64 64 32 -bits 1 -radii 18 5 0
PATH="$bin:$PATH" "$bin/iterop" "$out/torus.bim" "$out/torus_grown.bim" +7 2
echo "before:"
"$bin/scene_info" "$out/torus.bim" | grep -E '^value range'
echo "after (scene_info of the result):"
"$bin/scene_info" "$out/torus_grown.bim"

# A real brain from Debian's mricron-data, which the package step installs.
brain=/usr/share/mricron/templates/ch2bet.nii.gz
if [[ -r $brain ]]; then
  echo "== a real brain: $brain imported, described in two levels and drawn"
  "$bin/scene_import" --nifti "$brain" --bits 8 -o "$out/brain.scene"
  "$bin/scene_info" "$out/brain.scene"
  "$bin/octant_axes" "$out/brain.scene" 2 "$out/brain_landmarks.bim" -v >"$out/brain_report.txt"
  head -n 7 "$out/brain_report.txt"
  "$bin/scene_view" "$out/brain.scene" -l "$out/brain_landmarks.bim" \
    -a "$out/brain_report.txt" --mip -o "$out/brain.png"
  echo "picture: $out/brain.png"
fi
