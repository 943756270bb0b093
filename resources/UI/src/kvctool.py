"""The value-tree tool's browser icons: the small arrow between the header's path buttons, the
header's back arrow, the folder of a directory row and the chevron at a directory row's right end.
The arrow, the back arrow and the folder are drawn white, since the browser tints them."""

WHITE = (1.0, 1.0, 1.0)
GREY = (0.75, 0.75, 0.75)


def _arrow_right_small(ctx):
    ctx.move_to(0.5, 0.5)
    ctx.line_to(4, 3.5)
    ctx.line_to(0.5, 6.5)
    ctx.close_path()
    ctx.set_source_rgb(*WHITE)
    ctx.fill()


def _back_arrow(ctx):
    # A left-pointing head on a short shaft.
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(1.5)
    ctx.move_to(6.5, 2)
    ctx.line_to(2.5, 6)
    ctx.line_to(6.5, 10)
    ctx.stroke()
    ctx.move_to(3, 6)
    ctx.line_to(10.5, 6)
    ctx.stroke()


def _folder(ctx):
    # A tab on the back, then the body.
    ctx.set_source_rgb(*WHITE)
    ctx.move_to(0.5, 1)
    ctx.line_to(5, 1)
    ctx.line_to(6.5, 2.5)
    ctx.line_to(13.5, 2.5)
    ctx.line_to(13.5, 10.5)
    ctx.line_to(0.5, 10.5)
    ctx.close_path()
    ctx.fill()


def _chevron_right(ctx):
    ctx.set_source_rgb(*GREY)
    ctx.set_line_width(1.5)
    ctx.move_to(1.5, 1.5)
    ctx.line_to(5, 5)
    ctx.line_to(1.5, 8.5)
    ctx.stroke()


IMAGES = [
    ("UI/png/kvctool/arrow-right-small.png", 5, 7, _arrow_right_small),
    ("UI/png/kvctool/back-arrow.png", 12, 12, _back_arrow),
    ("UI/png/kvctool/folder.png", 14, 11, _folder),
    ("UI/png/kvctool/chevron-right.png", 7, 10, _chevron_right),
]
