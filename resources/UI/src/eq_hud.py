"""The EQ heads-up display's pieces: its panel in the collapsed (233 x 100) and the expanded form
with the dynamics column (343 x 100), the tabs that open and close that column (plain, under the
pointer, and active while the band is dynamic), the threshold slider's handle, and the power and
delete icons of its left column."""

import math

DARK = (19 / 255.0, 22 / 255.0, 26 / 255.0)
EDGE = (39 / 255.0, 50 / 255.0, 63 / 255.0)
GREY = (165 / 255.0, 172 / 255.0, 178 / 255.0)
LIGHT = (235 / 255.0, 235 / 255.0, 235 / 255.0)
ACTIVE = (27 / 255.0, 174 / 255.0, 216 / 255.0)


def _rounded(ctx, x0, y0, x1, y1, r):
    ctx.new_sub_path()
    ctx.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
    ctx.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
    ctx.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
    ctx.arc(x0 + r, y0 + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def _panel(width, divider):
    def draw(ctx):
        # A 10-point margin of soft shadow around the panel, which the placement allows for.
        for i in range(6):
            _rounded(ctx, 10 - i, 10 - i, width - 10 + i, 90 + i, 6 + i)
            ctx.set_source_rgba(0, 0, 0, 0.06)
            ctx.fill()
        _rounded(ctx, 10.5, 10.5, width - 10.5, 89.5, 6)
        ctx.set_source_rgba(DARK[0], DARK[1], DARK[2], 0.96)
        ctx.fill_preserve()
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(EDGE[0], EDGE[1], EDGE[2], 1.0)
        ctx.stroke()
        # The left column of buttons, and the dynamics column where there is one.
        for x in (40.5,) + ((divider + 0.5,) if divider else ()):
            ctx.move_to(x, 18)
            ctx.line_to(x, 82)
            ctx.stroke()
    return draw


def _tab(width, pointing_right, rgb, alpha):
    def draw(ctx):
        _rounded(ctx, 0.5, 0.5, width - 0.5, 79.5, 4)
        ctx.set_source_rgba(EDGE[0], EDGE[1], EDGE[2], 0.6 * alpha)
        ctx.fill()
        cx, cy = width / 2.0, 40.0
        d = 3.0 if pointing_right else -3.0
        ctx.move_to(cx - d, cy - 5)
        ctx.line_to(cx + d, cy)
        ctx.line_to(cx - d, cy + 5)
        ctx.set_line_width(1.5)
        ctx.set_line_cap(1)
        ctx.set_line_join(1)
        ctx.set_source_rgba(rgb[0], rgb[1], rgb[2], alpha)
        ctx.stroke()
    return draw


def _handle(ctx):
    _rounded(ctx, 0.5, 0.5, 17.5, 9.5, 3)
    ctx.set_source_rgba(LIGHT[0], LIGHT[1], LIGHT[2], 1.0)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(DARK[0], DARK[1], DARK[2], 1.0)
    ctx.stroke()
    ctx.move_to(5, 5)
    ctx.line_to(13, 5)
    ctx.stroke()


def _power(rgb, alpha):
    def draw(ctx):
        ctx.set_line_width(1.6)
        ctx.set_line_cap(1)
        ctx.set_source_rgba(rgb[0], rgb[1], rgb[2], alpha)
        ctx.arc(8, 8.5, 5.5, -math.pi / 2 + 0.7, 3 * math.pi / 2 - 0.7)
        ctx.stroke()
        ctx.move_to(8, 1.5)
        ctx.line_to(8, 7.5)
        ctx.stroke()
    return draw


def _delete(rgb, alpha):
    def draw(ctx):
        ctx.set_line_width(1.6)
        ctx.set_line_cap(1)
        ctx.set_source_rgba(rgb[0], rgb[1], rgb[2], alpha)
        for a, b in (((3.5, 3.5), (12.5, 12.5)), ((12.5, 3.5), (3.5, 12.5))):
            ctx.move_to(*a)
            ctx.line_to(*b)
        ctx.stroke()
    return draw


_STATES = {"": (GREY, 0.7), "-hover": (LIGHT, 1.0), "-active": (ACTIVE, 1.0)}

IMAGES = [
    ("UI/png/Equalizer/hud/bg.png", 233, 100, _panel(233, None)),
    ("UI/png/Equalizer/hud/bg-dynamic.png", 343, 100, _panel(343, 223)),
    ("UI/png/Equalizer/hud/thresh-handle.png", 18, 10, _handle),
]
for suffix, (rgb, alpha) in _STATES.items():
    IMAGES += [
        ("UI/png/Equalizer/hud/expand%s.png" % suffix, 20, 80, _tab(20, True, rgb, alpha)),
        ("UI/png/Equalizer/hud/collapse%s.png" % suffix, 19, 80, _tab(19, False, rgb, alpha)),
        ("UI/png/common/power/power%s.png" % suffix, 16, 16, _power(rgb, alpha)),
        ("UI/png/common/delete/delete%s.png" % suffix, 16, 16, _delete(rgb, alpha)),
    ]
