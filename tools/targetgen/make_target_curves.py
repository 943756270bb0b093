#!/usr/bin/python3
"""Writes the 35 built-in genre targets to resources/DSP/Target Curves/<name>.msgpack.

Run with Debian's Python (python3-numpy, python3-msgpack):
    /usr/bin/python3 tools/targetgen/make_target_curves.py [output folder]
The output is committed; targets_tests runs this script again and checks that every committed
file is exactly what it writes.

Each target is one msgpack map of the target record in its float64 form: every number of the
curve, range and correlation maps is a float64, the curve has 2049 bins from 0 to 22050 Hz, four
energy regions, and "correlationProfile" carries "averageCorrelation" first.

A built-in target is what the reference analysis would report for a master whose long-term
spectrum is the genre's profile, in the analysis's own scale and definitions:
  magnitudesRaw       the mean spectrum: the profile's linear amplitudes divided by their sum, as
                      the analysis divides every frame's magnitudes by their sum; nothing lies below
                      the analysis's lowest level (the centre of its lowest level bucket), where DC
                      and the bins that would fall below it sit
  magnitudesSmoothed  that mean spectrum smoothed across bins exactly as the analysis smooths its
                      mean (ERB-wide one-pole passes up and down the bins), in dB (20 log10)
  magnitudesLow/High  the mean spectrum lowered/raised by the profile's width, then smoothed the same
                      way (the analysis smooths its percentile bounds in amplitude too)
  energyBounds        each band's share of the mean spectrum's amplitudes over the analysis's band
                      bins (0-22, 24-184, 186-742, 744-2047: the edge bins and the top bin belong to no
                      band), times 1 -/+ bandTol, clipped to 0..1
  loudnessTarget      the genre's integrated loudness

The profiles are the project's own, chosen from what is commonly said about the masters of each
genre: how bright or dark they are, how much low end and air they carry, how loud and how dense
they are, how wide and how loud the vocal sits. They describe a long-term average spectrum on
linear FFT bins (so pink noise would fall 3 dB per octave), not any particular record.

Columns of PROFILES (the generator's only inputs besides the names):
  lufs      integrated loudness of a typical master (LUFS): the record's "loudnessTarget"
  tilt      spectral tilt in dB per octave around 1 kHz (more negative: darker)
  lowBoost  extra low end in dB, a shelf below lowHz
  lowHz     corner of that shelf (Hz)
  subHz     corner of the fourth-order roll-off that ends the sub bass (Hz)
  hiSlope   extra fall in dB per octave above hiHz (the top end's shape)
  hiHz      where that extra fall starts (Hz)
  topHz     corner of the steep band limit at the very top (Hz)
  width     half-width of the target band around the curve at 1 kHz (dB); it widens by up to 60 %
            toward both ends of the spectrum, where masters differ more
  psrLo, psrHi      PSR (peak to short-term loudness) range in dB: loudness range and density
  corrAvg, corrLo, corrHi  stereo correlation: average and range (1 mono, 0 wide, <0 out of phase)
  vocLo, vocHi      vocal balance: the vocal's loudness relative to the whole mix in dB
  bandTol   relative tolerance of the four band shares
"""

import os
import sys

import msgpack
import numpy as np

NAMES = [
    "AllPurpose", "Orchestral", "Country", "EDM", "Folk", "HipHop", "Jazz", "Pop", "Reggae", "RnbSoul",
    "Rock", "AltRock", "Ambient", "ClassicHipHop", "ClassicRock", "DancePop", "DrumAndBass", "Dubstep",
    "Electropop", "FutureBass", "House", "Hyperpop", "IndiePop", "IndieRock", "KPopJPop", "LatinPop",
    "LoFi", "Metal", "PopCountry", "PostRock", "PunkRock", "Reggaeton", "Techno", "Trap", "VocalJazz",
]

COLUMNS = ("lufs tilt lowBoost lowHz subHz hiSlope hiHz topHz width "
           "psrLo psrHi corrAvg corrLo corrHi vocLo vocHi bandTol").split()

