# PNG files for and from the PNG tests, read independently of libpng.
#   png_oracle.py inspect FILE  -> JSON: header, palette, tRNS, IDAT chunk lengths, the filter
#                                  byte of every row, and the RGBA pixels as Pillow shows them (hex)
#   png_oracle.py make FOLDER   -> writes sample files with Pillow; JSON: name -> RGBA hex, has alpha
import json
import struct
import sys
import zlib

import numpy as np
from PIL import Image


def chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8].decode("ascii")
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert crc == zlib.crc32(data[pos + 4:pos + 8 + length]) & 0xFFFFFFFF, kind
        yield kind, body
        pos += 12 + length


def inspect(path):
    data = open(path, "rb").read()
    out = {"idat": [], "palette": [], "trns": None}
    idat = b""
    for kind, body in chunks(data):
        if kind == "IHDR":
            w, h, depth, ctype, comp, filt, inter = struct.unpack(">IIBBBBB", body)
            out.update(width=w, height=h, depth=depth, type=ctype, interlace=inter)
        elif kind == "PLTE":
            out["palette"] = [list(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == "tRNS":
            out["trns"] = list(body)
        elif kind == "IDAT":
            out["idat"].append(len(body))
            idat += body
    raw = zlib.decompress(idat)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[out["type"]]
    stride = (out["width"] * channels * out["depth"] + 7) // 8
    out["filters"] = sorted({raw[y * (stride + 1)] for y in range(out["height"])})
    im = Image.open(path)
    out["pixels"] = np.asarray(im.convert("RGBA")).astype(np.uint8).tobytes().hex()
    print(json.dumps(out))


def make(folder):
    rng = np.random.default_rng(5)
    rgba = rng.integers(0, 256, (7, 9, 4), dtype=np.uint8)
    images = {
        "grey": Image.fromarray(rgba[:, :, 0], "L"),
        "grey-alpha": Image.fromarray(rgba[:, :, :2], "LA"),
        "rgb": Image.fromarray(rgba[:, :, :3], "RGB"),
        "rgba": Image.fromarray(rgba, "RGBA"),
        "grey16": Image.fromarray(rgba[:, :, 0].astype(np.uint16) * 257, "I;16"),
        "bits": Image.fromarray(rgba[:, :, 0] > 127).convert("1"),
    }
    palette = Image.fromarray(rgba[:, :, :3], "RGB").quantize(5)
    palette.info["transparency"] = 2
    images["palette"] = palette
    result = {}
    for name, im in images.items():
        path = f"{folder}/{name}.png"
        im.save(path)
        back = Image.open(path)
        shown = back.convert("RGBA") if name != "grey16" else Image.fromarray(rgba[:, :, 0], "L").convert("RGBA")
        result[name] = {
            "pixels": np.asarray(shown).astype(np.uint8).tobytes().hex(),
            "alpha": back.mode in ("LA", "RGBA") or "transparency" in back.info,
        }
    print(json.dumps(result))


if sys.argv[1] == "inspect":
    inspect(sys.argv[2])
else:
    make(sys.argv[2])
