-- Ardour's side of scripts/ardour-latency-check, run by ardour7-lua (headless, "None (Dummy)" engine).
--   build DIR NAME          a 48 kHz session with two stereo tracks, "Dry" and "Imager", nothing on them yet
--   setup DIR NAME PHASE    Vornel Imager on "Imager" (PHASE 0 = Aligned, 1 = Linear, Low Width 50 %, High Width 150 %),
--                           then the snapshots "dry" (Imager muted) and "wet" (Dry muted) for ardour7-export
-- Muting rather than removing a track keeps it in the session's latency compensation, so the dry export is the
-- dry track as Ardour delays it to line up with the plug-in track.

local mode, dir, name, phase = arg[1], arg[2], arg[3], tonumber(arg[4])

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "Ardour has no \"None (Dummy)\" audio engine")
assert(AudioEngine:start(false) == 0, "the dummy audio engine did not start")

if mode == "build" then
  assert(create_session(dir, name, 48000), "could not create the session")
  for _, track in ipairs({ "Dry", "Imager" }) do
    local list = Session:new_audio_track(2, 2, nil, 1, track, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false)
    assert(list:size() == 1, "could not add the track " .. track)
  end
  -- Ardour connects new tracks to the master bus from a thread of its own, which may not have run yet: connect here.
  local master = Session:master_out()
  for route in Session:get_tracks():iter() do
    for c = 0, 1 do
      local out, into = route:output():audio(c), master:input():audio(c):name()
      if not out:connected_to(into) then assert(out:connect(into) == 0, "could not connect " .. out:name()) end
    end
  end
  Session:save_state("", false, false, false, false, false)
  close_session()
  return
end

assert(mode == "setup" and phase, "usage: build DIR NAME | setup DIR NAME PHASE")
assert(load_session(dir, name), "could not load the session")

for route in Session:get_tracks():iter() do
  for c = 0, 1 do
    local out, into = route:output():audio(c), Session:master_out():input():audio(c):name()
    assert(out:connected_to(into), out:name() .. " does not feed " .. into)
  end
  for region in route:to_track():playlist():region_list():iter() do
    print(string.format("region %s: track %s, position %d, length %d", region:name(), route:name(),
                        region:position():samples(), region:length():samples()))
  end
end

local insert = ARDOUR.LuaAPI.new_plugin(Session, "Vornel Stereo Imager", ARDOUR.PluginType.VST3, "")
assert(not insert:isnil(), "Ardour does not list the VST3 plug-in \"Vornel Stereo Imager\" (scan failed?)")
local imager = Session:route_by_name("Imager")
local dry = Session:route_by_name("Dry")
assert(imager:add_processor_by_index(insert, 0, nil, true) == 0, "could not insert the plug-in")

-- Ardour shows a VST3 parameter normalised to 0..1: widths run 0..200 % linearly, Phase is a two-step choice.
local plugin = insert:to_insert():plugin(0)
local function set(label, value)
  local n = 0 -- set_processor_param counts control inputs only
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      if plugin:parameter_label(i) == label then
        assert(ARDOUR.LuaAPI.set_processor_param(insert, n, value), "could not set " .. label)
        print(string.format("parameter %s = %.2f (normalised)", label, (ARDOUR.LuaAPI.get_processor_param(insert, n, true))))
        return
      end
      n = n + 1
    end
  end
  error("the plug-in has no parameter " .. label)
end
set("Low Width", 0.25)
set("High Width", 0.75)
set("Phase", phase)

-- The new latency reaches the route in a later process cycle: wait for it instead of reading it too early.
for _ = 1, 50 do
  if imager:signal_latency() == insert:signal_latency() then break end
  ARDOUR.LuaAPI.usleep(100000)
end
ARDOUR.LuaAPI.usleep(200000)
print(string.format("latency plug-in %d, route Imager %d, route Dry %d, session worst route %d",
                    insert:signal_latency(), imager:signal_latency(), dry:signal_latency(), Session:worst_route_latency()))
print("ardour-latency " .. insert:signal_latency())

-- Mutes are real-time controls: they take effect in the process thread, so wait before saving them.
local function mute(route, on)
  route:mute_control():set_value(on and 1 or 0, PBD.GroupControlDisposition.NoGroup)
  for _ = 1, 50 do
    if route:muted() == on then return end
    ARDOUR.LuaAPI.usleep(20000)
  end
  error("could not " .. (on and "mute " or "unmute ") .. route:name())
end
mute(imager, true)
Session:save_state("dry", false, false, false, false, false)
mute(imager, false)
mute(dry, true)
Session:save_state("wet", false, false, false, false, false)
close_session()
