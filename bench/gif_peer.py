# Times Pillow on the frame GifBench.cpp generates: "quantize" or "save", milliseconds per run.
import sys
import tempfile
import time

import numpy as np
from PIL import Image

W, H = 600, 400
kind, runs = sys.argv[1], int(sys.argv[2])
y, x = np.mgrid[0:H, 0:W]
rgb = np.stack([(x * 255) // (W - 1), (y * 255) // (H - 1), (x * 7 + y * 13) % 256], axis=2).astype(np.uint8)
image = Image.fromarray(rgb, "RGB")
quantized = image.quantize(256)
with tempfile.TemporaryDirectory() as folder:
    path = folder + "/peer.gif"
    start = time.perf_counter()
    for _ in range(runs):
        if kind == "quantize":
            image.quantize(256)
        else:
            quantized.save(path, save_all=True, loop=0, duration=100, optimize=False)
    print((time.perf_counter() - start) * 1000.0 / runs)
