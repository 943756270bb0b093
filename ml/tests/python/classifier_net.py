# Writes a weight archive with random weights for one classifier network, in the layout its loader
# reads, and beside it an archive "<path>.check.npz" with input groups ("frames") and the outputs of
# a numpy/scipy forward pass of the same weights ("expected").
# Usage: classifier_net.py instrument|vocal|drum|genre PATH [--fortran]
#   --fortran stores every array of two or more dimensions in Fortran order.
import sys
import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

kind, path = sys.argv[1], sys.argv[2]
fortran = "--fortran" in sys.argv[3:]
rng = np.random.default_rng({"instrument": 1, "vocal": 2, "drum": 3, "genre": 4}[kind])
f32 = np.float32


def normal(shape, scale):
    return (rng.standard_normal(shape) * scale).astype(f32)


def conv(x, w):
    # x (C, H, W), w (F, C, kh, kw): true convolution, summed over the input channels. The windows
    # of every channel against the flipped kernels in one product: per-channel convolve2d calls
    # took seconds for the genre network's thousands of channel pairs.
    kh, kw = w.shape[2:]
    windows = sliding_window_view(x, (kh, kw), axis=(1, 2))
    return np.tensordot(w[:, :, ::-1, ::-1], windows, axes=([1, 2, 3], [0, 3, 4]))


def pool(x, ph, pw):
    c, h, w = x.shape
    h, w = h // ph, w // pw
    return x[:, :h * ph, :w * pw].reshape(c, h, ph, w, pw).max(axis=(2, 4))


def relu(x):
    return np.where(x > 0, x, 0)


def softmax(x):
    e = np.exp(np.maximum(x - x.max(), -50.0))
    return e / e.sum()


def batch_norm(x, p):
    beta, gamma, mean, inv_std = p
    shape = (-1,) + (1,) * (x.ndim - 1)
    return (x - mean.reshape(shape)) * inv_std.reshape(shape) * gamma.reshape(shape) + beta.reshape(shape)


def bn_params(n):
    return [normal(n, 0.1), (1.0 + rng.standard_normal(n) * 0.1).astype(f32), normal(n, 0.1),
            rng.uniform(0.5, 1.5, n).astype(f32)]


mu = rng.uniform(-60, -40, 80).astype(f32)
sigma = rng.uniform(10, 30, 80).astype(f32)
classes = 6 if kind == "drum" else 10
named, positional = {"mu": mu, "sigma": sigma}, []

if kind == "genre":
    frames = 150
    stages = [(1, 64, 1), (64, 32, 3), (32, 128, 1), (128, 64, 3)]
    conv_w = [normal((f, c, 3, 3), np.sqrt(2.0 / (c * 9))) for c, f, _ in stages]
    conv_bn = [bn_params(f) for _, f, _ in stages]
    w1, bn1 = normal((6272, 256), np.sqrt(2.0 / 6272)), bn_params(256)
    w2, bn2 = normal((256, 64), np.sqrt(2.0 / 256)), bn_params(64)
    w3, b3 = normal((64, classes), 1.0), normal(classes, 0.3)
    for w, p in zip(conv_w, conv_bn):
        positional += [w] + p
    positional += [w1] + bn1 + [w2] + bn2 + [w3, b3]

    def forward(x):
        x = x[None]
        for (_, _, p), w, bn in zip(stages, conv_w, conv_bn):
            x = relu(batch_norm(pool(conv(x, w), p, p), bn))
        h = relu(batch_norm(x.reshape(-1) @ w1, bn1))
        h = relu(batch_norm(h @ w2, bn2))
        return h @ w3 + b3
else:
    filters = 64 if kind == "vocal" else 16
    frames = 17 if kind == "drum" else 31
    flat = 32 * ((frames - 1) // 2) * 9
    w0, b0 = normal((filters, 1, 1, 4), 0.5), normal(filters, 0.1)
    w1, b1 = normal((32, filters, 2, 2), np.sqrt(2.0 / (filters * 4))), normal(32, 0.1)
    w2, b2 = normal((flat, 1000), np.sqrt(2.0 / flat)), normal(1000, 0.1)
    w3, b3 = normal((1000, 1000), np.sqrt(2.0 / 1000)), normal(1000, 0.1)
    w4, b4 = normal((1000, classes), 0.3), normal(classes, 0.3)
    arrays = [w0, b0, w1, b1, w2, b2, w3, b3, w4, b4]
    if kind == "drum":
        positional = arrays
    else:
        names = ["layer0_W", "layer0_b", "layer1_W", "layer1_b", "layer2_W", "layer2_b", "layer3_W",
                 "layer3_b", "layer4_W", "layer4_b"]
        named.update(zip(names, arrays))

    def forward(x):
        x = relu(pool(conv(x[None], w0), 1, 4) + b0[:, None, None])
        x = relu(pool(conv(x, w1), 2, 2) + b1[:, None, None])
        h = relu(x.reshape(-1) @ w2 + b2)
        h = relu(h @ w3 + b3)
        return h @ w4 + b4

groups = np.stack([rng.uniform(-100, 0, (frames, 80)), np.full((frames, 80), -100.0),
                   rng.uniform(-80, -20, (frames, 80))]).astype(f32)
inputs = [(g.astype(np.float64) - mu) / sigma for g in groups]
# Scale the output layer in place so that the logits spread over a few units: saturated softmax
# outputs would hide most faults.
out_w, out_b = positional[-2:] if kind in ("genre", "drum") else (named["layer4_W"], named["layer4_b"])
scale = 2.0 / max(np.std(forward(inputs[0]) - out_b), 1e-6)
out_w *= f32(scale)
expected = np.stack([softmax(forward(x)) for x in inputs]).astype(f32)

if fortran:
    named = {k: np.asfortranarray(v) for k, v in named.items()}
    positional = [np.asfortranarray(v) for v in positional]
# Spare arrays for the loader's error tests: wrong type, wrong length, output weights transposed.
named["spare_i8"] = np.arange(32, dtype=np.int64)
named["spare_79"] = np.zeros(79, dtype=f32)
named["spare_out_T"] = np.ascontiguousarray(out_w.T)
np.savez(path, *positional, **named)

np.savez(path + ".check.npz", frames=groups, expected=expected)
