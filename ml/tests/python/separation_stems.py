"""Writes a noise input and what a separator must give for it: its block output (the input delayed
by the latency) and the two stems of each hop (delayed by the latency less one hop).

usage: separation_stems.py FOLDER SEED FRAMES LATENCY HOP ROUTING
ROUTING: "mid" (first stem the mid signal on both channels, second the side as +side/-side),
"each" (first stem the input itself, second silence), "none" (no stems).
Files (float32, channel after channel): input, sum, first, second.
"""
import sys

import numpy as np

folder, seed, frames, latency, hop, routing = sys.argv[1:7]
seed, frames, latency, hop = int(seed), int(frames), int(latency), int(hop)
rng = np.random.default_rng(seed)
x = rng.uniform(-0.5, 0.5, size=(2, frames)).astype(np.float64)


def delayed(signal, by):
    out = np.zeros_like(signal)
    out[:, by:] = signal[:, : signal.shape[1] - by]
    return out


mid = (x[0] + x[1]) / 2
side = (x[0] - x[1]) / 2
if routing == "mid":
    first, second = np.stack([mid, mid]), np.stack([side, -side])
elif routing == "each":
    first, second = x.copy(), np.zeros_like(x)
else:
    first, second = np.zeros((2, 0)), np.zeros((2, 0))
stem_delay = latency - hop
np.asarray(x, np.float32).tofile(folder + "/input")
np.asarray(delayed(x, latency), np.float32).tofile(folder + "/sum")
np.asarray(delayed(first, stem_delay) if first.size else first, np.float32).tofile(folder + "/first")
np.asarray(delayed(second, stem_delay) if second.size else second, np.float32).tofile(folder + "/second")
