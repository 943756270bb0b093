#!/usr/bin/env bash
# What the editor costs the host, measured rather than tested: the host's CPU (the whole process
# and its GUI thread, in % of one core over SECONDS) and its resident set, in the GUI session of two
# tracks with one instance each under Xvfb. First with the host's pink noise before each instance
# and the transport rolling: no editor, one editor, that editor closed again, then both editors;
# then, in a fresh host, with silent input and the transport stopped: no editor, one editor. With
# both editors open it also says whether each shows the product or is left flat.
# With "music" it measures a new user's case instead: a 1920 x 1080 screen, a piece of music on each
# track (drascula-music, decoded into the session), each editor first showing the usage-data card:
# no editor, one editor with the card, the card answered ("Don't Share"), that editor closed, then
# both editors, both closed, and one opened again (whether it paints whole). Beside the resident
# set it gives the process's brk heap, which keeps what was freed inside it.
# Usage: cost.sh BUILD_DIR [SECONDS [music]]. Exits 77 (skipped) without the host's GUI, Xvfb or
# xdotool.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-10}
case=${3:-noise}
if [ "$case" = music ]; then
  SCREEN=1920x1080
  TRACKS_INPUT=music
  pieces=(/usr/share/scummvm/drascula/audio/track2.ogg /usr/share/scummvm/drascula/audio/track1.ogg)
  for piece in "${pieces[@]}"; do
    [ -f "$piece" ] || { echo "FAILED: $piece is missing; scripts/setup installs drascula-music"; exit 1; }
  done
else
  SCREEN=2600x1400
  TRACKS_INPUT=noise
fi
source "$(dirname "$0")/gui.sh"

ticks=$(getconf CLK_TCK)
# utime + stime of a /proc stat file (the name in field 2 holds no blanks here).
busy() { awk '{print $14 + $15}' "$1" 2> /dev/null || echo 0; }
measure() {
  local label=$1
  # Opening and closing settle first (the meters' decay included).
  sleep 4
  local p0 t0 p1 t1 rss
  p0=$(busy "/proc/$host/stat")
  t0=$(busy "/proc/$host/task/$host/stat")
  sleep "$seconds"
  p1=$(busy "/proc/$host/stat")
  t1=$(busy "/proc/$host/task/$host/stat")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$host/status")
  heap=$(awk '/\[heap\]/ {h = 1; next} /^[0-9a-f]+-/ {h = 0} h && /^Rss:/ {print $2}' "/proc/$host/smaps")
  awk -v l="$label" -v p=$((p1 - p0)) -v t=$((t1 - t0)) -v c="$ticks" -v s="$seconds" -v r="$rss" -v b="${heap:-0}" \
    'BEGIN {printf "cost: %-26s process %6.1f %%  gui thread %6.1f %%  resident %6.1f MiB  heap %6.1f MiB\n", l, 100 * p / c / s, 100 * t / c / s, r / 1024, b / 1024}'
}
# The transport, by the host's own key over its main window.
transport() { xdotool mousemove $((x + w / 2)) $((y + h / 2)) key space; }
# Double-clicking an instance's entry again hides its editor window.
toggle_editor() {
  local track=$1 column=0 row
  [ "$track" = Drums ] && column=1
  # One grab can come while the host redraws its strips (seen once on a quiet machine): look again.
  for _ in $(seq 10); do
    row=$(instance_row $((x + 330 + 100 * column)) "$y")
    [ -n "$row" ] && break
    sleep 0.5
  done
  [ -n "$row" ] || fail "the entry of $track is not found"
  xdotool mousemove $((x + 330 + 100 * column)) "$row" click --repeat 2 --delay 80 1
}
shown() { xdotool search --onlyvisible --name "^$1: Veltrane 3" > /dev/null 2>&1; }
# Closes a track's editor by its entry, given again while a loaded host still shows it. The host
# hides an editor on a double click only when nothing of it is covered or off the screen (it
# raises it otherwise): the window goes where the screen shows it whole first.
close_editor() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1: Veltrane 3" | head -n 1)
  [ -n "$id" ] && xdotool windowmove "$id" 1100 100
  for _ in 1 2 3; do
    toggle_editor "$1"
    for _ in $(seq 20); do
      shown "$1" || return 0
      sleep 0.5
    done
  done
  fail "the editor of $1 did not close"
}
# Whether the editor of a track shows the product (many colours) or is left flat.
painted() {
  local id ex ey ew eh
  id=$(xdotool search --onlyvisible --name "^$1: Veltrane 3" | head -n 1)
  read -r ex ey ew eh <<< "$(geometry "$id")"
  /usr/bin/python3 - "$DISPLAY" "$ex" "$ey" "$ew" "$eh" "$1" << 'PY'
import sys
from PIL import ImageGrab
display, x, y, w, h, track = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
colours = len(set(ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=display).convert("RGB").getdata()))
print(f"cost: the editor of {track} shows {colours} colours ({'painted' if colours > 50 else 'flat'})")
PY
}

if [ "$case" = music ]; then
  /usr/bin/python3 "$here/music.py" "$tmp/session" tracks Bass="${pieces[0]}" Drums="${pieces[1]}" ||
    fail "the music could not be put on the tracks"
  # The host's own editor would page along with the playhead and draw the next page's waveforms in
  # threads of its own (their malloc arenas, some 8 MiB, came in the middle of the measurement):
  # its view stays where it is.
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <Editor follow-playhead="0"/>\n</instant>\n' \
    > "$tmp/session/instant.xml"
  start_host
  transport
  measure "no editor, music"
  editor=$(open_editor Bass 0 100)
  measure "one editor, card shown"
  # "Don't Share", low in the middle of the card, which the editor's view (800 x 600, under the
  # host's own bar) centres.
  read -r ex ey ew eh <<< "$(geometry "$editor")"
  xdotool mousemove $((ex + 309)) $((ey + eh - 143)) click 1
  xdotool mousemove $((x + w / 2)) $((y + 10))
  measure "one editor, card answered"
  # The editor covers the strips here: it goes aside to uncover the entry that closes it.
  xdotool windowmove "$editor" 1100 100
  close_editor Bass
  measure "editor closed, music"
  open_editor Bass 1100 100 > /dev/null
  open_editor Drums 1100 500 > /dev/null
  measure "two editors, music"
  close_editor Bass
  close_editor Drums
  measure "both editors closed, music"
  # Opened again after a long while closed: the editor is made again and paints whole.
  open_editor Bass 1100 100 > /dev/null
  measure "one editor again, music"
  painted Bass
  exit 0
fi

start_host
transport
measure "no editor, playing"
open_editor Bass 1700 100 > /dev/null
measure "one editor, playing"
close_editor Bass
measure "editor closed, playing"
open_editor Bass 1700 100 > /dev/null
open_editor Drums 1600 600 > /dev/null
measure "two editors, playing"
for track in Bass Drums; do
  painted "$track"
done

kill "$host"
sleep 2
kill -9 "$host" 2> /dev/null
host=
rm -rf "$tmp/session"
HOME="$tmp/home" timeout 120 "$lua_host" "$here/tracks.lua" "$tmp/session" tracks > "$tmp/create.log" 2>&1 ||
  { cat "$tmp/create.log"; fail "the silent session could not be made"; }
TRACKS_INPUT=
start_host
measure "no editor, stopped"
open_editor Bass 1700 100 > /dev/null
measure "one editor, stopped"
