"""The header bar's images: the product mark and name, the company mark, the view-mode icons, the
round options, help and reset buttons, the target button's icons (plain and blended) and the
capture button in its three looks (capture, cancel, stop), each plain, under the pointer
("-hover") and pressed or on ("-active"). Words are drawn with the stroked capitals below, so
no font of the machine takes part."""

import math

import cairo

from shapes import rounded_rect

LIGHT = (0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0)
MUTED = (0xA5 / 255.0, 0xAC / 255.0, 0xB2 / 255.0)
ACCENT = (0x09 / 255.0, 0xD0 / 255.0, 0xDE / 255.0)
HOVER_FILL = (0x56 / 255.0, 0x60 / 255.0, 0x68 / 255.0)
ACTIVE_FILL = (0x0D / 255.0, 0x4A / 255.0, 0x54 / 255.0)
RECORD = (0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0)
GREY_TOP = (0x3E / 255.0, 0x47 / 255.0, 0x54 / 255.0)
GREY_BOTTOM = (0x2F / 255.0, 0x39 / 255.0, 0x48 / 255.0)
BORDER = (0x4A / 255.0, 0x56 / 255.0, 0x66 / 255.0)

# Capitals on a grid 0..1 wide and 0..1 high, y downwards: polylines, and arcs as ("arc", cx, cy,
# r, start, end, counter-clockwise[, widening]) in the grid's units.
LETTERS = {
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.2, 0.62), (0.8, 0.62)]],
    "C": [("arc", 0.55, 0.5, 0.5, math.radians(45), math.radians(315), True)],
    "E": [[(0.9, 0), (0, 0), (0, 1), (0.9, 1)], [(0, 0.5), (0.75, 0.5)]],
    "K": [[(0, 0), (0, 1)], [(0.9, 0), (0, 0.6)], [(0.3, 0.4), (0.9, 1)]],
    "L": [[(0, 0), (0, 1), (0.85, 1)]],
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "O": [("arc", 0.5, 0.5, 0.5, 0, 2 * math.pi, False)],
    "P": [[(0, 1), (0, 0), (0.6, 0)], ("arc", 0.6, 0.27, 0.27, -math.pi / 2, math.pi / 2, False),
          [(0.6, 0.54), (0, 0.54)]],
    "R": [[(0, 1), (0, 0), (0.6, 0)], ("arc", 0.6, 0.27, 0.27, -math.pi / 2, math.pi / 2, False),
          [(0.6, 0.54), (0, 0.54)], [(0.45, 0.54), (0.95, 1)]],
    "S": [("arc", 0.5, 0.26, 0.26, math.radians(-20), math.radians(90), True, 1.9),
          ("arc", 0.5, 0.74, 0.26, math.radians(-90), math.radians(160), False, 1.9)],
    "T": [[(0, 0), (1, 0)], [(0.5, 0), (0.5, 1)]],
    "U": [[(0, 0), (0, 0.55)], ("arc", 0.5, 0.55, 0.5, math.pi, 0, True), [(1, 0.55), (1, 0)]],
    "V": [[(0, 0), (0.5, 1), (1, 0)]],
}
WIDTHS = {"A": 1.0, "C": 0.95, "E": 0.85, "K": 0.9, "L": 0.8, "N": 0.95, "O": 1.0, "P": 0.85, "R": 0.95,
          "S": 0.9, "T": 0.9, "U": 0.95, "V": 1.0}
# Pairs whose facing sides are both open keep the same visual distance only when drawn closer
# (in cap heights): the L's foot reaches under the T's bar.
KERNING = {"LT": -0.3}


def _advance(text, i, height, spacing):
    advance = WIDTHS[text[i]] * height * 0.62 + spacing
    return advance + KERNING.get(text[i:i + 2], 0.0) * height


def word_width(text, height, spacing):
    return sum(_advance(text, i, height, spacing) for i in range(len(text))) - spacing


def draw_word(ctx, text, x, y, height, spacing, line):
    """Draws capitals whose cap height is `height` with the top-left corner at (x, y)."""
    ctx.save()
    ctx.set_line_width(line)
    ctx.set_line_cap(1)  # round
    ctx.set_line_join(1)
    for i, c in enumerate(text):
        w = WIDTHS[c] * height * 0.62
        for stroke in LETTERS[c]:
            if stroke[0] == "arc":
                _, cx, cy, r, a0, a1, negative = stroke[:7]
                widening = stroke[7] if len(stroke) > 7 else 1.0
                ctx.new_sub_path()
                ctx.save()
                ctx.translate(x + cx * w, y + cy * height)
                ctx.scale(w * widening, height)
                if negative:
                    ctx.arc_negative(0, 0, r, -a0 if c == "C" else a0, -a1 if c == "C" else a1)
                else:
                    ctx.arc(0, 0, r, a0, a1)
                ctx.restore()
            else:
                ctx.move_to(x + stroke[0][0] * w, y + stroke[0][1] * height)
                for px, py in stroke[1:]:
                    ctx.line_to(x + px * w, y + py * height)
        ctx.stroke()
        x += _advance(text, i, height, spacing)
    ctx.restore()


