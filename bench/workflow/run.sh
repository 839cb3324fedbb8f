#!/usr/bin/env bash
# Times the sharded workflow on the E. coli genome cut into 1,000 pieces with
# 1,000 probes, at 1, 2 and 4 shards, next to one plain kef run over the same
# list in the same script, and checks that each gives the plain run's bytes.
# Wall time counts Snakemake's own start and scheduling; CPU is user + system
# of everything the step ran.
# Usage: bench/workflow/run.sh [BIN_DIR] [CORES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
cores="${2:-2}"
out="$root/bench/out/workflow"
# The E. coli 536 genome of Debian's bowtie-examples, unless QUINTREL_GENOME names another.
genome="${QUINTREL_GENOME:-/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz}"
[[ -f "$genome" ]] || { echo "genome $genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples" >&2; exit 1; }

for tool in kef sorvel; do
    [[ -x "$bin/$tool" ]] || { echo "no $tool in $bin: build first (make build)" >&2; exit 1; }
done
command -v snakemake >/dev/null || { echo "snakemake is not installed" >&2; exit 1; }
if [[ ! -f "$out/inputs/targets.txt" ]]; then
    echo "cutting $genome into 1000 pieces, drawing 1000 probes ..."
    python3 "$root/bench/workflow/make_inputs.py" "$genome" "$out/inputs" 1000 1000
fi

# Prints "wall cpu" in seconds for the command.
timed() {
    local t
    t=$({ TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    echo "$t" | awk '{printf "%.2f %.2f\n", $1, $2 + $3}'
}

cd "$out/inputs"
read -r plain_wall plain_cpu < <(timed "$bin/kef" -TARGETLIST targets.txt -PROBEFILE probes.txt \
    -RESULTSFILE "$out/plain.kef")
cd "$root"
printf '%-14s %8s %8s %10s %10s %s\n' run wall_s cpu_s wall_ratio cpu_ratio same_bytes
printf '%-14s %8s %8s %10s %10s %s\n' "plain kef" "$plain_wall" "$plain_cpu" 1.00 1.00 -
for shards in 1 2 4; do
    dest="$out/shards-$shards"
    rm -rf "$dest"
    read -r wall cpu < <(timed snakemake -s workflow/Snakefile --cores "$cores" \
        --directory "$out" --config targets=inputs/targets.txt probes=inputs/probes.txt \
        outdir="shards-$shards" shards="$shards" bin="$bin")
    same=no
    cmp -s "$dest/results.kef" "$out/plain.kef" && same=yes
    printf '%-14s %8s %8s %10s %10s %s\n' "workflow x$shards" "$wall" "$cpu" \
        "$(awk -v a="$wall" -v b="$plain_wall" 'BEGIN{printf "%.2f", a / b}')" \
        "$(awk -v a="$cpu" -v b="$plain_cpu" 'BEGIN{printf "%.2f", a / b}')" "$same"
done
echo "cores: $cores (of $(nproc)); the machine may be shared: compare ratios, not raw times"
