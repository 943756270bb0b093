# numpy.fft results for the FFT tests. argv: operation, then the orders. stdin holds, per order,
# the input as little-endian float64 values; stdout gets the results the same way.
import sys

import numpy as np

op = sys.argv[1]
orders = [int(o) for o in sys.argv[2:]]
data = np.frombuffer(sys.stdin.buffer.read(), dtype="<f8")
out = []
pos = 0
for order in orders:
    n = 1 << order
    if op == "rfft":
        x = data[pos : pos + n]
        pos += n
        y = np.fft.rfft(x)
        out.append(np.column_stack([y.real, y.imag]).ravel())
    elif op == "irfft":
        z = data[pos : pos + n + 2]
        pos += n + 2
        out.append(np.fft.irfft(z[0::2] + 1j * z[1::2], n))
    elif op in ("fft", "ifft", "ifft_unscaled"):
        z = data[pos : pos + 2 * n]
        pos += 2 * n
        c = z[0::2] + 1j * z[1::2]
        if op == "fft":
            y = np.fft.fft(c)
        elif op == "ifft":
            y = np.fft.ifft(c)
        else:
            y = np.fft.ifft(c, norm="forward")
        out.append(np.column_stack([y.real, y.imag]).ravel())
assert pos == len(data)
sys.stdout.buffer.write(np.concatenate(out).astype("<f8").tobytes())
