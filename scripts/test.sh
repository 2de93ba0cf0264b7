#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the Release build
# (under ctest, then each suite program whole with its tests shuffled),
# then (unless VTR_SKIP_SANITIZERS=1) a Debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then (unless VTR_SKIP_FUZZ=1) every fuzz target for
# VTR_FUZZ_SECONDS (20) seconds, then (unless VTR_SKIP_TSAN=1) the threaded suites under
# ThreadSanitizer. Each stage prints the time it took.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
stage_start=$SECONDS
stage_done() { echo "== stage $1: $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }

bash "$top/scripts/build.sh"
build="${VTR_BUILD_DIR:-$top/build}"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 </dev/null)
# Each suite program once more as one process with its tests shuffled.
bash "$top/scripts/run_suites_whole.sh" "$build"
stage_done "Release build and tests"

if [ "${VTR_SKIP_SANITIZERS:-0}" != 1 ]; then
  asan="${build}-sanitize"
  # The benchmarks are measured in the Release build only.
  cmake -S "$top" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTR_SANITIZE=ON -DVTR_BENCHMARKS=OFF >/dev/null
  cmake --build "$asan" --parallel "$(nproc)"
  (
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd "$asan" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1800 </dev/null
  )
  stage_done "AddressSanitizer/UndefinedBehaviorSanitizer build and tests"
fi

if [ "${VTR_SKIP_FUZZ:-0}" != 1 ]; then
  # Every reader of outside bytes, a short fixed time each on its seed corpus (scripts/fuzz.sh
  # runs them longer).
  VTR_FUZZ_BUILD_DIR="${build}-fuzz" bash "$top/scripts/fuzz.sh" "${VTR_FUZZ_SECONDS:-20}" </dev/null
  stage_done "fuzz targets"
fi

if [ "${VTR_SKIP_TSAN:-0}" != 1 ]; then
  VTR_TSAN_BUILD_DIR="${build}-tsan" bash "$top/scripts/tsan.sh" </dev/null
  stage_done "ThreadSanitizer suites"
fi
