#!/usr/bin/env bash
# Builds the test programs of the threaded parts under ThreadSanitizer into build-tsan/ and
# runs their threaded suites: recalculation, the analysis and writer jobs, the plug lock, the
# thread pool, the key/value store, the settings file lock, the game sound, the update request,
# the A/B swap, the engine's block workers and the decoder's read-ahead. Any race report fails
# the run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${VTR_TSAN_BUILD_DIR:-$top/build-tsan}"
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTR_TSAN=ON >/dev/null

# program : suites
suites=(
  "test_engine:RecalculateConcurrency.*:BlockPathTest.MixedFeedsKeepTheOrderOfTheFrames"
  "test_analysis:AnalysisJob.*:WriterJob.*:JobClock.*:BlockReadAheadTest.*"
  "test_iplug_plugin:PlugMutex.*"
  "test_iplug_util:VantrelThreadPool.*:SettingsStore.*:SettingsStoreProcesses.*:FileIntegrity.*"
  "test_presets:GlobalSettingsTest.*:GlobalSettingsUnreadableTest.*"
  "test_meter:MeterAudioThreadReset.*:MeterAudioThreadAllocation.*:MeterGameSound.*:MeterAbSwap.*"
  "test_extras:GameAudio.*:NewsServerTest.*:AsyncServerRequest.*"
)
programs=()
for s in "${suites[@]}"; do programs+=("${s%%:*}"); done
cmake --build "$out" --parallel "$(nproc)" --target "${programs[@]}"

# No suppressions: every report is a fault to mend.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4"
# The programs run side by side (each is mostly waiting on its own threads); their output is
# printed in order once all have ended.
logs="$out/tsan-logs"
mkdir -p "$logs"
pids=()
for s in "${suites[@]}"; do
  program="${s%%:*}"
  filter="${s#*:}"
  (cd "$out/tests" && "./$program" --gtest_filter="$filter" --gtest_brief=1 </dev/null) \
    >"$logs/$program.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!suites[@]}"; do
  program="${suites[$i]%%:*}"
  if wait "${pids[$i]}"; then result=passed; else result=FAILED; status=1; fi
  echo "== $program (${suites[$i]#*:}): $result"
  cat "$logs/$program.log"
done
exit $status
