#!/usr/bin/env bash
# What one meter instance costs the audio thread of a real host, side by side with a peer: a
# headless Ardour session (Dummy backend, pink noise inputs, 48 kHz) with three stereo tracks,
# one holding the VST3 plug-in, one the VST2 plug-in and one x42's EBU R128 meter (LV2, Debian
# package x42-plugins), rolled together. Ardour's per-insert DSP statistics give the average
# time per cycle of each. Every round runs each cycle size once, in turn, in a fresh session.
#
#   scripts/ardour_dsp_table.sh [--rounds N] [--seconds S] [--sizes "64 1024"] [--build DIR]
#                               [--perf DIR]
#
# --perf records every session with `perf record` into DIR/SIZE-ROUND.data (options from
# $VTR_PERF_OPTS, default "-F 999 -g") and writes the self time of the plug-ins' functions
# (and the peer's) to DIR/SIZE-ROUND.txt while the plug-ins are still where Ardour loaded them.
#
# Prints one line per round and cycle size (average microseconds per cycle of each plug-in),
# then the median of the rounds, the ratios to x42's meter and each plug-in's share of the
# cycle. A peer that is not installed is left out. HOME and the XDG folders point to a
# temporary folder that is removed on the way out.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds=3
seconds=8
sizes="64 1024"
build="$top/build"
perf_dir=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --perf) perf_dir="$2"; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "ardour_dsp_table.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "ardour_dsp_table.sh: --rounds and --seconds need positive numbers" >&2; exit 2; }
lua=/usr/bin/ardour7-lua
[[ -x "$lua" ]] || { echo "ardour_dsp_table.sh: Ardour is not installed (Debian package ardour)" >&2; exit 2; }
vst3="$build/Vantrel Loudness Meter 2.vst3"
vst2="$build/vst/Vantrel Loudness Meter 2.so"
[[ -d "$vst3" && -f "$vst2" ]] || { echo "ardour_dsp_table.sh: build the plug-ins first ($vst3, $vst2)" >&2; exit 2; }
x42=0
[[ -f /usr/lib/lv2/meters.lv2/meters.so ]] && x42=1
[[ $x42 == 1 ]] || echo "x42's meter is not installed (Debian package x42-plugins): left out" >&2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.vst3" "$home/vst" "$home/.config/ardour7"
cp -r "$vst3" "$home/.vst3/"
cp "$vst2" "$home/vst/"
# Ardour takes a scanner's cache entry only when the plug-in is older than the cache.
find "$home/.vst3" "$home/vst" -exec touch -d '-1 min' {} +
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<Ardour>' '  <Config>' \
  '    <Option name="hide-dummy-backend" value="0"/>' '  </Config>' '</Ardour>' > "$home/.config/ardour7/config"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" LXVST_PATH="$home/vst" VST3_PATH="$home/.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$home/.vst3/Vantrel Loudness Meter 2.vst3" >/dev/null 2>&1 || true
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner "$home/vst/Vantrel Loudness Meter 2.so" >/dev/null 2>&1 || true

cat > "$work/dsp.lua" <<'EOF'
local dir, size, seconds, x42 = os.getenv("VTR_DIR"), tonumber(os.getenv("VTR_SIZE")),
  tonumber(os.getenv("VTR_SECONDS")), os.getenv("VTR_X42") == "1"
local be = AudioEngine:set_backend("None (Dummy)", "vtrdsp", "")
assert(be and not be:isnil(), "no Dummy backend")
be:set_device_name("Pink Noise (low CPU)")
be:set_sample_rate(48000)
be:set_buffer_size(size)
assert(AudioEngine:start(false) == 0, "engine")
assert(create_session(dir, "dsp", 48000), "session")
local function add(name, kind, outputs, label)
  -- Our tracks get the plug-in's 24 outputs at once: the host's latency thread walks a track's
  -- output ports unguarded and crashes now and then when an insert grows them while it runs.
  local t = Session:new_audio_track(2, outputs, nil, 1, label, ARDOUR.PresentationInfo.max_order,
                                    ARDOUR.TrackMode.Normal, true):front()
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local p = ARDOUR.LuaAPI.new_plugin(Session, name, kind, "")
  assert(not p:isnil(), "plug-in " .. name)
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "insert " .. name)
  return {label = label, insert = p:to_insert()}
end
local inserts = {
  add("Vantrel Loudness Meter 2", ARDOUR.PluginType.VST3, 24, "vst3"),
  add("Vantrel Loudness Meter 2", ARDOUR.PluginType.LXVST, 24, "vst2"),
}
if x42 then inserts[#inserts + 1] = add("http://gareus.org/oss/lv2/meters#EBUr128", ARDOUR.PluginType.LV2, 2, "x42") end
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1500000)
for _, i in ipairs(inserts) do i.insert:clear_stats() end
ARDOUR.LuaAPI.usleep(seconds * 1000000)
local line = "size " .. size
for _, i in ipairs(inserts) do
  local ok, s = i.insert:get_stats(0, 0, 0, 0)
  line = line .. string.format(" %s %.1f", i.label, ok and s[3] or -1)
end
print(line)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
close_session()
print("done")
EOF

wrap=()
if [[ -n "$perf_dir" ]]; then
  mkdir -p "$perf_dir"
  perf_dir="$(cd "$perf_dir" && pwd)"
fi
results="$work/results"
: > "$results"
for ((r = 1; r <= rounds; ++r)); do
  for size in $sizes; do
    line=""
    for attempt in 1 2 3; do
      rm -rf "$work/session"
      [[ -n "$perf_dir" ]] && read -r -a wrap <<<"perf record -o $perf_dir/$size-$r.data ${VTR_PERF_OPTS:--F 999 -g} --"
      out="$(VTR_DIR="$work/session" VTR_SIZE="$size" VTR_SECONDS="$seconds" VTR_X42="$x42" timeout 120 "${wrap[@]}" "$lua" "$work/dsp.lua" 2>&1 || true)"
      line="$(grep '^size ' <<<"$out" || true)"
      [[ -n "$line" ]] && break
    done
    if [[ -n "$perf_dir" && -n "$line" ]]; then
      perf report -i "$perf_dir/$size-$r.data" --no-children --sort dso,symbol --stdio \
        --dsos "Vantrel Loudness Meter 2.so,meters.so" 2>/dev/null | grep -v '^$' | head -80 > "$perf_dir/$size-$r.txt" || true
    fi
    [[ -n "$line" ]] || { echo "ardour_dsp_table.sh: the session failed:" >&2; echo "$out" | tail -20 >&2; exit 1; }
    echo "round $r $line"
    echo "$line" >> "$results"
  done
done

python3 - "$results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = line.split()
    size = int(f[1])
    for k in range(2, len(f), 2):
        rows.setdefault(size, {}).setdefault(f[k], []).append(float(f[k + 1]))
print("\nmedian us per cycle (rounds), ratio to x42, share of the cycle")
for size in sorted(rows):
    cycle = size / 48000 * 1e6
    med = {k: statistics.median(v) for k, v in rows[size].items()}
    for k, v in rows[size].items():
        ratio = f"  {med[k] / med['x42']:.2f}x x42" if "x42" in med and med["x42"] > 0 else ""
        print(f"{size:5d} {k:5s} {med[k]:8.1f} us  ({' '.join(f'{x:.1f}' for x in v)}){ratio}"
              f"  {100 * med[k] / cycle:.2f} % of {cycle:.0f} us")
EOF
