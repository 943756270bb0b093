"""The target pane's images: the round 30-point buttons of its header (add, trash, blender toggle),
the favourites filter and the blender's save button, each plain, under the pointer ("-hover") and
switched on ("-active", in the accent blue); the search field's magnifying glass; the pending
target's discard (30 x 30) and save (112 x 30) buttons, plain, under the pointer and pressed."""

import math

LIGHT = (0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0)
MUTED = (0xA5 / 255.0, 0xAC / 255.0, 0xB2 / 255.0)
ACCENT = (0x09 / 255.0, 0xD0 / 255.0, 0xDE / 255.0)
HOVER_FILL = (0x56 / 255.0, 0x60 / 255.0, 0x68 / 255.0)
ACTIVE_FILL = (0x0D / 255.0, 0x4A / 255.0, 0x54 / 255.0)


def _disc(ctx, fill):
    ctx.arc(15, 15, 14, 0, 2 * math.pi)
    ctx.set_source_rgb(*fill)
    ctx.fill()


def _button(glyph, look):
    """A 30-point round button: no disc when plain, a grey disc under the pointer, a teal disc and
    the accent colour when active (and a lighter one when active under the pointer)."""
    def draw(ctx):
        colour = LIGHT
        if look == "hover":
            _disc(ctx, HOVER_FILL)
        elif look == "active":
            _disc(ctx, ACTIVE_FILL)
            colour = ACCENT
        elif look == "active-hover":
            _disc(ctx, tuple(min(1.0, c * 1.4) for c in ACTIVE_FILL))
            colour = ACCENT
        ctx.set_source_rgb(*colour)
        glyph(ctx)
    return draw


def _plus(ctx):
    ctx.rectangle(14, 8, 2, 14)
    ctx.rectangle(8, 14, 14, 2)
    ctx.fill()


def _trash(ctx):
    ctx.rectangle(12.5, 7, 5, 1.5)
    ctx.rectangle(9, 8.5, 12, 1.5)
    ctx.fill()
    ctx.set_line_width(1.5)
    ctx.move_to(10.5, 11)
    ctx.line_to(11.25, 22)
    ctx.line_to(18.75, 22)
    ctx.line_to(19.5, 11)
    ctx.stroke()
    ctx.set_line_width(1.0)
    for x in (13.5, 16.5):
        ctx.move_to(x, 12.5)
        ctx.line_to(x, 20.5)
    ctx.stroke()


def _blender(ctx):
    # Two overlapping curves: the two targets being mixed.
    ctx.set_line_width(1.5)
    ctx.move_to(7, 19)
    ctx.curve_to(11, 9, 15, 9, 23, 14)
    ctx.stroke()
    ctx.move_to(7, 13)
    ctx.curve_to(12, 22, 17, 21, 23, 17)
    ctx.stroke()


def _heart_path(ctx):
    ctx.move_to(15, 21.5)
    ctx.curve_to(8, 16.5, 8.5, 9.5, 12, 9.5)
    ctx.curve_to(13.6, 9.5, 14.6, 10.6, 15, 11.8)
    ctx.curve_to(15.4, 10.6, 16.4, 9.5, 18, 9.5)
    ctx.curve_to(21.5, 9.5, 22, 16.5, 15, 21.5)
    ctx.close_path()


def _favourite(active, hover):
    def draw(ctx):
        if hover:
            _disc(ctx, HOVER_FILL)
        _heart_path(ctx)
        if active:
            ctx.set_source_rgb(*ACCENT)
            ctx.fill()
        else:
            ctx.set_source_rgb(*(LIGHT if hover else MUTED))
            ctx.set_line_width(1.5)
            ctx.set_line_join(1)  # round
            ctx.stroke()
    return draw


def _save_glyph(ctx):
    # A downward arrow into a tray.
    ctx.set_line_width(1.75)
    ctx.move_to(15, 8)
    ctx.line_to(15, 17)
    ctx.stroke()
    ctx.move_to(10.5, 13.5)
    ctx.line_to(15, 18.5)
    ctx.line_to(19.5, 13.5)
    ctx.stroke()
    ctx.move_to(9, 19)
    ctx.line_to(9, 22)
    ctx.line_to(21, 22)
    ctx.line_to(21, 19)
    ctx.stroke()


def _magnifier(ctx):
    ctx.set_source_rgb(0x74 / 255.0, 0x82 / 255.0, 0x8C / 255.0)
    ctx.set_line_width(1.5)
    ctx.arc(6.75, 6.75, 4.75, 0, 2 * math.pi)
    ctx.stroke()
    ctx.set_line_width(2.0)
    ctx.move_to(10.3, 10.3)
    ctx.line_to(14.5, 14.5)
    ctx.stroke()


