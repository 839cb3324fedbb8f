#!/usr/bin/env bash
# Cost of the solution conditions in kef's sites table: one thread, the E. coli
# 536 genome, 300 probes of 13 nt (0-1 substitutions), m = 2, a cutoff that
# keeps every site (some 100,000 sites). Times, by turns, kef with a sites table under the default
# conditions and under a PCR buffer with -TEMPERATURE (two more columns), and
# an earlier kef with its default sites table when BASELINE_BIN_DIR is given;
# prints the median CPU time of each and their ratios (needs GNU time).
# Usage: bench/thermo/sites-table.sh [BIN_DIR [BASELINE_BIN_DIR]] [RUNS, default 5]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
base="${2:-}"
runs="${3:-5}"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first"; exit 1; }
genome=""
for candidate in "${QUINTREL_GENOME:-}" /work/shared/data/ecoli_536.fa.gz \
    /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
    if [ -n "$candidate" ] && [ -f "$candidate" ]; then genome="$candidate"; break; fi
done
[ -n "$genome" ] || { echo "E. coli 536 genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gzip -dc "$genome" >"$work/genome.fa"
echo "$work/genome.fa" >"$work/targets.txt"
python3 "$root/bench/engine/make_probes.py" "$work/genome.fa" 13 300 1 7 "$work/p.txt" "$work/p.fa"
common=(-TARGETLIST "$work/targets.txt" -PROBEFILE "$work/p.txt" -MISMATCHES 2 -GCUTOFF 1000
    -THREADS 1)
pcr=(-NA 0.05 -MG 0.0015 -DNTP 0.0008 -SALTCORRECTION owczarzy2008 -CONC 2.5e-7 -TEMPERATURE 60)

# CPU seconds (user + system) of one run: on a shared machine the wall clock
# of a one-thread run mostly measures the other loads.
seconds() { # command...
    /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null
    awk '{ printf "%.3f\n", $1 + $2 }' "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/default.t"; : >"$work/pcr.t"; : >"$work/base.t"
for _ in $(seq "$runs"); do
    seconds "$bin/kef" "${common[@]}" -RESULTSFILE "$work/d.kef" -SITESFILE "$work/d.tsv" >>"$work/default.t"
    seconds "$bin/kef" "${common[@]}" -RESULTSFILE "$work/c.kef" -SITESFILE "$work/c.tsv" "${pcr[@]}" >>"$work/pcr.t"
    if [ -n "$base" ]; then
        seconds "$base/kef" "${common[@]}" -RESULTSFILE "$work/b.kef" -SITESFILE "$work/b.tsv" >>"$work/base.t"
    fi
done
d=$(median <"$work/default.t"); c=$(median <"$work/pcr.t")
echo "sites: $(($(wc -l <"$work/d.tsv") - 1)); results files equal: $(cmp -s "$work/d.kef" "$work/c.kef" && echo yes || echo no)"
echo "default sites table: $d s; PCR buffer with -TEMPERATURE: $c s; ratio $(awk -v a="$c" -v b="$d" 'BEGIN { printf "%.3f", a / b }')"
if [ -n "$base" ]; then
    b=$(median <"$work/base.t")
    echo "baseline default: $b s; this/baseline $(awk -v a="$d" -v b="$b" 'BEGIN { printf "%.3f", a / b }');" \
        "sites tables equal: $(cmp -s "$work/d.tsv" "$work/b.tsv" && echo yes || echo no)"
fi
