#!/usr/bin/env bash
# Installs what is missing, builds vtr2 and only what it needs (scripts/build.sh with no target
# builds everything: the program, the plug-ins, the tests and the benchmarks), and runs the main
# job: vtr2 analysing the file given (further arguments are passed on to vtr2), or, with no
# argument, a few seconds of programme-like demo audio that this script generates first
# (build/demo.wav, made with sox), and prints the summary.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh" vtr2
build="${VTR_BUILD_DIR:-$top/build}"
vtr2="$build/cli/vtr2"
if [ ! -x "$vtr2" ]; then
  echo "vtr2 was not built; built so far:"
  find "$build" -maxdepth 3 -name '*.a' -printf '  %f\n' | sort
  exit 1
fi
if [ "$#" -eq 0 ]; then
  input="$build/demo.wav"
  # Stereo, 48 kHz, 24 bit: pink noise and a low tone under a slow level swell, faded in and out.
  sox -R -n -r 48000 -b 24 -c 2 "$input" synth 8 pinknoise synth 8 sine mix 220 \
    tremolo 0.4 60 gain -14 fade 0.3 8 1
  echo "Demo file: $input"
  exec "$vtr2" --input-file-path "$input" --print-result
fi
# vtr2 takes absolute paths only.
input="$(realpath -m -- "$1")"
shift
exec "$vtr2" --input-file-path "$input" "$@"
