#!/usr/bin/env bash
# Every installed program has its manual page, the library has its own, and every page passes the
# manual linter.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
man=$work/prefix/share/man
status=0
for program in "$work/prefix/bin"/*; do
  name=$(basename "$program")
  [[ -f $man/man1/$name.1.gz ]] || { echo "no manual page for $name"; status=1; }
done
[[ -f $man/man3/imagelib.3.gz ]] || { echo "no manual page for the image library"; status=1; }
for page in "$man"/man[13]/*.gz; do
  if ! report=$(zcat "$page" | mandoc -T lint -W warning 2>&1); then
    echo "$(basename "$page"): $report"; status=1
  fi
  zcat "$page" | grep -q '^\.SH SYNOPSIS' || { echo "$(basename "$page") has no synopsis"; status=1; }
done
exit $status
