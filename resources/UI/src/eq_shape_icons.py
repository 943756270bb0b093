"""The filter-shape icons of the EQ shape menu: each curve is the magnitude response of its shape,
computed from the textbook analog prototypes (second-order peaking and shelving sections, first-order
shelves for the Baxandall tone controls, Butterworth low- and high-passes) over 20 Hz to 20 kHz."""

import numpy as np

WIDTH, HEIGHT = 24, 14
TOP_DB, BOTTOM_DB = 12.0, -24.0
FREQS = np.logspace(np.log10(20.0), np.log10(20000.0), 96)


def _s(f0):
    return 1j * FREQS / f0


def _gain(db):
    return 10.0 ** (db / 40.0)


def peaking(f0, db, q):
    s, a = _s(f0), _gain(db)
    return (s * s + s * (a / q) + 1) / (s * s + s / (a * q) + 1)


def low_shelf(f0, db, q=0.7071):
    s, a = _s(f0), _gain(db)
    return a * (s * s + np.sqrt(a) / q * s + a) / (a * s * s + np.sqrt(a) / q * s + 1)


def high_shelf(f0, db, q=0.7071):
    s, a = _s(f0), _gain(db)
    return a * (a * s * s + np.sqrt(a) / q * s + 1) / (s * s + np.sqrt(a) / q * s + a)


def first_order_low_shelf(f0, db):
    s, g = _s(f0), 10.0 ** (db / 20.0)
    return (s + g) / (s + 1)


def first_order_high_shelf(f0, db):
    s, g = _s(f0), 10.0 ** (db / 20.0)
    return (g * s + 1) / (s + 1)


def butterworth(f0, order, high=False):
    s = _s(f0)
    if high:
        s = 1 / s
    h = np.ones_like(s)
    for k in range(order // 2):
        theta = np.pi * (2 * k + 1) / (2 * order)
        h = h / (s * s + 2 * np.sin(theta) * s + 1)
    return h


def second_order(f0, q, high=False):
    s = _s(f0)
    num = s * s if high else 1.0
    return num / (s * s + s / q + 1)


def _curve(response):
    def draw(ctx):
        db = np.clip(20.0 * np.log10(np.abs(response) + 1e-12), BOTTOM_DB, TOP_DB)
        xs = np.linspace(1.0, WIDTH - 1.0, len(FREQS))
        ys = 1.0 + (TOP_DB - db) / (TOP_DB - BOTTOM_DB) * (HEIGHT - 2.0)
        ctx.set_line_width(1.2)
        ctx.set_line_join(1)
        ctx.set_line_cap(1)
        ctx.move_to(xs[0], ys[0])
        for x, y in zip(xs[1:], ys[1:]):
            ctx.line_to(x, y)
        ctx.set_source_rgba(235 / 255.0, 235 / 255.0, 235 / 255.0, 1.0)
        ctx.stroke()

    return draw


_SHAPES = {
    "bell/bell.png": peaking(1000.0, 10.0, 1.0),
    "bell/prop-q.png": peaking(1000.0, 10.0, 2.5),
    "bell/vintage.png": peaking(1000.0, 8.0, 0.5),
    "bell/band-shelf.png": high_shelf(300.0, 9.0) * high_shelf(3000.0, -9.0),
    "low-shelf/analog.png": low_shelf(200.0, 9.0),
    "low-shelf/resonant.png": low_shelf(200.0, 9.0, 2.0),
    "low-shelf/vintage.png": low_shelf(120.0, 9.0) * peaking(500.0, -5.0, 1.0),
    "low-shelf/baxandall.png": first_order_low_shelf(200.0, 9.0),
    "high-shelf/analog.png": high_shelf(4000.0, 9.0),
    "high-shelf/resonant.png": high_shelf(4000.0, 9.0, 2.0),
    "high-shelf/vintage.png": high_shelf(6000.0, 9.0) * peaking(2000.0, -5.0, 1.0),
    "high-shelf/baxandall.png": first_order_high_shelf(3000.0, 9.0),
    "lowpass/flat.png": second_order(1500.0, 0.7071),
    "lowpass/resonant.png": second_order(1500.0, 3.0),
    "lowpass/brickwall.png": butterworth(1500.0, 16),
    "highpass/flat.png": second_order(400.0, 0.7071, high=True),
    "highpass/resonant.png": second_order(400.0, 3.0, high=True),
    "highpass/brickwall.png": butterworth(400.0, 16, high=True),
}

IMAGES = [("UI/png/modules/eq/shapes/" + path, WIDTH, HEIGHT, _curve(h)) for path, h in _SHAPES.items()]
