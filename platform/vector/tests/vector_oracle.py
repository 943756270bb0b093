# Independent results for the vector layer tests: reads cases as JSON on stdin, writes results.
import json
import sys

import numpy as np


def elementwise(op, a, b, v, w, dt):
    a = np.array(a, dtype=dt)
    b = np.array(b, dtype=dt)
    v = dt(v)
    w = dt(w)
    table = {
        "add": lambda: b + a,
        "sub": lambda: b - a,
        "mul": lambda: a * b,
        "div": lambda: b / a,
        "addc": lambda: a + v,
        "subc": lambda: a - v,
        "subcrev": lambda: v - a,
        "mulc": lambda: a * v,
        "divc": lambda: a / v,
        "addproduct": lambda: b + a * a,
        "addproductc": lambda: b + a * v,
        "normalize": lambda: (a - v) * (dt(1) / w),
        "abs": lambda: np.abs(a),
        "sqrt": lambda: np.sqrt(b),
        "ln": lambda: np.log(b),
        "exp": lambda: np.exp(a),
        "flip": lambda: a[::-1],
        "maxevery": lambda: np.maximum(a, b),
        "minevery": lambda: np.minimum(a, b),
        "thresholdlt": lambda: np.where(a < v, v, a),
        "thresholdgt": lambda: np.where(a > v, v, a),
        "magnitude": lambda: np.sqrt(b * b + a * a),
        "powerspectrum": lambda: a * a + b * b,
        "phase": lambda: np.arctan2(b, a),
        "sum": lambda: [np.sum(a.astype(np.float64))],
        "mean": lambda: [np.mean(a.astype(np.float64))],
        "std": lambda: [np.std(a.astype(np.float64), ddof=1) if len(a) > 1 else 0.0],
        "max": lambda: [np.max(a)],
        "min": lambda: [np.min(a)],
        "argmax": lambda: [float(np.argmax(a))],
        "argmin": lambda: [float(np.argmin(a))],
        "norminf": lambda: [np.max(np.abs(a))],
        "norml1": lambda: [np.sum(np.abs(a.astype(np.float64)))],
        "norml2": lambda: [np.sqrt(np.sum(a.astype(np.float64) ** 2))],
        "dot": lambda: [np.dot(a.astype(np.float64), b.astype(np.float64))],
    }
    return [float(x) for x in table[op]()]


def convert(case):
    x = np.array([float(s) for s in case["values"]], dtype=np.float64)
    if case["from"] == "f32":
        x = x.astype(np.float32).astype(np.float64)
    y = x * 2.0 ** (-case["sf"])
    mode = case["rounding"]
    with np.errstate(invalid="ignore"):
        if mode == "zero":
            r = np.trunc(y)
        elif mode == "near":
            r = np.rint(y)
        else:
            r = np.sign(y) * np.floor(np.abs(y) + 0.5)
    info = np.iinfo({"u8": np.uint8, "s16": np.int16, "s32": np.int32}[case["to"]])
    r = np.where(np.isnan(r), 0.0, r)
    r = np.clip(r, info.min, info.max)
    return [int(v) for v in r]


def main():
    cases = json.load(sys.stdin)
    out = []
    for case in cases:
        if case["kind"] == "elementwise":
            dt = np.float32 if case["type"] == "f32" else np.float64
            out.append(elementwise(case["op"], case["a"], case["b"], case["v"], case["w"], dt))
        elif case["kind"] == "convert":
            out.append(convert(case))
        elif case["kind"] == "interleave":
            chans = np.array(case["channels"], dtype=np.float64)
            out.append([float(v) for v in chans.T.ravel()])
    json.dump(out, sys.stdout)


main()
