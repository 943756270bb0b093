"""The analytics opt-in card: its background panel and the external-link icon beside its link.

The picture is the whole card, 400 by 387. Its visible panel is as wide as the two 182-point buttons
and ends at their bottom edge (17 points in on each side, 18 above the card's bottom), so the
buttons close it; the margin holds a soft shadow. The panel's top holds a small picture of rising
bars under a trend line (the title starts at 142, below it), and a hairline above the button row. The icon is drawn in the link colour, since the link button
shows it untinted.
"""

import math

import cairo

from shapes import rounded_rect

PANEL = (0x1E / 255.0, 0x21 / 255.0, 0x27 / 255.0)
GLOW = (0x26 / 255.0, 0x2B / 255.0, 0x33 / 255.0)
EDGE = (0x31 / 255.0, 0x3A / 255.0, 0x42 / 255.0)
ACCENT = (0x09 / 255.0, 0xB2 / 255.0, 0xDE / 255.0)
MUTED = (0x56 / 255.0, 0x60 / 255.0, 0x68 / 255.0)

WIDTH, HEIGHT = 400, 387
RADIUS = 12
BUTTON_ROW = 58
# The button row's side padding and the space under its 40-point buttons.
SIDE, BOTTOM = 17, BUTTON_ROW - 40
PANEL_W, PANEL_H = WIDTH - 2 * SIDE, HEIGHT - BOTTOM



def _background(ctx):
    # A soft shadow in the margin: stacked, fading outlines of the panel.
    for i in range(SIDE, 0, -1):
        ctx.set_source_rgba(0, 0, 0, 0.22 * (1.0 - i / SIDE) ** 2)
        rounded_rect(ctx, SIDE - i, 2 - i / 3, PANEL_W + 2 * i, PANEL_H + i, RADIUS + i)
        ctx.fill()
    rounded_rect(ctx, SIDE, 0, PANEL_W, PANEL_H, RADIUS)
    ctx.set_source_rgb(*PANEL)
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    # A soft lighter band behind the picture.
    glow = cairo.LinearGradient(0, 0, 0, 130)
    glow.add_color_stop_rgb(0, *GLOW)
    glow.add_color_stop_rgb(1, *PANEL)
    ctx.set_source(glow)
    ctx.rectangle(SIDE, 0, PANEL_W, 130)
    ctx.fill()
    # Five rising bars on a base line, centred on the card.
    base, bar, gap = 108, 14, 8
    heights = (18, 28, 24, 40, 52)
    left = (WIDTH - (len(heights) * bar + (len(heights) - 1) * gap)) / 2
    for i, h in enumerate(heights):
        ctx.rectangle(left + i * (bar + gap), base - h, bar, h)
        ctx.set_source_rgb(*(ACCENT if i == len(heights) - 1 else MUTED))
        ctx.fill()
    ctx.set_source_rgb(*MUTED)
    ctx.rectangle(left - 10, base, len(heights) * (bar + gap) - gap + 20, 1)
    ctx.fill()
    # The trend line over the bars' tops, ending in a dot.
    ctx.set_source_rgb(*ACCENT)
    ctx.set_line_width(2.0)
    ctx.set_line_cap(1)
    ctx.set_line_join(1)
    points = [(left + i * (bar + gap) + bar / 2, base - h - 10) for i, h in enumerate(heights)]
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.stroke()
    ctx.arc(points[-1][0], points[-1][1], 3.5, 0, 2 * math.pi)
    ctx.fill()
    # The hairline above the button row.
    ctx.set_source_rgb(*EDGE)
    ctx.rectangle(SIDE, HEIGHT - BUTTON_ROW - 1, PANEL_W, 1)
    ctx.fill()
    ctx.restore()
    rounded_rect(ctx, SIDE + 0.5, 0.5, PANEL_W - 1, PANEL_H - 1, RADIUS - 0.5)
    ctx.set_source_rgb(*EDGE)
    ctx.set_line_width(1.0)
    ctx.stroke()


def _external_link(ctx):
    # An open box with an arrow leaving it towards the top right.
    ctx.set_source_rgb(*ACCENT)
    ctx.set_line_width(1.0)
    ctx.set_line_cap(0)
    ctx.move_to(4.0, 1.5)
    ctx.line_to(1.5, 1.5)
    ctx.line_to(1.5, 7.5)
    ctx.line_to(7.5, 7.5)
    ctx.line_to(7.5, 5.0)
    ctx.stroke()
    ctx.move_to(4.0, 5.0)
    ctx.line_to(8.0, 1.0)
    ctx.stroke()
    ctx.move_to(5.0, 0.5)
    ctx.line_to(8.5, 0.5)
    ctx.line_to(8.5, 4.0)
    ctx.stroke()


IMAGES = [
    ("UI/png/dialogs/analytics-opt-in-bg.png", WIDTH, HEIGHT, _background),
    ("UI/png/dialogs/external-link.png", 9, 9, _external_link),
]
