"""The band meter's images: the solo buttons' headphones in their three states and the two crest
markers beside the crest-factor read-out (arrows apart: too dynamic; arrows together: squashed)."""

import math

GREY = (0x7F / 255.0, 0x8E / 255.0, 0x98 / 255.0)
LIGHT = (0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0)
TEAL = (0x2F / 255.0, 0xA3 / 255.0, 0xB3 / 255.0)
DARK = (0x13 / 255.0, 0x23 / 255.0, 0x28 / 255.0)


def _rounded_square(ctx, x, y, size, radius):
    ctx.new_sub_path()
    ctx.arc(x + size - radius, y + radius, radius, -math.pi / 2, 0)
    ctx.arc(x + size - radius, y + size - radius, radius, 0, math.pi / 2)
    ctx.arc(x + radius, y + size - radius, radius, math.pi / 2, math.pi)
    ctx.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def _headphones(ctx, colour):
    ctx.set_source_rgba(colour[0], colour[1], colour[2], 1.0)
    ctx.set_line_width(1.3)
    ctx.arc(6.5, 7.0, 4.2, math.pi, 2 * math.pi)
    ctx.stroke()
    for x in (1.6, 9.2):
        ctx.rectangle(x, 6.8, 2.2, 3.6)
        ctx.fill()


def _solo(background, foreground):
    def draw(ctx):
        if background is not None:
            _rounded_square(ctx, 0.0, 0.0, 13.0, 2.5)
            ctx.set_source_rgba(background[0], background[1], background[2], 1.0)
            ctx.fill()
        _headphones(ctx, foreground)
    return draw


def _arrow(ctx, x, tip, base):
    """A vertical arrow head at column x, its tip at y = tip, its base at y = base."""
    ctx.move_to(x - 3.0, base)
    ctx.line_to(x, tip)
    ctx.line_to(x + 3.0, base)
    ctx.close_path()
    ctx.fill()


def _crest_dynamic(ctx):
    ctx.set_source_rgba(GREY[0], GREY[1], GREY[2], 1.0)
    _arrow(ctx, 4.5, 0.5, 3.5)
    _arrow(ctx, 4.5, 11.5, 8.5)
    ctx.rectangle(4.0, 3.0, 1.0, 6.0)
    ctx.fill()


def _crest_squashed(ctx):
    ctx.set_source_rgba(GREY[0], GREY[1], GREY[2], 1.0)
    _arrow(ctx, 4.5, 5.0, 2.0)
    _arrow(ctx, 4.5, 7.0, 10.0)
    ctx.rectangle(4.0, 0.0, 1.0, 2.0)
    ctx.rectangle(4.0, 10.0, 1.0, 2.0)
    ctx.fill()


IMAGES = [
    ("UI/png/common/solo.png", 13, 13, _solo(None, GREY)),
    ("UI/png/common/solo-hover.png", 13, 13, _solo(None, LIGHT)),
    ("UI/png/common/solo-active.png", 13, 13, _solo(TEAL, DARK)),
    ("UI/png/VeltraneGauge/crest-dynamic.png", 9, 12, _crest_dynamic),
    ("UI/png/VeltraneGauge/crest-squashed.png", 9, 12, _crest_squashed),
]
