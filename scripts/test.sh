#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
build="${VTR_BUILD_DIR:-$top/build}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 </dev/null
