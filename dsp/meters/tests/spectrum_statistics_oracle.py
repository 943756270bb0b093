# Independent model of the spectrum statistics analyzer, for its tests.
# stdin: mono samples at 44100 Hz (a multiple of 2048). Prints five lines: mean spectrum, smoothed
# mean spectrum, low bound, high bound (2049 values each, dB) and the eight band shares.
import sys
import numpy as np
from scipy.signal.windows import kaiser_bessel_derived

x = np.array(sys.stdin.read().split(), dtype=np.float32)
n, hop, bins = 4096, 2048, 2049
w = kaiser_bessel_derived(n, 3 * np.pi)
coef = 1 - np.exp(-1 / (np.float32(3.0) * np.float32(44100 / 2048)))
lo, width = -100.0, 100.0 / 2048
centres = lo + (np.arange(2048) + 0.5) * width
level_counts = np.zeros((bins, 2048))
band_counts = np.zeros((4, 2048))
total = 0
state = np.zeros(bins)
history = np.zeros(hop)
for start in range(0, len(x), hop):
    frame = np.concatenate([history, x[start:start + hop]])
    history = x[start:start + hop].astype(np.float64)
    mag = np.abs(np.fft.rfft(frame * w))
    state = state + coef * (mag - state)
    s = state.sum()
    if s < 1e-5:
        continue
    total += 1
    v = state / s
    bands = [v[0:23].sum(), v[24:185].sum(), v[186:743].sum(), v[744:2048].sum()]
    for b, value in enumerate(bands):
        band_counts[b, min(int(np.floor(max(value / (1 / 2048), 0) + 0.5)), 2047)] += 1
    db = 20 * np.log10(np.maximum(v, 1e-20))
    idx = np.minimum(np.floor(np.maximum((db - lo) / width, 0) + 0.5), 2047).astype(int)
    level_counts[np.arange(bins), idx] += 1

def quantile(counts, centres_, f):
    c = np.cumsum(counts, axis=1)
    return centres_[np.argmax(c >= total * f, axis=1)]

k = np.arange(bins)
b = 44100 / 4096
erb = 1 - np.exp(-b / (24.7 * (0.00437 * k * b + 1)))
def smooth(v):
    v = v.copy()
    for i in range(1, bins):
        v[i] = v[i - 1] + erb[i] * (v[i] - v[i - 1])
    for i in range(bins - 2, -1, -1):
        v[i] = v[i + 1] + erb[i] * (v[i] - v[i + 1])
    return v
to_db = lambda v: 20 * np.log10(np.maximum(v, 1e-20))
mean = (level_counts * 10 ** (centres / 20)).sum(axis=1) / total
low = quantile(level_counts, centres, 0.05)
high = quantile(level_counts, centres, 0.95)
band_centres = (np.arange(2048) + 0.5) / 2048
shares = list(quantile(band_counts, band_centres, 0.05)) + list(quantile(band_counts, band_centres, 0.95))
for line in [to_db(mean), to_db(smooth(mean)), to_db(smooth(10 ** (low / 20))), to_db(smooth(10 ** (high / 20))), shares]:
    print(' '.join(repr(float(t)) for t in line))
