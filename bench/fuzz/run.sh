#!/usr/bin/env bash
# Builds the libFuzzer harnesses in build-fuzz/ and runs each for SECONDS
# (default 60), one after the other, starting from the seed corpus kept in
# bench/fuzz/corpus/<harness>/ and the dictionary of its format.
#
#   bench/fuzz/run.sh [SECONDS] [HARNESS...]
#
# Prints one line per harness with its executions. Exits non-zero when any
# harness reports a crash, a leak, a hang (an input taking longer than
# FUZZ_TIMEOUT seconds, default 5), running out of memory or a sanitizer
# finding; the input that did it is kept under build-fuzz/artifacts/<harness>/.
# Inputs found along the way collect in build-fuzz/corpus/<harness>/ and seed
# the next run. FUZZ_RUNS=N ends a harness after N executions if that comes
# first (FUZZ_RUNS=1000000 bench/fuzz/run.sh 1800 for the long campaign).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
shift || true
jobs=${JOBS:-2}

all=(results results_consistency merge sitelines sequence lists energy_singlet energy_doublet energy_mismatch energy_init
     cli_kef cli_sorvel cli_oligo)
harnesses=("$@")
[[ ${#harnesses[@]} -eq 0 ]] && harnesses=("${all[@]}")

cxx=$(command -v clang++) || {
  echo "fuzz: clang++ not found; install clang and libclang-rt-14-dev" >&2
  exit 1
}
# CMake drops every cached option when the compiler changes; start afresh then.
if [[ -f $build/CMakeCache.txt ]] &&
  ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUINTREL_FUZZ=ON >/dev/null || exit 1
targets=()
for h in "${harnesses[@]}"; do targets+=(--target "fuzz_$h"); done
cmake --build "$build" -j "$jobs" "${targets[@]}" >"$build/build.log" 2>&1 || {
  tail -n 30 "$build/build.log" >&2
  exit 1
}

dict_of() {
  case $1 in
  energy_*) echo "$here/dict/energy.dict" ;;
  results_* | merge) echo "$here/dict/results.dict" ;;
  *) echo "$here/dict/$1.dict" ;;
  esac
}

failed=0
printf '%-16s %12s  %s\n' harness executions outcome
for h in "${harnesses[@]}"; do
  work="$build/corpus/$h"
  artifacts="$build/artifacts/$h/"
  log="$build/logs/$h.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  "$build/bin/fuzz_$h" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-5}" \
    -rss_limit_mb=2048 -runs="${FUZZ_RUNS:--1}" -print_final_stats=1 -dict="$(dict_of "$h")" \
    -artifact_prefix="$artifacts" "$work" "$here/corpus/$h" >"$log" 2>&1 &
  pid=$!
  wait $pid
  status=$?
  # A harness that crashed could not remove its scratch files.
  rm -f "/dev/shm/quintrel-fuzz-"*"-$pid" "${TMPDIR:-/tmp}/quintrel-fuzz-"*"-$pid"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  outcome=clean
  if [[ $status -ne 0 ]] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    outcome="FAILED (status $status; see $log)"
    failed=1
  fi
  printf '%-16s %12s  %s\n' "$h" "${execs:-?}" "$outcome"
done
exit $failed
