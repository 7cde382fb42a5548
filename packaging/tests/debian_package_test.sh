#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root without installing it, runs every
# program's --version from there, and has lintian check the package. As root, where no koralin
# package is installed, it also installs the package with dpkg, runs it with nothing set and purges
# it, which must leave nothing behind.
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
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
for needed in usr/share/koralin/FILES/SCENE_V1.0.SPC usr/include/koralin/imagelib.h \
  usr/share/man/man3/imagelib.3.gz etc/profile.d/koralin.sh usr/share/koralin/koralin-env.sh \
  "usr/lib/$multiarch/libkoralin_image.so.0" "usr/lib/$multiarch/pkgconfig/koralin.pc" \
  usr/share/doc/koralin/examples/slurm-one-node.sh; do
  [[ -e $work/root/$needed ]] || { echo "the package lacks /$needed"; status=1; }
done
# Programs of the unpacked root find the root's dictionaries, with nothing set; a NIfTI atlas
# goes straight in where Debian's mricron-data is installed.
"$work/root/usr/bin/scene_phantom" ellipsoid "$work/e.scene" -size 12 10 8 > /dev/null
atlas=/usr/share/mricron/templates/aal.nii.gz
[[ -r $atlas ]] || atlas=$work/e.scene
got=$(env -i PATH=/usr/bin:/bin "$work/root/usr/bin/octant_table" "$atlas" --labels 2>&1) ||
  { echo "octant_table without KORALIN_ENV failed: $got"; status=1; }
grep -q 'KORALIN_ENV="/usr/share/koralin"' "$work/root/usr/share/koralin/koralin-env.sh" ||
  { echo "koralin-env.sh does not name /usr"; status=1; }
# Errors fail, and so does any warning but the two of shipping the library in the kit's one
# package rather than in a library package and a development package of its own.
if command -v lintian > /dev/null; then
  found=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^(E|W):' |
    grep -vE ': (link-to-shared-library-in-wrong-package|package-name-doesnt-match-sonames) ' || true)
  [[ -z $found ]] || { echo "lintian: $found"; status=1; }
else
  echo "lintian is not installed: the package's policy check was skipped"
fi

installed_check() {
  dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; dpkg --purge koralin > /dev/null 2>&1 || true; return 1; }
  local got
  got=$(cd "$work" && env -i PATH=/usr/bin:/bin octant_table "$atlas" --labels 2>&1) ||
    { echo "installed octant_table without KORALIN_ENV failed: $got"; status=1; }
  if [[ -d /usr/lib/python3/dist-packages/koralin ]]; then
    got=$(cd / && env -i PATH=/usr/bin:/bin python3 -c 'import koralin; print(koralin.__file__)' 2>&1) ||
      { echo "import koralin failed: $got"; status=1; }
  fi
  dpkg --purge koralin > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; status=1; }
  for left in /usr/lib/python3/dist-packages/koralin /usr/share/koralin /usr/share/doc/koralin \
    /etc/profile.d/koralin.sh "/usr/lib/$multiarch/cmake/Koralin" /usr/include/koralin; do
    [[ ! -e $left ]] || { echo "left after purge: $left"; status=1; }
  done
}
if ((EUID != 0)) || ! command -v dpkg > /dev/null; then
  echo "not root: the package was not installed"
elif dpkg-query -W -f='${Status}' koralin 2>/dev/null | grep -q installed; then
  echo "a koralin package is installed already: it was left alone, and this one not installed"
else
  # One installation at a time, whichever build tree's suite runs this.
  exec 9> /tmp/koralin-dpkg-test.lock
  flock 9
  installed_check || { echo "dpkg -i failed: the installed package was not tried"; status=1; }
fi
exit $status
