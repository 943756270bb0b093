# Oracle of the clip tests, on Debian's python3-soundfile and numpy.
#   make PATH FORMAT SUBTYPE CHANNELS RATE FRAMES SEED: writes seeded noise with soundfile and
#       prints what soundfile reads back as float64 little-endian hex
#   read PATH: prints channels, frames and rate on one line, then the float64 samples as hex
import sys

import numpy as np
import soundfile as sf


def main():
    if sys.argv[1] == "make":
        path, fmt, subtype = sys.argv[2:5]
        channels, rate, frames, seed = (int(v) for v in sys.argv[5:9])
        rng = np.random.default_rng(seed)
        data = rng.uniform(-1.0, 1.0, (frames, channels))
        sf.write(path, data, rate, format=fmt, subtype=subtype)
        back, _ = sf.read(path, dtype="float64", always_2d=True)
        sys.stdout.write(back.astype("<f8").tobytes().hex())
    elif sys.argv[1] == "read":
        back, rate = sf.read(sys.argv[2], dtype="float64", always_2d=True)
        info = sf.info(sys.argv[2])
        sys.stdout.write("%d %d %d\n" % (back.shape[1], back.shape[0], rate))
        sys.stdout.write(info.format + " " + info.subtype + "\n")
        sys.stdout.write(back.astype("<f8").tobytes().hex())


main()
