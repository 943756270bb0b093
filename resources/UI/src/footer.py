"""The editor footer's images: the bypass button's power sign (lit while the equalizer runs, grey
while it is bypassed; the button draws its round background itself), the spectrum toggle's
outline of a spectrum (grey, or in the accent colour while shown), the equalizer-overlay toggle
drawn whole on its 26-point disc (plain, under the pointer, on, on under the pointer) and the
assistant's mark beside its button's text."""

import math

LIGHT = (0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0)
MUTED = (0xA5 / 255.0, 0xAC / 255.0, 0xB2 / 255.0)
ACCENT = (0x09 / 255.0, 0xD0 / 255.0, 0xDE / 255.0)
HOVER_FILL = (0x3E / 255.0, 0x47 / 255.0, 0x54 / 255.0)
ACTIVE_FILL = (0x0D / 255.0, 0x4C / 255.0, 0x56 / 255.0)
ACTIVE_HOVER_FILL = (0x12 / 255.0, 0x5F / 255.0, 0x6B / 255.0)


def _power(colour):
    def draw(ctx):
        # An open ring with its gap at the top and a bar through the gap, in a 16-point square.
        ctx.set_source_rgb(*colour)
        ctx.set_line_width(1.75)
        ctx.set_line_cap(1)  # round
        gap = math.radians(40)
        ctx.arc(8, 8.75, 5.5, -math.pi / 2 + gap, 3 * math.pi / 2 - gap)
        ctx.stroke()
        ctx.move_to(8, 2)
        ctx.line_to(8, 8)
        ctx.stroke()
    return draw


def _spectrum_path(ctx):
    # A spectrum's outline over a baseline: rising to a broad hump, a second peak, then falling.
    ctx.move_to(1.5, 13.5)
    ctx.curve_to(3.0, 9.0, 4.0, 5.0, 6.0, 5.0)
    ctx.curve_to(7.5, 5.0, 7.75, 8.5, 9.0, 8.5)
    ctx.curve_to(10.25, 8.5, 10.5, 3.0, 12.0, 3.0)
    ctx.curve_to(13.5, 3.0, 13.75, 10.0, 14.5, 13.5)


def _spectrum(colour, fill_alpha):
    def draw(ctx):
        _spectrum_path(ctx)
        ctx.close_path()
        ctx.set_source_rgba(colour[0], colour[1], colour[2], fill_alpha)
        ctx.fill()
        _spectrum_path(ctx)
        ctx.set_source_rgb(*colour)
        ctx.set_line_width(1.25)
        ctx.set_line_join(1)  # round
        ctx.stroke()
        ctx.move_to(1, 14.25)
        ctx.line_to(15, 14.25)
        ctx.set_line_width(0.75)
        ctx.stroke()
    return draw


def _eq_visibility(disc, colour):
    def draw(ctx):
        if disc:
            ctx.arc(13, 13, 13, 0, 2 * math.pi)
            ctx.set_source_rgb(*disc)
            ctx.fill()
        ctx.set_source_rgb(*colour)
        # An equalizer curve: a low shelf down, a bell up, and the two nodes that shape it.
        ctx.set_line_width(1.5)
        ctx.set_line_cap(1)
        ctx.move_to(5, 15.5)
        ctx.curve_to(7.5, 15.5, 8.0, 13.0, 10.5, 13.0)
        ctx.curve_to(13.0, 13.0, 13.5, 8.0, 16.0, 8.0)
        ctx.curve_to(18.5, 8.0, 18.5, 13.0, 21.0, 13.0)
        ctx.stroke()
        for x, y in ((10.5, 13.0), (16.0, 8.0)):
            ctx.arc(x, y, 1.9, 0, 2 * math.pi)
            ctx.fill()
        # The zero line the curve departs from.
        ctx.set_line_width(0.75)
        ctx.move_to(5, 19.5)
        ctx.line_to(21, 19.5)
        ctx.stroke()
    return draw


def _assistant_logo(ctx):
    # A round speech bubble with a four-pointed spark inside it.
    ctx.set_source_rgb(*ACCENT)
    ctx.set_line_width(1.5)
    ctx.arc(8, 7.5, 6, math.radians(120), math.radians(480))
    ctx.line_to(3.0, 15.0)
    ctx.close_path()
    ctx.stroke()
    ctx.set_source_rgb(*LIGHT)
    cx, cy, r, w = 8.0, 7.5, 3.5, 0.9
    ctx.move_to(cx, cy - r)
    ctx.curve_to(cx + w * 0.3, cy - w, cx + w, cy - w * 0.3, cx + r, cy)
    ctx.curve_to(cx + w, cy + w * 0.3, cx + w * 0.3, cy + w, cx, cy + r)
    ctx.curve_to(cx - w * 0.3, cy + w, cx - w, cy + w * 0.3, cx - r, cy)
    ctx.curve_to(cx - w, cy - w * 0.3, cx - w * 0.3, cy - w, cx, cy - r)
    ctx.close_path()
    ctx.fill()


IMAGES = [
    ("UI/png/VeltraneGauge/power_active.png", 16, 16, _power(ACCENT)),
    ("UI/png/VeltraneGauge/power_inactive.png", 16, 16, _power(MUTED)),
    ("UI/png/spectrum_visibility.png", 16, 16, _spectrum(MUTED, 0.0)),
    ("UI/png/spectrum_visibility_active.png", 16, 16, _spectrum(LIGHT, 0.35)),
    ("UI/png/VeltraneGauge/eq-visibility_button_default.png", 26, 26, _eq_visibility(None, MUTED)),
    ("UI/png/VeltraneGauge/eq-visibility_button_hover.png", 26, 26, _eq_visibility(HOVER_FILL, LIGHT)),
    ("UI/png/VeltraneGauge/eq-visibility_button_active.png", 26, 26, _eq_visibility(ACTIVE_FILL, ACCENT)),
    ("UI/png/VeltraneGauge/eq-visibility_button_active-hover.png", 26, 26,
     _eq_visibility(ACTIVE_HOVER_FILL, ACCENT)),
    ("UI/png/OqAgent/OqAgentLogo.png", 16, 16, _assistant_logo),
]
