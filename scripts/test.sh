#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the Release build,
# then (unless VTR_SKIP_SANITIZERS=1) a Debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
build="${VTR_BUILD_DIR:-$top/build}"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 </dev/null)

if [ "${VTR_SKIP_SANITIZERS:-0}" != 1 ]; then
  asan="${build}-sanitize"
  cmake -S "$top" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTR_SANITIZE=ON >/dev/null
  cmake --build "$asan" --parallel "$(nproc)"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd "$asan" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1800 </dev/null)
fi
