# Slider scale conversions written independently with numpy, in double precision.
# Input, repeated: "config <type> <ratio%> <p0> <p1> <v0> <v1> <signed 0|1>", then
# "p <values...>" (positions to values) or "v <values...>" (values to positions).
# Output: one line of results per "p"/"v" line.
import sys

import numpy as np

np.seterr(all="ignore")


def rnd(x):
    return np.where(x >= 0, np.trunc(x + 0.5), np.trunc(x - 0.5))


def lmap(x, a0, a1, b0, b1):
    if a0 == a1:
        return np.full_like(np.asarray(x, dtype=float), b0, dtype=float)
    return b0 + (x - a0) / (a1 - a0) * (b1 - b0)


def safelog(x):
    x = np.asarray(x, dtype=float)
    return np.where((x > -1e-36) & (x < 1e-36), -1e35, np.log10(np.where(x == 0, 1, x)))


def working(v0, v1):
    if v0 <= 0:
        s = (v1 - v0) / 10 - v0
        return v0 + s, v1 + s
    return v0, v1


def log_p2v(p, p0, p1, v0, v1):
    p = np.clip(p, p0, p1) if p0 <= p1 else p
    w0, w1 = working(v0, v1)
    l0, l1 = float(safelog(w0)), float(safelog(w1))
    f = 10.0 ** lmap(p, p0, p1, l0, l1)
    return lmap(f, w0, w1, v0, v1)


def log_v2p(v, v0, v1, p0, p1):
    v = np.minimum(np.maximum(v, v0), v1)
    w0, w1 = working(v0, v1)
    l0, l1 = float(safelog(w0)), float(safelog(w1))
    return lmap(safelog(lmap(v, v0, v1, w0, w1)), l0, l1, p0, p1)


ROOT = {4: 0.5, 5: float(np.float32(0.33333334)), 6: 0.25}
POW = {4: 2, 5: 3, 6: 4}


def sign(x):
    return np.where(x >= 0, 1.0, -1.0)


def mirrored_zero(p0, p1, v0, v1):
    if v1 == 0:
        return p1
    if v0 == 0:
        return p0
    e, d = float(safelog(-v0)), float(safelog(v1))
    if d == -e:
        return p0
    return float(rnd(p0 + e / (e + d) * (p1 - p0)))


def p2v(t, r, p0, p1, v0, v1, p):
    p = np.clip(p.astype(float), p0, p1)
    if t == 0:
        return lmap(p, p0, p1, v0, v1)
    if t == 1:
        return log_p2v(p, p0, p1, v0, v1)
    if t in (2, 3):
        c = float(rnd(p0 + (p1 - p0) * r / 100))
        out = np.ones_like(p)
        hi, lo = p > c, p < c
        if t == 2:
            out[hi] = lmap(p[hi], c, p1, 1, v1)
            m = np.clip(p0 + c - p[lo], p0, max(p0, c))
            out[lo] = 1 / lmap(m, p0, c, 1, 1 / v0)
        else:
            out[hi] = log_p2v(p[hi], c, p1, 1, v1)
            out[lo] = 1 / log_p2v(p0 + c - p[lo], p0, c, 1, 1 / v0)
        return out
    if t in (4, 5, 6):
        a = (1 if v0 >= 0 else -1) * abs(v0) ** ROOT[t]
        b = (1 if v1 >= 0 else -1) * abs(v1) ** ROOT[t]
        u = lmap(p, p0, p1, a, b)
        if t == 5:
            return u ** 3
        return sign(u) * np.abs(u) ** POW[t]
    # mirrored log
    if v0 > 0 or v1 < 0:
        return np.zeros_like(p)
    z = mirrored_zero(p0, p1, v0, v1)
    out = np.zeros_like(p)
    hi, lo = p > z, p < z
    out[hi] = log_p2v(p[hi], z, p1, 0, v1)
    out[lo] = -log_p2v(p0 + z - p[lo], p0, z, 0, -v0)
    out[p == p0] = v0
    out[p == p1] = v1
    return out


def v2p(t, r, p0, p1, v0, v1, v):
    v = np.where(v < v0, v0, np.minimum(v1, v))
    if t == 0:
        return rnd(lmap(v, v0, v1, p0, p1))
    if t == 1:
        return rnd(log_v2p(v, v0, v1, p0, p1))
    if t in (2, 3):
        c = float(rnd(p0 + (p1 - p0) * r / 100))
        out = np.full_like(v, c)
        hi, lo = v > 1, (v < 1) & (v > 0)
        if t == 2:
            out[hi] = lmap(v[hi], 1, v1, c, p1)
            out[lo] = p0 + c - rnd(lmap(1 / v[lo], 1, 1 / v0, p0, c))
        else:
            out[hi] = log_v2p(v[hi], 1, v1, c, p1)
            out[lo] = p0 + c - rnd(log_v2p(1 / v[lo], 1, 1 / v0, p0, c))
        out[v <= 0] = p0
        return rnd(out)
    if t in (4, 5, 6):
        a = (1 if v0 >= 0 else -1) * abs(v0) ** ROOT[t]
        b = (1 if v1 >= 0 else -1) * abs(v1) ** ROOT[t]
        return rnd(lmap(sign(v) * np.abs(v) ** ROOT[t], a, b, p0, p1))
    if v0 > 0 or v1 < 0:
        return np.zeros_like(v)
    z = mirrored_zero(p0, p1, v0, v1)
    out = np.full_like(v, z)
    hi, lo = v > 0, v < 0
    out[hi] = log_v2p(v[hi], 0, v1, z, p1)
    out[lo] = p0 + z - log_v2p(-v[lo], 0, -v0, p0, z)
    return rnd(out)


def main():
    cfg = None
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "config":
            t, r, p0, p1, v0, v1, signed = parts[1:]
            cfg = (int(t), float(r), float(p0), float(p1), float(np.float32(v0)), float(np.float32(v1)), signed == "1")
            continue
        t, r, p0, p1, v0, v1, signed = cfg
        values = np.array([float(x) for x in parts[1:]])
        if signed and t not in (0, 1, 3, 5, 6, 7):
            res = np.zeros_like(values)
        elif not signed and t > 7:
            t = 7
        if parts[0] == "p":
            if not (signed and t not in (0, 1, 3, 5, 6, 7)):
                res = p2v(t, r, p0, p1, v0, v1, values)
            out.append(" ".join("%.9g" % x for x in res))
        else:
            values = values.astype(np.float32).astype(float)
            if not (signed and t not in (0, 1, 3, 5, 6, 7)):
                res = v2p(t, r, p0, p1, v0, v1, values)
            out.append(" ".join("%d" % int(x) for x in res))
    sys.stdout.write("\n".join(out) + "\n")


main()
