# Straight-alpha source over destination in numpy float32 and integer arithmetic, rounding to
# nearest even as the canvas does. stdin: line 1 destination words, line 2 source colour words
# (0xAARRGGBB, one a pixel), line 3 coverages. stdout: the resulting words.
import sys
import numpy as np

lines = sys.stdin.read().splitlines()
dst = np.array(lines[0].split(), dtype=np.int64)
src = np.array(lines[1].split(), dtype=np.int64)
cover = np.array(lines[2].split(), dtype=np.int64)
f = np.float32
inv255 = f(0.0039215684)

s = ((src >> 24) * cover + 127) // 255
d = dst >> 24
m = np.rint(f(1) * (d * (255 - s)).astype(f) * inv255).astype(np.int64)
with np.errstate(divide="ignore", invalid="ignore"):
    k = f(255) / (s + m).astype(f)
    wd = np.rint(m.astype(f) * k)
    ws = np.rint(s.astype(f) * k)
wd = np.where(np.isfinite(wd), wd, 0).astype(np.int64) & 0xFF
ws = np.where(np.isfinite(ws), ws, 0).astype(np.int64) & 0xFF
mixed = np.zeros_like(dst)
for shift in (0, 8, 16):
    c = ((dst >> shift) & 0xFF) * wd + ((src >> shift) & 0xFF) * ws + 128
    mixed |= ((c >> 8) & 0xFF) << shift
alpha = np.rint(f(255) - ((255 - d) * (255 - s)).astype(f) * inv255).astype(np.int64) & 0xFF
mixed |= alpha << 24
replaced = (src & 0xFFFFFF) | (s << 24)
out = np.where((d == 0) | (s == 255), replaced, mixed)
out = np.where(s == 0, dst, out)
sys.stdout.write(" ".join(str(int(v)) for v in out) + "\n")
