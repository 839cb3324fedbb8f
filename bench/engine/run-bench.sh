#!/usr/bin/env bash
# Speed and memory of kef on a bacterial genome, against bowtie-build +
# bowtie -v m -a on the same probes and genome in the same run (kef indexes
# the genome on every run, so the fair figure is the peer's index build plus
# its search), and optionally against seqkit locate -m m and against an
# earlier kef build.
#
# Cases:
#   1000x20nt    1,000 probes of 20 nt (0-3 substitutions), m = 2
#   20000x50nt   20,000 probes of 50 nt (0-6 substitutions), m = 5 (no peer
#                figure: bowtie -v takes 0 to 3 mismatches)
#   3292x1500    the genome cut into 1,500-nt targets, one file each, 100
#                probes of 20 nt, m = 2; the peer searches the pieces as one
#                file of as many records
#   1x20nt-m10   one probe of 20 nt with -MISMATCHES 10 (bowtie -v stops at
#                3: no peer figure)
#   1000x25nt, 200x60nt   the earlier cases, m = 3
#   100000x20nt  100,000 probes of 20 nt (0-3 substitutions), m = 2, and
#   100000x25nt  100,000 probes of 25 nt, m = 3: probe pools, where kef
#                searches by part seeds; the peer's index build and its
#                search alone (-a, every core) are timed apart
# Each kef case runs with the default thread count (the cores of this
# process) and with -THREADS 1 and 2 (those two by turns); every run must
# write the same results.
#
# Usage: bench/engine/run-bench.sh [BIN_DIR [BASELINE_BIN_DIR]]
#   BIN_DIR            kef to measure, default build/bin
#   BASELINE_BIN_DIR   an earlier kef (without -THREADS) run on the same
#                      cases, for the "times today's" column
# Environment: QUINTREL_GENOME (default: E. coli 536 from Debian's
# bowtie-examples), RUNS (median of, default 3), CASES (names of the cases to
# run, space-separated; default all).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
baseline="${2:-}"
[ -z "$baseline" ] || baseline="$(cd "$baseline" && pwd)"
runs="${RUNS:-3}"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first (make build)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed: apt-get install time"; exit 1; }

peers=yes
for tool in bowtie-build bowtie; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not found: install the peer with  apt-get install bowtie"
        peers=no
    fi
done
seqkit=no
command -v seqkit >/dev/null && seqkit=yes

genome_gz=""
for candidate in "${QUINTREL_GENOME:-}" /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz; do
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
echo "cores this process may use: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# The genome in 1,500-nt pieces: one file each and a list, and all of them
# as one multi-record file for the peer.
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
with open(work + "/genome.fa") as f:
    f.readline()
    seq = "".join(line.strip() for line in f).upper()
