#!/usr/bin/env bash
# Runs the test suite of a build folder several times in a row while stress-ng keeps every core
# busy, to bring out tests that lean on timing. Reports each run and its failed tests; fails
# unless every run passed. Logs: <build-dir>/under-load-<run>.log.
# Usage: tools/test-under-load.sh [-n runs] [build-dir [ctest args...]]   (3 runs, build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
if [[ ${1:-} == -n ]]; then
    runs=$2
    shift 2
fi
build=${1:-$root/build}
shift || true
"$root/tools/install-deps.sh"
[[ -f $build/CTestTestfile.cmake ]] || { echo "no test suite in $build: run tools/build.sh $build first"; exit 1; }
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# One CPU hog per core for as long as the runs last.
stress-ng --cpu "$jobs" --timeout 0 --quiet &
hog=$!
trap 'kill "$hog" 2> /dev/null; wait "$hog" 2> /dev/null || true' EXIT

passed=0
for ((run = 1; run <= runs; run++)); do
    log=$build/under-load-$run.log
    start=$SECONDS
    if (cd "$build" && ctest --output-on-failure -j "$jobs" "$@") > "$log" 2>&1; then
        passed=$((passed + 1))
        echo "run $run of $runs: passed ($((SECONDS - start)) s)"
    else
        echo "run $run of $runs: FAILED ($((SECONDS - start)) s), log $log"
        sed -n '/tests failed out of/,$p' "$log"
    fi
done
echo "under load: $passed of $runs runs passed"
((passed == runs))
