#!/usr/bin/env bash
# Installs what is missing, configures and builds (Release) into build/: everything, or only the
# targets named as arguments and what they need (scripts/run.sh builds only vtr2).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
build="${VTR_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VTR_BUILD_TYPE:-Release}" >/dev/null
targets=()
[ "$#" -gt 0 ] && targets=(--target "$@")
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
