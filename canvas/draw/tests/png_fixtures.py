# Writes the PNG fixtures into the folder argv[1] and prints, per file, its name and the 32-bit
# 0xAARRGGBB words Pillow reads from it.
import sys
import numpy as np
from PIL import Image

folder = sys.argv[1]
rng = np.random.default_rng(7)


def emit(name, im, **save):
    im.save(f"{folder}/{name}", **save)
    back = Image.open(f"{folder}/{name}")
    if back.mode == "I;16" or back.mode == "I":
        # 16-bit grey: Pillow keeps 16 bits; the decoder keeps the high byte.
        a = (np.asarray(back, dtype=np.uint32) >> 8).astype(np.uint8)
        back = Image.fromarray(a, mode="L")
    rgba = np.asarray(back.convert("RGBA"), dtype=np.uint32)
    words = (rgba[..., 3] << 24) | (rgba[..., 0] << 16) | (rgba[..., 1] << 8) | rgba[..., 2]
    print(name, back.size[0], back.size[1], " ".join(str(int(w)) for w in words.ravel()))


rgb = rng.integers(0, 256, (9, 13, 3), dtype=np.uint8)
rgba = rng.integers(0, 256, (9, 13, 4), dtype=np.uint8)
grey = rng.integers(0, 256, (9, 13), dtype=np.uint8)
emit("rgb.png", Image.fromarray(rgb, "RGB"))
emit("rgba.png", Image.fromarray(rgba, "RGBA"))
emit("la.png", Image.fromarray(np.dstack([grey, grey[::-1]]), "LA"))
emit("grey.png", Image.fromarray(grey, "L"))
emit("interlaced.png", Image.fromarray(rgba, "RGBA"), interlace=1)
emit("bilevel.png", Image.fromarray(grey > 127).convert("1"))
pal = Image.fromarray(rgb, "RGB").quantize(colors=16)
transparency = bytes(range(0, 256, 16))
emit("palette.png", pal, transparency=transparency)
emit("grey16.png", Image.fromarray((grey.astype(np.uint16) * 257 + 3).astype(np.uint16), "I;16"))
# 16-bit RGB through raw bytes: Pillow cannot build it from an array.
emit("ramp.png", Image.fromarray(np.array([[0, 128, 255]], dtype=np.uint8), "L"))
