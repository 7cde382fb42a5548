#!/usr/bin/env bash
# The main job on the bundled samples; $1 is the folder that holds the built programs.
set -euo pipefail
bin=${1:-build/bin}
here=$(dirname "$0")
