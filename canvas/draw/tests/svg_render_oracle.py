"""Renders an SVG file with rsvg-convert and prints the intersection over union of its coverage
and the coverage in a binary PGM file (255 = fully covered), both taken at half coverage.

argv: SVG file, PGM file, width, height.
"""
import subprocess
import sys
import tempfile

from PIL import Image

svg, pgm, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with tempfile.NamedTemporaryFile(suffix=".png") as png:
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png.name, svg], check=True)
    peer = Image.open(png.name).convert("RGBA").getchannel("A")
ours = Image.open(pgm).convert("L")
assert peer.size == ours.size == (width, height), (peer.size, ours.size)
a = [v >= 128 for v in peer.getdata()]
b = [v >= 128 for v in ours.getdata()]
union = sum(x or y for x, y in zip(a, b))
both = sum(x and y for x, y in zip(a, b))
print(both / union if union else 1.0, union)
