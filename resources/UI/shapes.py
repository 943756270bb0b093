"""Outlines that several image scripts in src/ draw with."""

import math


def rounded_rect(ctx, x, y, w, h, r):
    """A closed rectangle path whose four corners are quarter circles of radius r."""
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()
