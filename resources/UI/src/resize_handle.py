"""The editor's resize grip in its bottom-right corner: three diagonal ridges of dots, each dot a
light highlight over a dark shadow so that it reads on light and dark panels; brighter under the
pointer."""


def _grip(light, alpha):
    def draw(ctx):
        # Two-pixel dots on a four-pixel grid, filling the triangle under the diagonal; each shadow
        # lies one pixel down and right of its dot, on whole pixels at both scales.
        dots = [(x, y) for x in (4, 8, 12) for y in (4, 8, 12) if x + y >= 16]
        for x, y in dots:
            ctx.rectangle(x + 1, y + 1, 2, 2)
        ctx.set_source_rgba(0.0, 0.0, 0.0, 0.45 * alpha)
        ctx.fill()
        for x, y in dots:
            ctx.rectangle(x, y, 2, 2)
        ctx.set_source_rgba(light, light, light, alpha)
        ctx.fill()
    return draw


IMAGES = [
    ("UI/png/resize_handle.png", 16, 16, _grip(0.62, 0.7)),
    ("UI/png/resize_handle_hover.png", 16, 16, _grip(0.92, 1.0)),
]
