# Times Pillow saving the frames PngBench.cpp generates. Usage: png_peer.py rich|few plain|optimize RUNS
# Prints milliseconds per save and the file size in bytes.
import os
import sys
import tempfile
import time

import numpy as np
from PIL import Image

W, H = 600, 400
frame, mode, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
y, x = np.mgrid[0:H, 0:W]
if frame == "rich":
    rgb = np.stack([(x * 255) // (W - 1), (y * 255) // (H - 1), (x * 7 + y * 13) % 256], axis=2)
    image = Image.fromarray(rgb.astype(np.uint8), "RGB")
else:
    c = ((x // 15) + (y // 10) * 3) % 40
    rgb = np.stack([c * 6, 255 - c * 5, (c * 37) % 256], axis=2)
    # A palette, as the writer picks for an image of so few colours.
    image = Image.fromarray(rgb.astype(np.uint8), "RGB").quantize(40, method=Image.Quantize.FASTOCTREE)
with tempfile.TemporaryDirectory() as folder:
    path = folder + "/peer.png"
    start = time.perf_counter()
    for _ in range(runs):
        if mode == "optimize":
            image.save(path, optimize=True)
        else:
            image.save(path, compress_level=9)
    print((time.perf_counter() - start) * 1000.0 / runs, os.path.getsize(path))