import os
os.mkdir(work + "/pieces")
with open(work + "/pieces.txt", "w") as lst, open(work + "/pieces.fa", "w") as joined:
    for i in range(len(seq) // 1500):
        piece = seq[i * 1500:(i + 1) * 1500]
        path = "%s/pieces/p%d.fa" % (work, i)
        with open(path, "w") as one:
            one.write(">piece%d\n%s\n" % (i, piece))
        lst.write(path + "\n")
        joined.write(">piece%d\n%s\n" % (i, piece))
EOF
echo "pieces: $(wc -l <"$work/pieces.txt") targets of 1,500 nt"

# Median wall seconds and largest peak resident MB of $runs runs of a
# command, as "seconds megabytes".
measure() {
    local i
    : >"$work/times.txt"
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
            { cat "$work/stderr.txt"; return 1; }
        cat "$work/time.txt" >>"$work/times.txt"
    done
    sort -n "$work/times.txt" | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
        END { printf "%s %.1f\n", t[int((NR + 1) / 2)], m / 1024 }'
}
# The same for two commands run by turns, as "seconds1 seconds2": on a
# shared machine, load that comes and goes then weighs on both alike.
measure_pair() { # first command ... -- second command ...
    local i first=() second=()
    while [ "$1" != -- ]; do first+=("$1"); shift; done
    shift
    second=("$@")
    : >"$work/times1.txt"
    : >"$work/times2.txt"
    # Nanosecond clock: at 0.2 s, GNU time's 10 ms steps would move the
    # ratio by 5 %.
    timed() {
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; return 1; }
        end=$(date +%s%N)
        awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
    }
    for ((i = 0; i < runs; i++)); do
        timed "${first[@]}" >>"$work/times1.txt" || return 1
        timed "${second[@]}" >>"$work/times2.txt" || return 1
    done
    median() { sort -n "$1" | awk '{ t[NR] = $1 } END { printf "%s", t[int((NR + 1) / 2)] }'; }
    echo "$(median "$work/times1.txt") $(median "$work/times2.txt")"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

if [ "$peers" = yes ]; then
    read -r build_s build_mb < <(measure bowtie-build --threads 1 "$work/genome.fa" "$work/idx")
    read -r pbuild_s _ < <(measure bowtie-build --threads 1 "$work/pieces.fa" "$work/pidx")
    echo "bowtie-build: genome ${build_s} s (${build_mb} MB), pieces ${pbuild_s} s (timed apart from the searches)"
fi

printf '\n%-11s %3s | %7s %7s %7s %7s | %7s %6s | %8s %6s | %8s %6s | %8s %6s | %8s %8s\n' case m \
    kef_s kef_MB T1_s T2_s T1/T2 same bowtie_s ratio bt_srch ratio today_s T1/tdy kef_sites bt_sites
run_case() { # name length count max_substitutions m seed [pieces]
    local name=$1 len=$2 count=$3 subs=$4 m=$5 seed=$6 pieces=${7:-}
    [ -z "${CASES:-}" ] || [[ " $CASES " == *" $name "* ]] || return 0
    local list="$work/targets.txt" idx="$work/idx" build="${build_s:-0}"
    if [ -n "$pieces" ]; then list="$work/pieces.txt" idx="$work/pidx" build="${pbuild_s:-0}"; fi
    python3 "$here/make_probes.py" "$work/genome.fa" "$len" "$count" "$subs" "$seed" \
        "$work/$name.txt" "$work/$name.fa"
    local args=(-TARGETLIST "$list" -PROBEFILE "$work/$name.txt" -MISMATCHES "$m"
        -GCUTOFF 1000 -ALLOWED MINOREQUAL -STRAND BOTH)
    read -r kef_s kef_mb < <(measure "$bin/kef" "${args[@]}" -RESULTSFILE "$work/$name.kef")
    read -r t1_s t2_s < <(measure_pair "$bin/kef" "${args[@]}" -RESULTSFILE "$work/$name.1.kef" \
        -THREADS 1 -- "$bin/kef" "${args[@]}" -RESULTSFILE "$work/$name.2.kef" -THREADS 2)
    local same=yes
    cmp -s "$work/$name.kef" "$work/$name.1.kef" && cmp -s "$work/$name.kef" "$work/$name.2.kef" || same=NO
    # Site groups: three fields each after the first three of a line.
    kef_sites=$(awk -F'\\' 'NR > 13 && NF > 4 { n += $1 } END { print n + 0 }' "$work/$name.kef")
    local bt_s="-" bt_ratio="-" bt_sites="-" today_s="-" today_ratio="-" srch_s="-" srch_ratio="-"
    if [ "$peers" = yes ] && [ "$m" -le 3 ]; then
        read -r search_s _ < <(measure bowtie -v "$m" -a --threads 1 "$idx" -f "$work/$name.fa" "$work/$name.bowtie")
        bt_s=$(awk -v a="$build" -v b="$search_s" 'BEGIN { printf "%.2f", a + b }')
        bt_ratio=$(ratio "$kef_s" "$bt_s")
        bt_sites=$(wc -l <"$work/$name.bowtie")
        # The peer's search alone on every core, against kef on every core.
        read -r srch_s _ < <(measure bowtie -v "$m" -a --threads "$(nproc)" "$idx" -f "$work/$name.fa" "$work/$name.bowtie")
        srch_ratio=$(ratio "$kef_s" "$srch_s")
    fi
    if [ -n "$baseline" ]; then
        read -r today_s _ < <(measure "$baseline/kef" "${args[@]}" -RESULTSFILE "$work/$name.0.kef")
        today_ratio=$(ratio "$t1_s" "$today_s")
        cmp -s "$work/$name.kef" "$work/$name.0.kef" || same=NO
    fi
    printf '%-11s %3s | %7s %7s %7s %7s | %7s %6s | %8s %6s | %8s %6s | %8s %6s | %8s %8s\n' "$name" "$m" \
        "$kef_s" "$kef_mb" "$t1_s" "$t2_s" "$(ratio "$t1_s" "$t2_s")" "$same" "$bt_s" "$bt_ratio" \
        "$srch_s" "$srch_ratio" "$today_s" "$today_ratio" "$kef_sites" "$bt_sites"
    # seqkit scans the genome once per probe: minutes for a probe pool.
    if [ "$seqkit" = yes ] && [ -z "$pieces" ] && [ "$m" -le 3 ] && [ "$count" -le 20000 ]; then
        read -r sk_s _ < <(measure seqkit locate -m "$m" -j 1 -f "$work/$name.fa" -o "$work/$name.seqkit" "$work/genome.fa")
        echo "            seqkit locate -m $m -j 1: ${sk_s} s (kef default threads / seqkit: $(ratio "$kef_s" "$sk_s"))"
    fi
}

run_case 1000x20nt 20 1000 3 2 20
run_case 20000x50nt 50 20000 6 5 50
run_case 3292x1500 20 100 3 2 7 pieces
run_case 1x20nt-m10 20 1 0 10 10
run_case 1000x25nt 25 1000 3 3 25
run_case 200x60nt 60 200 5 3 60
run_case 100000x20nt 20 100000 3 2 2020
run_case 100000x25nt 25 100000 3 3 2525
echo
echo "kef_s, kef_MB: default threads; T1_s, T2_s: -THREADS 1 and 2; same: the results files agree"
echo "bowtie_s: bowtie-build + bowtie -v m -a, one thread each; ratio = kef_s / bowtie_s"
echo "bt_srch: bowtie -v m -a alone on every core (its index built beforehand); ratio = kef_s / bt_srch"
echo "today_s: the baseline kef; T1/tdy = T1_s / today_s. Median of $runs runs; sites: at most m mismatches"
