"""The skinned menu's sub-menu arrows: a small right-pointing triangle, dimmer when not highlighted."""


def _arrow(grey, alpha):
    def draw(ctx):
        ctx.move_to(0.5, 0.5)
        ctx.line_to(4.5, 4.0)
        ctx.line_to(0.5, 7.5)
        ctx.close_path()
        ctx.set_source_rgba(grey, grey, grey, alpha)
        ctx.fill()
    return draw


IMAGES = [
    ("UI/png/MarigalProperMenu_RightArrowUnselected.png", 5, 8, _arrow(0xDA / 255.0, 0.7)),
    ("UI/png/MarigalProperMenu_RightArrowSelected.png", 5, 8, _arrow(1.0, 1.0)),
]
