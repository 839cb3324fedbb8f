#!/usr/bin/env bash
# The sharded workflow against plain runs: in a copy of the examples, the
# workflow's results file, report and table must equal those of one kef run
# and one sorvel run over the whole target list, run from the list's folder.
# Usage: run-workflow-test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
src="$(cd "${1:?usage: run-workflow-test.sh SOURCE_DIR BIN_DIR}" && pwd)"
bin="$(cd "${2:?usage: run-workflow-test.sh SOURCE_DIR BIN_DIR}" && pwd)"
command -v snakemake >/dev/null || { echo "snakemake is not installed (Debian package snakemake)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quintrel_workflow.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp -r "$src/examples" "$src/workflow" "$work/"
cd "$work"

fail=0
# Usage: check NAME OUTDIR SHARDS KEF_MAP KEF_OPTIONS...
check() {
    local name="$1" out="$2" shards="$3" kefmap="$4"
    shift 4
    if ! snakemake -s workflow/Snakefile --cores 2 --quiet \
        --config targets=examples/targets.txt probes=examples/probes.txt outdir="$out" \
        shards="$shards" bin="$bin" "kef=$kefmap" >"$work/$name.log" 2>&1; then
        cat "$work/$name.log"
        echo "FAIL $name: the workflow did not finish" >&2
        fail=1
        return
    fi
    (cd examples && "$bin/kef" -TARGETLIST targets.txt -PROBEFILE probes.txt \
        -RESULTSFILE "$work/$name-single.kef" "$@" >/dev/null)
    (cd examples && "$bin/sorvel" -KEFDATAFILE "$work/$name-single.kef" -PROBEFILE probes.txt \
        -TARGETLIST targets.txt -GLOBALFILE "$work/$name-single.csv") >"$work/$name-sorvel.out"
    sed -n '/^Probe set = /,/^Total number of sequences analyzed = /p' "$work/$name-sorvel.out" \
        >"$work/$name-report.txt"
    for pair in "results.kef:$name-single.kef" "report.txt:$name-report.txt" \
        "table.csv:$name-single.csv"; do
        if ! cmp "$out/${pair%%:*}" "$work/${pair#*:}"; then
            echo "FAIL $name: $out/${pair%%:*} differs from the plain run" >&2
            fail=1
        fi
    done
    [ -s "$out/report.txt" ] || { echo "FAIL $name: empty report" >&2; fail=1; }
    ls "$out/parts"/*.kef >/dev/null 2>&1 && { echo "FAIL $name: part results left behind" >&2; fail=1; }
    echo "checked $name"
}

# Three targets in three parts, as the README runs it.
check three out 3 '{}'
# More parts than targets (empty parts) and kef parameters from the config.
check five out-five 5 '{MISMATCHES: 1, FORMAT: detailed}' -MISMATCHES 1 -FORMAT detailed

# Without programs to find (no bin, no build/bin beside the workflow, none on
# PATH): one line and a failing status before any job.
if PATH=/usr/bin:/bin command -v kef >/dev/null; then
    echo "skipped none: kef is installed in /usr/bin or /bin"
elif PATH=/usr/bin:/bin snakemake -s workflow/Snakefile --cores 1 --quiet \
    --config targets=examples/targets.txt probes=examples/probes.txt outdir=out-none \
    >"$work/none.log" 2>&1 ||
    ! grep -qx "quintrel workflow: kef not found (looked in $work/build/bin and PATH); build it with make programs in $work, or give its folder as bin=DIR" "$work/none.log" ||
    [ -e out-none ]; then
    cat "$work/none.log"
    echo "FAIL none: missing programs not named before the jobs" >&2
    fail=1
else
    echo "checked none"
fi

# From a folder outside the copy, the programs found in the build/bin beside
# the workflow, as after make demo: the same files as the run from the root.
mkdir -p build elsewhere
ln -s "$bin" build/bin
if ! (cd elsewhere && snakemake -s ../workflow/Snakefile --cores 2 --quiet \
    --config targets=../examples/targets.txt probes=../examples/probes.txt outdir=out shards=3 \
    >"$work/elsewhere.log" 2>&1); then
    cat "$work/elsewhere.log"
    echo "FAIL elsewhere: the workflow did not finish" >&2
    fail=1
fi
for file in results.kef report.txt table.csv; do
    cmp "out/$file" "elsewhere/out/$file" || { echo "FAIL elsewhere: $file differs" >&2; fail=1; }
done
echo "checked elsewhere"
exit "$fail"