# name:          lufs  tilt lowB lowHz subHz hiSl  hiHz  topHz wid psrLo psrHi cAvg  cLo  cHi  vocLo vocHi tol
PROFILES = {
    "AllPurpose":    (-10, -4.5, 3.0, 120, 28, 1.0, 9000, 19000, 4.0, 7.0, 11.0, 0.55, 0.25, 0.90, -6.0, -2.0, 0.35),
    "Orchestral":    (-18, -5.0, 1.0, 100, 30, 2.0, 7000, 18000, 5.0, 13.0, 19.0, 0.65, 0.30, 0.95, -20.0, -8.0, 0.45),
    "Country":       (-10, -4.3, 2.0, 110, 35, 0.8, 10000, 19000, 4.0, 7.5, 11.0, 0.60, 0.30, 0.90, -4.0, -1.0, 0.35),
    "EDM":           (-7, -4.2, 5.0, 120, 28, 0.5, 11000, 19500, 3.5, 5.0, 8.0, 0.45, 0.15, 0.85, -9.0, -4.0, 0.30),
    "Folk":          (-13, -4.8, 1.0, 100, 40, 1.5, 8000, 18500, 4.5, 9.0, 14.0, 0.70, 0.40, 0.95, -3.5, 0.0, 0.40),
    "HipHop":        (-8, -5.0, 6.0, 110, 30, 1.2, 9000, 19000, 4.0, 6.0, 9.0, 0.65, 0.35, 0.95, -4.0, -1.0, 0.30),
    "Jazz":          (-15, -5.0, 1.5, 100, 35, 1.8, 7500, 18000, 4.5, 11.0, 16.0, 0.60, 0.30, 0.95, -10.0, -3.0, 0.45),
    "Pop":           (-8, -4.2, 3.5, 120, 30, 0.6, 11000, 19500, 3.5, 6.0, 9.5, 0.55, 0.25, 0.90, -5.0, -1.5, 0.30),
    "Reggae":        (-10, -5.2, 5.0, 110, 32, 1.5, 8000, 18500, 4.0, 8.0, 12.0, 0.65, 0.35, 0.95, -5.0, -1.5, 0.35),
    "RnbSoul":       (-9, -4.8, 4.5, 110, 30, 1.0, 9500, 19000, 4.0, 7.0, 10.5, 0.60, 0.30, 0.90, -4.5, -1.0, 0.32),
    "Rock":          (-8, -4.3, 2.0, 110, 35, 1.0, 9000, 19000, 3.8, 6.0, 9.5, 0.50, 0.20, 0.90, -6.0, -2.5, 0.32),
    "AltRock":       (-8, -4.2, 2.0, 110, 35, 0.9, 9500, 19000, 3.8, 6.0, 9.5, 0.50, 0.20, 0.90, -6.5, -3.0, 0.32),
    "Ambient":       (-16, -5.5, 2.0, 100, 25, 1.5, 8000, 18500, 5.0, 10.0, 16.0, 0.35, 0.00, 0.80, -18.0, -8.0, 0.45),
    "ClassicHipHop": (-10, -5.2, 5.0, 110, 35, 1.8, 8000, 17500, 4.2, 7.5, 11.0, 0.70, 0.40, 0.95, -3.5, -0.5, 0.35),
    "ClassicRock":   (-11, -4.6, 1.5, 100, 40, 1.5, 8000, 18000, 4.2, 8.5, 12.5, 0.55, 0.25, 0.90, -5.5, -2.0, 0.38),
    "DancePop":      (-7, -4.0, 4.0, 120, 30, 0.5, 11500, 19500, 3.5, 5.5, 8.5, 0.50, 0.20, 0.88, -5.5, -2.0, 0.30),
    "DrumAndBass":   (-7, -4.0, 5.0, 120, 28, 0.5, 11000, 19500, 3.6, 5.0, 8.0, 0.50, 0.20, 0.88, -10.0, -4.0, 0.30),
    "Dubstep":       (-6, -4.3, 6.5, 120, 26, 0.6, 10500, 19500, 3.6, 4.5, 7.5, 0.50, 0.15, 0.88, -10.0, -4.0, 0.30),
    "Electropop":    (-8, -4.0, 3.5, 120, 30, 0.5, 11500, 19500, 3.5, 6.0, 9.0, 0.50, 0.20, 0.88, -5.5, -2.0, 0.30),
    "FutureBass":    (-7, -4.0, 5.0, 120, 28, 0.4, 12000, 19500, 3.6, 5.0, 8.0, 0.40, 0.10, 0.85, -7.0, -3.0, 0.30),
    "House":         (-8, -4.3, 4.5, 120, 30, 0.8, 10500, 19500, 3.6, 6.0, 9.0, 0.55, 0.25, 0.90, -8.0, -3.5, 0.30),
    "Hyperpop":      (-6, -3.8, 4.5, 120, 30, 0.3, 12500, 19500, 3.8, 4.5, 7.5, 0.45, 0.15, 0.85, -5.0, -1.5, 0.30),
    "IndiePop":      (-10, -4.5, 2.5, 110, 32, 1.0, 9500, 19000, 4.0, 7.5, 11.0, 0.55, 0.25, 0.90, -6.0, -2.5, 0.35),
    "IndieRock":     (-9, -4.4, 2.0, 110, 35, 1.0, 9500, 19000, 3.8, 7.0, 10.5, 0.50, 0.20, 0.90, -7.0, -3.0, 0.35),
    "KPopJPop":      (-7, -3.9, 3.5, 120, 30, 0.4, 12000, 19500, 3.5, 5.5, 8.5, 0.50, 0.20, 0.88, -4.5, -1.5, 0.30),
    "LatinPop":      (-8, -4.3, 4.0, 120, 30, 0.7, 10500, 19500, 3.6, 6.0, 9.5, 0.55, 0.25, 0.90, -4.5, -1.5, 0.30),
    "LoFi":          (-12, -5.8, 3.5, 110, 35, 3.0, 6000, 15000, 4.5, 8.0, 12.0, 0.65, 0.35, 0.95, -9.0, -3.0, 0.40),
    "Metal":         (-7, -4.0, 2.5, 110, 35, 0.8, 10000, 19000, 3.5, 5.0, 8.0, 0.55, 0.25, 0.92, -8.0, -4.0, 0.30),
    "PopCountry":    (-8, -4.2, 3.0, 115, 32, 0.6, 11000, 19500, 3.6, 6.0, 9.5, 0.55, 0.25, 0.90, -4.0, -1.0, 0.30),
    "PostRock":      (-11, -4.6, 2.0, 110, 32, 1.2, 9000, 18500, 4.5, 8.5, 13.0, 0.45, 0.15, 0.88, -12.0, -5.0, 0.40),
    "PunkRock":      (-8, -4.1, 1.5, 110, 40, 0.9, 9500, 18500, 3.8, 6.0, 9.0, 0.55, 0.25, 0.92, -6.0, -2.5, 0.32),
    "Reggaeton":     (-7, -4.3, 5.5, 120, 30, 0.7, 10500, 19500, 3.6, 5.5, 8.5, 0.60, 0.30, 0.92, -4.5, -1.5, 0.30),
    "Techno":        (-8, -4.4, 5.0, 120, 28, 0.8, 10000, 19500, 3.6, 6.0, 9.0, 0.55, 0.25, 0.92, -14.0, -6.0, 0.30),
    "Trap":          (-7, -4.6, 6.5, 110, 26, 0.7, 10500, 19500, 3.8, 5.0, 8.0, 0.60, 0.30, 0.92, -4.5, -1.5, 0.30),
    "VocalJazz":     (-14, -5.0, 1.0, 100, 38, 1.8, 7500, 18000, 4.5, 10.0, 15.0, 0.65, 0.35, 0.95, -3.0, 0.0, 0.42),
}

