#!/usr/bin/env bash
# Times the results parser on a generated results file of about 1,000,000
# site lines, in both forms, against a plain field split by awk on the same
# file in the same run.
# Usage: bench/sorvel/run.sh [BIN_DIR] [SITE_LINES] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
lines="${2:-1000000}"
runs="${3:-5}"
out="$root/bench/out/sorvel"

if [[ ! -x "$bin/sorvel" ]]; then
    echo "no sorvel in $bin: build first (make build)" >&2
    exit 1
fi
if [[ ! -f "$out/kef-detailed.txt" || "$(cat "$out/lines" 2>/dev/null)" != "$lines" ]]; then
    echo "generating $lines site lines in $out ..."
    python3 "$root/bench/sorvel/make_results.py" "$out" "$lines"
    echo "$lines" >"$out/lines"
fi
cd "$out"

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
printf '%-11s %-7s %7s | %7s %7s %7s %7s | %7s %7s | %6s %6s\n' form cores MB wall_s cpu_s \
    MB/s_w MB/s_c awk_w awk_c ratio_w ratio_c
for form in compressed detailed; do
    file="kef-$form.txt"
    cat "$file" >/dev/null # both contenders read from the page cache
    read -r a_wall a_cpu < <(best_times awk -F'\\' '{n+=NF} END{print n}' "$file")
    for cores in all 1; do
        pin=()
        [[ $cores == 1 ]] && pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')")
        read -r s_wall s_cpu < <(best_times "${pin[@]}" "$bin/sorvel" -KEFDATAFILE "$file" \
            -PROBEFILE probes.txt -TARGETLIST targets.txt -GLOBALFILE "global-$form.csv")
        awk -v form="$form" -v cores="$cores" -v bytes="$(stat -c %s "$file")" -v sw="$s_wall" \
            -v sc="$s_cpu" -v aw="$a_wall" -v ac="$a_cpu" 'BEGIN {
            mb = bytes / 1e6
            printf "%-11s %-7s %7.1f | %7.3f %7.3f %7.0f %7.0f | %7.3f %7.3f | %6.2f %6.2f\n",
                form, cores, mb, sw, sc, mb / sw, mb / sc, aw, ac, sw / aw, sc / ac }'
    done
done
echo "MB/s_w from the wall-clock time, MB/s_c from the CPU time (user + system)."
echo "ratio = sorvel time / awk time (below 1: sorvel is faster)."
echo "Best of $runs runs each; awk is $awk_name: awk -F'\\\\' '{n+=NF} END{print n}'."
