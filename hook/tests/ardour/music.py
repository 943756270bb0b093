"""Puts a piece of music on each track of a saved session (tracks.lua's, made without noise): the
host's Lua has no import, so each file is decoded by ffmpeg to 48 kHz stereo WAV in the session's
audio folder, one mono source a channel as the host records them, and a region of it is written
into the track's playlist, with the session's range over the longest.
Usage: music.py SESSION_FOLDER NAME TRACK=FILE..."""
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

folder, name, pairs = Path(sys.argv[1]), sys.argv[2], [a.split("=", 1) for a in sys.argv[3:]]
rate = 48000
# The host's positions are in its superclock units: 282240000 a second.
ticks_per_sample = 282240000 // rate
# The host keeps one folder under interchange, named after the session's folder.
audio = next((folder / "interchange").iterdir()) / "audiofiles"
audio.mkdir(parents=True, exist_ok=True)
path = folder / f"{name}.ardour"
tree = ET.parse(path)
root = tree.getroot()
next_id = max(int(e.get("id")) for e in root.iter() if (e.get("id") or "").isdigit()) + 1000
sources, regions, playlists = root.find("Sources"), root.find("Regions"), root.find("Playlists")
routes = {r.get("name"): r for r in root.iter("Route")}
longest = 0
for track, music in pairs:
    ids = []
    for channel in (0, 1):
        wav = audio / f"{track}-{channel}.wav"
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", music, "-ar", str(rate),
                        "-af", f"pan=mono|c0=c{channel}", "-c:a", "pcm_s16le", str(wav)], check=True)
        ids.append(next_id)
        ET.SubElement(sources, "Source", {"name": wav.name, "type": "audio", "flags": "", "id": str(next_id),
                                          "natural-position": "a0", "captured-for": track, "take-id": "",
                                          "channel": "0", "origin": "", "gain": "1"})
        next_id += 1
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_entries", "stream=duration_ts",
                            "-of", "csv=p=0", str(wav)], check=True, capture_output=True, text=True)
    samples = int(probe.stdout.strip())
    longest = max(longest, samples)
    length = samples * ticks_per_sample
    region = {
        "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0", "import": "0", "external": "0", "sync-marked": "0", "left-of-split": "0",
        "right-of-split": "0", "hidden": "0", "position-locked": "0", "valid-transients": "0",
        "start": "a0", "length": f"a{length}@a0", "sync-position": "a0", "ancestral-start": "a0",
        "ancestral-length": "a0@a0", "stretch": "1", "shift": "1", "layering-index": "0", "tags": "", "contents": "0",
        "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "1",
        "fade-out-active": "1", "scale-amplitude": "1", "type": "audio", "first-edit": "nothing",
        "source-0": str(ids[0]), "source-1": str(ids[1]), "master-source-0": str(ids[0]),
        "master-source-1": str(ids[1]), "channels": "2"}
    # The whole file's region, as a recording leaves it, and the playlist's own of it.
    ET.SubElement(regions, "Region", {**region, "name": track, "automatic": "1", "whole-file": "1",
                                      "id": str(next_id)})
    playlist = next(p for p in playlists if p.get("id") == routes[track].get("audio-playlist"))
    ET.SubElement(playlist, "Region", {**region, "name": f"{track}.1", "automatic": "0", "whole-file": "0",
                                       "id": str(next_id + 1)})
    next_id += 2
locations = root.find("Locations")
ET.SubElement(locations, "Location", {"id": str(next_id), "name": "session", "start": "a0",
                                      "end": f"a{longest * ticks_per_sample}", "flags": "IsSessionRange",
                                      "locked": "0", "timestamp": "0", "cue": "0"})
# Objects the host makes later take their ids after these.
root.set("id-counter", str(next_id + 1))
tree.write(path, encoding="UTF-8", xml_declaration=True)
print(f"music: {len(pairs)} tracks, {longest / rate:.0f} s")
