#!/usr/bin/env bash
# Measures what the standalone program costs while it meters stereo 48 kHz with its window open:
# first with silent inputs (the time line under the empty history graph still scrolls), then
# with the measurement paused (silent, and nothing in the window moves), then fed a tone (the
# graphs scroll), and that tone once more after the distributions have settled ("steady").
# Everything runs on servers of this script's own (an Xvfb display and a JACK dummy server),
# with HOME and the XDG folders in a temporary folder; everything started here is stopped on
# the way out.
#
#   scripts/standalone_cpu.sh [-s SECONDS] [-p PROGRAM] [-r PERF_DIR]
#
#   -s  seconds measured per case (default 30)
#   -p  the program (default build/app/vantrel-loudness-meter-2 of this checkout)
#   -r  also record each case with `perf record` into PERF_DIR (silence.data, paused.data,
#       tone.data, steady.data) and take a screenshot per case (screen.png, screen-paused.png,
#       screen-tone.png; ImageMagick's import); the
#       recording options come from $VTR_PERF_OPTS (default "-g -F 499"; "--call-graph dwarf
#       -F 199" unwinds libraries built without frame pointers)
#
# Prints, per case, the CPU time of the program as a percentage of one core (utime + stime from
# /proc/PID/stat over the interval), split into the main (GUI) thread and every other thread,
# and the CPU of the X server and the JACK server over the same interval.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=30
program="$top/build/app/vantrel-loudness-meter-2"
perf_dir=""
while getopts "s:p:r:h" opt; do
  case "$opt" in
    s) seconds="$OPTARG" ;;
    p) program="$OPTARG" ;;
    r) perf_dir="$OPTARG" ;;
    *) sed -n '2,22p' "$0"; exit 2 ;;
  esac
done
case "$seconds" in '' | *[!0-9]* | 0) echo "seconds must be a positive whole number: $seconds" >&2; exit 2 ;; esac
[ -x "$program" ] || { echo "the program is not built: $program" >&2; exit 1; }
for tool in Xvfb jackd jack_wait jack_lsp jack_connect jack_simple_client xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/debian-packages.txt installs it)" >&2; exit 1; }
done
if [ -n "$perf_dir" ]; then
  command -v perf >/dev/null || { echo "perf is missing" >&2; exit 1; }
  mkdir -p "$perf_dir"
  perf_dir="$(cd "$perf_dir" && pwd)"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vtr-cpu.XXXXXX")"
