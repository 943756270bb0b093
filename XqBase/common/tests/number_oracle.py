# Reads "kind hex-text" lines; answers "ok <value>" or "bad" per line using Python's own
# int()/float() and the parser's documented range and white-space rules.
import struct
import sys

import numpy

RANGES = {
    "uint": (0, 2**32 - 1), "int": (-2**31, 2**31 - 1),
    "ushort": (0, 2**16 - 1), "short": (-2**15, 2**15 - 1),
    "uint64": (0, 2**64 - 1), "int64": (-2**63, 2**63 - 1),
}
WS = " \t\n\v\f\r"

def answer(kind, radix, text):
    stripped = text.strip(WS)
    if kind in RANGES:
        low, high = RANGES[kind]
        if stripped == "":
            return "ok 0" if low < 0 else "bad"
        if low == 0 and stripped.startswith("-"):
            return "bad"
        try:
            v = int(stripped, radix)
        except ValueError:
            return "bad"
        return "ok %d" % v if low <= v <= high else "bad"
    # Floating point: ',' reads as the decimal point; white space only reads as 0.
    if text == "":
        return "bad"
    if stripped == "":
        return "ok 0000000000000000"
    try:
        v = float(stripped.replace(",", "."))
    except ValueError:
        return "bad"
    if kind == "float":
        with numpy.errstate(over="ignore"):
            v = float(numpy.float32(v))
    if v != v:
        return "ok nan"
    return "ok %016x" % struct.unpack("<Q", struct.pack("<d", v))[0]

out = []
for line in sys.stdin:
    kind, radix, hextext = (line.rstrip("\n").split(" ") + [""])[:3]
    out.append(answer(kind, int(radix), bytes.fromhex(hextext).decode("latin-1")))
print("\n".join(out))
