"""The EQ display's extra-curve selector: a rounded dark strip behind three toggle buttons along
the top of the display, and the eye each button shows beside its label: outlined and dim while its
curve is hidden, brighter under the pointer, filled in the curve's own colour while it is shown."""

import math

BG_W, BG_H = 420, 36
EYE_W, EYE_H = 18, 12

# The curves' colours, as the display draws them.
_ACTIVE = {
    "purple": (0.6510, 0.3647, 0.8941),
    "orange": (1.0, 0.3765, 0.1098),
    "gray": (0.6471, 0.6745, 0.6980),
}


def _background(ctx):
    r = 8.0
    x0, y0, x1, y1 = 0.5, 0.5, BG_W - 0.5, BG_H - 0.5
    ctx.new_sub_path()
    ctx.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
    ctx.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
    ctx.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
    ctx.arc(x0 + r, y0 + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()
    ctx.set_source_rgba(19 / 255.0, 22 / 255.0, 26 / 255.0, 0.85)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(39 / 255.0, 50 / 255.0, 63 / 255.0, 1.0)
    ctx.stroke()


def _eye(rgb, alpha, filled):
    def draw(ctx):
        cx, cy = EYE_W / 2.0, EYE_H / 2.0
        # Two arcs meeting at the corners of the eye.
        ctx.move_to(1.0, cy)
        ctx.curve_to(5.0, 0.5, 13.0, 0.5, EYE_W - 1.0, cy)
        ctx.curve_to(13.0, EYE_H - 0.5, 5.0, EYE_H - 0.5, 1.0, cy)
        ctx.close_path()
        ctx.set_source_rgba(rgb[0], rgb[1], rgb[2], alpha)
        ctx.set_line_width(1.5)
        ctx.set_line_join(1)  # round
        ctx.stroke()
        ctx.arc(cx, cy, 2.5, 0, 2 * math.pi)
        if filled:
            ctx.fill()
        else:
            ctx.set_line_width(1.2)
            ctx.stroke()
    return draw


_GREY = (165 / 255.0, 172 / 255.0, 178 / 255.0)

IMAGES = [
    ("UI/png/Equalizer/extra-curves/curves-bg.png", BG_W, BG_H, _background),
    ("UI/png/Equalizer/extra-curves/view.png", EYE_W, EYE_H, _eye(_GREY, 0.45, False)),
    ("UI/png/Equalizer/extra-curves/view-hover.png", EYE_W, EYE_H, _eye(_GREY, 0.9, False)),
] + [
    ("UI/png/Equalizer/extra-curves/view-active-%s.png" % name, EYE_W, EYE_H, _eye(rgb, 1.0, True))
    for name, rgb in _ACTIVE.items()
]
