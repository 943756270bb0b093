# Reads a GIF with Pillow and prints, per frame, its RGB pixels (composited as shown) and, for
# the first frame of a palette image, the raw indices. Usage: gif_oracle.py read FILE
#                                                        or: gif_oracle.py write FILE W H BITS SEED
import json
import sys

import numpy as np
from PIL import Image

if sys.argv[1] == "read":
    im = Image.open(sys.argv[2])
    out = {"frames": [], "loop": im.info.get("loop")}
    for k in range(getattr(im, "n_frames", 1)):
        im.seek(k)
        frame = {"duration": im.info.get("duration"), "mode": im.mode}
        if k == 0 and im.mode == "P":
            frame["indices"] = np.asarray(im).astype(np.uint8).tobytes().hex()
        frame["rgb"] = np.asarray(im.convert("RGB")).astype(np.uint8).tobytes().hex()
        out["frames"].append(frame)
    print(json.dumps(out))
else:
    path, w, h, bits, seed = sys.argv[2], *map(int, sys.argv[3:7])
    rng = np.random.default_rng(seed)
    # Runs of values so the encoder meets both new strings and long matches.
    data = np.repeat(rng.integers(0, 1 << bits, size=w * h // 3 + 1), 3)[: w * h].astype(np.uint8)
    im = Image.fromarray(data.reshape(h, w), "P")
    im.putpalette([(i * 7 + c * 50) % 256 for i in range(1 << bits) for c in range(3)])
    im.save(path, optimize=False)
    print(data.tobytes().hex())
