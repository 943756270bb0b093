"""The combo boxes' drop-down arrows: downward chevrons. The skinned box's is white so that an overlay
can tint it; the styled pop-up button's is drawn in its light grey."""


def _chevron(width, left, bottom, right, top, rgb):
    def draw(ctx):
        ctx.set_line_width(width)
        ctx.set_line_cap(1)  # round
        ctx.set_line_join(1)
        ctx.move_to(left, top)
        ctx.line_to((left + right) / 2.0, bottom)
        ctx.line_to(right, top)
        ctx.set_source_rgba(rgb[0], rgb[1], rgb[2], 1.0)
        ctx.stroke()

    return draw


IMAGES = [
    ("UI/png/ComboBox/ICO DropDown.png", 9, 5, _chevron(1.4, 1.2, 3.9, 7.8, 1.2, (1.0, 1.0, 1.0))),
    ("UI/png/ComboBox/carrot.png", 8, 6, _chevron(1.5, 1.0, 4.5, 7.0, 1.5, (0xA3 / 255.0, 0xA2 / 255.0, 0xA2 / 255.0))),
]
