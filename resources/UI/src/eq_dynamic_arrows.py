"""The EQ node's dynamic arrows: a chevron above the node for upward expansion and one below it for
downward compression, bright while the band's mode is that direction ("-active"), dim otherwise,
and greyed for a disabled band ("-disabled")."""

W, H = 26, 20


def _chevron(up, grey, alpha):
    def draw(ctx):
        # Points away from the node: the up arrow sits above it, the down arrow below.
        tip, base = (5.5, 14.5) if up else (14.5, 5.5)
        ctx.move_to(7.0, base)
        ctx.line_to(13.0, tip)
        ctx.line_to(19.0, base)
        ctx.set_line_width(2.0)
        ctx.set_line_cap(1)  # round
        ctx.set_line_join(1)  # round
        ctx.set_source_rgba(grey, grey, grey, alpha)
        ctx.stroke()
    return draw


# Active and plain by enabled band, then the same greyed.
_LOOKS = {
    "-active": (235 / 255.0, 1.0),
    "": (235 / 255.0, 0.35),
    "-active-disabled": (165 / 255.0, 0.8),
    "-disabled": (165 / 255.0, 0.25),
}

IMAGES = [
    ("UI/png/modules/eq/dynamic/%s%s.png" % (direction, suffix), W, H, _chevron(direction == "up", *look))
    for direction in ("up", "down")
    for suffix, look in _LOOKS.items()
]
