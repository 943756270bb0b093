"""The extra meters tray's icons, 20 points square, in the tray's muted grey: the titles of the
three meters (a microphone for the vocal balance, a peak over a dense block for the dynamics, two
overlapping rings for the stereo width) and the end marks either side of each meter (down and up
for the vocal, a quiet and a loud speaker for the dynamics, inward and outward arrows for the
width). The title marks of the dynamics and the width are the footer's, kept under its folder."""

import math

GREY = (0xA0 / 255.0, 0xA8 / 255.0, 0xB0 / 255.0)
DIM = (0x6E / 255.0, 0x78 / 255.0, 0x80 / 255.0)


def _voice(ctx):
    # The capsule, its cradle and the stand.
    ctx.set_source_rgb(*GREY)
    ctx.set_line_width(1.5)
    ctx.new_sub_path()
    ctx.arc(10, 6.5, 2.5, math.pi, 0)
    ctx.arc(10, 9.5, 2.5, 0, math.pi)
    ctx.close_path()
    ctx.fill()
    ctx.arc(10, 9.5, 5, 0, math.pi)
    ctx.stroke()
    ctx.move_to(10, 14.5)
    ctx.line_to(10, 17)
    ctx.move_to(7, 17.25)
    ctx.line_to(13, 17.25)
    ctx.stroke()


def _chevron(up):
    def draw(ctx):
        ctx.set_source_rgb(*DIM)
        ctx.set_line_width(2)
        ctx.set_line_cap(1)  # round
        ctx.set_line_join(1)
        tip, base = (7, 13) if up else (13, 7)
        ctx.move_to(5, base)
        ctx.line_to(10, tip)
        ctx.line_to(15, base)
        ctx.stroke()
    return draw


def _speaker(ctx):
    ctx.move_to(3, 8)
    ctx.line_to(6, 8)
    ctx.line_to(10, 4.5)
    ctx.line_to(10, 15.5)
    ctx.line_to(6, 12)
    ctx.line_to(3, 12)
    ctx.close_path()
    ctx.fill()


def _volume(waves):
    def draw(ctx):
        ctx.set_source_rgb(*DIM)
        _speaker(ctx)
        ctx.set_line_width(1.5)
        ctx.set_line_cap(1)
        for i in range(waves):
            ctx.new_sub_path()
            ctx.arc(10, 10, 3 + 2.5 * i, -math.pi / 4, math.pi / 4)
            ctx.stroke()
    return draw


def _arrows(inward):
    # Two horizontal arrows about a centre bar, pointing to it or away from it.
    def draw(ctx):
        ctx.set_source_rgb(*DIM)
        ctx.rectangle(9.25, 5, 1.5, 10)
        ctx.fill()
        ctx.set_line_width(1.5)
        ctx.set_line_cap(1)
        ctx.set_line_join(1)
        for side in (-1, 1):
            near, far = 10 + side * 2.5, 10 + side * 8
            ctx.move_to(far, 10)
            ctx.line_to(near, 10)
            ctx.stroke()
            tip = near if inward else far
            back = side if inward else -side
            ctx.move_to(tip + back * 2.5, 7.5)
            ctx.line_to(tip, 10)
            ctx.line_to(tip + back * 2.5, 12.5)
            ctx.stroke()
    return draw


def _dynamics(ctx):
    # A peak standing over a dense block: the ratio the meter reads.
    ctx.set_source_rgb(*GREY)
    for i, h in enumerate((4, 6, 12, 6, 5, 4)):
        x = 3 + 2.5 * i
        ctx.rectangle(x, 15 - h, 1.5, h)
    ctx.fill()
    ctx.set_line_width(1)
    ctx.move_to(2.5, 15.5)
    ctx.line_to(17.5, 15.5)
    ctx.stroke()


def _width(ctx):
    ctx.set_source_rgb(*GREY)
    ctx.set_line_width(1.5)
    for cx in (7.5, 12.5):
        ctx.new_sub_path()
        ctx.arc(cx, 10, 4.5, 0, 2 * math.pi)
        ctx.stroke()


IMAGES = [
    ("UI/png/meters/voice-icon.png", 20, 20, _voice),
    ("UI/png/meters/down-arrow.png", 20, 20, _chevron(False)),
    ("UI/png/meters/up-arrow.png", 20, 20, _chevron(True)),
    ("UI/png/meters/quiet-icon.png", 20, 20, _volume(1)),
    ("UI/png/meters/loud-icon.png", 20, 20, _volume(3)),
    ("UI/png/meters/narrow-icon.png", 20, 20, _arrows(True)),
    ("UI/png/meters/wide-icon.png", 20, 20, _arrows(False)),
    ("UI/png/footer/icons/Loudness Title.png", 20, 20, _dynamics),
    ("UI/png/footer/icons/Stereo Width Title.png", 20, 20, _width),
]
