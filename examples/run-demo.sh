#!/usr/bin/env bash
# Runs the results parser on the example run in this folder, once for each
# form of the results file, and shows the report and the global table.
# Usage: run-demo.sh BIN_DIR
set -euo pipefail
bin="$(cd "${1:?usage: run-demo.sh BIN_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(dirname "$bin")/demo"
mkdir -p "$out"
cd "$here"

for form in compressed detailed; do
    table="$out/global-$form.csv"
    echo "=== sorvel on kef-$form.txt ==="
    "$bin/sorvel" -KEFDATAFILE "kef-$form.txt" -PROBEFILE probes.txt -TARGETLIST targets.txt \
        -GLOBALFILE "$table" -SITESGLOBAL sites
    echo
    echo "Global table (sites per probe and target) written to $table:"
    cat "$table"
    echo
done

if cmp -s "$out/global-compressed.csv" "$out/global-detailed.csv"; then
    echo "Both forms of the results file give the same table."
else
    echo "The two forms gave different tables." >&2
    exit 1
fi
