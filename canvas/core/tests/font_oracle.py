# Independent figures for the font tests, from the font files themselves, HarfBuzz's hb-shape and
# Pillow's FreeType rendering.
#   metrics FILE INDEX            -> "unitsPerEm winAscent winDescent" read from the head and OS/2 tables
#   advance  (stdin: JSON list of {"size": s, "runs": [[file, index, text], ...]})
#                                 -> one line per case: the exact advance in pixels and its ceiling
#   render FILE SIZE W H X BASELINE TEXT
#                                 -> W*H coverage bytes of TEXT drawn with its pen at (X, BASELINE)
import json
import math
import struct
import subprocess
import sys
from fractions import Fraction


def tables(data, index):
    offset = 0
    if data[:4] == b"ttcf":
        offset = struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0]
    count = struct.unpack(">H", data[offset + 4:offset + 6])[0]
    found = {}
    for i in range(count):
        tag, _, start, _ = struct.unpack(">4sIII", data[offset + 12 + 16 * i:offset + 28 + 16 * i])
        found[tag.decode("latin-1")] = start
    return found


def metrics(path, index):
    data = open(path, "rb").read()
    t = tables(data, index)
    upem = struct.unpack(">H", data[t["head"] + 18:t["head"] + 20])[0]
    win_ascent, win_descent = struct.unpack(">HH", data[t["OS/2"] + 74:t["OS/2"] + 78])
    return upem, win_ascent, win_descent


def advance_units(path, index, text):
    out = subprocess.run(["hb-shape", "--font-size=upem", "--face-index=%d" % index, "--output-format=json",
                          "--no-glyph-names", path, "--text=" + text], capture_output=True, text=True, check=True)
    return sum(g["ax"] for g in json.loads(out.stdout))


command = sys.argv[1]
if command == "metrics":
    print(*metrics(sys.argv[2], int(sys.argv[3])))
elif command == "advance":
    for case in json.loads(sys.stdin.read()):
        size = Fraction(case["size"])
        total = Fraction(0)
        for path, index, text in case["runs"]:
            upem = metrics(path, index)[0]
            total += Fraction(advance_units(path, index, text)) * size / upem
        print(float(total), math.ceil(total))
elif command == "render":
    # Pillow places glyphs on whole pixels only: each glyph is drawn alone with its pen position
    # from hb-shape rounded.
    from PIL import Image, ImageDraw, ImageFont
    path, size, w, h, x, baseline = sys.argv[2], *(int(v) for v in sys.argv[3:8])
    text = sys.argv[8]
    font = ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)
    upem = metrics(path, 0)[0]
    out = subprocess.run(["hb-shape", "--font-size=upem", "--output-format=json", "--no-glyph-names", path,
                          "--text=" + text], capture_output=True, text=True, check=True)
    image = Image.new("L", (w, h), 0)
    draw = ImageDraw.Draw(image)
    pen = Fraction(0)
    for g in json.loads(out.stdout):
        draw.text((x + round(pen + Fraction(g["dx"] * size, upem)), baseline), text[g["cl"]], fill=255, font=font,
                  anchor="ls")
        pen += Fraction(g["ax"] * size, upem)
    print(" ".join(str(v) for v in image.tobytes()))
