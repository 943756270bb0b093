-- Makes the session of the GUI checks (gui.sh): two stereo tracks, "Bass" and "Drums", with one
-- instance of the plug-in each, saved. Arguments: session folder, session name, and "noise" to put
-- the host's own pink-noise generator before each instance, so that the instances always hear
-- a signal.
local folder, name, input = arg[1], arg[2], arg[3]
assert(create_session(folder, name, 48000), "cannot create the session")
for _, track_name in ipairs({"Bass", "Drums"}) do
  local tracks = Session:new_audio_track(2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  assert(tracks:size() == 1, "cannot add a track")
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "Veltrane 3", ARDOUR.PluginType.VST3, "")
  assert(not proc:isnil(), "the host does not know the plug-in")
  assert(tracks:front():add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")
  if input == "noise" then
    local noise = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
    assert(not noise:isnil(), "the host has no noise generator")
    ARDOUR.LuaAPI.set_processor_param(noise, 1, 2) -- pink noise
    assert(tracks:front():add_processor_by_index(noise, 0, nil, true) == 0, "cannot insert the noise generator")
  end
  print("tracks: track " .. tracks:front():name())
end
ARDOUR.LuaAPI.usleep(2000000)
assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
close_session()
print("tracks: session saved")
io.stdout:flush()