BINS = 2049
NYQUIST = 22050.0
REGIONS = [(0.0, 250.0), (250.0, 2000.0), (2000.0, 8000.0), (8000.0, 22500.0)]
# The analysis's bins of each region: up to the edge bin int(edge / bin width), exclusive, each band
# starting one bin after the previous edge.
BAND_BINS = [(0, 23), (24, 185), (186, 743), (744, 2048)]
# The centre of the analysis's lowest level bucket (-100 to 0 dB in 2048 buckets).
FLOOR = -100.0 + 0.5 * 100.0 / 2048.0
BIN_WIDTH = 44100.0 / 4096.0


def f32(values):
    """Rounds to the nearest 32-bit float and back: the values the record holds."""
    return np.asarray(values, dtype=np.float64).astype(np.float32).astype(np.float64)


def db(amplitudes):
    return 20.0 * np.log10(np.maximum(amplitudes, 1e-20))


def erb_coefficients():
    """The per-bin coefficients of the analysis's smoother (width factor 1)."""
    f = np.arange(BINS) * BIN_WIDTH
    b = (f * 0.00437 + 1.0) * 24.7
    return 1.0 - np.exp(-BIN_WIDTH / b)


def erb_smooth(values, c):
    """One pass up the bins, then one down, as the analysis smooths its mean spectrum."""
    v = np.array(values, dtype=np.float64)
    for i in range(1, BINS):
        v[i] = v[i - 1] + (v[i] - v[i - 1]) * c[i]
    for i in range(BINS - 2, -1, -1):
        v[i] = v[i + 1] + (v[i] - v[i + 1]) * c[i]
    return v


