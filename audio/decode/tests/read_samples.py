# Oracle of the decoder tests: reads a WAV or AIFF/AIFC file with Python's wave and aifc modules
# (numpy for the float formats they do not read) and prints the samples in one form as hex:
#   float: float32 little-endian (integers scaled by 2^-(bits-1), 8-bit as (u - 128) / 128)
#   int16: int16 little-endian (16-bit as stored, 24-bit divided by 256 toward zero, float * 32768
#          toward zero and saturated)
#   raw:   the stored samples as little-endian bytes
import struct
import sys
import warnings

import numpy as np

warnings.simplefilter("ignore", DeprecationWarning)
import aifc  # noqa: E402
import wave  # noqa: E402


def chunks(data, start, big):
    pos = start
    fmt = ">4sI" if big else "<4sI"
    while pos + 8 <= len(data):
        cid, size = struct.unpack_from(fmt, data, pos)
        yield cid, pos + 8, size
        pos += 8 + size + (size & 1)


def read_wav(path):
    data = open(path, "rb").read()
    fmt = None
    body = None
    for cid, off, size in chunks(data, 12, False):
        if cid == b"fmt ":
            tag, ch, rate, _, _, bits = struct.unpack_from("<HHIIHH", data, off)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<I", data, off + 24)[0]
            fmt = (tag, ch, bits)
        elif cid == b"data":
            body = data[off:off + size]
    tag, ch, bits = fmt
    if tag == 3:
        values = np.frombuffer(body, dtype="<f4" if bits == 32 else "<f8")
        return "float", values, ch
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()
    return "int", ints(frames, width, False, unsigned8=True), width


def ints(frames, width, big, unsigned8=False):
    raw = np.frombuffer(frames, dtype=np.uint8).reshape(-1, width).astype(np.int64)
    if big:
        raw = raw[:, ::-1]
    value = np.zeros(raw.shape[0], dtype=np.int64)
    for i in range(width):
        value |= raw[:, i] << (8 * i)
    if width == 1 and unsigned8:
        return value - 128
    sign = 1 << (8 * width - 1)
    return (value ^ sign) - sign


def read_aiff(path):
    data = open(path, "rb").read()
    comptype = b"NONE"
    for cid, off, size in chunks(data, 12, True):
        if cid == b"COMM":
            channels, frames, bits = struct.unpack_from(">hIh", data, off)
            if data[8:12] == b"AIFC":
                comptype = data[off + 18:off + 22]
        if cid == b"SSND":
            offset = struct.unpack_from(">I", data, off)[0]
            ssnd = data[off + 8 + offset:off + size]
    if comptype in (b"fl32", b"FL32"):
        return "float", np.frombuffer(ssnd, dtype=">f4").astype("<f4"), 4
    if comptype in (b"sowt", b"SOWT"):
        # aifc takes sowt data as 16-bit whatever its width; numpy reads the stored bytes.
        width = (bits + 7) // 8
        return "int", ints(ssnd[:channels * frames * width], width, False), width
    with aifc.open(path, "rb") as a:
        frames = a.readframes(a.getnframes())
        width = a.getsampwidth()
    return "int", ints(frames, width, True), width


def main():
    path, form = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        head = f.read(4)
    kind, values, width = read_aiff(path) if head == b"FORM" else read_wav(path)
    if form == "float":
        if kind == "float":
            out = values.astype("<f4")
        else:
            scale = 128.0 if width == 1 else float(1 << (8 * width - 1))
            out = (values.astype(np.float64) / scale).astype("<f4")
    elif form == "int16":
        if kind == "float":
            out = np.clip(np.trunc(values.astype(np.float64) * 32768.0), -32768, 32767).astype("<i2")
        elif width == 2:
            out = values.astype("<i2")
        else:
            out = np.trunc(values / 256.0).astype("<i2")
        out = out.astype("<i2")
    else:
        if kind == "float":
            out = values
        else:
            if width == 1:
                values = values + 128
            u = values.astype(np.int64) & ((1 << (8 * width)) - 1)
            out = np.stack([(u >> (8 * i)) & 0xFF for i in range(width)], axis=1).astype(np.uint8)
    sys.stdout.write(np.ascontiguousarray(out).tobytes().hex())


main()
