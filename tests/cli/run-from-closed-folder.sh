#!/usr/bin/env bash
# The fault-injection tests, run on a copy of the programs and the test data
# under a folder closed to other users (mode 0700, as /root and every
# `mktemp -d` folder are). Some of these tests take another user's rights;
# a test that reached for the programs or the data where the clone sits
# would fail here, wherever the clone itself sits.
# Usage: run-from-closed-folder.sh SOURCE_DIR BIN_DIR TEST_BINARY
set -euo pipefail
src="$1"
bin="$2"
tests="$3"

closed="$(mktemp -d)"
trap 'rm -rf "$closed"' EXIT
chmod 700 "$closed"
mkdir -p "$closed/x/bin"
cp "$bin/kef" "$bin/sorvel" "$closed/x/bin/"
cp -r "$src/tests" "$src/data" "$closed/x/"

log="$closed/log"
QUINTREL_TEST_ROOT="$closed/x" "$tests" --gtest_filter='FaultInjectionTest.*' | tee "$log"
# As root, with another user to take, the folder test must run, not skip.
if [[ $(id -u) == 0 ]] && getent passwd 65534 >/dev/null && grep -q '^\[  SKIPPED \]' "$log"; then
    echo "a fault-injection test was skipped although user 65534 exists" >&2
    exit 1
fi
