#!/usr/bin/env bash
# Speed and memory of kef on a bacterial genome, against two peers run on the
# same probes and genome in the same run:
#   - bowtie-build + bowtie -v m -a (kef indexes the genome on every run, so
#     the fair figure is the peer's index build plus its search);
#   - seqkit locate -m m -j 1.
# Usage: bench/engine/run-bench.sh [bin folder, default build/bin]
# Genome: $QUINTREL_GENOME, else the E. coli 536 genome (NC_008253) from the
# shared data folder or from Debian's bowtie-examples package.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first (make build)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed: apt-get install time"; exit 1; }

peers=yes
for tool in bowtie-build bowtie seqkit; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not found: install the peers with  apt-get install bowtie bowtie-examples seqkit"
        peers=no
    fi
done

genome_gz=""
for candidate in "${QUINTREL_GENOME:-}" "$root/../shared/data/ecoli_536.fa.gz" \
    /work/shared/data/ecoli_536.fa.gz /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
    if [ -n "$candidate" ] && [ -f "$candidate" ]; then genome_gz="$candidate"; break; fi
done
[ -n "$genome_gz" ] || { echo "E. coli 536 genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
case "$genome_gz" in
    *.gz) gzip -dc "$genome_gz" >"$work/genome.fa" ;;
    *) cp "$genome_gz" "$work/genome.fa" ;;
esac
echo "$work/genome.fa" >"$work/targets.txt"
echo "genome: $genome_gz ($(grep -v '>' "$work/genome.fa" | tr -d '\n' | wc -c) bases)"

# Wall seconds and peak resident MB of a command, as "seconds megabytes".
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
        { cat "$work/stderr.txt"; return 1; }
    awk '{ printf "%s %.1f\n", $1, $2 / 1024 }' "$work/time.txt"
}

if [ "$peers" = yes ]; then
    read -r build_s build_mb < <(measure bowtie-build --threads 1 "$work/genome.fa" "$work/idx")
    echo "bowtie-build: ${build_s} s, ${build_mb} MB"
fi

printf '\n%-10s %3s %8s %8s %8s %8s %8s %8s %8s %8s\n' case m kef_s kef_MB bowtie_s ratio seqkit_s ratio kef_sites bt_sites
run_case() { # name length count max_substitutions m seed
    local name=$1 len=$2 count=$3 subs=$4 m=$5 seed=$6
    python3 "$here/make_probes.py" "$work/genome.fa" "$len" "$count" "$subs" "$seed" \
        "$work/$name.txt" "$work/$name.fa"
    read -r kef_s kef_mb < <(measure "$bin/kef" -TARGETLIST "$work/targets.txt" \
        -PROBEFILE "$work/$name.txt" -RESULTSFILE "$work/$name.kef" -MISMATCHES "$m" \
        -GCUTOFF 1000 -ALLOWED MINOREQUAL -STRAND BOTH)
    # Site groups: three fields each after the first three of a line.
    kef_sites=$(awk -F'\\' 'NR > 13 && $0 !~ /^>/ && NF > 4 { n += $1 } END { print n + 0 }' "$work/$name.kef")
    local bt_s="-" bt_ratio="-" sk_s="-" sk_ratio="-" bt_sites="-"
    if [ "$peers" = yes ]; then
        read -r search_s _ < <(measure bowtie -v "$m" -a --threads 1 "$work/idx" -f "$work/$name.fa" "$work/$name.bowtie")
        bt_s=$(awk -v a="$build_s" -v b="$search_s" 'BEGIN { printf "%.2f", a + b }')
        bt_ratio=$(awk -v k="$kef_s" -v b="$bt_s" 'BEGIN { printf "%.2f", k / b }')
        bt_sites=$(wc -l <"$work/$name.bowtie")
        read -r sk_s _ < <(measure seqkit locate -m "$m" -j 1 -f "$work/$name.fa" -o "$work/$name.seqkit" "$work/genome.fa")
        sk_ratio=$(awk -v k="$kef_s" -v s="$sk_s" 'BEGIN { printf "%.2f", k / s }')
    fi
    printf '%-10s %3s %8s %8s %8s %8s %8s %8s %8s %8s\n' "$name" "$m" "$kef_s" "$kef_mb" \
        "$bt_s" "$bt_ratio" "$sk_s" "$sk_ratio" "$kef_sites" "$bt_sites"
}

run_case 1000x20nt 20 1000 3 2 20
run_case 1000x25nt 25 1000 3 3 25
run_case 200x60nt 60 200 5 3 60
echo
echo "ratio = kef wall time / peer wall time (bowtie: index build + search); sites: reported sites with at most m mismatches"
