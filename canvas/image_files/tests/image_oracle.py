# Reads an image file with Pillow. Usage: image_oracle.py FILE
# Prints JSON: the mode, the size and, per frame, the RGBA bytes as shown (hex).
import json
import sys

import numpy as np
from PIL import Image

im = Image.open(sys.argv[1])
out = {"mode": im.mode, "format": im.format, "size": list(im.size), "frames": []}
for k in range(getattr(im, "n_frames", 1)):
    im.seek(k)
    out["frames"].append(np.asarray(im.convert("RGBA")).astype(np.uint8).tobytes().hex())
print(json.dumps(out))