pids=()
cleanup() {
  local i
  # The program first, the servers last; each by the id this script got when it started it.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Never the real home: every folder the program, JACK and X read or write is in $work.
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# JACK keeps a small registry of server names: one fixed name, reclaimed by every run.
export JACK_DEFAULT_SERVER="vtrcpu"
export JACK_NO_AUDIO_RESERVATION=1

# The X server: -displayfd writes the display number once it accepts connections.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
pids+=($!)
xvfb_pid=$!
read -r -t 20 display_number <"$work/displayfd" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display_number"

# A server of that name left by an earlier run would take this run's clients, and its figures
# would be another program's.
if [ "$(timeout 5 jack_wait -c 2>/dev/null || true)" = running ]; then
  echo "a JACK server named $JACK_DEFAULT_SERVER is already running (left by an earlier run?)" >&2
  exit 1
fi
jackd -r -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_pid=$!
jack_wait -w -t 20 >/dev/null 2>&1 || { echo "the JACK dummy server did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

# The program opens JACK (driver 2) without passing audio through, and asks no first-run
# questions.
product="$XDG_DATA_HOME/Vantrel/Vantrel Loudness Meter 2"
mkdir -p "$product"
printf '[audio]\ndriver=2\npassaudio=0\n[gui]\nversion=20515\naudioSetupMessageShown=1\n[app]\ncrashed=0\n' \
  >"$product/App Settings.ini"

# Every JACK tool has a time limit: a client stuck in the library must not hold the run.
has_port() { timeout 5 jack_lsp 2>/dev/null | grep -Fxq "$1"; }
wait_for_port() {
  for _ in $(seq 200); do has_port "$1" && return 0; sleep 0.05; done
  echo "JACK port '$1' did not appear" >&2
  return 1
}

"$program" >"$work/program.log" 2>&1 &
pids+=($!)
app=$!
wait_for_port "RtApiJack:inport 1" || { cat "$work/program.log" >&2; exit 1; }
window=""
for _ in $(seq 100); do
  window="$(xdotool search --name '^Vantrel Loudness Meter 2$' 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
sleep 2
# A new user is first asked about automatic update checks: "NO", as a user would answer it once
# (the question sits in the middle of the window, the button below and right of the centre).
# The window opens away from the screen's corner, where the pointer then rests.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2 + 20)) $((HEIGHT / 2 + 58)) click 1
xdotool mousemove 0 0  # off the window: no hover effects
sleep 2  # start-up work (fonts, first frames, the question closing) is not part of either case
if [ -n "$perf_dir" ] && command -v import >/dev/null; then
  import -window root "$perf_dir/screen.png" 2>/dev/null || true
fi

tick="$(getconf CLK_TCK)"
# utime + stime (clock ticks) of /proc/.../stat; the command name may hold spaces.
ticks_of() { local s; s="$(cat "$1" 2>/dev/null)" || { echo 0; return; }; s="${s##*) }"; set -- $s; echo $(( ${12} + ${13} )); }
snapshot() {  # prints "tid ticks" for every thread of $app
  local t
  for t in /proc/"$app"/task/*; do echo "${t##*/} $(ticks_of "$t/stat")"; done
}
percent() { awk -v t="$1" -v hz="$tick" -v s="$2" 'BEGIN { printf "%6.2f", 100 * t / hz / s }'; }

measure() {  # $1 case name
  local name="$1" perf_pid="" start_ns end_ns elapsed
  declare -A before
  local tid v
  if [ -n "$perf_dir" ]; then
    perf record -q ${VTR_PERF_OPTS:--g -F 499} -p "$app" -o "$perf_dir/$name.data" >/dev/null 2>&1 &
    perf_pid=$!
    pids+=("$perf_pid")
    sleep 0.5
  fi
  while read -r tid v; do before[$tid]=$v; done < <(snapshot)
  local app0 xvfb0 jack0
  app0="$(ticks_of /proc/$app/stat)"; xvfb0="$(ticks_of /proc/$xvfb_pid/stat)"; jack0="$(ticks_of /proc/$jack_pid/stat)"
  start_ns="$(date +%s%N)"
  sleep "$seconds"
  end_ns="$(date +%s%N)"
  local app1 xvfb1 jack1
  app1="$(ticks_of /proc/$app/stat)"; xvfb1="$(ticks_of /proc/$xvfb_pid/stat)"; jack1="$(ticks_of /proc/$jack_pid/stat)"
  elapsed="$(awk -v a="$start_ns" -v b="$end_ns" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')"
  local main=0 others=0 lines=""
  while read -r tid v; do
    local d=$(( v - ${before[$tid]:-0} ))
    if [ "$tid" = "$app" ]; then main=$d; else others=$(( others + d )); fi
    if [ "$d" -gt 0 ]; then
      lines+="$(printf '      thread %-7s %-16s %s %%' "$tid" "$(cat /proc/$app/task/$tid/comm 2>/dev/null)" "$(percent "$d" "$elapsed")")"$'\n'
    fi
  done < <(snapshot)
  if [ -n "$perf_pid" ]; then
    kill -INT "$perf_pid" 2>/dev/null || true
    wait "$perf_pid" 2>/dev/null || true
  fi
  printf '%-8s program %s %% of one core  (main thread %s %%, other threads %s %%)\n' "$name" \
    "$(percent $((app1 - app0)) "$elapsed")" "$(percent "$main" "$elapsed")" "$(percent "$others" "$elapsed")"
  printf '%s' "$lines"
  printf '         Xvfb %s %%, jackd %s %%  (%s s)\n' "$(percent $((xvfb1 - xvfb0)) "$elapsed")" \
    "$(percent $((jack1 - jack0)) "$elapsed")" "$elapsed"
}

# Until the history fills the graph's window (10 s by default), every frame spreads the curves
# anew over a longer stretch; the cases measure the steady state that follows.
sleep 8
echo "load: $(uptime)"
echo "program: $program"
measure silence

# Paused: the play/pause switch (left end of the row under the meters, in the default window of
# 1050x630) stops the measurement, as a user would click it; a second click resumes it.
[ "$WIDTH" = 1050 ] && [ "$HEIGHT" = 630 ] ||
  echo "the window is ${WIDTH}x${HEIGHT}, not 1050x630: the click may miss the play/pause switch" >&2
toggle_measurement() {
  xdotool mousemove --window "$window" 40 525 click 1
  xdotool mousemove 0 0
}
toggle_measurement
sleep 2
if [ -n "$perf_dir" ] && command -v import >/dev/null; then
  import -window root "$perf_dir/screen-paused.png" 2>/dev/null || true
fi
measure paused
toggle_measurement
sleep 1

# The tone: JACK's example client plays a sine on two outputs.
jack_simple_client >"$work/tone.log" 2>&1 &
pids+=($!)
tone_port=""
for _ in $(seq 100); do
  tone_port="$(timeout 5 jack_lsp 2>/dev/null | grep -E '^[^:]+:output1$' | head -1 || true)"
  [ -n "$tone_port" ] && break
  sleep 0.05
done
[ -n "$tone_port" ] || { echo "the tone client did not start" >&2; cat "$work/tone.log" >&2; exit 1; }
client="${tone_port%%:*}"
timeout 10 jack_connect "$client:output1" "RtApiJack:inport 0"
timeout 10 jack_connect "$client:output2" "RtApiJack:inport 1"
sleep 2
if [ -n "$perf_dir" ] && command -v import >/dev/null; then
  import -window root "$perf_dir/screen-tone.png" 2>/dev/null || true
fi
measure tone
# The same tone once the distributions have settled: in the tone's first seconds its counts
# reshape the loudness distribution at most frames.
sleep 10
measure steady
