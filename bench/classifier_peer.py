# The peer of the classifier benchmark: the same forward pass in numpy (convolutions as one matrix
# product over sliding windows, the usual way to vectorise them), timed over a number of runs in
# this thread's CPU time, the clock Google Benchmark reads for our side (numpy runs on one thread).
# Usage: classifier_peer.py instrument|genre ARCHIVE RUNS  -> prints milliseconds per run
import sys
import time
import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

kind, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
a = np.load(path)


def conv(x, w):
    f, c, kh, kw = w.shape
    win = sliding_window_view(x, (kh, kw), axis=(1, 2))  # (C, OH, OW, kh, kw)
    oh, ow = win.shape[1], win.shape[2]
    cols = win.transpose(1, 2, 0, 3, 4).reshape(oh * ow, c * kh * kw)
    return (cols @ w[:, :, ::-1, ::-1].reshape(f, -1).T).T.reshape(f, oh, ow)


def pool(x, ph, pw):
    c, h, w = x.shape
    h, w = h // ph, w // pw
    return x[:, :h * ph, :w * pw].reshape(c, h, ph, w, pw).max(axis=(2, 4))


def softmax(x):
    e = np.exp(np.maximum(x - x.max(), -50.0))
    return e / e.sum()


def bn(x, i):
    beta, gamma, mean, inv = (a["arr_%d" % (i + k)] for k in range(4))
    s = (-1,) + (1,) * (x.ndim - 1)
    return (x - mean.reshape(s)) * inv.reshape(s) * gamma.reshape(s) + beta.reshape(s)


mu, sigma = a["mu"], a["sigma"]
if kind == "genre":
    frames = 150
    w = [a["arr_%d" % i] for i in range(32)]

    def forward(x):
        x = ((x - mu) / sigma)[None]
        for first, p in ((0, 1), (5, 3), (10, 1), (15, 3)):
            x = np.maximum(bn(pool(conv(x, w[first]), p, p), first + 1), 0)
        h = np.maximum(bn(x.reshape(-1) @ w[20], 21), 0)
        h = np.maximum(bn(h @ w[25], 26), 0)
        return softmax(h @ w[30] + w[31])
else:
    frames = 31
    L = {k: a[k] for k in a.files}

    def forward(x):
        x = ((x - mu) / sigma)[None]
        x = np.maximum(pool(conv(x, L["layer0_W"]), 1, 4) + L["layer0_b"][:, None, None], 0)
        x = np.maximum(pool(conv(x, L["layer1_W"]), 2, 2) + L["layer1_b"][:, None, None], 0)
        h = np.maximum(x.reshape(-1) @ L["layer2_W"] + L["layer2_b"], 0)
        h = np.maximum(h @ L["layer3_W"] + L["layer3_b"], 0)
        return softmax(h @ L["layer4_W"] + L["layer4_b"])

x = np.random.default_rng(0).uniform(-100, 0, (frames, 80)).astype(np.float32)
forward(x)
start = time.thread_time()
for _ in range(runs):
    forward(x)
print((time.thread_time() - start) * 1000.0 / runs)
