"""Crest factor and spectrum oracles for the audio that the program captured.

argv: folder holding
  recorded.f32   every frame the modules saw since capture began, interleaved stereo float32
  crest.txt      one line per crest factor result the UI received: value, and the least and most
                 frames captured when it was posted
  stream.f32     the smooth audio stream's blocks as the UI received them, interleaved stereo
  spans.txt      one line per spectrum span: name, method, first block, block count, fft length
  spectrum-<name>.f32  the program's spectrum of that span
and the onset frame of the played file in recorded.f32.

Prints "crest <checked> <worst difference dB> <sine median min> <sine median max>" and per span
"span <name> <located> <seconds from onset> <program peak bin> <numpy peak bin> <runner-up margin dB>
<worst difference dB>".
"""
import os
import sys

import numpy as np
from scipy.signal import lfilter

folder, onset = sys.argv[1], int(sys.argv[2])
rate = 48000
captured = np.fromfile(os.path.join(folder, 'recorded.f32'), dtype=np.float32).reshape(-1, 2).astype(np.float64)


def crest_factor_values(x):
    """Every value the meter produces, with the frame its analysis block ends at.

    Full band: a peak that falls to 1 - 1/e in 0.6 s, over the sine-calibrated RMS of a 0.6 s
    exponential mean square of the channels' mean square, in dB, every 1598 frames, no value below
    -80 dB, then the median (rank 75 of the last 150, the window starting with zeros).
    """
    block = int(np.floor(rate * np.float32(0.0333) + 0.5))
    decay = np.float64(np.float32(0.6321205588285577 ** (1.0 / (rate * 0.6))))
    peak_in = np.max(np.abs(x), axis=1)
    k = np.arange(len(x), dtype=np.float64)
    with np.errstate(divide='ignore'):
        log_peak = k * np.log(decay) + np.maximum.accumulate(np.log(peak_in) - k * np.log(decay))
    a = 1.0 - np.exp(-1.0 / (0.6 * rate))
    mean_square = lfilter([a], [1.0, -(1.0 - a)], np.mean(x * x, axis=1))
    ends = np.arange(block, len(x) + 1, block)
    level = np.sqrt(2.0) * np.sqrt(mean_square[ends - 1])
    with np.errstate(divide='ignore'):
        level_db = 20.0 * np.log10(level)
    produced = level_db > -80.0
    ends = ends[produced]
    raw = 20.0 / np.log(10.0) * log_peak[ends - 1] - level_db[produced]
    window = np.concatenate([np.zeros(150), raw])
    medians = np.array([np.sort(window[i + 1:i + 151])[75] for i in range(len(raw))])
    return ends, medians


ends, medians = crest_factor_values(captured)
received = np.loadtxt(os.path.join(folder, 'crest.txt'), ndmin=2)
worst, checked = 0.0, 0
for value, earliest, latest in received:
    if not onset <= earliest <= latest <= onset + 12 * rate:
        continue
    # The value was posted between those two counts of captured frames, at the end of the capture
    # fragment holding its analysis block's end.
    near = medians[(ends <= latest) & (ends >= earliest - rate // 10)]
    difference = np.min(np.abs(near - value)) if len(near) else np.inf
    worst = max(worst, difference)
    checked += 1
sine = medians[(ends >= onset + 2 * rate) & (ends <= onset + 4 * rate)]
print('crest %d %.4f %.4f %.4f' % (checked, worst, np.min(sine), np.max(sine)))

stream = np.fromfile(os.path.join(folder, 'stream.f32'), dtype=np.float32).reshape(-1, 2).astype(np.float64)
blocks = len(stream) // 1024


def locate(b, expected):
    """Where stream block b lies in the capture: its frames there are the block's exactly."""
    piece = stream[b * 1024:(b + 1) * 1024]
    if 0 <= expected <= len(captured) - 1024 and np.array_equal(captured[expected:expected + 1024], piece):
        return expected
    for at in np.nonzero(captured[:len(captured) - 1023, 0] == piece[0, 0])[0]:
        if at >= expected and np.array_equal(captured[at:at + 1024], piece):
            return int(at)
    return -1


for line in open(os.path.join(folder, 'spans.txt')):
    name, method, first, count, n = line.split()
    first, count, n = int(first), int(count), int(n)
    product = np.fromfile(os.path.join(folder, 'spectrum-%s.f32' % name), dtype=np.float32).astype(np.float64)
    positions, expected = [], 0
    for b in range(first, first + count):
        at = locate(b, expected)
        if at < 0:
            break
        positions.append(at)
        expected = at + 1024
    if len(positions) < count:
        print('span %s %d 0 0 0 0 0' % (name, len(positions)))
        continue
    x = np.concatenate([captured[p:p + 1024] for p in positions])
    signal = (x[:, 0] - x[:, 1]) / 2 if method == 'side' else (x[:, 0] + x[:, 1]) / 2
    # Hann, scaled to an RMS of 1, 2/N |FFT| of the newest N samples after every block, averaged.
    w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / (n - 1))
    w *= np.sqrt(n / np.sum(w * w))
    frames = [signal[end - n:end] for end in range(1024, len(signal) + 1, 1024) if end >= n]
    spectrum = np.mean([2.0 / n * np.abs(np.fft.rfft(f * w)) for f in frames], axis=0)
    order = np.argsort(spectrum)[::-1]
    margin = 20 * np.log10(spectrum[order[0]] / spectrum[order[1]])
    shown = spectrum > spectrum[order[0]] * 1e-2
    worst = np.max(np.abs(20 * np.log10(np.maximum(product[shown], 1e-30) / spectrum[shown])))
    print('span %s %d %.3f %d %d %.4f %.4f' % (name, len(positions), (positions[0] - onset) / rate,
                                            int(np.argmax(product)), int(order[0]), margin, worst))
