#!/usr/bin/env bash
# Side-by-side speed of the full file analysis: vtr2 beside ffmpeg's ebur128 filter (true peak
# on), libebur128 (its loudness tool when installed, else a small program built here against
# libebur128-dev, with true peak), bs1770gain (true peak) and a libsndfile decode-only floor,
# all on the same file in one run. Prints wall and CPU time (user + system) of each and their
# ratios to ffmpeg's. Peers that are not installed are skipped.
#
# Usage: scripts/speed_table.sh [--vtr2 PATH] [--rounds N] [--minutes M] [--channels C] [FILE]
#   FILE       an audio file to measure; without one, M minutes (default 30) of C-channel
#              (default 2) 48 kHz 24-bit WAV programme are generated with sox into a
#              temporary folder and removed afterwards
#   --vtr2     the vtr2 program (default: build/cli/vtr2 of this source tree)
#   --rounds   runs of every tool, taking turns; each figure is the median (default 1)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
vtr2="$here/build/cli/vtr2"
rounds=1
minutes=30
channels=2
file=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --vtr2) vtr2="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --channels) channels="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "speed_table.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) file="$1"; shift ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$minutes" =~ ^[1-9][0-9]*$ && "$channels" =~ ^[1-9][0-9]?$ ]] || { echo "speed_table.sh: --rounds, --minutes and --channels need positive numbers" >&2; exit 2; }
[[ -x "$vtr2" ]] || { echo "speed_table.sh: vtr2 not found at $vtr2 (build first or pass --vtr2)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "speed_table.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

if [[ -z "$file" ]]; then
  command -v sox >/dev/null || { echo "speed_table.sh: sox is needed to generate the test file" >&2; exit 2; }
  file="$work/programme.wav"
  sox -n -r 48000 -b 24 -c "$channels" "$file" synth "$((minutes * 60))" pinknoise tremolo 0.3 60 gain -18
fi
[[ -f "$file" ]] || { echo "speed_table.sh: no such file: $file" >&2; exit 2; }
case "$file" in /*) ;; *) file="$PWD/$file" ;; esac

# The libebur128 and decode-floor programs, built here when their libraries are there.
ebur128_tool=""
if command -v loudness >/dev/null; then
  ebur128_tool="loudness"
elif command -v cc >/dev/null && pkg-config --exists libebur128 sndfile 2>/dev/null; then
  cat > "$work/ebur128_scan.c" <<'EOF'
/* Integrated loudness, loudness range and true peak of one file with libebur128. */
#include <ebur128.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  SF_INFO info = {0};
  SNDFILE* f = argc > 1 ? sf_open(argv[1], SFM_READ, &info) : NULL;
  if (!f) return 1;
  ebur128_state* st = ebur128_init((unsigned)info.channels, (unsigned long)info.samplerate,
                                   EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  if (!st) return 1;
  float* block = malloc(sizeof(float) * 4096 * (size_t)info.channels);
  sf_count_t n;
  while ((n = sf_readf_float(f, block, 4096)) > 0) ebur128_add_frames_float(st, block, (size_t)n);
  double i = 0, lra = 0, tp = 0, peak = 0;
  ebur128_loudness_global(st, &i);
  ebur128_loudness_range(st, &lra);
  for (int c = 0; c < info.channels; ++c) {
    ebur128_true_peak(st, (unsigned)c, &tp);
    if (tp > peak) peak = tp;
  }
  printf("I %.1f LUFS  LRA %.1f LU  TP %.6f\n", i, lra, peak);
  return 0;
}
EOF
  # shellcheck disable=SC2046
  cc -O2 -o "$work/ebur128_scan" "$work/ebur128_scan.c" $(pkg-config --cflags --libs libebur128 sndfile) -lm \
    && ebur128_tool="$work/ebur128_scan"
fi
decode_tool=""
if command -v cc >/dev/null && pkg-config --exists sndfile 2>/dev/null; then
  cat > "$work/decode_floor.c" <<'EOF'
/* Decodes a file to 32-bit float with libsndfile and does nothing else. */
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  SF_INFO info = {0};
  SNDFILE* f = argc > 1 ? sf_open(argv[1], SFM_READ, &info) : NULL;
  if (!f) return 1;
  float* block = malloc(sizeof(float) * 4096 * (size_t)info.channels);
  double sum = 0;
  sf_count_t n;
  while ((n = sf_readf_float(f, block, 4096)) > 0) sum += block[0];
  printf("%g\n", sum);
  return 0;
}
EOF
  # shellcheck disable=SC2046
  cc -O2 -o "$work/decode_floor" "$work/decode_floor.c" $(pkg-config --cflags --libs sndfile) && decode_tool="$work/decode_floor"
fi

names=()
commands=()
add() { names+=("$1"); commands+=("$2"); }
add "vtr2" "HOME='$work/home' XDG_DATA_HOME='$work/home/.local/share' '$vtr2' --input-file-path '$file'"
command -v ffmpeg >/dev/null &&
  add "ffmpeg ebur128=peak=true" "ffmpeg -nostdin -nostats -hide_banner -i '$file' -filter_complex ebur128=peak=true -f null -"
[[ -n "$ebur128_tool" ]] && add "libebur128 (true peak)" "'$ebur128_tool' '$file'"
command -v bs1770gain >/dev/null && add "bs1770gain --true-peak" "bs1770gain -i -r -t '$file'"
[[ -n "$decode_tool" ]] && add "libsndfile decode floor" "'$decode_tool' '$file'"

# Each round runs every tool once, in turn, so that they meet the same machine load.
declare -A walls cpus
for ((r = 0; r < rounds; ++r)); do
  for k in "${!names[@]}"; do
    if ! /usr/bin/time -f "%e %U %S" -o "$work/time" bash -c "${commands[$k]}" >"$work/out" 2>&1; then
      echo "speed_table.sh: ${names[$k]} failed:" >&2
      tail -5 "$work/out" >&2
      exit 1
    fi
    read -r wall user sys < "$work/time"
    walls[$k]+="$wall "
    cpus[$k]+="$(echo "$user + $sys" | bc -l) "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ffwall=""
ffcpu=""
for k in "${!names[@]}"; do
  if [[ "${names[$k]}" == ffmpeg* ]]; then
    ffwall="$(echo "${walls[$k]}" | median)"
    ffcpu="$(echo "${cpus[$k]}" | median)"
  fi
done

frames_info="$(soxi "$file" 2>/dev/null | grep -E 'Duration|Channels|Sample Rate' | tr -s ' ' | paste -sd ';' - || true)"
echo "File: $file${frames_info:+ ($frames_info)}"
echo "Rounds: $rounds (median of each); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %9s %9s %14s %14s\n' "tool" "wall s" "CPU s" "wall / ffmpeg" "CPU / ffmpeg"
for k in "${!names[@]}"; do
  w="$(echo "${walls[$k]}" | median)"
  c="$(echo "${cpus[$k]}" | median)"
  if [[ -n "$ffwall" ]]; then
    rw="$(awk -v a="$w" -v b="$ffwall" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"
    rc="$(awk -v a="$c" -v b="$ffcpu" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"
  else
    rw="-"
    rc="-"
  fi
  printf '%-28s %9.2f %9.2f %14s %14s\n' "${names[$k]}" "$w" "$c" "$rw" "$rc"
done
