#!/usr/bin/env bash
# Agreement of kef's sites table with EMBOSS `fuzznuc -pmismatch m
# -complement` for degenerate primers (IUPAC codes) on a bacterial genome.
# Both pair a probe code with every base it stands for and a target letter
# other than A, C, G, T with nothing, so every site is one row (record,
# probe, strand, start, end, mismatches) on either side, at every m.
# kef runs with a free-energy cutoff that keeps every site.
# Usage: bench/engine/compare-fuzznuc.sh [bin folder, default build/bin] [m values, default "0 1 2 3"]
# Primers: bench/engine/degenerate_primers.fa (16S, 18S and COI primers).
# Genome: $QUINTREL_GENOME, else the E. coli 536 genome (NC_008253) of
# Debian's bowtie-examples package. Needs: apt-get install emboss bowtie-examples
# Exit status 0 when every row agrees at every m.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
ms="${2:-0 1 2 3}"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first (make build)"; exit 1; }
command -v fuzznuc >/dev/null || { echo "fuzznuc not found: apt-get install emboss"; exit 1; }
genome="${QUINTREL_GENOME:-/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz}"
[ -f "$genome" ] || { echo "genome $genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples"; exit 1; }
primers="$here/degenerate_primers.fa"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# One plain header on both sides: fuzznuc reads database-style identifiers
# its own way.
{ echo ">genome"; zcat -f "$genome" | grep -v '^>'; } >"$work/genome.fa"
echo "$work/genome.fa" >"$work/targets.txt"
awk '/^>/ { print $1; next } { print }' "$primers" >"$work/primers.fa"
echo "genome: $genome; $(grep -c '>' "$work/primers.fa") primers"

status=0
for m in $ms; do
    "$bin/kef" -TARGETLIST "$work/targets.txt" -PROBEFILE "$work/primers.fa" \
        -RESULTSFILE "$work/run.kef" -SITESFILE "$work/sites.tsv" \
        -MISMATCHES "$m" -GCUTOFF 1000 >/dev/null
    fuzznuc -sequence "$work/genome.fa" -pattern "@$work/primers.fa" -pmismatch "$m" \
        -complement -rformat excel -outfile "$work/fuzznuc.tsv" 2>/dev/null
    # record, probe name, strand, start, end, mismatches
    awk -F'\t' 'NR > 1 { print $2 "\t" $4 "\t" $6 "\t" $7 "\t" $8 "\t" $9 }' "$work/sites.tsv" |
        sort >"$work/kef.rows"
    awk -F'\t' '$1 != "SeqName" && NF >= 7 {
            split($6, p, ":"); print $1 "\t" p[1] "\t" $5 "\t" $2 "\t" $3 "\t" ($7 == "." ? 0 : $7)
        }' "$work/fuzznuc.tsv" | sort >"$work/fuzznuc.rows"
    kef_rows=$(wc -l <"$work/kef.rows")
    fuzznuc_rows=$(wc -l <"$work/fuzznuc.rows")
    agree=$(comm -12 "$work/kef.rows" "$work/fuzznuc.rows" | wc -l)
    printf 'm = %s: kef %d rows, fuzznuc %d rows, %d agree\n' "$m" "$kef_rows" "$fuzznuc_rows" "$agree"
    if [ "$agree" -ne "$kef_rows" ] || [ "$agree" -ne "$fuzznuc_rows" ]; then
        comm -3 "$work/kef.rows" "$work/fuzznuc.rows" | head -20
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "every row agrees"
exit "$status"