def _disc(ctx, fill):
    ctx.arc(15, 15, 14, 0, 2 * math.pi)
    ctx.set_source_rgb(*fill)
    ctx.fill()


# ---- Branding

def _product_logo(ctx):
    # A teal disc holding a rising curve over a flat one: the mix meeting its target.
    ctx.arc(13, 13, 12.5, 0, 2 * math.pi)
    ctx.set_source_rgb(*ACTIVE_FILL)
    ctx.fill_preserve()
    ctx.set_source_rgb(*ACCENT)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.set_line_cap(1)
    ctx.set_line_width(2.0)
    ctx.move_to(6, 17)
    ctx.curve_to(10, 17, 11, 8, 14, 8)
    ctx.curve_to(17, 8, 17, 14, 20.5, 14)
    ctx.stroke()
    ctx.set_source_rgba(*(LIGHT + (0.6,)))
    ctx.set_line_width(1.0)
    ctx.move_to(6, 19.5)
    ctx.line_to(20.5, 19.5)
    ctx.stroke()


def _product_name(ctx):
    ctx.set_source_rgb(*LIGHT)
    draw_word(ctx, "VELTRANE", 1, 1.5, 11, 3.2, 1.6)


def _company_logo(ctx):
    ctx.set_source_rgb(*MUTED)
    draw_word(ctx, "KORVANE", 1, 7, 6, 1.2, 1.0)


# ---- View modes (20 x 14, drawn light on the buttons' own backgrounds; Delta beside its word)

def _fine_icon(ctx):
    # A range band around a curve across the whole spectrum.
    ctx.set_source_rgba(*(ACCENT + (0.35,)))
    ctx.move_to(1, 8)
    ctx.curve_to(6, 1, 12, 3, 19, 5)
    ctx.line_to(19, 10)
    ctx.curve_to(12, 8, 6, 7, 1, 13)
    ctx.close_path()
    ctx.fill()
    ctx.set_source_rgb(*LIGHT)
    ctx.set_line_width(1.5)
    ctx.move_to(1, 10.5)
    ctx.curve_to(6, 4, 12, 5.5, 19, 7.5)
    ctx.stroke()


def _delta_icon(ctx):
    # 10 x 14: a small triangle beside the button's word.
    ctx.set_source_rgb(*LIGHT)
    ctx.set_line_width(1.3)
    ctx.set_line_join(1)
    ctx.move_to(5, 3.5)
    ctx.line_to(9, 10.5)
    ctx.line_to(1, 10.5)
    ctx.close_path()
    ctx.stroke()


def _broad_icon(ctx):
    # Four bands, each a bar inside its range.
    for i, (low, high) in enumerate(((5, 12), (3, 9), (6, 12), (2, 8))):
        x = 1.5 + i * 4.5
        ctx.set_source_rgba(*(ACCENT + (0.35,)))
        ctx.rectangle(x, 1, 3.5, 12)
        ctx.fill()
        ctx.set_source_rgb(*LIGHT)
        ctx.rectangle(x, low, 3.5, high - low)
        ctx.fill()


# ---- Round buttons (30 x 30)

def _gear(ctx, colour):
    ctx.set_source_rgb(*colour)
    teeth = 8
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        ctx.save()
        ctx.translate(15, 15)
        ctx.rotate(a)
        ctx.rectangle(-1.6, -9, 3.2, 4)
        ctx.restore()
    ctx.fill()
    ctx.set_line_width(2.2)
    ctx.arc(15, 15, 5.6, 0, 2 * math.pi)
    ctx.stroke()


def _question(ctx, colour):
    ctx.set_source_rgb(*colour)
    ctx.set_line_width(1.5)
    ctx.arc(15, 15, 8.5, 0, 2 * math.pi)
    ctx.stroke()
    ctx.set_line_width(1.8)
    ctx.set_line_cap(1)
    ctx.arc(15, 12.5, 2.8, math.pi, math.radians(400))
    ctx.line_to(15, 16.5)
    ctx.stroke()
    ctx.arc(15, 19.5, 1.1, 0, 2 * math.pi)
    ctx.fill()


def _reset_arrow(ctx, colour):
    ctx.set_source_rgb(*colour)
    ctx.set_line_width(1.8)
    ctx.set_line_cap(1)
    ctx.arc(15, 15, 7, math.radians(-60), math.radians(230))
    ctx.stroke()
    # The arrow head at the arc's start, pointing on round.
    ctx.move_to(18.5 + 3.6, 8.9 - 1.2)
    ctx.line_to(18.5, 8.9)
    ctx.line_to(19.6, 12.6)
    ctx.close_path()
    ctx.fill()


