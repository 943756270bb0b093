# Reference output of a smoothed IIR cascade: the old cascade alone, the new one (from silence at
# the take-over sample) crossfaded in by a ramp running from -1 to 1, each cascade by lfilter.
# argv: take-over sample, step, sections; stdin: the input, then 6 * sections old and 6 * sections
# new coefficients (b0 b1 b2 a0 a1 a2 per section).
import sys
import numpy as np
from scipy.signal import lfilter

change, step, sections = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
values = np.array(sys.stdin.read().split(), dtype=np.float64)
n = len(values) - 12 * sections
x = values[:n]
old_c = values[n:n + 6 * sections].reshape(sections, 6)
new_c = values[n + 6 * sections:].reshape(sections, 6)

def cascade(signal, coefficients):
    for b0, b1, b2, a0, a1, a2 in coefficients:
        signal = lfilter([b0, b1, b2], [a0, a1, a2], signal)
    return signal

old = cascade(x, old_c)
new = np.zeros(n)
new[change:] = cascade(x[change:], new_c)
out = old.copy()
w = -1.0
for k in range(change, n):
    out[k] = old[k] + max(w, 0.0) * (new[k] - old[k])
    w = min(w + step, 1.0)
print(' '.join(repr(v) for v in out))
