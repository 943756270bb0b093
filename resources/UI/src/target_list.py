"""The target list's icons, 16 points square: the add and delete buttons of its header, the reset
button of a selected row and the six looks of a row's favourite star (outlined while not a
favourite, filled in the accent blue while it is; lighter under the pointer, darker while pressed)."""

import math

LIGHT = (0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0)
ACCENT = (0x1B / 255.0, 0xAE / 255.0, 0xD8 / 255.0)


def _add(ctx):
    # A plus of two 2-point bars on whole points, so both scales stay crisp.
    ctx.rectangle(7, 3, 2, 10)
    ctx.rectangle(3, 7, 10, 2)
    ctx.set_source_rgb(*LIGHT)
    ctx.fill()


def _delete(ctx):
    # A bin: lid with its handle, and a body with two grooves.
    ctx.set_source_rgb(*LIGHT)
    ctx.rectangle(6, 2, 4, 1.5)
    ctx.rectangle(3, 3.5, 10, 1.5)
    ctx.fill()
    ctx.set_line_width(1.5)
    ctx.move_to(4.5, 6)
    ctx.line_to(5.25, 14)
    ctx.line_to(10.75, 14)
    ctx.line_to(11.5, 6)
    ctx.stroke()
    ctx.set_line_width(1.0)
    for x in (7, 9):
        ctx.move_to(x, 7.5)
        ctx.line_to(x, 12.5)
    ctx.stroke()


def _reset(ctx):
    # Three quarters of a ring ending in an arrow head that points back along the turn.
    ctx.set_source_rgb(*LIGHT)
    ctx.set_line_width(1.75)
    ctx.arc(8, 8.5, 5, math.radians(-60), math.radians(210))
    ctx.stroke()
    tip_x = 8 + 5 * math.cos(math.radians(-60))
    tip_y = 8.5 + 5 * math.sin(math.radians(-60))
    ctx.move_to(tip_x + 2.5, tip_y - 2.5)
    ctx.line_to(tip_x + 1.2, tip_y + 2.6)
    ctx.line_to(tip_x - 3.2, tip_y - 0.6)
    ctx.close_path()
    ctx.fill()


def _star_path(ctx):
    cx, cy, outer, inner = 8.0, 8.4, 6.6, 2.8
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(-90 + 36 * i)
        x, y = cx + radius * math.cos(angle), cy + radius * math.sin(angle)
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def _star(filled, level):
    def draw(ctx):
        _star_path(ctx)
        if filled:
            ctx.set_source_rgb(*(c * level for c in ACCENT))
            ctx.fill()
        else:
            grey = 0x8C / 255.0 * level
            ctx.set_source_rgb(grey, grey, grey)
            ctx.set_line_width(1.25)
            ctx.set_line_join(1)  # round
            ctx.stroke()
    return draw


IMAGES = [
    ("UI/png/targetlist/add-target.png", 16, 16, _add),
    ("UI/png/targetlist/delete-target.png", 16, 16, _delete),
    ("UI/png/targetlist/reset-16.png", 16, 16, _reset),
    ("UI/png/targetlist/favorite-target.png", 16, 16, _star(False, 1.0)),
    ("UI/png/targetlist/favorite-target-inactive-hover.png", 16, 16, _star(False, 1.35)),
    ("UI/png/targetlist/favorite-target-inactive-pressed.png", 16, 16, _star(False, 0.75)),
    ("UI/png/targetlist/favorite-target-active.png", 16, 16, _star(True, 1.0)),
    ("UI/png/targetlist/favorite-target-active-hover.png", 16, 16, _star(True, 1.15)),
    ("UI/png/targetlist/favorite-target-active-pressed.png", 16, 16, _star(True, 0.8)),
]
