-- Drives the VST2 module in a headless session (Dummy backend): VTR_PHASE=create makes a
-- session with a stereo track, inserts the plug-in, rolls the transport over the backend's sine
-- inputs and saves; VTR_PHASE=load reloads the saved session and saves it again, so the plug-in
-- has to give back the state it was restored with.
local dir, name, phase = os.getenv("VTR_SESSION_DIR"), "vst2test", os.getenv("VTR_PHASE")
local backend = AudioEngine:set_backend("None (Dummy)", "vtrtest", "")
assert(backend and not backend:isnil(), "no Dummy backend")
backend:set_device_name("Sine Wave")
local s
if phase == "create" then
  s = create_session(dir, name, 48000)
  assert(s, "cannot create the session")
  -- The track gets the plug-in's 24 outputs at once: the host's latency thread walks a track's
  -- output ports unguarded and crashes now and then when an insert grows them while it runs.
  local tracks = s:new_audio_track(2, 24, nil, 1, "Meter", ARDOUR.PresentationInfo.max_order,
                                   ARDOUR.TrackMode.Normal, true)
  local plugin = ARDOUR.LuaAPI.new_plugin(s, "Vantrel Loudness Meter 2", ARDOUR.PluginType.LXVST, "")
  assert(not plugin:isnil(), "plug-in not found")
  tracks:front():add_processor_by_index(plugin, 0, nil, true)
else
  s = load_session(dir, name)
  assert(s, "cannot load the session")
end
local track = s:route_by_name("Meter"):to_track()
assert(not track:isnil(), "no track")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "no plug-in on the track")
print("plugin: " .. proc:display_name())
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
if phase == "create" then
  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(2500000)
  print(string.format("meter: %.3f %.3f", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak),
                      track:peak_meter():meter_level(1, ARDOUR.MeterType.MeterPeak)))
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end
s:save_state("", false, false, false, false, false)
close_session()
print("phase done: " .. phase)
