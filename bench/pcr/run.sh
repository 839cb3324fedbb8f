#!/usr/bin/env bash
# In-silico PCR of 16S primer pairs: kef -PAIRS beside `seqkit amplicon` and
# EMBOSS `primersearch`, timed in the same run, on the E. coli 536 genome and
# on a real rRNA database.
#
# 1. E. coli, the degenerate panel at m = 0 with -THREEPRIME 3: the products
#    per pair (515F/806R, 27F/1492R and 341F/785R give one per rRNA operon).
# 2. E. coli, pairs without degenerate positions at m = 0: kef's products
#    against seqkit amplicon's, row by row (start, end, pair). seqkit gives
#    one product (the longest) per pair and record, so it reads the genome
#    as windows of 10 kb every 8 kb (seqkit sliding), which hold every
#    product of at most 2 kb whole, and its rows are put back on the genome.
# 3. The database, the ten degenerate pairs at m = 2 with -THREEPRIME 3:
#    kef -DATABASE with the default threads (products, then products and
#    coverage by group) against seqkit amplicon -m 2 -j 2 and primersearch
#    -mismatchpercent 10 (one thread; skipped when QUINTREL_BENCH_QUICK=1).
#    seqkit amplicon takes well over ten minutes on the whole database: it
#    runs on the first $QUINTREL_PCR_PEER_RECORDS records (default 4,000),
#    kef on the same records beside it, and seqkit's time is also shown
#    scaled to the whole database by bases, the figure the ratio uses.
#
# Usage: bench/pcr/run.sh [bin folder, default build/bin]
# Genome: $QUINTREL_GENOME, else Debian's bowtie-examples. Database:
# $QUINTREL_RRNA_DB, else the SSU database of Debian's ncbi-rrna-data written
# as FASTA by blastdbcmd (ncbi-blast+) into $QUINTREL_BENCH_CACHE (default
# /tmp/quintrel-bench-database, shared with bench/database). Its headers hold
# no lineage: bench/database/derive-lineage.awk makes the map of the groups.
# Needs GNU time for the peak memory.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first"; exit 1; }
for tool in seqkit primersearch /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool not found: apt-get install seqkit emboss time"; exit 1; }
done

genome=""
for candidate in "${QUINTREL_GENOME:-}" \
    /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
    if [ -n "$candidate" ] && [ -f "$candidate" ]; then genome="$candidate"; break; fi
done
[ -n "$genome" ] || { echo "E. coli 536 genome not found: set QUINTREL_GENOME"; exit 1; }
db="${QUINTREL_RRNA_DB:-}"
if [ -z "$db" ]; then
    cache="${QUINTREL_BENCH_CACHE:-/tmp/quintrel-bench-database}"
    mkdir -p "$cache"
    db="$cache/SSURef_93.fasta.fa"
    [ -s "$db" ] || blastdbcmd -db /usr/share/ncbi/data/SSURef_93.fasta -entry all >"$db"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
grep -v '^#' "$here/pairs-16s.tsv" >"$work/degenerate.tsv"
grep -v '^#' "$here/pairs-plain.tsv" >"$work/plain.tsv"
zcat -f "$genome" >"$work/genome.fa"

# Seconds (wall clock, and CPU over all threads) and peak MB of a command,
# its output thrown away. On a shared machine the CPU seconds say more than
# the wall clock.
timed() {
    local label="$1"
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr"; echo "$label failed"; exit 1; }
    read -r secs user sys kb <"$work/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    printf '%-44s %8.2f s wall %8.2f s CPU %7d MB\n' "$label" "$secs" "$cpu" $((kb / 1024))
    echo "$secs $cpu" >"$work/last"
}

kef="$bin/kef"

echo "== E. coli 536 ($genome)"
echo "$work/genome.fa" >"$work/genome.list"
timed "kef -PAIRS degenerate panel, m 0, 3' 3" \
    "$kef" -TARGETLIST "$work/genome.list" -PAIRS "$work/degenerate.tsv" -MISMATCHES 0 \
    -THREEPRIME 3 -AMPLICONFILE "$work/ecoli.tsv"
awk -F'\t' 'NR > 1 { n[$3]++ } END { for (p in n) print "  " p ": " n[p] " products" }' \
    "$work/ecoli.tsv" | sort

timed "kef -PAIRS plain pairs, m 0" "$kef" -TARGETLIST "$work/genome.list" \
    -PAIRS "$work/plain.tsv" -MISMATCHES 0 -AMPLICONFILE "$work/plain_kef.tsv"
seqkit sliding -W 10000 -s 8000 "$work/genome.fa" >"$work/windows.fa" 2>/dev/null
timed "seqkit amplicon plain pairs, m 0 (windows)" \
    seqkit amplicon -j 2 -m 0 --bed -p "$work/plain.tsv" -o "$work/plain_seqkit.bed" "$work/windows.fa"
