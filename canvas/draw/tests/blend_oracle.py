# Reference arithmetic for the pixel blends, in numpy integer and float32 arithmetic.
# stdin: line 1 destination words, line 2 source words, line 3 "operation alpha".
# stdout: the resulting words.
import sys
import numpy as np

lines = sys.stdin.read().splitlines()
dst = np.array([int(float(x)) for x in lines[0].split()], dtype=np.int64)
src = np.array([int(float(x)) for x in lines[1].split()], dtype=np.int64)
op, alpha = [int(float(x)) for x in lines[2].split()]


def channels(p):
    return [(p >> s) & 0xFF for s in (0, 8, 16, 24)]


def pack(b, g, r, a):
    return (b & 0xFF) | ((g & 0xFF) << 8) | ((r & 0xFF) << 16) | ((a & 0xFF) << 24)


def blend(d, s, a):
    a = np.broadcast_to(np.asarray(a, dtype=np.int64), d.shape)
    dc, sc = channels(d), channels(s)
    mix = [(sc[i] * a + dc[i] * (255 - a) + 128) >> 8 for i in range(3)]
    out = pack(mix[0], mix[1], mix[2], np.full_like(d, 255))
    return np.where(a == 255, s, np.where(a == 0, d, out))


def fill(d, colour, a):
    dc = channels(d)
    m = 255 if a == 0 else 256 - a
    col = channels(np.array([colour]))
    res = []
    for i in range(3):
        scaled = np.rint(dc[i] * m / 256.0).astype(np.int64)  # numpy rounds half to even
        res.append(np.minimum(scaled + (col[i][0] * a) // 255, 255))
    return pack(res[0], res[1], res[2], np.minimum(dc[3] + a, 255))


def rnd(x):
    # Rounding half away from zero (every value here is non-negative).
    return np.floor(x + np.float32(0.5))


def over(d, s):
    f = np.float32(np.frombuffer(np.uint32(0x3B808080).tobytes(), dtype=np.float32)[0])
    dc, sc = channels(d), channels(s)
    sa, da = sc[3], dc[3]
    dd = rnd((da * (255 - sa)).astype(np.float32) * f)
    tot = sa.astype(np.float32) + dd
    with np.errstate(divide="ignore", invalid="ignore"):
        ws = rnd(sa.astype(np.float32) * np.float32(255) / tot).astype(np.int64)
        wd = rnd(dd * np.float32(255) / tot).astype(np.int64)
    mix = [np.minimum((sc[i] * ws + dc[i] * wd + 128) >> 8, 255) for i in range(3)]
    oa = rnd(np.float32(255) - ((255 - da) * (255 - sa)).astype(np.float32) * f).astype(np.int64)
    out = pack(mix[0], mix[1], mix[2], oa)
    return np.where(sa == 255, s, np.where(sa == 0, d, out))


def scaled_alpha(s, a):
    f = np.frombuffer(np.uint32(0x3B808083).tobytes(), dtype=np.float32)[0]
    return np.rint((((s >> 24) & 0xFF).astype(np.float32) * f) * np.float32(a)).astype(np.int64)


if op == 0:
    out = blend(dst, src, alpha)
elif op == 1:
    out = dst.copy() if alpha == 255 else fill(dst, int(src[0]), alpha)
    if alpha == 255:
        out[:] = src[0]
elif op == 2:
    out = over(dst, src)
elif op == 3:  # unscaled blit with blending on
    if alpha == 255:
        out = blend(dst, src, (src >> 24) & 0xFF)
    else:
        out = blend(dst, src, scaled_alpha(src, alpha))
elif op == 4:  # premultiplied source over, the source's own alpha
    a = (src >> 24) & 0xFF
    dc, sc = channels(dst), channels(src)
    mix = [np.minimum((sc[i] * 255 + dc[i] * (255 - a) + 128) >> 8, 255) for i in range(3)]
    out = np.where(a == 255, src, np.where(a == 0, dst, pack(mix[0], mix[1], mix[2], np.full_like(dst, 255))))
print(" ".join(str(int(x)) for x in out))
