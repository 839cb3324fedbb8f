#!/usr/bin/env bash
# Load benchmark: a whole bacterial genome read by Tdnaclass::LoadFromFile,
# next to `cat file > /dev/null` on the same file in the same run.
# Usage: bench/load/run.sh [GENOME.fa.gz|GENOME.fa] [REPETITIONS]
# Output goes to bench/out/ (not tracked).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/bench/out"
reps="${2:-20}"

genome="${1:-}"
if [[ -z "$genome" ]]; then
    for candidate in "${QUINTREL_GENOME:-}" /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
        if [[ -f "$candidate" ]]; then genome="$candidate"; break; fi
    done
fi
[[ -n "$genome" && -f "$genome" ]] || { echo "no genome file found; pass one as argument" >&2; exit 1; }

mkdir -p "$out"
fasta="$out/$(basename "${genome%.gz}")"
if [[ "$genome" == *.gz ]]; then
    [[ "$fasta" -nt "$genome" ]] || gzip -dc "$genome" > "$fasta"
else
    cp "$genome" "$fasta"
fi

cmake -S "$root/bench/load" -B "$out/load-build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$out/load-build" -j 2 > /dev/null

cat "$fasta" > /dev/null # page cache warm for both readers

# cat: wall time of each whole command (process start included), median.
times=()
for ((i = 0; i < reps; i++)); do
    t0=$EPOCHREALTIME
    cat "$fasta" > /dev/null
    t1=$EPOCHREALTIME
    times+=("$(echo "$t1 - $t0" | bc -l)")
done
cat_median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int(NR/2)+1]}')

report="$("$out/load-build/load_bench" "$fasta" "$reps")"
echo "$report" | grep -v '^load_median_seconds'
load_median=$(echo "$report" | awk '/^load_median_seconds/ {print $2}')
bytes=$(stat -c %s "$fasta")

awk -v b="$bytes" -v c="$cat_median" -v l="$load_median" 'BEGIN {
    printf "cat file > /dev/null   median %8.3f ms  %8.0f MB/s (process start included)\n", c * 1e3, b / 1e6 / c
    printf "LoadFromFile           median %8.3f ms  %8.0f MB/s\n", l * 1e3, b / 1e6 / l
    printf "ratio LoadFromFile / cat (median times): %.2f\n", l / c
}'
