"""The program's icon: a rounded dark tile with a spectrum curve rising over a baseline and a plumb
line with its bob through the middle. Drawn in a 128-unit square; the window's icons come from the
archive, and the install step renders the desktop's sizes and the scalable form from draw_icon."""

import math

import cairo

from shapes import rounded_rect


def _hill(ctx):
    ctx.move_to(18, 96)
    ctx.curve_to(34, 94, 40, 52, 58, 50)
    ctx.curve_to(74, 48, 80, 74, 92, 72)
    ctx.curve_to(102, 70, 106, 84, 110, 92)


def draw_icon(ctx, size):
    ctx.save()
    ctx.scale(size / 128.0, size / 128.0)
    # Tile: a rounded square, deep blue at the top fading to near black.
    y, h = 6.0, 116.0
    ctx.new_path()
    rounded_rect(ctx, 6.0, y, 116.0, h, 22.0)
    tile = cairo.LinearGradient(0, y, 0, y + h)
    tile.add_color_stop_rgb(0.0, 0.11, 0.20, 0.36)
    tile.add_color_stop_rgb(1.0, 0.05, 0.07, 0.10)
    ctx.set_source(tile)
    ctx.fill_preserve()
    ctx.set_source_rgba(1.0, 1.0, 1.0, 0.12)
    ctx.set_line_width(2.0)
    ctx.stroke()

    # Spectrum: a smooth hill over the baseline, filled with a translucent teal under a bright edge.
    ctx.new_path()
    _hill(ctx)
    ctx.line_to(110, 98)
    ctx.line_to(18, 98)
    ctx.close_path()
    fill = cairo.LinearGradient(0, 48, 0, 98)
    fill.add_color_stop_rgba(0.0, 0.24, 0.86, 0.80, 0.85)
    fill.add_color_stop_rgba(1.0, 0.24, 0.86, 0.80, 0.15)
    ctx.set_source(fill)
    ctx.fill()
    ctx.new_path()
    _hill(ctx)
    ctx.set_source_rgb(0.55, 0.98, 0.92)
    ctx.set_line_width(3.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()

    # Baseline.
    ctx.new_path()
    ctx.move_to(18, 99)
    ctx.line_to(110, 99)
    ctx.set_source_rgba(1.0, 1.0, 1.0, 0.35)
    ctx.set_line_width(2.0)
    ctx.stroke()

    # Plumb line and bob: the reference the mix is measured against.
    ctx.new_path()
    ctx.move_to(64, 18)
    ctx.line_to(64, 78)
    ctx.set_source_rgb(1.0, 0.78, 0.30)
    ctx.set_line_width(3.0)
    ctx.stroke()
    ctx.new_path()
    ctx.move_to(64, 102)
    ctx.line_to(56, 86)
    ctx.arc(64, 84, 8.0, math.pi, 0)
    ctx.close_path()
    ctx.set_source_rgb(1.0, 0.78, 0.30)
    ctx.fill()
    ctx.restore()


def _at(size):
    def draw(ctx):
        draw_icon(ctx, size)
    return draw


# The window's icon images (_NET_WM_ICON takes 48, 128 and the 256 of the @2x drawing).
IMAGES = [
    ("UI/png/AppIcon/VeltraneApp-48.png", 48, 48, _at(48)),
    ("UI/png/AppIcon/VeltraneApp-128.png", 128, 128, _at(128)),
]
