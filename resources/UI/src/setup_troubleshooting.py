"""The capture status notices' pictures: a speaker with a recording dot over it (permission
needed), a plain drawing of an app's row in a settings list with its switch turned on (the step
that enables the program) and a warning sign (capture failed). All drawn for the notices' dark
background."""

import math

from shapes import rounded_rect

TEAL = (9 / 255, 208 / 255, 222 / 255)
LIGHT = (0.86, 0.88, 0.90)
MID = (0.55, 0.58, 0.62)
ROW = (0.16, 0.18, 0.21)
RED = (0.91, 0.30, 0.27)


def _allow_audio_recording(ctx):
    # The speaker's box and cone.
    ctx.set_source_rgb(*LIGHT)
    ctx.move_to(10, 26)
    ctx.line_to(20, 26)
    ctx.line_to(32, 15)
    ctx.line_to(32, 49)
    ctx.line_to(20, 38)
    ctx.line_to(10, 38)
    ctx.close_path()
    ctx.fill()
    # Two sound waves.
    ctx.set_line_width(3)
    ctx.set_line_cap(1)
    for radius in (8, 15):
        ctx.arc(34, 32, radius, -math.pi / 4, math.pi / 4)
        ctx.stroke()
    # The recording dot with a dark ring that parts it from the waves.
    ctx.set_source_rgb(0.07, 0.086, 0.10)
    ctx.arc(50, 14, 10, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source_rgb(*RED)
    ctx.arc(50, 14, 7, 0, 2 * math.pi)
    ctx.fill()


def _permission_toggle(ctx):
    # A settings row: an app tile, its name as a bar, the switch on at the right.
    rounded_rect(ctx, 0.5, 0.5, 279, 47, 8)
    ctx.set_source_rgb(*ROW)
    ctx.fill_preserve()
    ctx.set_source_rgb(*MID)
    ctx.set_line_width(1)
    ctx.stroke()
    rounded_rect(ctx, 12, 10, 28, 28, 6)
    ctx.set_source_rgb(*TEAL)
    ctx.fill()
    ctx.set_source_rgb(*ROW)
    ctx.set_line_width(2.5)
    ctx.move_to(18, 24)
    for i, h in enumerate((4, 10, 6, 12, 5)):
        ctx.move_to(18 + i * 4, 24 - h / 2)
        ctx.line_to(18 + i * 4, 24 + h / 2)
    ctx.stroke()
    rounded_rect(ctx, 52, 18, 110, 12, 6)
    ctx.set_source_rgb(*MID)
    ctx.fill()
    rounded_rect(ctx, 220, 12, 46, 24, 12)
    ctx.set_source_rgb(*TEAL)
    ctx.fill()
    ctx.set_source_rgb(1, 1, 1)
    ctx.arc(254, 24, 10, 0, 2 * math.pi)
    ctx.fill()


def _error(ctx):
    # A rounded triangle with an exclamation mark.
    ctx.set_source_rgb(*RED)
    ctx.set_line_join(1)
    ctx.set_line_width(5)
    ctx.move_to(24, 5)
    ctx.line_to(44, 41)
    ctx.line_to(4, 41)
    ctx.close_path()
    ctx.fill_preserve()
    ctx.stroke()
    ctx.set_source_rgb(1, 1, 1)
    rounded_rect(ctx, 22, 15, 4, 15, 2)
    ctx.fill()
    ctx.arc(24, 35, 2.5, 0, 2 * math.pi)
    ctx.fill()


IMAGES = [
    ("UI/png/setup-and-troubleshooting/allow-audio-recording.png", 64, 64, _allow_audio_recording),
    ("UI/png/setup-and-troubleshooting/permission-toggle-screenshot.png", 280, 48, _permission_toggle),
    ("UI/png/setup-and-troubleshooting/error.png", 48, 46, _error),
]
