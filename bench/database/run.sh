#!/usr/bin/env bash
# kef -DATABASE on a real rRNA database, each case timed beside seqkit locate
# and bowtie (index build, and search alone) in the same run:
#   A. 8 rRNA probes at m = 1, coverage by group (targets: at most 1.0 s and
#      500 MB, at most 0.03x seqkit locate -m 1 -j 2);
#   B. 1,000 probes of 20 nt at m = 2, coverage only (targets: at most 20 s
#      and 1 GB, at most a third of bowtie's search alone).
# seqkit locate takes about an hour on case B's 1,000 probes: it runs the
# first 10 of them, and its time is shown for those and scaled to 1,000.
# Usage: bench/database/run.sh [bin folder, default build/bin]
# Database: $QUINTREL_RRNA_DB, else the SSU
# database of Debian's ncbi-rrna-data written as FASTA by blastdbcmd
# (ncbi-blast+). Its headers hold no lineage: derive-lineage.awk makes a
# rough map (domain; first word of the organism name) for the groups.
# The bowtie index is kept in $QUINTREL_BENCH_CACHE (default
# /tmp/quintrel-bench-database) and built only when missing (some minutes).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
cache="${QUINTREL_BENCH_CACHE:-/tmp/quintrel-bench-database}"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first"; exit 1; }
for tool in seqkit bowtie bowtie-build /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool not found: scripts/install-dependencies.sh"; exit 1; }
done
mkdir -p "$cache"

db="${QUINTREL_RRNA_DB:-}"
if [ -z "$db" ]; then
    db="$cache/SSURef_93.fasta.fa"
    [ -s "$db" ] || blastdbcmd -db /usr/share/ncbi/data/SSURef_93.fasta -entry all >"$db"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
awk -f "$here/derive-lineage.awk" "$db" >"$work/map.tsv"
python3 "$here/make-probes.py" rrna8 >"$work/rrna8.fa"
python3 "$here/make-probes.py" random1000 "$db" >"$work/p1000.fa"
head -n 20 "$work/p1000.fa" >"$work/p10.fa"
echo "database: $db ($(grep -c '>' "$db") records, $(du -m "$db" | cut -f1) MB)"

# Seconds and peak MB of a command: "seconds MB".
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr"; exit 1; }
    awk '{ printf "%s %d\n", $1, $2 / 1024 }' "$work/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The index is built under a staging name and moved into place when complete,
# so that an interrupted build is not taken for an index.
index="$cache/ssu"
if [ ! -f "$index.done" ] || [ "$index.done" -ot "$db" ]; then
    rm -f "$cache"/staging.*
    read -r build build_mb < <(timed bowtie-build --threads 2 "$db" "$cache/staging")
    for part in "$cache"/staging.*; do mv "$part" "$index${part#"$cache"/staging}"; done
    touch "$index.done"
    echo "bowtie-build: $build s, $build_mb MB"
else
    echo "bowtie-build: index kept from an earlier run ($index)"
fi

kef_case() { # probes m outputs...
    local probes="$1" m="$2"
    shift 2
    timed "$bin/kef" -DATABASE "$db" -PROBEFILE "$probes" -MISMATCHES "$m" -TAXONOMY "$work/map.tsv" "$@"
}

echo "A. 8 rRNA probes, m = 1"
read -r kef_a kef_a_mb < <(kef_case "$work/rrna8.fa" 1 -COVERAGEFILE "$work/a.tsv")
read -r seqkit_a seqkit_a_mb < <(timed seqkit locate -m 1 -j 2 -f "$work/rrna8.fa" "$db")
read -r bowtie_a bowtie_a_mb < <(timed bowtie -f -v 1 -a -p 2 "$index" "$work/rrna8.fa")
echo "  kef $kef_a s $kef_a_mb MB; seqkit $seqkit_a s $seqkit_a_mb MB; bowtie search $bowtie_a s $bowtie_a_mb MB"
echo "  kef/seqkit $(ratio "$kef_a" "$seqkit_a"); kef/bowtie search $(ratio "$kef_a" "$bowtie_a")"
grep -P '^0\t[^\t]*\t[^\t]*\t0\tall\t' "$work/a.tsv" | awk -F'\t' '{ print "  EUB338 covers " $(NF-1) " of " $6 " records (" $NF ")" }'

echo "B. 1,000 probes of 20 nt, m = 2, coverage only"
read -r kef_b kef_b_mb < <(kef_case "$work/p1000.fa" 2 -COVERAGEFILE "$work/b.tsv")
read -r bowtie_b bowtie_b_mb < <(timed bowtie -f -v 2 -a -p 2 "$index" "$work/p1000.fa")
read -r seqkit_b seqkit_b_mb < <(timed seqkit locate -m 2 -j 2 -f "$work/p10.fa" "$db")
echo "  kef $kef_b s $kef_b_mb MB; bowtie search $bowtie_b s $bowtie_b_mb MB;" \
    "seqkit (10 probes) $seqkit_b s $seqkit_b_mb MB, scaled to 1,000: $(awk -v s="$seqkit_b" 'BEGIN { print s * 100 }') s"
echo "  kef/bowtie search $(ratio "$kef_b" "$bowtie_b")"
