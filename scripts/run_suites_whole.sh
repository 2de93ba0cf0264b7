#!/usr/bin/env bash
# Runs every suite program of a build once as one process, its tests in a random order, so that a
# test that leans on what an earlier test of its program left behind fails (ctest runs each test
# in a process of its own and never sees that). gtest prints the seed of each run: rerun a
# failure with --gtest_shuffle --gtest_random_seed=SEED. The programs run side by side, except
# the two plug-in suites that drive Ardour, which take turns as under ctest.
#   bash scripts/run_suites_whole.sh [build folder]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-${VTR_BUILD_DIR:-$top/build}}" && pwd)"
logs="$build/whole-suites"
rm -rf "$logs"
mkdir -p "$logs"

# One job: the programs named, one after the other; a failing program's log is printed.
run_job() {
  local failed=0
  for suite in "$@"; do
    # The program suites of test_app start the real program for each test, one after the other
    # (minutes in one process): what they leave behind is the program's, in a home of the test's
    # own, and ctest has run them. The program's in-process suites run here as the others do.
    local filter=()
    [ "$suite" = test_app ] && filter=(--gtest_filter='-Standalone*')
    if ! (cd "$build/tests" && VTR_TEST_SUITE="$suite" "./$suite" --gtest_shuffle --gtest_random_seed=0 \
            "${filter[@]}" >"$logs/$suite.log" 2>&1 </dev/null); then
      echo "== $suite failed run whole and shuffled:"
      cat "$logs/$suite.log"
      failed=1
    fi
  done
  return $failed
}
export -f run_job
export build logs

jobs=()
ardour=()
for path in "$build"/tests/test_*; do
  [ -f "$path" ] && [ -x "$path" ] || continue
  suite="$(basename "$path")"
  case "$suite" in
    test_vst2 | test_vst3) ardour+=("$suite") ;;
    *) jobs+=("$suite") ;;
  esac
done
{
  printf '%s\n' "${jobs[@]}"
  [ ${#ardour[@]} -eq 0 ] || echo "${ardour[*]}"
} | xargs -P "$(nproc)" -I{} bash -c 'run_job {}'
echo "every suite program passed run whole with its tests shuffled (logs in $logs)"
