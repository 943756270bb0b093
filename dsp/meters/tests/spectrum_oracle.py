# Independent model of the smoothed spectrum calculator, for its tests.
# argv: window N fs mode rate spectrumType [dither]; stdin: frames, one line of N samples each.
# Prints the spectrum after the last frame. With "dither", linear bins take +-1e-10 on each real and
# imaginary part, the sign from bit 7 of a counter that steps once per value (N + 2 per frame).
import sys
import numpy as np
from scipy.signal import windows

name, n, fs, mode, rate, stype = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], float(sys.argv[5]), sys.argv[6]
dither = len(sys.argv) > 7 and sys.argv[7] == 'dither'
counter = 0

if name == 'hamming':
    w = windows.hamming(n, sym=True)
elif name == 'hann':
    w = windows.hann(n, sym=True)
elif name == 'bartlett':
    w = windows.bartlett(n, sym=True)
elif name == 'kaiser':
    w = windows.kaiser(n, 12.0 * (n - 1) / n, sym=True)
elif name == 'blackman':
    k = np.arange(n)
    w = 0.58 - 0.5 * np.cos(2 * np.pi * k / (n - 1)) - 0.08 * np.cos(4 * np.pi * k / (n - 1))
w = w * np.sqrt(n / np.sum(w * w))

edges = {
    'full': [20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480],
    'third': [20 * 2 ** (k / 3) for k in range(32)],
    'critical': [20, 100, 200, 300, 400, 510, 630, 770, 920, 1080, 1270, 1480, 1720, 2000, 2320, 2700,
                 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000],
}

def band_amplitudes(bins):
    e = np.array(edges[stype], dtype=np.float32)
    nb = len(e)
    delta = np.float32(np.float32(fs / 2) / np.float32(n // 2 + 1))
    power = np.zeros(nb)
    count = np.zeros(nb, dtype=int)
    out = {}
    reached = False
    j = 0
    for i in range(n // 2 + 1):
        if i == 0 or i == n // 2:
            t = bins[i].real ** 2 / n ** 2
        else:
            t = abs(bins[i]) ** 2 * 4 / n ** 2
        f = np.float32(np.float32(i) * delta)
        if not reached:
            if f <= e[0]:
                continue
            reached = True
        while j + 1 < nb and f > e[j + 1]:
            j += 1
        power[j] = (count[j] * power[j] + t) / (count[j] + 1)
        count[j] += 1
        filled = False
        if j >= 1 and count[j - 1] == 0:
            src = j if j == 1 else j - 2
            power[j - 1] = power[src]
            count[j - 1] = count[src]
            filled = True
        if (j < nb - 1 and e[j + 1] <= np.float32(f + delta)) or (j == nb - 1 and i == n // 2):
            power[j] = np.sqrt(power[j])
            out[j] = power[j]
            if filled:
                out[j - 1] = ('copy', 1 if j == 1 else j - 2)
    return out

frames = [np.array(line.split(), dtype=np.float64) for line in sys.stdin if line.strip()]
size = n // 2 + 1 if stype == 'linear' else len(edges[stype])
s = np.zeros(size)
count = 0
times = {'1': 1.0, '3': 3.0, '5': 5.0, '10': 10.0}
for x in frames:
    if mode == 'realtime':
        s = s * 10 ** (-6 / rate)
    bins = np.fft.rfft(x * w)
    def avg(old, a):
        if mode == 'infinite':
            return (count * old + a) / (count + 1)
        if mode == 'realtime':
            return a if a > old else old
        tau = times[mode] / 5.7564626
        rel = 1 - np.exp(-1 / (tau * rate))
        att = 1 - np.exp(-1 / (tau / 10 * rate))
        return old + (a - old) * (att if a > old else rel)
    if stype == 'linear':
        if dither:
            c = counter + np.arange(n + 2)
            d = np.where((c & 0x80) != 0, -1e-10, 1e-10)
            bins = bins + d[0::2][:n // 2 + 1] + 1j * d[1::2][:n // 2 + 1]
            counter = (counter + n + 2) % 256
        a = np.abs(bins) * 2 / n
        s = np.array([avg(s[k], a[k]) for k in range(size)])
    else:
        res = band_amplitudes(bins)
        # Completion order: a band completes, then the band below it may copy its lower neighbour.
        for j in sorted(k for k, v in res.items() if not isinstance(v, tuple)):
            s[j] = avg(s[j], res[j])
            if j - 1 in res and isinstance(res[j - 1], tuple):
                s[j - 1] = s[res[j - 1][1]]
    count += 1
print(' '.join(repr(float(v)) for v in s))
