#!/usr/bin/env bash
# Installs the Debian packages that `make demo` or `make test` needs and that
# are missing. As root it installs them with apt-get; otherwise it prints one
# line naming what to install and fails.
#
#   scripts/install-dependencies.sh demo   # building and running the programs
#   scripts/install-dependencies.sh test   # that, and everything the tests use
set -euo pipefail

# package:why
demo_packages=(
  "g++:the C++20 compiler"
  "cmake:the build"
  "make:the two entry commands"
  "libdeflate-dev:reading gzip-compressed genomes"
)
test_packages=(
  "libgtest-dev:the unit and end-to-end tests (GoogleTest)"
  "zlib1g-dev:decoding the rendered heatmap PNG in the tests"
  "clang:the fuzz harnesses (libFuzzer)"
  "libclang-rt-14-dev:libFuzzer and sanitizer runtimes for clang"
  "snakemake:the sharded workflow and its test"
  "librsvg2-bin:rendering heatmaps to PNG in the tests (rsvg-convert)"
  "libxml2-utils:checking that the heatmap is well-formed XML (xmllint)"
  "pybind11-dev:the Python module (import quintrel)"
  "python3-pybind11:the Python module (import quintrel)"
  "python3-dev:the Python module: the interpreter's headers"
  "python3-pytest:the Python module's tests"
  "python3-pandas:the Python module's tables as DataFrames, and their tests"
)

packages=("${demo_packages[@]}")
if [[ "${1:-demo}" == test ]]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for entry in "${packages[@]}"; do
  pkg=${entry%%:*}
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
