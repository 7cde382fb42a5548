#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root without installing it, runs every
# program's --version from there, and has lintian check the package.
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(find "$work/out" -maxdepth 1 -name 'koralin_*.deb')
dpkg-deb -x "$deb" "$work/root"
status=0
count=0
for program in "$work/root/usr/bin"/*; do
  name=$(basename "$program")
  got=$("$program" --version 2>&1) || { echo "$name --version failed: $got"; status=1; continue; }
  [[ $got == "$name (Koralin) $version" ]] || { echo "$name --version printed: $got"; status=1; }
  [[ -f $work/root/usr/share/man/man1/$name.1.gz ]] || { echo "no manual page for $name"; status=1; }
  count=$((count + 1))
done
((count >= 10)) || { echo "only $count programs in the package"; status=1; }
for needed in usr/share/koralin/FILES/SCENE_V1.0.SPC usr/include/koralin/imagelib.h \
  usr/share/man/man3/imagelib.3.gz etc/profile.d/koralin.sh usr/share/koralin/koralin-env.sh; do
  [[ -e $work/root/$needed ]] || { echo "the package lacks /$needed"; status=1; }
done
# Programs of the unpacked root find the root's dictionaries, with nothing set.
"$work/root/usr/bin/scene_phantom" ellipsoid "$work/e.scene" -size 12 10 8 > /dev/null
got=$(env -i PATH=/usr/bin:/bin "$work/root/usr/bin/octant_table" "$work/e.scene" --labels 2>&1) ||
  { echo "octant_table without KORALIN_ENV failed: $got"; status=1; }
grep -q 'KORALIN_ENV="/usr/share/koralin"' "$work/root/usr/share/koralin/koralin-env.sh" ||
  { echo "koralin-env.sh does not name /usr"; status=1; }
if command -v lintian > /dev/null; then
  errors=$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep '^E:' || true)
  [[ -z $errors ]] || { echo "lintian: $errors"; status=1; }
else
  echo "lintian is not installed: the package's policy check was skipped"
fi
exit $status
