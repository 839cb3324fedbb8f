#!/usr/bin/env bash
# The Python module's search against kef on the same inputs, in the same run:
# 1,000 probes of 20 nt (drawn from the genome with 0-3 substitutions)
# against the E. coli 536 genome at m = 2. kef writes its results file and
# sites table; quintrel.search returns the sites table as a DataFrame (or as
# records without pandas). The two run by turns; the script checks that the
# rows are the same and prints the median times and their ratio.
#
# Usage: bench/python/run.sh [BUILD_DIR]   (default build; needs build/bin/kef
#        and build/python, i.e. `make build`)
# Environment: QUINTREL_GENOME (default: E. coli 536 from the shared data
# folder or Debian's bowtie-examples), RUNS (default 5), THREADS (default:
# every core of this process, for both).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[ -x "$build/bin/kef" ] || { echo "kef not found in $build/bin: build first (make build)"; exit 1; }
ls "$build"/python/quintrel/_quintrel*.so >/dev/null 2>&1 ||
    { echo "the Python module is not in $build/python: install pybind11-dev and build"; exit 1; }

genome=""
for candidate in "${QUINTREL_GENOME:-}" "$root/../shared/data/ecoli_536.fa.gz" \
    /work/shared/data/ecoli_536.fa.gz /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
    if [ -n "$candidate" ] && [ -f "$candidate" ]; then genome="$candidate"; break; fi
done
[ -n "$genome" ] || { echo "E. coli 536 genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gzip -dcf "$genome" >"$work/genome.fa"
/usr/bin/python3 "$root/bench/engine/make_probes.py" "$work/genome.fa" 20 1000 3 536 \
    "$work/probes.txt" "$work/probes.fa"
echo "$genome" >"$work/targets.txt"
PYTHONPATH="$build/python" /usr/bin/python3 "$here/compare.py" "$build/bin/kef" "$work" \
    "$genome" "${RUNS:-5}" "${THREADS:-}"
