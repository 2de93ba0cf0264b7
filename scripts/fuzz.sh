#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each one on a copy of its seed corpus (tests/fuzz/corpus/<target>/).
#   bash scripts/fuzz.sh [seconds per target] [target...]
# Default: 300 s for every target. A crash stops the run and leaves the input that caused it
# in build-fuzz/findings/<target>/; new inputs the fuzzer finds are kept in
# build-fuzz/corpus/<target>/ (copy the interesting ones into tests/fuzz/corpus/ by hand).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
shift || true
out="${VTR_FUZZ_BUILD_DIR:-$top/build-fuzz}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$top"/tests/fuzz/fuzz_*.cpp; do
    n="$(basename "$src" .cpp)"
    targets+=("${n#fuzz_}")
  done
fi

# Only the fuzz programs are built: the deliverables (plug-in modules, the program) are not
# made for a fuzzing build.
CC=clang CXX=clang++ cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTR_FUZZ=ON >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$out" --parallel "$(nproc)" --target "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  findings="$out/findings/$t"
  mkdir -p "$corpus" "$findings"
  cp -n "$top/tests/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  log="$out/findings/$t.log"
  echo "fuzz_$t: ${seconds} s"
  # One process, inputs up to 64 KiB, 10 s per input at most (a slower one counts as a hang),
  # 2 GiB of memory.
  if "$out/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
      >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$log" | tail -2 | sed "s/^/  /"
  else
    echo "  fuzz_$t FAILED: see $log and $findings/"
    tail -40 "$log"
    status=1
  fi
done
exit $status
