#!/bin/bash
# Writes the seed corpora of the harnesses into fuzz/corpus/, from the programs of a normal build:
#   bash fuzz/make_seeds.sh build/bin
# Every seed is small: headers of each data kind, tiny scenes of each voxel depth, short cost
# tables and a few command lines of each utility (arguments separated by zero bytes).
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
export KORALIN_ENV=$here/../share/koralin

mkdir -p "$corpus"/{read_header,octant_axes,branching,chunk_copy,best_label,iterop,label_names,table_request,nifti_import,gzip_range,axes_report}

for kind in scene structure display; do
  "$bin/../tests/bin/write_sample_header" "$kind" "$corpus/read_header/$kind"
done

# Scenes of a few voxels: every depth, one and several slices, an offset domain and a ramp.
make_scene() {
  local name=$1 shape=$2
  shift 2
  "$bin/scene_phantom" "$shape" "$corpus/octant_axes/$name" "$@" >/dev/null
}
make_scene ellipsoid_1bit ellipsoid -size 6 5 4 -bits 1
make_scene ellipsoid_8bit ellipsoid -size 5 5 3 -bits 8 -tilt 30 20
make_scene torus_16bit torus -size 6 6 2 -bits 16 -ramp -value 300
make_scene blobs_one_slice blobs -size 7 3 1 -bits 8 -origin 100 0 0 -pixel 0.5 2
cp "$corpus/read_header/scene" "$corpus/octant_axes/header_only"

printf '3 nodes\na b c\n0 1 5\n2 0 1\n3 4 0\n' >"$corpus/branching/three"
printf '4\nw x y z\n0 1 1 1\n1 0 1 1\n1 1 0 1\n1 1 1 0\n' >"$corpus/branching/ties"
printf '2 nodes\na  b\n0 -1.5e3\n2.25 0\n' >"$corpus/branching/empty_name"
printf '1 nodes\nonly\n7\n' >"$corpus/branching/one"
printf '0 nodes\n\n' >"$corpus/branching/none"

# A command line: every argument followed by a zero byte.
args() {
  local out=$1
  shift
  printf '%s\0' "$@" >"$out"
}
args "$corpus/chunk_copy/offset_only" 10
args "$corpus/chunk_copy/stdin" 10 20
args "$corpus/chunk_copy/suffixes" 100k 1e3 file
args "$corpus/chunk_copy/from_end" '  7.5' 3.75 file -e

args "$corpus/best_label/four" a b c d 0.1 0.2 0.2 0.3 0.5 0.4 0.3 0.6
args "$corpus/best_label/all_fn_one" p q 1.5 2 1 1
args "$corpus/best_label/suffix" x y z 0.5abc 1e-3 0 0.25 0.75 0

args "$corpus/iterop/three_runs" in.BIM out.BIM +5 3
args "$corpus/iterop/slash_in_extension" in d/x.b -27 ' -2'
args "$corpus/iterop/short_output" 'a b' abc +9 1x

args "$corpus/table_request/labels_and_names" scene --labels 37,38,2,37 --names aal.txt --levels 2
args "$corpus/table_request/labels_after" --labels 5 atlas.scene --json -o out.csv
args "$corpus/table_request/labels_equals" --labels=1,65535 s --names=n

# Lookup files: the head of a real atlas's (mricron-data), CR LF line ends, blanks and extra fields.
head -c 600 /usr/share/mricron/templates/aal.nii.txt >"$corpus/label_names/aal_head"
printf '0 Clear\r\n1\tLeft thing 255 0 0\r\n\r\n65535 last\r\n' >"$corpus/label_names/crlf"

# NIfTI files and verbose reports of tiny scenes.
scene=$(mktemp)
trap 'rm -f "$scene"' EXIT
"$bin/scene_phantom" ellipsoid "$scene" -size 5 4 3 -bits 8 -tilt 20 10 >/dev/null
"$bin/scene_export" "$scene" -o "$corpus/nifti_import/ellipsoid_8bit.nii"
"$bin/octant_axes" "$scene" 2 -v >"$corpus/axes_report/ellipsoid_two_levels"
"$bin/scene_phantom" torus "$scene" -size 6 6 2 -bits 16 -ramp -value 300 >/dev/null
"$bin/scene_export" "$scene" -o "$corpus/nifti_import/torus_16bit.nii"
"$bin/octant_axes" "$scene" 1 -v >"$corpus/axes_report/torus_one_level"

# Compressed contents long enough for the decompressor's stretch: one gzip member, and two.
text=/usr/share/mricron/templates/aal.nii.txt
head -c 6000 "$text" | gzip -9 -n >"$corpus/gzip_range/one_member"
{ head -c 3000 "$text" | gzip -1 -n; head -c 3000 "$text" | gzip -9 -n; } \
  >"$corpus/gzip_range/two_members"
