# Oracle of the meter record tests. Each stdin line is "<python expression>\t<hex of our bytes>".
# For each line it prints two hex strings: the expression packed by python3-msgpack (floats as
# float 32), and our bytes decoded by python3-u-msgpack (an independent decoder) and packed again.
import collections
import collections.abc
import math
import sys

import msgpack

# Debian's python3-u-msgpack 2.3 still looks for collections.Hashable, gone since Python 3.10.
collections.Hashable = collections.abc.Hashable
import umsgpack  # noqa: E402


def F(x):
    """A 32-bit float as the records write it: whole numbers in [-2^63, 2^64) as integers."""
    x = float(x)
    if math.isfinite(x) and x == math.floor(x) and -2.0**63 <= x < 2.0**64:
        return int(x)
    return x


def H(text):
    return float.fromhex(text)


LEVEL_KEYS = [
    "fPPMLevel", "fPPMPeak", "fInfPeak", "fPPMPeakAcrossChannels", "fKSystemPPMLevel",
    "fKSystemPPMPeak", "fKSystemInfPeak", "fRMSLevel", "fRMSPeak", "fInfRMSPeak",
    "fKSystemRMSLevel", "fKSystemRMSPeak", "dBLRALo", "dBLRAHi", "dBDlgLRALo", "dBDlgLRAHi",
    "fLoudM", "fLoudS", "fLoudI", "fLoudD", "fLoudMPeak", "fInfLM", "fInfLS", "fInfLI", "fInfLD",
    "fLeqM", "fLeqS", "fLeqI", "fLUFSMulReferenceOffset", "bClip", "bLoudnessClip", "uNumClips",
    "fMaxPeak", "fMaxTruePeak", "fInfRMS", "fMaxRMS", "fMinRMS", "fDCOffset",
]
MINUS_400 = {"dBLRALo", "dBLRAHi", "dBDlgLRALo", "dBDlgLRAHi", "fInfLM", "fInfLS", "fInfLI", "fInfLD"}


def LR(**given):
    """One level record with the given members, the rest at their initial values."""
    record = {}
    for key in LEVEL_KEYS:
        if key in ("bClip", "bLoudnessClip"):
            record[key] = given.get(key, False)
        elif key == "uNumClips":
            record[key] = given.get(key, 0)
        else:
            record[key] = F(given.get(key, -400.0 if key in MINUS_400 else 0.0))
    return record


def FL(values):
    return [F(v) for v in values]


def Samples(values):
    """Floats as the little-endian bytes of a raw sample block."""
    import struct
    return struct.pack("<%df" % len(values), *values)


for line in sys.stdin.read().splitlines():
    expression, ours = line.split("\t")
    expected = msgpack.packb(eval(expression), use_single_float=True)
    reread = msgpack.packb(umsgpack.unpackb(bytes.fromhex(ours)), use_single_float=True)
    print(expected.hex(), reread.hex())
