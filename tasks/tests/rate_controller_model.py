# Independent float32 model of the adaptive rate controller's recurrences.
# stdin: one command a line: "configure <producer 0|1> <rate> <targetTime>", "update <count>", "reset".
# stdout: the controller's output after each command, as a hex float.
import sys
import numpy as np

f32 = np.float32
correction, high_start, high_full, low_full, low_start = f32(0.6), f32(1.2), f32(1.5), f32(0.25), f32(0.5)

producer = True
rate = target = f32(0)
start = state = f32(0)
coef = f32(1)
output = f32(0)
count = 0
out = []
for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "configure":
        producer = parts[1] == "1"
        rate, target = f32(float.fromhex(parts[2])), f32(float.fromhex(parts[3]))
        start = f32(rate * target)
        coef = f32(1.0 - np.exp(-1.0 / float(f32(240) * f32(1))))
        state, output, count = start, rate, 0
    elif parts[0] == "reset":
        state, output, count = start, rate, 0
    elif parts[0] == "update":
        if count > 60:
            state = f32(state + f32(coef * f32(f32(int(parts[1])) - state)))
            s = state
            g = f32(rate * target)
            if s <= f32(g * low_full):
                low = f32(0)
            elif s >= f32(g * low_start):
                low = f32(1)
            else:
                low = f32(f32(s - f32(g * low_full)) / f32(f32(g * low_start) - f32(g * low_full)))
            if s <= f32(g * high_start):
                high = f32(0)
            elif s >= f32(g * high_full):
                high = f32(1)
            else:
                high = f32(f32(s - f32(g * high_start)) / f32(f32(g * high_full) - f32(g * high_start)))
            o = correction if producer else f32(-correction)
            output = f32(f32(f32(f32(1) - f32(o * high)) + f32(f32(f32(1) - low) * o)) * rate)
        count = (count + 1) & 0xFFFFFFFF
    out.append(float(output).hex())
sys.stdout.write("\n".join(out) + "\n")
