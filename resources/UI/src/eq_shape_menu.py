"""The filter-shape menu's sub-menu arrow: a right-pointing chevron in the rows' light grey."""


def _level_arrow(ctx):
    ctx.set_line_width(1.5)
    ctx.set_line_cap(1)  # round
    ctx.set_line_join(1)
    ctx.move_to(1.2, 1.2)
    ctx.line_to(4.0, 4.5)
    ctx.line_to(1.2, 7.8)
    ctx.set_source_rgba(235 / 255.0, 235 / 255.0, 235 / 255.0, 1.0)
    ctx.stroke()


IMAGES = [
    ("UI/png/modules/eq/dropdown-level.png", 6, 9, _level_arrow),
]