def make_record(profile, c):
    p = dict(zip(COLUMNS, profile))
    k = np.arange(BINS, dtype=np.float64)
    freqs = f32(k * NYQUIST / 2048.0)
    f = np.maximum(freqs, 1.0)
    octaves = np.log2(f / 1000.0)
    shape = (p["tilt"] * octaves
             + p["lowBoost"] / (1.0 + (f / p["lowHz"]) ** 2)
             + 10.0 * np.log10((f / p["subHz"]) ** 8 / (1.0 + (f / p["subHz"]) ** 8))
             - p["hiSlope"] * 0.5 * np.log2(1.0 + (f / p["hiHz"]) ** 2)
             - 10.0 * np.log10(1.0 + (f / p["topHz"]) ** 16))
    floor = 10.0 ** (FLOOR / 20.0)
    amplitude = 10.0 ** (shape / 20.0)
    amplitude[0] = 0.0  # nothing at DC
    # Sums to 1 with nothing below the analysis's lowest level: the bins that would fall below it sit
    # on it, and the others share what is left.
    low_bins = np.zeros(BINS, dtype=bool)
    while True:
        scale = (1.0 - floor * low_bins.sum()) / amplitude[~low_bins].sum()
        below = amplitude * scale < floor
        if not (below & ~low_bins).any():
            break
        low_bins |= below
    mean = np.where(low_bins, floor, amplitude * scale)
    width = p["width"] * (1.0 + 0.6 * np.minimum(np.abs(octaves) / np.log2(1000.0 / 20.0), 1.0))
    low = np.maximum(mean * 10.0 ** (-width / 20.0), floor)
    high = mean * 10.0 ** (width / 20.0)
    raw = f32(db(mean))
    curve, low, high = (f32(db(erb_smooth(x, c))) for x in (mean, low, high))

    bounds = []
    for (lo, hi), (first, end) in zip(REGIONS, BAND_BINS):
        share = mean[first:end].sum()
        tol = p["bandTol"]
        bounds.append({
            "freqRange": [float(lo), float(hi)],
            "energyRange": [float(f32(max(0.0, share * (1.0 - tol)))), float(f32(min(1.0, share * (1.0 + tol))))],
        })

    def floats(a):
        return [float(x) for x in a]

    return {
        "targetCurve": {
            "frequencies": floats(freqs),
            "magnitudesSmoothed": floats(curve),
            "magnitudesRaw": floats(raw),
            "magnitudesLow": floats(low),
            "magnitudesHigh": floats(high),
            "energyBounds": bounds,
        },
        "detectedInstrument": None,
        "detectedGenre": None,
        "impactTarget": None,
        "loudnessTarget": float(f32(p["lufs"])),
        "loudnessPSRRange": {"min": float(f32(p["psrLo"])), "max": float(f32(p["psrHi"]))},
        "imagerTarget": None,
        "correlationProfile": {
            "averageCorrelation": float(f32(p["corrAvg"])),
            "correlationLow": float(f32(p["corrLo"])),
            "correlationHigh": float(f32(p["corrHi"])),
        },
        "vocalBalanceRange": {"min": float(f32(p["vocLo"])), "max": float(f32(p["vocHi"]))},
        "useGenreForStabilizerTarget": None,
        "uuid": None,
        "metadata": None,
        "analysisMode": 0,
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "DSP", "Target Curves")
    os.makedirs(out, exist_ok=True)
    assert sorted(PROFILES) == sorted(NAMES) and len(NAMES) == 35
    c = erb_coefficients()
    for name in NAMES:
        data = msgpack.packb(make_record(PROFILES[name], c), use_bin_type=True)
        with open(os.path.join(out, name + ".msgpack"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
