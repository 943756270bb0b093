#!/usr/bin/python3
"""Renders the program's desktop icons from the drawing the window's icons come from.

Usage: render_icons.py OUTPUT_FOLDER NAME

Writes OUTPUT_FOLDER/hicolor/<n>x<n>/apps/NAME.png for n = 48, 128, 256 and
OUTPUT_FOLDER/hicolor/scalable/apps/NAME.svg, the layout of the freedesktop icon theme.
Deterministic: the same drawing gives the same bytes.
"""

import importlib.util
import os
import sys

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
UI = os.path.join(HERE, "..", "..", "resources", "UI")
DRAWING = os.path.join(UI, "src", "app_icon.py")
SIZES = (48, 128, 256)


def load_drawing():
    # The drawing takes its outlines from the UI images' shared shapes.
    sys.path.insert(0, UI)
    found = importlib.util.spec_from_file_location("app_icon", DRAWING)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.draw_icon


def write_atomically(path, write):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write(path + ".tmp")
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    out, name = argv[1], argv[2]
    draw = load_drawing()
    for size in SIZES:
        def png(target, size=size):
            surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
            draw(cairo.Context(surface), size)
            surface.flush()
            surface.write_to_png(target)
        write_atomically(os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps", name + ".png"), png)

    def svg(target):
        surface = cairo.SVGSurface(target, 128, 128)
        surface.set_document_unit(cairo.SVGUnit.PX)
        draw(cairo.Context(surface), 128)
        surface.finish()
    write_atomically(os.path.join(out, "hicolor", "scalable", "apps", name + ".svg"), svg)


if __name__ == "__main__":
    main(sys.argv)
