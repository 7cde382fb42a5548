#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, when any is missing;
# with --fuzz also those of the fuzz build, with --bench also the peers the benchmarks measure;
# then the npm packages of the report's 3-D viewer, at the versions
# workflow/report/package-lock.json pins.
set -euo pipefail

# Build tools and test libraries; what the companion tools link; what makes and checks the manual
# pages and the Debian package; the independent checks' Python
# libraries; the real brain volumes of the demo and the benchmarks.
packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libnifti2-dev zlib1g-dev libisal-dev
  nlohmann-json3-dev
  pandoc mandoc lintian dpkg-dev pkgconf
  libcairo2-dev fonts-dejavu-core
  python3 python3-numpy python3-scipy python3-pydicom
  python3-dev pybind11-dev python3-pytest python3-pandas
  python3-nibabel
  # pip installs of the Python package into a virtual environment, and the Python page's example
  python3-venv python3-pip python3-setuptools python3-wheel python3-matplotlib
  mricron-data
  # the cohort workflow: its engine, a one-node Slurm cluster for its test, a browser for its report
  snakemake munge slurmctld slurmd slurm-client chromium python3-pil
  # the BIDS validator that the cohort tests check the derivative and their input with
  python3-bids-validator
  # the report's 3-D viewer comes from npm and is bundled at build time
  nodejs)
# A Node.js from elsewhere brings its own npm, which Debian's npm package would conflict with.
command -v npm >/dev/null || packages+=(npm)
# The fuzz build needs a clang that compiles libstdc++ 12, with its libFuzzer runtime.
if [[ ${1:-} == --fuzz ]]; then
  packages+=(clang-16 libclang-rt-16-dev)
fi
# The benchmarks' peers: ITK's label statistics, scikit-image's regionprops, libdeflate beside
# ISA-L and zlib in the decompression floor.
if [[ ${1:-} == --bench ]]; then
  packages+=(libinsighttoolkit5-dev python3-skimage libdeflate-dev)
fi

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
install_viewer() {
  # npm ci installs exactly what the lock file lists and leaves package.json alone.
  npm ci --prefix "$(dirname "$0")/../workflow/report" --no-audit --no-fund --loglevel=error
}
if ((${#missing[@]} == 0)); then
  install_viewer
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_viewer