def _round(glyph, look):
    def draw(ctx):
        if look == "hover":
            _disc(ctx, HOVER_FILL)
            glyph(ctx, LIGHT)
        elif look == "active":
            _disc(ctx, HOVER_FILL)
            glyph(ctx, LIGHT)
        else:
            glyph(ctx, MUTED)
    return draw


def _settings(ctx):
    _gear(ctx, LIGHT)


# ---- Target button icons (25 x 25)

def _target(ctx):
    ctx.set_source_rgb(*LIGHT)
    ctx.set_line_width(1.5)
    for r in (9.5, 5.5):
        ctx.arc(12.5, 12.5, r, 0, 2 * math.pi)
        ctx.stroke()
    ctx.arc(12.5, 12.5, 2, 0, 2 * math.pi)
    ctx.fill()


def _blended_target(ctx):
    # Two overlapping rings: the primary and the secondary target mixed.
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(*LIGHT)
    ctx.arc(9.5, 12.5, 6.5, 0, 2 * math.pi)
    ctx.stroke()
    ctx.set_source_rgb(*ACCENT)
    ctx.arc(15.5, 12.5, 6.5, 0, 2 * math.pi)
    ctx.stroke()
    ctx.arc(12.5, 12.5, 2, 0, 2 * math.pi)
    ctx.fill()


# ---- Capture button (94 x 30)

def _pill(ctx, look):
    rounded_rect(ctx, 0.5, 0.5, 93, 29, 14.5)
    if look == "active":
        top, bottom, border = (0x0F / 255.0, 0x59 / 255.0, 0x65 / 255.0), (0x06 / 255.0, 0x3F / 255.0, 0x48 / 255.0), ACCENT
    elif look == "hover":
        top, bottom, border = (0x51 / 255.0, 0x59 / 255.0, 0x65 / 255.0), (0x44 / 255.0, 0x4D / 255.0, 0x5A / 255.0), BORDER
    else:
        top, bottom, border = GREY_TOP, GREY_BOTTOM, BORDER
    gradient = cairo.LinearGradient(0, 0, 94, 0)
    gradient.add_color_stop_rgb(0, *top)
    gradient.add_color_stop_rgb(1, *bottom)
    ctx.set_source(gradient)
    ctx.fill_preserve()
    ctx.set_source_rgb(*border)
    ctx.set_line_width(1.0)
    ctx.stroke()


def _capture_glyph(ctx):
    ctx.set_source_rgb(*RECORD)
    ctx.arc(17, 15, 5, 0, 2 * math.pi)
    ctx.fill()


def _cancel_glyph(ctx):
    ctx.set_source_rgb(*LIGHT)
    ctx.set_line_width(2.0)
    ctx.set_line_cap(1)
    ctx.move_to(13, 11)
    ctx.line_to(21, 19)
    ctx.move_to(21, 11)
    ctx.line_to(13, 19)
    ctx.stroke()


def _stop_glyph(ctx):
    ctx.set_source_rgb(*RECORD)
    rounded_rect(ctx, 12.5, 10.5, 9, 9, 1.5)
    ctx.fill()


def _capture(glyph, word, look):
    def draw(ctx):
        _pill(ctx, look)
        glyph(ctx)
        ctx.set_source_rgb(*LIGHT)
        height = 9
        spacing = 1.6
        x = 30 + (56 - word_width(word, height, spacing)) / 2
        draw_word(ctx, word, x, 10.5, height, spacing, 1.4)
    return draw


def _capture_set(base, glyph, word):
    return [
        (base + ".png", 94, 30, _capture(glyph, word, "")),
        (base + "-hover.png", 94, 30, _capture(glyph, word, "hover")),
        (base + "-active.png", 94, 30, _capture(glyph, word, "active")),
    ]


H = "UI/png/header/"

IMAGES = [
    ("UI/png/branding/VLT-logo.png", 26, 26, _product_logo),
    ("UI/png/branding/Branding_Veltrane_Title.png", 104, 14, _product_name),
    (H + "brand-logo.png", 40, 20, _company_logo),
    (H + "fine-icon.png", 20, 14, _fine_icon),
    (H + "delta-icon.png", 10, 14, _delta_icon),
    (H + "broad-icon.png", 20, 14, _broad_icon),
    (H + "settings-active.png", 30, 30, _settings),
    (H + "help.png", 30, 30, _round(_question, "")),
    (H + "help-active.png", 30, 30, _round(_question, "active")),
    (H + "reset.png", 30, 30, _round(_reset_arrow, "")),
    (H + "reset-active.png", 30, 30, _round(_reset_arrow, "active")),
    (H + "target.png", 25, 25, _target),
    (H + "blended_target.png", 25, 25, _blended_target),
] + _capture_set(H + "capture-default", _capture_glyph, "CAPTURE") \
  + _capture_set(H + "cancel", _cancel_glyph, "CANCEL") \
  + _capture_set(H + "stop", _stop_glyph, "STOP")
