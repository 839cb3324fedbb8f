#!/usr/bin/env bash
# Times the results parser on generated results files of two shapes, in
# both forms, against a plain field split by awk on the same file in the
# same run: about 1,000,000 site lines of 1,000 probes over some 1,250
# targets, and the many-probe shape, 800,000 lines of 100,000 probes over 10
# targets (a large probe set against a few genomes).
# Usage: bench/sorvel/run.sh [BIN_DIR] [SITE_LINES] [RUNS]
# SITE_LINES sizes the first shape; the many-probe shape stays as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
lines="${2:-1000000}"
runs="${3:-5}"

if [[ ! -x "$bin/sorvel" ]]; then
    echo "no sorvel in $bin: build first (make build)" >&2
    exit 1
fi
# Usage: generate DIR SITE_LINES PROBES
generate() {
    if [[ ! -f "$1/kef-detailed.txt" || "$(cat "$1/shape" 2>/dev/null)" != "$2 $3" ]]; then
        echo "generating $2 site lines of $3 probes in $1 ..."
        python3 "$root/bench/sorvel/make_results.py" "$1" "$2" "$3"
        echo "$2 $3" >"$1/shape"
    fi
}
out="$root/bench/out/sorvel"
generate "$out" "$lines" 1000
generate "$out/many-probes" 800000 100000

# Smallest wall-clock and smallest CPU (user + system) time, in seconds, of
# $runs runs of the given command. The CPU time is the figure that holds on
# a machine shared with other work; on an idle one the two agree.
best_times() {
    local best_wall=999999 best_cpu=999999 t
    for ((i = 0; i < runs; i++)); do
        t=$({ TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1)
        read -r best_wall best_cpu < <(echo "$t $best_wall $best_cpu" |
            awk '{w = $1; c = $2 + $3; if ($4 < w) w = $4; if ($5 < c) c = $5; print w, c}')
    done
    echo "$best_wall $best_cpu"
}

awk_name="$(basename "$(readlink -f "$(command -v awk)")")"
# sorvel reads on every core it may use; "1 core" is the same run held to
# one core by its CPU affinity, as a batch system's cpuset would.
printf '%-7s %-11s %-7s %7s | %7s %7s %7s %7s | %7s %7s | %6s %6s\n' probes form cores MB \
    wall_s cpu_s MB/s_w MB/s_c awk_w awk_c ratio_w ratio_c
for dir in "$out" "$out/many-probes"; do
    cd "$dir"
    probes="$(wc -l <probes.txt)"
    for form in compressed detailed; do
        file="kef-$form.txt"
        cat "$file" >/dev/null # both contenders read from the page cache
        read -r a_wall a_cpu < <(best_times awk -F'\\' '{n+=NF} END{print n}' "$file")
        for cores in all 1; do
            pin=()
            [[ $cores == 1 ]] && pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')")
            read -r s_wall s_cpu < <(best_times "${pin[@]}" "$bin/sorvel" -KEFDATAFILE "$file" \
                -PROBEFILE probes.txt -TARGETLIST targets.txt -GLOBALFILE "global-$form.csv")
            awk -v probes="$probes" -v form="$form" -v cores="$cores" \
                -v bytes="$(stat -c %s "$file")" -v sw="$s_wall" -v sc="$s_cpu" -v aw="$a_wall" \
                -v ac="$a_cpu" 'BEGIN {
                mb = bytes / 1e6
                printf "%-7s %-11s %-7s %7.1f | %7.3f %7.3f %7.0f %7.0f | %7.3f %7.3f | %6.2f %6.2f\n",
                    probes, form, cores, mb, sw, sc, mb / sw, mb / sc, aw, ac, sw / aw, sc / ac }'
        done
    done
done
echo "MB/s_w from the wall-clock time, MB/s_c from the CPU time (user + system)."
echo "ratio = sorvel time / awk time (below 1: sorvel is faster)."
echo "Best of $runs runs each; awk is $awk_name: awk -F'\\\\' '{n+=NF} END{print n}'."
