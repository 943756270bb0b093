# Slaney mel filterbank (80 bands, 20..16000 Hz, 2048-point transform at 32 kHz) and the dB mel
# frames of the signal on stdin, hop 1024, each frame over the previous hop and the new one.
# Prints the 80 filterbank rows, then one line of 80 linear band powers and one of dB per hop.
import sys
import numpy as np

sr, n_fft, hop, bands = 32000.0, 2048, 1024, 80
log_step = np.log(6.4) / 27.0


def hz_to_mel(f):
    f = np.asarray(f, dtype=np.float64)
    return np.where(f >= 1000.0, 15.0 + np.log(np.maximum(f, 1e-9) / 1000.0) / log_step, f * 3.0 / 200.0)


def mel_to_hz(m):
    m = np.asarray(m, dtype=np.float64)
    return np.where(m >= 15.0, 1000.0 * np.exp(log_step * (m - 15.0)), m * 200.0 / 3.0)


edges = mel_to_hz(np.linspace(hz_to_mel(20.0), hz_to_mel(16000.0), bands + 2))
fft_freqs = np.arange(n_fft // 2 + 1) * sr / n_fft
ramps = edges[:, None] - fft_freqs[None, :]
widths = np.diff(edges)
lower = -ramps[:-2] / widths[:-1, None]
upper = ramps[2:] / widths[1:, None]
weights = np.maximum(0.0, np.minimum(lower, upper)) * (2.0 / (edges[2:] - edges[:-2]))[:, None]

signal = np.array([float(v) for v in sys.stdin.read().split()])
padded = np.concatenate([np.zeros(hop), signal])
window = 0.5 - 0.5 * np.cos(2.0 * np.pi * np.arange(n_fft) / n_fft)
for row in weights:
    print(" ".join(repr(float(v)) for v in row))
for k in range(len(signal) // hop):
    power = np.abs(np.fft.rfft(padded[k * hop:k * hop + n_fft] * window)) ** 2
    mel = weights @ power
    print(" ".join(repr(float(v)) for v in mel))
    print(" ".join(repr(float(v)) for v in 10.0 * np.log10(np.maximum(mel, 1e-10))))
