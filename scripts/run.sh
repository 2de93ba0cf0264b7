#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job:
# vtr2 analysing the file given, or a demo signal it generates when none is given.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
build="${VTR_BUILD_DIR:-$top/build}"
if [ -x "$build/cli/vtr2" ]; then
  exec "$build/cli/vtr2" "$@"
elif [ -x "$build/cli/vtr_demo" ]; then
  exec "$build/cli/vtr_demo" "$@"
else
  echo "Built so far:"; find "$build" -maxdepth 3 -name '*.a' -printf '  %f\n' | sort
fi
