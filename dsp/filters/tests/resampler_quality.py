# Quality figures of resampled test signals, measured independently of the converters.
# stdin: JSON list of {"file", "rate", "kind", "freqs", "skip"}; each file holds float32 output.
# kind "sine": SNR of one tone (dB); "ripple": max - min level of several tones (dB);
# "alias": input tone level minus the output level at the first frequency (dB); the other
# frequencies (the tone itself, when it passes) are fitted too so that they do not leak into it.
import json
import sys

import numpy as np


def levels(y, rate, freqs):
    t = np.arange(len(y)) / rate
    cols = [np.ones_like(t)]
    for f in freqs:
        cols += [np.sin(2 * np.pi * f * t), np.cos(2 * np.pi * f * t)]
    a = np.stack(cols, axis=1)
    coef, *_ = np.linalg.lstsq(a, y, rcond=None)
    amps = np.hypot(coef[1::2], coef[2::2])
    return amps, y - a @ coef


out = []
for item in json.load(sys.stdin):
    y = np.fromfile(item["file"], dtype=np.float32).astype(np.float64)
    skip = int(item["skip"])
    y = y[skip:len(y) - skip]
    rate = float(item["rate"])
    freqs = item["freqs"]
    if item["kind"] == "sine":
        amps, residual = levels(y, rate, freqs)
        value = 10 * np.log10((amps[0] ** 2 / 2) / max(np.mean(residual ** 2), 1e-300))
    elif item["kind"] == "ripple":
        amps, _ = levels(y, rate, freqs)
        db = 20 * np.log10(amps)
        value = float(db.max() - db.min())
    else:
        amps, _ = levels(y, rate, freqs)
        value = float(-20 * np.log10(max(amps[0], 1e-300) / item["amplitude"]))
    out.append(float(value))
print(json.dumps(out))