def _pill(ctx, width, fill, border):
    r = 14.0
    ctx.new_sub_path()
    ctx.arc(width - 1 - r, 15, r, -math.pi / 2, math.pi / 2)
    ctx.arc(1 + r, 15, r, math.pi / 2, 3 * math.pi / 2)
    ctx.close_path()
    if fill:
        ctx.set_source_rgb(*fill)
        ctx.fill_preserve()
    ctx.set_source_rgb(*border)
    ctx.set_line_width(1.5)
    ctx.stroke()


def _cancel(look):
    levels = {"": 1.0, "hover": 1.3, "hover-pressed": 0.8}

    def draw(ctx):
        _pill(ctx, 30, tuple(c * levels[look] for c in (0x2F / 255.0, 0x39 / 255.0, 0x48 / 255.0)), MUTED)
        ctx.set_source_rgb(*LIGHT)
        ctx.set_line_width(1.75)
        for (x0, y0, x1, y1) in ((10.5, 10.5, 19.5, 19.5), (19.5, 10.5, 10.5, 19.5)):
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
        ctx.stroke()
    return draw


def _word_save(ctx, x, y):
    """The word SAVE in strokes, 10 units tall from (x, y): letters drawn as paths, so the image
    needs no font and is the same on every machine."""
    # S
    ctx.move_to(x + 5.2, y + 1.7)
    ctx.curve_to(x + 4.5, y + 0.5, x + 3.5, y, x + 2.7, y)
    ctx.curve_to(x + 1.3, y, x + 0.4, y + 0.9, x + 0.4, y + 2.5)
    ctx.curve_to(x + 0.4, y + 5.3, x + 5.6, y + 4.6, x + 5.6, y + 7.5)
    ctx.curve_to(x + 5.6, y + 9.1, x + 4.5, y + 10, x + 2.9, y + 10)
    ctx.curve_to(x + 1.8, y + 10, x + 0.8, y + 9.4, x + 0.2, y + 8.4)
    x += 8.0
    # A
    ctx.move_to(x, y + 10)
    ctx.line_to(x + 3.2, y)
    ctx.line_to(x + 6.4, y + 10)
    ctx.move_to(x + 1.2, y + 6.6)
    ctx.line_to(x + 5.2, y + 6.6)
    x += 8.6
    # V
    ctx.move_to(x, y)
    ctx.line_to(x + 3.2, y + 10)
    ctx.line_to(x + 6.4, y)
    x += 8.8
    # E
    ctx.move_to(x + 5.2, y)
    ctx.line_to(x, y)
    ctx.line_to(x, y + 10)
    ctx.line_to(x + 5.2, y + 10)
    ctx.move_to(x, y + 5)
    ctx.line_to(x + 4.4, y + 5)
    ctx.stroke()


SAVE_WORD_WIDTH = 30.6


def _save(look):
    levels = {"": 1.0, "hover": 1.3, "hover-pressed": 0.75}

    def draw(ctx):
        _pill(ctx, 112, tuple(min(1.0, c * levels[look]) for c in ACTIVE_FILL), ACCENT)
        # A check mark, then the word, centred together.
        left = (112 - (11.5 + 7 + SAVE_WORD_WIDTH)) / 2
        ctx.set_source_rgb(*LIGHT)
        ctx.set_line_width(2.0)
        ctx.set_line_cap(1)  # round
        ctx.set_line_join(1)
        ctx.move_to(left, 15)
        ctx.line_to(left + 4.5, 19.5)
        ctx.line_to(left + 11.5, 10.5)
        ctx.stroke()
        ctx.set_line_width(1.6)
        _word_save(ctx, left + 11.5 + 7, 10)
    return draw


def _button_set(base, glyph):
    return [
        (base + ".png", 30, 30, _button(glyph, "")),
        (base + "-hover.png", 30, 30, _button(glyph, "hover")),
        (base + "-active.png", 30, 30, _button(glyph, "active")),
    ]


BASE = "UI/png/TargetList/"

IMAGES = (
    _button_set(BASE + "add-reference", _plus)
    + _button_set(BASE + "trash-reference", _trash)
    + _button_set(BASE + "target-blender", _blender)
    + _button_set(BASE + "blender-save", _save_glyph)
    + [
        (BASE + "favorite-filter.png", 30, 30, _favourite(False, False)),
        (BASE + "favorite-filter-hover.png", 30, 30, _favourite(False, True)),
        (BASE + "favorite-filter-active.png", 30, 30, _favourite(True, False)),
        (BASE + "favorite-filter-active-hover.png", 30, 30, _favourite(True, True)),
        (BASE + "search-magnifying-glass.png", 16, 16, _magnifier),
        (BASE + "cancel-target.png", 30, 30, _cancel("")),
        (BASE + "cancel-target-hover.png", 30, 30, _cancel("hover")),
        (BASE + "cancel-target-hover-pressed.png", 30, 30, _cancel("hover-pressed")),
        (BASE + "save-target.png", 112, 30, _save("")),
        (BASE + "save-target-hover.png", 112, 30, _save("hover")),
        (BASE + "save-target-hover-pressed.png", 112, 30, _save("hover-pressed")),
    ]
)
