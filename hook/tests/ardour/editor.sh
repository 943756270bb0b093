#!/usr/bin/env bash
# The editor in the host's plug-in window is painted wherever it shows: the window, partly off the
# screen, is grown so that more of it lies off the screen, then moved wholly onto it; every pixel
# of the editor must then show what a fresh exposure of the whole window shows, but for its resize
# grip in the bottom-right corner.
# At 100 DPI, between the window scale of 1 and 2.
# Usage: editor.sh BUILD_DIR. Exits 77 (skipped) without the host's GUI, Xvfb or xdotool.
set -uo pipefail
build=$(cd "$1" && pwd)
DPI=100 SCREEN=1600x1000
source "$(dirname "$0")/gui.sh"
start_host
window=$(open_editor Bass 1000 100) || exit 1
sleep 1
editor=$(xdotool search --name '^VLT3 HostWindow$' | head -n 1)
[ -n "$editor" ] || fail "no editor window inside the host's window"
xdotool windowsize "$window" 1100 834
sleep 1
xdotool windowmove "$window" 100 100

# The editor's pixels outside the grip's corner as a PNG (the grip may draw its hover look).
grab() {
  read -r ex ey ew eh <<< "$(geometry "$editor")"
  /usr/bin/python3 - "$DISPLAY" "$ex" "$ey" "$ew" "$eh" "$1" << 'PY'
import sys
import numpy as np
from PIL import Image, ImageGrab
display, x, y, w, h, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
pixels = np.asarray(ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=display).convert("RGB")).copy()
pixels[-40:, -40:] = 0  # the grip, 16 units square, at any scale up to 2.5
Image.fromarray(pixels).save(out)
PY
}
# "same total": how many pixels of two grabs agree.
same() {
  /usr/bin/python3 - "$1" "$2" << 'PY'
import sys
import numpy as np
from PIL import Image
a, b = (np.asarray(Image.open(p)) for p in sys.argv[1:3])
print(int(np.all(a == b, axis=2).sum()) if a.shape == b.shape else 0, a.shape[0] * a.shape[1])
PY
}
# What the editor shows once the move has settled...
grab "$tmp/moved.png"
for _ in $(seq 30); do
  sleep 0.2
  grab "$tmp/moved-again.png"
  read -r done total <<< "$(same "$tmp/moved.png" "$tmp/moved-again.png")"
  [ "$done" = "$total" ] && break
  mv "$tmp/moved-again.png" "$tmp/moved.png"
done
# ...must be what it shows when the whole window is exposed afresh: a part left unpainted after the
# move still holds what the screen showed there before.
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
for _ in $(seq 30); do
  sleep 0.2
  grab "$tmp/exposed.png"
  read -r done total <<< "$(same "$tmp/moved.png" "$tmp/exposed.png")"
  [ "$done" = "$total" ] && break
done
if [ "$done" != "$total" ]; then
  cp "$tmp/moved.png" "$build/hook/ardour-editor-after-move.png"
  cp "$tmp/exposed.png" "$build/hook/ardour-editor-exposed.png"
  fail "$((total - done)) of $total pixels of the editor differ after the move from a fresh exposure"
fi
echo "host: the editor grown partly off the screen is painted whole once moved onto it ($total pixels)"
