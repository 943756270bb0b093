#!/usr/bin/env bash
# Instances of one host process find each other: a session of two tracks, "Bass" and "Drums", with
# one instance each, opened in the host's GUI under Xvfb (dummy audio backend chosen in its set-up
# dialog), both editors opened from the mixer; a probe preloaded into the host (PeerProbe.so) asks
# each instance, as a peer does, for its name and the instances it lists. Passes when each lists
# the other under its track's name.
# Usage: peers.sh BUILD_DIR. Exits 77 (skipped) without the host's GUI, Xvfb or xdotool.
set -uo pipefail
build=$(cd "$1" && pwd)
for tool in ardour Xvfb xdotool; do
  command -v $tool > /dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
probe=$build/hook/PeerProbe.so
[ -f "$probe" ] || { echo "FAILED: $probe is not built (target hook_peerprobe)"; exit 1; }
source "$(dirname "$0")/bundle.sh"

HOME="$tmp/home" timeout 120 "$lua_host" "$here/peers.lua" "$tmp/session" peers > "$tmp/create.log" 2>&1 ||
  { cat "$tmp/create.log"; fail "the session could not be made"; }

# The GUI's first-run questions are answered, and its dummy backend is offered.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>
EOF

exec 5> "$tmp/display"
Xvfb -displayfd 5 -screen 0 2600x1400x24 -nolisten tcp > "$tmp/xvfb.log" 2>&1 &
xvfb=$!
host=
cleanup() {
  [ -n "$host" ] && kill "$host" 2> /dev/null && sleep 2 && kill -9 "$host" 2> /dev/null
  kill "$xvfb" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; echo "SKIPPED: Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -n 1 "$tmp/display")

# The first window whose name matches, within SECONDS.
await_window() {
  local pattern=$1 seconds=$2
  for _ in $(seq $((seconds * 5))); do
    local id
    id=$(xdotool search --onlyvisible --name "$pattern" 2> /dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# The window's position and size as X Y W H.
geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '{v[$1]=$2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

XQ_PEER_PROBE_DATAMUX="$binaries/libXqDataMux.so" XQ_PEER_PROBE_OUT="$tmp/peers.txt" LD_PRELOAD="$probe" \
  ardour -n -a "$tmp/session/peers.ardour" > "$tmp/host.log" 2>&1 &
host=$!

setup=$(await_window "^Audio/MIDI Setup$" 60) || { tail -n 30 "$tmp/host.log"; fail "no audio set-up dialog"; }
read -r x y w h <<< "$(geometry "$setup")"
# The audio system's menu, then the dummy backend (third after ALSA and JACK), then Start.
xdotool mousemove $((x + 278)) $((y + 50)) click 1
sleep 1
xdotool key Down Down Return
sleep 1
xdotool mousemove $((x + w - 68)) $((y + h - 32)) click 1
main=$(await_window "^peers - " 60) || { tail -n 30 "$tmp/host.log"; fail "the session did not open"; }

# The mixer, then each strip's plug-in by a double click; an opened editor is moved off the strips.
read -r x y w h <<< "$(geometry "$main")"
# Without a window manager the keyboard follows the pointer.
xdotool mousemove $((x + w / 2)) $((y + h / 2)) key alt+m
sleep 2
column=0
for track in Bass Drums; do
  xdotool mousemove $((x + 330 + 100 * column)) $((y + 219)) click --repeat 2 --delay 80 1
  editor=$(await_window "^$track: Veltrane 3" 30) || fail "the editor of $track did not open"
  xdotool windowmove "$editor" $((1700 - 100 * column)) $((100 + 400 * column))
  column=$((column + 1))
done

# Each instance, by its name, with the names of the instances it lists.
check() {
  /usr/bin/python3 - "$tmp/peers.txt" << 'PY'
import json, sys
rows = {}
for line in open(sys.argv[1]):
    uuid, name, document = line.rstrip("\n").split("\t")
    rows[uuid.upper()] = (name, json.loads(document)["connections"] if document else None)
names = {uuid: name for uuid, (name, _) in rows.items()}
listed = {}
for uuid, (name, connections) in rows.items():
    listed[name] = sorted(names.get(c["uuid"].replace("-", "").upper(), "?" + c["name"]) + "=" + c["name"]
                          for c in connections or [])
print(json.dumps(listed, sort_keys=True))
sys.exit(0 if listed == {"Bass": ["Drums=Drums"], "Drums": ["Bass=Bass"]} else 1)
PY
}
for _ in $(seq 50); do
  [ -f "$tmp/peers.txt" ] && check > "$tmp/check.log" 2>&1 && break
  sleep 0.2
done
check || fail "the instances do not list each other under their tracks' names"
echo "host: two instances in one host process list each other under their tracks' names"
