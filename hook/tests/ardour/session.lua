-- Drives the installed plug-in in a headless session, as a user would: two stereo tracks, each a
-- noise generator followed by two instances; every instance moved off its defaults in one value;
-- then export and save ("create"), or reload the saved session and check what it holds ("reload").
-- "control" does what "create" does with the host's own amplifier in place of the plug-in, to show
-- how often the host crashes on its own.
-- Arguments: mode, session folder, export folder, a folder nothing may be loaded from, the folder
-- of the bundle's libraries.
-- With XQ_HOST_TEST_HOST_CRASH set (run.sh sets it for a share of the runs when asked), "create"
-- crashes the host in its own code (a heap overrun through its DSP helpers), as a fault of ours that
-- corrupts the host's memory would: a check that run.sh catches such a plug-in.
local mode, folder, exports, forbidden, binaries = arg[1], arg[2], arg[3], arg[4], arg[5]
local name = "hosttest"
local rate = 48000
local seconds = 4
local plugin, plugin_type = "Veltrane 3", ARDOUR.PluginType.VST3
local moved_name = "EQ B1 Gain"
if mode == "control" then
  plugin, plugin_type, moved_name = "ACE Amplifier", ARDOUR.PluginType.Lua, "Gain"
end

local function say(...)
  print(...)
  io.stdout:flush()
end

-- The value each instance is given, in its order over the tracks.
local function moved_gain(n) return 1.5 * n end

local function instances()
  local list = {}
  for route in Session:get_routes():iter() do
    local i = 0
    while true do
      local proc = route:nth_plugin(i)
      if proc:isnil() then break end
      local insert = proc:to_insert()
      if not insert:isnil() and insert:plugin(0):name() == plugin then
        list[#list + 1] = proc
      end
      i = i + 1
    end
  end
  return list
end

local function parameter_index(proc, label)
  local p = proc:to_insert():plugin(0)
  for i = 0, p:parameter_count() - 1 do
    if p:parameter_label(i) == label then return i end
  end
  error("no parameter " .. label)
end

local function default_of(proc, i)
  local _, refs = proc:to_insert():plugin(0):get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  return refs[2].normal
end

-- Every value at its default, read back exactly, except the one that was moved.
local function check_values(proc, n)
  local p = proc:to_insert():plugin(0)
  local moved = parameter_index(proc, moved_name)
  for i = 0, p:parameter_count() - 1 do
    local value = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
    if i == moved then
      assert(math.abs(value - moved_gain(n)) < 1e-4,
             string.format("instance %d: %s reads %.9g, not %.9g", n, moved_name, value, moved_gain(n)))
    else
      local def = default_of(proc, i)
      assert(value == def, string.format("instance %d: %s reads %.17g, its default is %.17g",
                                         n, p:parameter_label(i), value, def))
    end
  end
end

-- The core and the data multiplexer come from the bundle, and nothing from the build tree.
local function check_loaded_libraries()
  local prefix = forbidden:gsub("/*$", "/")
  local wanted = {[binaries .. "/libVeltraneCore.so"] = false, [binaries .. "/libXqDataMux.so"] = false}
  for line in io.lines("/proc/self/maps") do
    local path = line:match("%s(/.*)$")
    if path then
      assert(path:sub(1, #prefix) ~= prefix, "loaded from the build tree: " .. path)
      if wanted[path] ~= nil then wanted[path] = true end
    end
  end
  for path, seen in pairs(wanted) do
    assert(seen, "not loaded: " .. path)
  end
end

local function export_mix()
  local e = Session:simple_export()
  e:set_name("mix")
  e:set_folder(exports)
  e:set_range(0, rate * seconds)
  -- The shipped "WAV @ session-rate" preset.
  assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
  assert(e:check_outputs(), "nothing to export")
  assert(e:run_export(), "export failed")
end

-- Overruns a small buffer of the host's by far: the host's own code then crashes on its heap.
local function crash_host_when_asked()
  local asked = os.getenv("XQ_HOST_TEST_HOST_CRASH")
  if not asked or asked == "" then return end
  say("session: crashing the host in its own code")
  local buffer = ARDOUR.DSP.DspShm(16)
  ARDOUR.DSP.memset(buffer:to_float(0), 1.0, 4096)
  collectgarbage()
  error("the host survived the overrun")
end

if mode == "create" or mode == "control" then
  assert(create_session(folder, name, rate), "cannot create the session")
  local tracks = Session:new_audio_track(2, 2, nil, 2, "Track", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  assert(tracks:size() == 2, "cannot add the tracks")
  for track in tracks:iter() do
    local noise = ARDOUR.LuaAPI.new_plugin(Session, "ACE Noise", ARDOUR.PluginType.Lua, "")
    assert(not noise:isnil(), "no noise generator")
    assert(track:add_processor_by_index(noise, 0, nil, true) == 0, "cannot insert the generator")
    for k = 1, 2 do
      local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin, plugin_type, "")
      assert(not proc:isnil(), "the host does not know the plug-in")
      assert(track:add_processor_by_index(proc, k, nil, true) == 0, "cannot insert the plug-in")
    end
  end
  local list = instances()
  assert(#list == 4, "expected 4 instances, found " .. #list)
  for n, proc in ipairs(list) do
    assert(ARDOUR.LuaAPI.set_processor_param(proc, parameter_index(proc, moved_name), moved_gain(n)),
           "cannot set a value")
    check_values(proc, n)
  end
  if mode == "create" then check_loaded_libraries() end
  export_mix()
  assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
  if mode == "create" then crash_host_when_asked() end
  close_session()
  say("session: created, exported and saved")
elseif mode == "reload" then
  assert(load_session(folder, name), "cannot load the session")
  local list = instances()
  assert(#list == 4, "expected 4 instances after reload, found " .. #list)
  for n, proc in ipairs(list) do
    check_values(proc, n)
  end
  check_loaded_libraries()
  export_mix()
  close_session()
  say("session: reloaded with the saved values and exported")
else
  error("mode must be create, control or reload")
end
