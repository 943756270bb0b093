"""The error box over the spectrum: its background and the warning icon at its top left.

The background is the whole 310 by 172 box: a rounded dark panel (radius 8, as the dialog pane
under it) with a faint red wash along its top edge, a hairline border, and a hairline above the
button row at the bottom. The icon is a red disc with a white exclamation mark, 40 by 40.
"""

import math

import cairo

from shapes import rounded_rect

PANEL = (0x13 / 255.0, 0x16 / 255.0, 0x1A / 255.0)
EDGE = (0x2F / 255.0, 0x39 / 255.0, 0x41 / 255.0)
WASH = (0xD9 / 255.0, 0x4A / 255.0, 0x4A / 255.0)
ALERT = (0xE0 / 255.0, 0x4F / 255.0, 0x4F / 255.0)

WIDTH, HEIGHT = 310, 172
RADIUS = 8
BUTTON_ROW = 40


def _background(ctx):
    rounded_rect(ctx, 0, 0, WIDTH, HEIGHT, RADIUS)
    ctx.set_source_rgb(*PANEL)
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    wash = cairo.LinearGradient(0, 0, 0, 60)
    wash.add_color_stop_rgba(0, WASH[0], WASH[1], WASH[2], 0.16)
    wash.add_color_stop_rgba(1, WASH[0], WASH[1], WASH[2], 0.0)
    ctx.set_source(wash)
    ctx.rectangle(0, 0, WIDTH, 60)
    ctx.fill()
    # The hairline above the button row, on a pixel centre at both scales.
    ctx.rectangle(12, HEIGHT - BUTTON_ROW, WIDTH - 24, 1)
    ctx.set_source_rgb(*EDGE)
    ctx.fill()
    ctx.restore()
    rounded_rect(ctx, 0.5, 0.5, WIDTH - 1, HEIGHT - 1, RADIUS - 0.5)
    ctx.set_line_width(1)
    ctx.set_source_rgb(*EDGE)
    ctx.stroke()


def _icon(ctx):
    ctx.arc(20, 20, 18, 0, 2 * math.pi)
    ctx.set_source_rgb(*ALERT)
    ctx.fill()
    ctx.set_source_rgb(1, 1, 1)
    # The mark's bar narrows downwards; its dot sits below it.
    ctx.move_to(17.5, 9)
    ctx.line_to(22.5, 9)
    ctx.line_to(21.5, 24)
    ctx.line_to(18.5, 24)
    ctx.close_path()
    ctx.fill()
    ctx.arc(20, 29.5, 2.5, 0, 2 * math.pi)
    ctx.fill()


IMAGES = [
    ("UI/png/VeltraneGauge/Error box background.png", WIDTH, HEIGHT, _background),
    ("UI/png/VeltraneGauge/error_icon.png", 40, 40, _icon),
]
