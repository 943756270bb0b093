# Premultiplied source over with coverage, in numpy integer arithmetic: each byte of the colour
# scaled by the coverage, then d + s - d x sa, a product of bytes x y rounded as
# (t + (t >> 8)) >> 8 with t = x y + 128, the byte kept. stdin: line 1 destination words, line 2
# the premultiplied colour words (0xAARRGGBB, one a pixel), line 3 coverages. stdout: the words.
import sys
import numpy as np

lines = sys.stdin.read().splitlines()
dst = np.array(lines[0].split(), dtype=np.int64)
src = np.array(lines[1].split(), dtype=np.int64)
cover = np.array(lines[2].split(), dtype=np.int64)


def multiply(x, y):
    t = x * y + 128
    return (t + (t >> 8)) >> 8


sa = multiply((src >> 24) & 0xFF, cover)
out = np.zeros_like(dst)
for shift in (0, 8, 16, 24):
    d = (dst >> shift) & 0xFF
    s = multiply((src >> shift) & 0xFF, cover)
    out |= ((d + s - multiply(d, sa)) & 0xFF) << shift
print(" ".join(str(int(x)) for x in out))
