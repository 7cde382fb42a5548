#!/usr/bin/env bash
# The package as pip installs it: `pip install --no-build-isolation .` into a fresh virtual
# environment that sees Debian's packages, then the import, the Python page's example and the package's
# tests there; `pip wheel .` makes a wheel that holds the extension and the dictionaries.
# Exits 77 (skipped) where the venv module is not installed.
set -euo pipefail
source_dir=$1 bin_dir=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$python" -m venv --system-site-packages "$work/venv" > "$work/venv.log" 2>&1; then
  echo "skipped: $python -m venv does not work here (Debian's python3-venv): $(tail -n 1 "$work/venv.log")"
  exit 77
fi
venv=$work/venv/bin
offline=(--no-build-isolation --no-index --no-deps --disable-pip-version-check)
"$venv/pip" install "${offline[@]}" "$source_dir" > "$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log"; exit 1; }
"$venv/pip" wheel "${offline[@]}" -w "$work/wheels" "$source_dir" > "$work/wheel.log" 2>&1 ||
  { tail -n 30 "$work/wheel.log"; exit 1; }
listing=$("$venv/python" -m zipfile -l "$work"/wheels/koralin-*.whl)
for member in koralin/__init__.py koralin/py.typed koralin/FILES/SCENE_V1.0.SPC "koralin/_koralin"; do
  grep -q "$member" <<< "$listing" || { echo "the wheel lacks $member"; exit 1; }
done

# Nothing of the build tree or of the kit's settings: the venv's own package and dictionaries.
cd "$work"
run=(env -u PYTHONPATH -u KORALIN_ENV "KORALIN_BIN_DIR=$bin_dir" "$venv/python")
"${run[@]}" -c 'import koralin, sys; assert koralin.__file__.startswith(sys.prefix), koralin.__file__'
awk '/^```python$/ { inside = 1; next } inside && /^```$/ { exit } inside' \
  "$source_dir/docs/python.md" > readme_example.py
MPLBACKEND=Agg "${run[@]}" readme_example.py > readme_example.out ||
  { echo "the Python page's example failed"; exit 1; }
[[ -s centres.png ]] || { echo "the Python page's example drew nothing"; exit 1; }
"${run[@]}" -m pytest -q -p no:cacheprovider "$source_dir/python/tests"
