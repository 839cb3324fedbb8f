#!/usr/bin/env bash
# Decompression speed of gzip targets (see GzipReadBench.cpp): libdeflate
# against zlib on the same genome in the same run, and the whole sequence
# reader on the .gz against the plain file.
# Usage: bench/engine/gzip-read.sh [GENOME.fa.gz] [REPETITIONS]
# Output and the build go to bench/out/ (not tracked).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/bench/out"
genome="${1:-}"
if [[ -z "$genome" ]]; then
    for candidate in "${QUINTREL_GENOME:-}" /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
        if [[ -f "$candidate" ]]; then genome="$candidate"; break; fi
    done
fi
[[ -n "$genome" && -f "$genome" ]] || { echo "no genome .gz found; pass one as argument" >&2; exit 1; }
mkdir -p "$out"
plain="$out/$(basename "${genome%.gz}")"
[[ "$plain" -nt "$genome" ]] || gzip -dc "$genome" >"$plain"
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/engine/GzipReadBench.cpp" \
    "$root/src/sequence/SequenceFile.cpp" "$root/src/text/TextFile.cpp" "$root/src/text/Errors.cpp" \
    -ldeflate -lz -o "$out/gzip_read_bench"
echo "genome: $genome (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
"$out/gzip_read_bench" "$genome" "$plain" "${2:-15}"
