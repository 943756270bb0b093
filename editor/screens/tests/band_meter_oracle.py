# Independent model of the band meter's analysis chain, for its tests.
# argv: fs fftSize blockSize averaging(realtime|infinite) [targetFrequencies...]
# stdin: the mono samples, whitespace-separated.
# Prints three lines: the meter's spectrum in dB per bin, divided by its sum up to the target's
# highest frequency (22050 Hz) before smoothing; that spectrum's band sums as the reference analysis
# takes them (band b ends before the bin of 250, 2000, 8000 or 22500 Hz, which belongs to no band,
# nor does the last bin of the sum); with target frequencies, the measured curve at them (the
# smoothed spectrum interpolated linearly between bins, divided by the unsmoothed spectrum's sum at
# those of them that were analysed).
import sys
import numpy as np

fs, n, block, averaging = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
targets = np.array([float(v) for v in sys.argv[5:]])
x = np.array(sys.stdin.read().split(), dtype=np.float32).astype(np.float64)

k = np.arange(n)
w = 0.5 - 0.5 * np.cos(2 * np.pi * k / (n - 1))
w = w * np.sqrt(n / np.sum(w * w))
bins = n // 2 + 1
fall = 10 ** (-6 / 60.0)

# The calculator: a frame of the newest n samples after every block once n have arrived; its
# realtime mode holds each bin's maximum, falling 6 dB per second at 60 updates a second.
held = np.zeros(bins)
total = np.zeros(bins)
calls = 0
for start in range(0, len(x) - block + 1, block):
    end = start + block
    if end >= n:
        a = np.abs(np.fft.rfft(x[end - n:end] * w)) * 2 / n
        held = np.maximum(a, held * fall)
    calls += 1
    total += held
spectrum = held if averaging == 'realtime' else total / calls

width = fs / n
f = np.arange(bins) * width
b = (f * 0.00437 + 1) * 24.7
c = 1 - np.exp(-1 / (b / width))

def smooth(v):
    v = v.copy()
    for i in range(1, len(v)):
        v[i] = v[i - 1] + (v[i] - v[i - 1]) * c[i]
    for i in range(len(v) - 2, -1, -1):
        v[i] = v[i + 1] + (v[i] - v[i + 1]) * c[i]
    return v

top = targets.max() if len(targets) else 22050.0
covered = max(1, int(np.sum(np.arange(bins) / bins * (fs / 2) <= top)))
resampling = smooth(spectrum)
normalised = spectrum / spectrum[:covered].sum()
energies, lower = [], 0
for upper in (250.0, 2000.0, 8000.0, 22500.0):
    edge = min(int(upper / width), covered - 1)
    energies.append(normalised[lower:edge].sum() if edge > lower else 0.0)
    lower = max(lower, edge + 1)
db = 20 * np.log10(np.maximum(smooth(normalised), 1e-300))
print(' '.join(repr(float(v)) for v in db))
print(' '.join(repr(float(v)) for v in energies))
if len(targets):
    h = targets / ((fs * 0.5) / bins)
    kk = np.clip(np.floor(h).astype(int), 0, bins - 2)
    r = h - kk
    def at(v):
        return np.where(h > bins - 2, v[-1], (1 - r) * v[kk] + r * v[np.minimum(kk + 1, bins - 1)])
    total = at(spectrum)[h <= bins - 1].sum()
    print(' '.join(repr(float(v)) for v in 20 * np.log10(at(resampling) / total)))
