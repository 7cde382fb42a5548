#!/usr/bin/env bash
# Installs the kit into a temporary prefix, builds a small outside program against it through the
# CMake package and through pkg-config, and runs both on a scene.
set -euo pipefail
build=$1 source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
. "$work/prefix/share/koralin/koralin-env.sh"
[[ $KORALIN_ENV == "$work/prefix/share/koralin" ]] || { echo "KORALIN_ENV is $KORALIN_ENV"; exit 1; }
[[ $(command -v scene_phantom) == "$work/prefix/bin/scene_phantom" ]] || { echo "PATH lacks the prefix"; exit 1; }
if [[ -d $work/prefix/lib/python3/dist-packages/koralin ]]; then
  got=$(cd / && /usr/bin/python3 -c 'import koralin; print(koralin.__file__)' 2>&1) ||
    { echo "import koralin failed after koralin-env.sh: $got"; exit 1; }
  [[ $got == "$work/prefix/"* ]] || { echo "koralin imported from $got"; exit 1; }
fi
libdir=$(dirname "$(find "$work/prefix" -name 'libkoralin_image.so.*.*' | head -n 1)")
soname=$(objdump -p "$libdir"/libkoralin_image.so | awk '/SONAME/ {print $2}')
[[ $soname == libkoralin_image.so.0 ]] || { echo "SONAME is $soname"; exit 1; }
[[ -f $libdir/libkoralin_image.a ]] || { echo "no static library"; exit 1; }
if find "$work/prefix/include" -name 'k_internal.h' | grep -q .; then
  echo "an internal header was installed"; exit 1
fi
if nm -D --defined-only "$libdir/libkoralin_image.so" | c++filt | grep -q ' k_'; then
  echo "internal routines are exported"; exit 1
fi

scene_phantom ellipsoid "$work/e.scene" -size 20 16 12 > /dev/null
expected="20 x 16, 12 slices"

cmake -S "$source_dir/packaging/tests/outside" -B "$work/outside" \
  -DCMAKE_PREFIX_PATH="$work/prefix" > "$work/configure.log"
cmake --build "$work/outside" > "$work/build.log"
got=$(LD_LIBRARY_PATH=$libdir "$work/outside/scene_size" "$work/e.scene")
[[ $got == "$expected" ]] || { echo "CMake-built program printed: $got"; exit 1; }

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
c++ -std=c++17 -o "$work/scene_size_pc" "$source_dir/packaging/tests/outside/scene_size.cpp" \
  $(pkg-config --cflags --libs koralin)
got=$(LD_LIBRARY_PATH=$libdir "$work/scene_size_pc" "$work/e.scene")
[[ $got == "$expected" ]] || { echo "pkg-config-built program printed: $got"; exit 1; }
[[ $(pkg-config --modversion koralin) == "$3" ]] || { echo "koralin.pc has another version"; exit 1; }

# A prefix moved as a whole: its programs find their dictionaries from their own folder, in an
# environment that names nothing of the kit.
mv "$work/prefix" "$work/moved"
atlas=/usr/share/mricron/templates/aal.nii.gz
[[ -r $atlas ]] || atlas=$work/e.scene
got=$(env -i PATH=/usr/bin:/bin "$work/moved/bin/octant_table" "$atlas" --labels 2>&1) ||
  { echo "octant_table of a moved prefix failed: $got"; exit 1; }
[[ $got == label,* ]] || { echo "octant_table of a moved prefix printed: $got"; exit 1; }
echo "installed library works through CMake and pkg-config; a moved prefix finds its dictionaries"
