# The band meter's analysis of one frame in numpy: Hann window, rfft of 4096 points, magnitudes,
# peak normalisation, the critical-band smoother run up and down the bins, dB.
# argv: runs. Prints microseconds of thread CPU time per frame.
import sys
import time
import numpy as np

runs = int(sys.argv[1])
n, fs = 4096, 48000.0
rng = np.random.default_rng(0)
x = rng.standard_normal(n).astype(np.float32)
k = np.arange(n)
w = (0.5 - 0.5 * np.cos(2 * np.pi * k / (n - 1))).astype(np.float32)
width = fs / n
c = (1 - np.exp(-1 / ((np.arange(n // 2 + 1) * width * 0.00437 + 1) * 24.7 / width))).tolist()


def frame():
    s = (np.abs(np.fft.rfft(x * w)) * (2.0 / n)).astype(np.float32)
    s /= s.max()
    v = s.tolist()
    for i in range(1, len(v)):
        v[i] = v[i - 1] + (v[i] - v[i - 1]) * c[i]
    for i in range(len(v) - 2, -1, -1):
        v[i] = v[i + 1] + (v[i] - v[i + 1]) * c[i]
    return 20 * np.log10(np.maximum(np.array(v, dtype=np.float32), 1e-20))


frame()
start = time.thread_time()
for _ in range(runs):
    frame()
print((time.thread_time() - start) / runs * 1e6)