awk -F'\t' 'NR > 1 { print $4 "\t" $5 "\t" $3 }' "$work/plain_kef.tsv" | sort -u >"$work/kef.rows"
# seqkit counts a product on the minus strand on the window's reverse complement.
awk -F'\t' '{ split($1, w, "_sliding:"); split(w[2], at, "-"); o = at[1] - 1; n = at[2] - o
               s = $2 + 1; e = $3; if ($6 == "-") { s = n - $3 + 1; e = n - $2 }
               print o + s "\t" o + e "\t" $4 }' "$work/plain_seqkit.bed" | sort -u >"$work/seqkit.rows"
echo "  products: kef $(wc -l <"$work/kef.rows"), seqkit $(wc -l <"$work/seqkit.rows"), in both $(comm -12 "$work/kef.rows" "$work/seqkit.rows" | wc -l)"
comm -3 "$work/kef.rows" "$work/seqkit.rows" | head -5

awk -F'\t' '{ print $1 " " $2 " " $3 }' "$work/degenerate.tsv" >"$work/primersearch.txt"
timed "primersearch degenerate panel, 0 %" primersearch -seqall "$work/genome.fa" \
    -infile "$work/primersearch.txt" -mismatchpercent 0 -outfile "$work/ps_ecoli.out"
echo "  primersearch amplimers: $(grep -c '^Amplimer [0-9]' "$work/ps_ecoli.out" || true)"

[ -f "$db" ] || { echo "database $db not found: set QUINTREL_RRNA_DB"; exit 0; }
echo "== rRNA database ($db, $(grep -c '>' "$db") records)"
cat "$db" >/dev/null # read once, so that every program finds it in the page cache
awk -f "$root/bench/database/derive-lineage.awk" "$db" >"$work/map.tsv"
timed "kef -DATABASE 10 degenerate pairs, m 2, 3' 3" \
    "$kef" -DATABASE "$db" -PAIRS "$work/degenerate.tsv" -MISMATCHES 2 \
    -THREEPRIME 3 -AMPLICONFILE "$work/db_kef.tsv"
read -r kef_secs kef_cpu <"$work/last"
echo "  products: $(($(wc -l <"$work/db_kef.tsv") - 1)) in $(awk -F'\t' 'NR > 1 { print $2 }' "$work/db_kef.tsv" | sort -u | wc -l) records"
timed "  the same, with coverage by group" \
    "$kef" -DATABASE "$db" -PAIRS "$work/degenerate.tsv" -MISMATCHES 2 \
    -THREEPRIME 3 -AMPLICONFILE "$work/db_kef.tsv" -TAXONOMY "$work/map.tsv" \
    -COVERAGEFILE "$work/db_coverage.tsv"
awk -F'\t' '$5 == "all" { printf "  %s amplifies %s of %s records\n", $2, $(NF-1), $6 }' \
    "$work/db_coverage.tsv"

peer_records="${QUINTREL_PCR_PEER_RECORDS:-4000}"
awk -v n="$peer_records" '/^>/ && ++r > n { exit } { print }' "$db" >"$work/first.fa"
bases() { grep -v '>' "$1" | tr -d '\n' | wc -c; }
scale=$(awk -v a="$(bases "$db")" -v b="$(bases "$work/first.fa")" 'BEGIN { print a / b }')
echo "-- the first $peer_records records ($(awk -v s="$scale" 'BEGIN { printf "%.1f", 100 / s }') % of the bases)"
timed "kef -DATABASE, first records" \
    "$kef" -DATABASE "$work/first.fa" -PAIRS "$work/degenerate.tsv" -MISMATCHES 2 \
    -THREEPRIME 3 -AMPLICONFILE "$work/first_kef.tsv"
read -r kef_first_secs kef_first_cpu <"$work/last"
timed "seqkit amplicon -m 2 -j 2, first records" \
    seqkit amplicon -j 2 -m 2 --bed -p "$work/degenerate.tsv" -o "$work/first_seqkit.bed" \
    "$work/first.fa"
read -r seqkit_secs seqkit_cpu <"$work/last"
echo "  products: kef $(($(wc -l <"$work/first_kef.tsv") - 1)), seqkit $(wc -l <"$work/first_seqkit.bed") (it counts a degenerate position as a mismatch)"
awk -v k="$kef_first_secs" -v s="$seqkit_secs" -v kc="$kef_first_cpu" -v sc="$seqkit_cpu" \
    'BEGIN { printf "  kef / seqkit amplicon on these records: %.3f wall, %.3f CPU\n", k / s, kc / sc }'
awk -v k="$kef_secs" -v s="$seqkit_secs" -v kc="$kef_cpu" -v sc="$seqkit_cpu" -v f="$scale" \
    'BEGIN { printf "  seqkit amplicon scaled to the whole database: %.0f s wall, %.0f s CPU\n", s * f, sc * f
             printf "  kef (whole database) / seqkit amplicon (scaled): %.4f wall, %.4f CPU\n",
                    k / (s * f), kc / (sc * f) }'
if [ "${QUINTREL_BENCH_QUICK:-0}" != 1 ]; then
    timed "primersearch 10 pairs, 10 %" primersearch -seqall "$db" \
        -infile "$work/primersearch.txt" -mismatchpercent 10 -outfile "$work/ps_db.out"
    echo "  primersearch amplimers: $(grep -c '^Amplimer [0-9]' "$work/ps_db.out" || true)"
fi
