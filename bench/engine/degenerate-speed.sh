#!/usr/bin/env bash
# Cost of degenerate probes: kef on a bacterial genome with the 21 primers
# of degenerate_primers.fa that the speed figure names (20 with one to three
# IUPAC codes, and mlCOIintF with seven), at m = 2, against 21 plain probes
# of the same lengths (each code replaced by its first base, A C G T order),
# run by turns on one thread. A second case repeats both sets 50 times, so
# that the search, not the reading and indexing of the genome, dominates.
# Usage: bench/engine/degenerate-speed.sh [BIN_DIR]   (RUNS, default 5: median of)
# Genome: $QUINTREL_GENOME, else E. coli 536 from Debian's bowtie-examples.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
runs="${RUNS:-5}"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first (make build)"; exit 1; }
genome="${QUINTREL_GENOME:-/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz}"
[ -f "$genome" ] || { echo "genome $genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
zcat -f "$genome" >"$work/genome.fa"
echo "$work/genome.fa" >"$work/targets.txt"
# The first 21 records: 20 primers of at most 3 codes, then mlCOIintF.
awk '/^>/ { n++ } n <= 21' "$here/degenerate_primers.fa" | grep -v '^>' >"$work/degenerate.txt"
# First base of each code: R=A Y=C S=C W=A K=G M=A B=C D=A H=A V=A N=A.
tr 'RYSWKMBDHVN' 'ACCAGACAAAA' <"$work/degenerate.txt" >"$work/plain.txt"
for set in degenerate plain; do
    for ((i = 0; i < 50; i++)); do cat "$work/$set.txt"; done >"$work/${set}50.txt"
done
echo "genome: $genome; $(wc -l <"$work/degenerate.txt") primers ($(grep -c '[RYSWKMBDHVN]' "$work/degenerate.txt") degenerate); m = 2; median of $runs runs by turns, -THREADS 1"

timed() {
    local start end
    start=$(date +%s%N)
    "$bin/kef" -TARGETLIST "$work/targets.txt" -PROBEFILE "$1" -RESULTSFILE "$work/r.kef" \
        -MISMATCHES 2 -THREADS 1 >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}
median() { sort -n "$1" | awk '{ t[NR] = $1 } END { printf "%s", t[int((NR + 1) / 2)] }'; }

printf '%-14s %12s %10s %7s\n' case degenerate plain ratio
for suffix in "" 50; do
    : >"$work/t1"
    : >"$work/t2"
    for ((i = 0; i < runs; i++)); do
        timed "$work/degenerate$suffix.txt" >>"$work/t1"
        timed "$work/plain$suffix.txt" >>"$work/t2"
    done
    d=$(median "$work/t1")
    p=$(median "$work/t2")
    printf '%-14s %11ss %9ss %7s\n' "21 primers x${suffix:-1}" "$d" "$p" \
        "$(awk -v a="$d" -v b="$p" 'BEGIN { printf "%.2f", a / b }')"
done
