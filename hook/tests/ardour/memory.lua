-- One headless session of 16 stereo tracks, the first arg[2] of them with one instance of the
-- plug-in each; prints the host's resident set and how many shared objects it maps.
-- Arguments: session folder, number of instances (0 to 16).
local folder, count = arg[1], tonumber(arg[2])

local function resident_mib()
  for line in io.lines("/proc/self/status") do
    local kb = line:match("^VmRSS:%s+(%d+)")
    if kb then return tonumber(kb) / 1024 end
  end
end

local function shared_objects()
  local seen, n = {}, 0
  for line in io.lines("/proc/self/maps") do
    local path = line:match("%s(/%S*%.so[%.%d]*)$")
    if path and not seen[path] then
      seen[path] = true
      n = n + 1
    end
  end
  return n
end

assert(create_session(folder, "memory", 48000), "cannot create the session")
local tracks = Session:new_audio_track(2, 2, nil, 16, "Track", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 16, "cannot add the tracks")
local made = 0
for track in tracks:iter() do
  if made == count then break end
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "Veltrane 3", ARDOUR.PluginType.VST3, "")
  assert(not proc:isnil(), "the host does not know the plug-in")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")
  made = made + 1
end
-- Let start-up work of the instances settle.
ARDOUR.LuaAPI.usleep(3000000)
print(string.format("memory: instances=%d rss_MiB=%.1f shared_objects=%d", made, resident_mib(), shared_objects()))
io.stdout:flush()
close_session()
