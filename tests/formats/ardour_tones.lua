-- Drives one plug-in on a track of VTR_CHANNELS channels in a headless session (Dummy backend):
-- the DSP script "VTR Tones" (ardour_tones_dsp.lua, which the test puts among the host's
-- scripts) ahead of the plug-in feeds a steady 1 kHz sine on every channel at the levels
-- VTR_LEVELS lists (dBFS, one per channel, "-" for silence); the transport rolls for a few
-- seconds and the session is saved, so the plug-in's state in the session file holds what it
-- measured. VTR_TYPE is "LXVST" or "VST3". VTR_PHASE "build" only makes and saves the session,
-- "roll" loads a saved one and rolls; by default both happen in one run.
local dir, channels = os.getenv("VTR_SESSION_DIR"), tonumber(os.getenv("VTR_CHANNELS"))
local levels = {}
for level in string.gmatch(os.getenv("VTR_LEVELS"), "[^ ]+") do
  levels[#levels + 1] = level == "-" and -200 or tonumber(level)
end
assert(#levels == channels, "one level per channel")
local phase = os.getenv("VTR_PHASE") or "run"
local backend = AudioEngine:set_backend("None (Dummy)", "vtrtest", "")
assert(backend and not backend:isnil(), "no Dummy backend")
backend:set_device_name("Silence")
local s
if phase == "roll" then
  s = load_session(dir, "tones")
  assert(s, "cannot load the session")
else
  s = create_session(dir, "tones", 48000)
  assert(s, "cannot create the session")
  -- The track gets the plug-in's 24 outputs at once: the host's latency thread walks a track's
  -- output ports unguarded and crashes now and then when an insert grows them while it runs.
  local track = s:new_audio_track(channels, 24, nil, 1, "Meter", ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true):front()
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local generator = ARDOUR.LuaAPI.new_luaproc(s, "VTR Tones")
  assert(not generator:isnil(), "no tone generator")
  for c = 1, channels do
    ARDOUR.LuaAPI.set_processor_param(generator, c - 1, levels[c])
  end
  assert(track:add_processor_by_index(generator, 0, nil, true) == 0, "cannot insert the generator")
  local plugin = ARDOUR.LuaAPI.new_plugin(s, "Vantrel Loudness Meter 2", ARDOUR.PluginType[os.getenv("VTR_TYPE")], "")
  assert(not plugin:isnil(), "plug-in not found")
  assert(track:add_processor_by_index(plugin, 1, nil, true) == 0, "cannot insert the plug-in")
end
print("plugin: " .. s:route_by_name("Meter"):to_track():nth_plugin(1):display_name())
if phase ~= "build" then
  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(4000000)
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end
s:save_state("", false, false, false, false, false)
close_session()
print("phase done")
