#!/usr/bin/env bash
# Instances of one host process find each other: a session of two tracks, "Bass" and "Drums", with
# one instance each, opened in the host's GUI under Xvfb (dummy audio backend chosen in its set-up
# dialog), both editors opened from the mixer; a probe preloaded into the host (PeerProbe.so) asks
# each instance, as a peer does, for its name and the instances it lists. Passes when each lists
# the other under its track's name.
# Usage: peers.sh BUILD_DIR. Exits 77 (skipped) without the host's GUI, Xvfb or xdotool.
set -uo pipefail
build=$(cd "$1" && pwd)
probe=$build/hook/PeerProbe.so
[ -f "$probe" ] || { echo "FAILED: $probe is not built (target hook_peerprobe)"; exit 1; }
source "$(dirname "$0")/gui.sh"
start_host LD_PRELOAD="$probe" XQ_PEER_PROBE_OUT="$tmp/peers.txt" XQ_PEER_PROBE_DATAMUX="$binaries/libXqDataMux.so"
open_editor Bass 1700 100 > /dev/null
open_editor Drums 1600 500 > /dev/null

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
# Besides the other instance, each offers its own built-in equalizer, which is no instance.
own = "?Built-in Equalizer=Built-in Equalizer"
sys.exit(0 if listed == {"Bass": [own, "Drums=Drums"], "Drums": [own, "Bass=Bass"]} else 1)
PY
}
for _ in $(seq 50); do
  [ -f "$tmp/peers.txt" ] && check > "$tmp/check.log" 2>&1 && break
  sleep 0.2
done
check || fail "the instances do not list each other under their tracks' names"
echo "host: two instances in one host process list each other under their tracks' names"
