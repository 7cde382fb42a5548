#!/usr/bin/env bash
# Runs the README's getting-started block in a fresh folder, the build steps (make ...) left out
# and the settings line pointed at this build, so that what a new user types works as shown.
set -euo pipefail
build=$1 readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^## Getting started/ { inside = 1; next } inside && /^## / { exit }
     inside && /^    / { print substr($0, 5) }' "$readme" |
  sed -e 's/[[:space:]]*#.*$//' | grep -v '^make' |
  sed -e "s|^\. build/koralin-env.sh$|. '$build/koralin-env.sh'|" > "$work/steps.sh"
grep -q "koralin-env.sh" "$work/steps.sh" || { echo "the block sets nothing up"; exit 1; }
cd "$work"
# A user's shell has no pipefail: `| head` may stop a program with SIGPIPE, as it should.
env -i HOME="$work" PATH=/usr/bin:/bin bash -eu steps.sh > out.txt 2> err.txt ||
  { echo "the getting-started block failed:"; cat err.txt; exit 1; }
grep -q "^Center" out.txt && grep -q "^orientation: RAS" out.txt && grep -q "Precentral_L" out.txt &&
  grep -q "^<koralin.Scene 181x217x181, 8 bits" out.txt || { echo "unexpected output:"; head -40 out.txt; exit 1; }
echo "the getting-started block runs as shown"
