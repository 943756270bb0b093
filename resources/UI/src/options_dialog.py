"""The options dialog's images: its background panel, push buttons, tab, check box, divider, the
slider's track and handle, the analytics info icon and the options tab's drop-down arrow.

The push buttons carry no text (their labels come from the layout, in the layout's font); the
check box, the divider, the info icon and the arrow are white so that the layouts' colour
overlays tint them.
"""

import math

from shapes import rounded_rect

PANEL = (0x1E / 255.0, 0x21 / 255.0, 0x27 / 255.0)
HEADER = (0x16 / 255.0, 0x19 / 255.0, 0x1D / 255.0)
EDGE = (0x56 / 255.0, 0x60 / 255.0, 0x68 / 255.0)
TEXT = (0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0)
ACCENT = (0x1B / 255.0, 0xAE / 255.0, 0xD8 / 255.0)
BUTTON = (0x2A / 255.0, 0x2F / 255.0, 0x36 / 255.0)



def _background(ctx):
    # Stretched by the borders 132, 132, 50, 50: the header band and the footer keep their height.
    ctx.set_source_rgb(*PANEL)
    ctx.paint()
    ctx.set_source_rgb(*HEADER)
    ctx.rectangle(0, 0, 360, 50)
    ctx.fill()
    ctx.rectangle(0, 470, 360, 50)
    ctx.fill()
    ctx.set_source_rgb(*EDGE)
    ctx.set_line_width(1.0)
    for y in (50.5, 469.5):
        ctx.move_to(0, y)
        ctx.line_to(360, y)
        ctx.stroke()
    ctx.rectangle(0.5, 0.5, 359, 519)
    ctx.stroke()


def _button(fill, edge):
    def draw(ctx, w, h):
        rounded_rect(ctx, 0.5, 0.5, w - 1, h - 1, 3)
        ctx.set_source_rgb(*fill)
        ctx.fill_preserve()
        ctx.set_source_rgb(*edge)
        ctx.set_line_width(1.0)
        ctx.stroke()
    return draw


def _glyph_question(ctx, w, h):
    ctx.set_line_width(2.0)
    ctx.set_line_cap(1)
    ctx.arc(w / 2, h / 2 - 3, 4, math.pi, math.pi * 2.4)
    ctx.line_to(w / 2, h / 2 + 3)
    ctx.stroke()
    ctx.arc(w / 2, h / 2 + 7, 1.2, 0, 2 * math.pi)
    ctx.fill()


def _push(w, h, pressed=False, glyph=None):
    fill = ACCENT if pressed else BUTTON
    def draw(ctx):
        _button(fill, EDGE)(ctx, w, h)
        if glyph:
            ctx.set_source_rgb(*TEXT)
            glyph(ctx, w, h)
    return draw


def _tab(active):
    def draw(ctx):
        ctx.set_source_rgb(*(PANEL if active else HEADER))
        ctx.rectangle(1, 1, 379, 29)
        ctx.fill()
        ctx.set_source_rgb(*EDGE)
        ctx.set_line_width(1.0)
        ctx.rectangle(0.5, 0.5, 380, 30)
        ctx.stroke()
        if active:
            ctx.set_source_rgb(*ACCENT)
            ctx.rectangle(1, 28, 379, 2)
            ctx.fill()
    return draw


def _checkbox(on):
    def draw(ctx):
        rounded_rect(ctx, 0.5, 0.5, 14, 14, 2)
        ctx.set_source_rgba(1, 1, 1, 1)
        ctx.set_line_width(1.0)
        ctx.stroke()
        if on:
            ctx.set_line_width(2.0)
            ctx.set_line_cap(1)
            ctx.set_line_join(1)
            ctx.move_to(3.5, 7.5)
            ctx.line_to(6.5, 10.5)
            ctx.line_to(11.5, 4.5)
            ctx.stroke()
    return draw


def _divider(ctx):
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.paint()


def _track(ctx):
    rounded_rect(ctx, 0.5, 0.5, 300, 6, 3)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 0.6)
    ctx.set_line_width(1.0)
    ctx.stroke()


def _handle(ctx):
    ctx.arc(11, 11, 8, 0, 2 * math.pi)
    ctx.set_source_rgb(*TEXT)
    ctx.fill_preserve()
    ctx.set_source_rgb(*EDGE)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.arc(11, 11, 2.5, 0, 2 * math.pi)
    ctx.set_source_rgb(*ACCENT)
    ctx.fill()


def _info(ctx):
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_width(1.5)
    ctx.arc(9, 9, 7.5, 0, 2 * math.pi)
    ctx.stroke()
    ctx.arc(9, 5.5, 1.2, 0, 2 * math.pi)
    ctx.fill()
    ctx.rectangle(8, 8, 2, 6)
    ctx.fill()


def _dropdown(ctx):
    ctx.move_to(0.5, 0.5)
    ctx.line_to(7.5, 0.5)
    ctx.line_to(4.0, 4.5)
    ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()


OPTIONS = "UI/png/Dialog/Options/"

IMAGES = [
    (OPTIONS + "options-bg.png", 360, 520, _background),
    (OPTIONS + "Options BTN Ok.png", 70, 30, _push(70, 30)),
    (OPTIONS + "Options BTN On Ok.png", 70, 30, _push(70, 30, pressed=True)),
    (OPTIONS + "Options BTN Cancel.png", 70, 30, _push(70, 30)),
    (OPTIONS + "Options BTN Reset.png", 70, 30, _push(70, 30)),
    (OPTIONS + "Options BTN Help.png", 30, 30, _push(30, 30, glyph=_glyph_question)),
    (OPTIONS + "Options TAB Active.png", 381, 31, _tab(True)),
    (OPTIONS + "Options TAB Inactive.png", 381, 31, _tab(False)),
    (OPTIONS + "Options Checkbox Off.png", 15, 15, _checkbox(False)),
    (OPTIONS + "Options Checkbox On.png", 15, 15, _checkbox(True)),
    (OPTIONS + "Options Divider.png", 312, 1, _divider),
    (OPTIONS + "Options FDR BG.png", 301, 7, _track),
    ("UI/png/Options/analytics-info.png", 18, 18, _info),
    ("UI/png/Slider/New/Slider Handle.png", 22, 22, _handle),
    ("UI/png/VeltraneGauge/dropdown.png", 8, 5, _dropdown),
]
