# Writes the audio and JSON fixtures of the reference controller's tests into a folder and prints
# what numpy and json make of them.
#   audio FOLDER: three 44.1 kHz stereo float WAVs (tones at 300, 1200 and 4800 Hz, left and right
#     in phase, in quadrature and three eighths of a turn apart), a text file and an upper-case Take.WAV; prints the
#     three strongest peaks of numpy's averaged spectrum of the mono mix of all three files.
#   legacy FOLDER: a.json, b.json, c.json, Mix.JSON and notes.txt; prints b's smoothed curve.
import json
import os
import sys

import numpy as np
import soundfile

RATE = 44100
SECONDS = 3


def tone(frequency, phase):
    n = np.arange(RATE * SECONDS)
    left = (0.4 * np.sin(2 * np.pi * frequency * n / RATE)).astype(np.float32)
    right = (0.4 * np.sin(2 * np.pi * frequency * n / RATE + phase)).astype(np.float32)
    return np.stack([left, right], axis=1)


def audio(folder):
    signals = [tone(300, 0.0), tone(1200, np.pi / 2), tone(4800, 0.75 * np.pi)]
    for name, signal in zip(["one.wav", "two.wav", "three.wav"], signals):
        soundfile.write(os.path.join(folder, name), signal, RATE, subtype="FLOAT")
    soundfile.write(os.path.join(folder, "Take.WAV"), tone(9000, 0.0), RATE, subtype="FLOAT")
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not audio\n")
    power = np.zeros(2049)
    window = np.hanning(4096)
    for signal in signals:
        mono = signal.mean(axis=1).astype(np.float64)
        for start in range(0, len(mono) - 4096, 2048):
            power += np.abs(np.fft.rfft(mono[start:start + 4096] * window)) ** 2
    frequencies = np.fft.rfftfreq(4096, 1.0 / RATE)
    peaks = [i for i in range(1, 2048) if power[i] > power[i - 1] and power[i] >= power[i + 1]]
    peaks.sort(key=lambda i: -power[i])
    print(json.dumps(sorted(float(frequencies[i]) for i in peaks[:3])))


def legacy(folder):
    def write(name, value):
        with open(os.path.join(folder, name), "w") as f:
            json.dump(value, f)

    write("a.json", {
        "frequencies_hz": {"Value": [{"Value": 20}, 40, "skipped"]},
        "magnitudesSmoothed": [1.5, 2.5],
        "region_0_frequencies": [20, 200],
        "region_0_bounds": [-6, 6],
        "region_2_frequencies": {"Value": [{"Value": 200}, {"Value": 2000}]},
        "region_2_bounds": [True, False],
        "region_3_frequencies": [1, 2],
        "region_3_bounds": {"Value": [1, 2]},
        "region_4_frequencies": [1, 2],
        "region_4_bounds": [1, 2],
    })
    low = [-3.25, -2.0, -7.125]
    high = [1.0, 2.5, 0.3]
    write("b.json", {"frequencies": [20, 40, 80], "low_normalized_mag_dB": low, "magnitudesHigh": high})
    write("c.json", {"Frequencies": [20, 40], "magnitudesLow": [1, 2], "magnitudesHigh": [1, 2]})
    write("Mix.JSON", {"frequencies": [20]})
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("{}")
    smoothed = (np.array(low, dtype=np.float32) + np.array(high, dtype=np.float32)) * np.float32(0.5)
    print(json.dumps([float(x) for x in smoothed]))


{"audio": audio, "legacy": legacy}[sys.argv[1]](sys.argv[2])
