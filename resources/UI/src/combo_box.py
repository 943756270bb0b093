"""The combo boxes' drop-down arrows: downward chevrons. The skinned box's is white so that an overlay
can tint it; the styled pop-up button's is drawn in its light grey."""


def _drop_down(ctx):
    ctx.set_line_width(1.4)
    ctx.set_line_cap(1)  # round
    ctx.set_line_join(1)
    ctx.move_to(1.2, 1.2)
    ctx.line_to(4.5, 3.9)
    ctx.line_to(7.8, 1.2)
    ctx.set_source_rgba(1.0, 1.0, 1.0, 1.0)
    ctx.stroke()


def _carrot(ctx):
    ctx.set_line_width(1.5)
    ctx.set_line_cap(1)  # round
    ctx.set_line_join(1)
    ctx.move_to(1.0, 1.5)
    ctx.line_to(4.0, 4.5)
    ctx.line_to(7.0, 1.5)
    ctx.set_source_rgba(0xA3 / 255.0, 0xA2 / 255.0, 0xA2 / 255.0, 1.0)
    ctx.stroke()


IMAGES = [
    ("UI/png/ComboBox/ICO DropDown.png", 9, 5, _drop_down),
    ("UI/png/ComboBox/carrot.png", 8, 6, _carrot),
]
