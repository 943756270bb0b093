# Resizes 32-bit BGRA words with Pillow, one channel at a time (Pillow would premultiply RGBA).
# argv: source width, source height, target width, target height, filter ("box" or "bilinear").
# stdin: the source words. stdout: the target words.
import sys
import numpy as np
from PIL import Image

sw, sh, tw, th = (int(v) for v in sys.argv[1:5])
kernel = {"box": Image.BOX, "bilinear": Image.BILINEAR}[sys.argv[5]]
words = np.array([int(x) for x in sys.stdin.read().split()], dtype=np.uint32).reshape(sh, sw)
out = np.zeros((th, tw), dtype=np.uint32)
for shift in (0, 8, 16, 24):
    channel = ((words >> shift) & 0xFF).astype(np.uint8)
    resized = np.asarray(Image.fromarray(channel, mode="L").resize((tw, th), kernel), dtype=np.uint32)
    out |= resized << shift
print(" ".join(str(int(v)) for v in out.ravel()))
