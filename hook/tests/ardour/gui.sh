# Sourced by the GUI checks beside it (after setting build): the bundle installed and indexed
# (bundle.sh), a session of two tracks, "Bass" and "Drums", with one instance each (tracks.lua;
# TRACKS_INPUT=noise feeds them noise), and an Xvfb of its own (SCREEN, DPI). start_host NAME=VALUE... opens the session in the host's GUI
# with that environment, chooses the dummy audio backend in the set-up dialog and shows the mixer;
# open_editor TRACK X Y then opens an instance's editor. Exits 77 (skipped) without the host's GUI,
# Xvfb or xdotool.
for tool in ardour Xvfb xdotool; do
  command -v $tool > /dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/bundle.sh"

HOME="$tmp/home" timeout 120 "$lua_host" "$here/tracks.lua" "$tmp/session" tracks ${TRACKS_INPUT:-} > "$tmp/create.log" 2>&1 ||
  { cat "$tmp/create.log"; fail "the session could not be made"; }

# The GUI's first-run questions are answered, and its dummy backend is offered.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>
XML

exec 5> "$tmp/display"
Xvfb -displayfd 5 -dpi "${DPI:-96}" -screen 0 "${SCREEN:-2600x1400}x24" -nolisten tcp > "$tmp/xvfb.log" 2>&1 &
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

# The first visible window whose name matches, within SECONDS (sooner nothing once process PID,
# when given, has ended).
await_window() {
  local pattern=$1 seconds=$2 pid=${3:-}
  for _ in $(seq $((seconds * 5))); do
    local id
    id=$(xdotool search --onlyvisible --name "$pattern" 2> /dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -n "$pid" ] && ! kill -0 "$pid" 2> /dev/null && return 1
    sleep 0.2
  done
  return 1
}
# The window's position and size as X Y W H.
geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '{v[$1]=$2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

start_host() {
  # The host now and then fails to open its X connection at start-up, before it loads anything of
  # ours: one that ends before its set-up dialog shows is started once more.
  local attempt
  for attempt in 1 2; do
    env "$@" ardour -n -a "$tmp/session/tracks.ardour" > "$tmp/host.log" 2>&1 &
    host=$!
    setup=$(await_window "^Audio/MIDI Setup$" 60 "$host") && break
    if kill -0 "$host" 2> /dev/null || [ "$attempt" = 2 ]; then
      tail -n 30 "$tmp/host.log"
      fail "no audio set-up dialog"
    fi
    echo "the host ended before its set-up dialog; starting it again after:" >&2
    tail -n 3 "$tmp/host.log" >&2
  done
  read -r x y w h <<< "$(geometry "$setup")"
  # The audio system's menu, then the dummy backend (third after ALSA and JACK), then Start.
  xdotool mousemove $((x + 278)) $((y + 50)) click 1
  sleep 1
  xdotool key Down Down Return
  sleep 1
  xdotool mousemove $((x + w - 68)) $((y + h - 32)) click 1
  main=$(await_window "^tracks - " 60) || { tail -n 30 "$tmp/host.log"; fail "the session did not open"; }
  read -r x y w h <<< "$(geometry "$main")"
  # Without a window manager the keyboard follows the pointer.
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) key alt+m
  sleep 2
}

# The middle row of the instance's entry in the strip's column at screen X, found in a grab of the
# screen: the strip's rows move with the host's fonts, so no fixed offset finds it. The host draws
# plug-ins red and the fader entry below them blue (the track's colour bar above can be red too);
# with the noise generator before it, the instance is the lower of two red entries.
# Prints nothing when no such row shows.
instance_row() {
  local grab=$tmp/strip.png
  ffmpeg -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$grab" 2> /dev/null || return 0
  /usr/bin/python3 - "$grab" "$1" "$2" "${TRACKS_INPUT:-}" << 'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
column, top = int(sys.argv[2]), int(sys.argv[3])
pixels = [image.getpixel((column, y)) for y in range(image.height)]
red = lambda r, g, b: r > 80 and r > g + 40 and r > b + 40
blue = lambda r, g, b: b > 100 and b > r + 30
fader = next((y for y in range(top + 60, min(top + 400, image.height)) if blue(*pixels[y])), None)
if fader is not None:
    rows = [y for y in range(fader - 40, fader) if red(*pixels[y])]
    if rows and sys.argv[4] == "noise":
        print(rows[-1] - 5)
    elif rows:
        print((rows[0] + rows[-1]) // 2)
PY
}

# Opens the editor of TRACK's instance (Bass is the first strip) by a double click and moves its
# window to X Y, off the strips; prints the window's id.
open_editor() {
  local track=$1 column=0 editor="" row
  [ "$track" = Drums ] && column=1
  # A loaded machine can take a double click for two single ones, or draw the strip late: the
  # entry is looked for again and the double click given again while the editor does not show.
  for _ in 1 2 3; do
    row=
    for poll in $(seq 20); do
      row=$(instance_row $((x + 330 + 100 * column)) "$y")
      [ -n "$row" ] && break
      # A loaded host can miss the key that shows its mixer: no strip shows, so it is given again.
      [ "$poll" = 8 ] && xdotool mousemove $((x + w / 2)) $((y + h / 2)) key alt+m
      sleep 0.5
    done
    [ -n "$row" ] || row=$((y + 219))
    xdotool mousemove $((x + 330 + 100 * column)) "$row" click --repeat 2 --delay 80 1
    editor=$(await_window "^$track: Veltrane 3" 30) && break
  done
  if [ -z "$editor" ]; then
    # What the screen showed, beside the test's other output in the build tree.
    cp "$tmp/strip.png" "$build/hook/ardour-$track-editor-not-open.png" 2> /dev/null &&
      echo "the screen when the entry was last looked for: $build/hook/ardour-$track-editor-not-open.png" >&2
    tail -n 30 "$tmp/host.log" >&2
    fail "the editor of $track did not open"
  fi
  xdotool windowmove "$editor" "$2" "$3"
  echo "$editor"
}
