"""The debug editor's knob strip: 129 frames of 43 x 43 points, 11 to a row (12 rows, the last
partly empty), frame i showing the value i / 128. Each frame is a dark cap with a grey track ring
over 270 degrees from the lower left, the ring lit in blue from its start up to the value, and a
white pointer at the value's angle."""

import math

FRAMES = 129
SIZE = 43
PER_ROW = 11
START = math.radians(135)  # the lower left, clockwise from there in cairo's y-down space
SWEEP = math.radians(270)

CAP = (0.16, 0.17, 0.20)
TRACK = (0.35, 0.37, 0.40)
LIT = (0.11, 0.68, 0.85)
POINTER = (1.0, 1.0, 1.0)


def angle_of(frame):
    return START + SWEEP * frame / (FRAMES - 1)


def _frame(ctx, x, y, frame):
    cx, cy = x + SIZE / 2.0, y + SIZE / 2.0
    ctx.set_line_width(3)
    ctx.set_source_rgb(*TRACK)
    ctx.arc(cx, cy, 18, START, START + SWEEP)
    ctx.stroke()
    if frame > 0:
        ctx.set_source_rgb(*LIT)
        ctx.arc(cx, cy, 18, START, angle_of(frame))
        ctx.stroke()
    ctx.set_source_rgb(*CAP)
    ctx.arc(cx, cy, 14, 0, 2 * math.pi)
    ctx.fill()
    a = angle_of(frame)
    ctx.set_source_rgb(*POINTER)
    ctx.set_line_width(2.5)
    ctx.set_line_cap(1)  # round
    ctx.move_to(cx + 5 * math.cos(a), cy + 5 * math.sin(a))
    ctx.line_to(cx + 12 * math.cos(a), cy + 12 * math.sin(a))
    ctx.stroke()
    ctx.set_line_cap(0)


def _strip(ctx):
    for frame in range(FRAMES):
        _frame(ctx, (frame % PER_ROW) * SIZE, (frame // PER_ROW) * SIZE, frame)


IMAGES = [
    ("UI/png/knobs/knob.png", PER_ROW * SIZE, 12 * SIZE, _strip),
]
