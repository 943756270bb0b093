#!/usr/bin/env bash
# The editor in the host's plug-in window is painted wherever it shows: the window, partly off the
# screen, is grown so that more of it lies off the screen, then moved wholly onto it; every pixel
# of the editor must then show its background, but for its resize grip in the bottom-right corner
# and the target pane along its left.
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

# How much of the editor's window outside the grip's corner shows its background, as "painted total".
painted() {
  read -r ex ey ew eh <<< "$(geometry "$editor")"
  /usr/bin/python3 - "$DISPLAY" "$ex" "$ey" "$ew" "$eh" << 'PY'
import sys
import numpy as np
from PIL import ImageGrab
display, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:])
pixels = np.asarray(ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=display).convert("RGB"))
outside = np.ones((h, w), dtype=bool)
outside[-40:, -40:] = False  # the grip, 16 units square, at any scale up to 2.5
outside[:, :260] = False  # the target pane and its margins, 230 units, at this scale with rounding
print(int((np.all(pixels == (0x1E, 0x21, 0x27), axis=2) & outside).sum()), int(outside.sum()))
PY
}
for _ in $(seq 30); do
  read -r done total <<< "$(painted)"
  [ "$done" = "$total" ] && break
  sleep 0.2
done
[ "$done" = "$total" ] || fail "$done of $total pixels of the editor are painted after the move"
echo "host: the editor grown partly off the screen is painted whole once moved onto it ($total pixels)"
