#!/usr/bin/python3
"""Renders the authored UI images at scale 1 and as "name@2x.png" into an output folder.

Usage: render.py OUTPUT_FOLDER

Layouts in Layout/ are written by hand and copied to "UI/Layout/" as they stand.

Each script in src/ lists IMAGES as (archive path, width, height, draw), where draw paints into a
cairo context whose user space is the image at scale 1. Rendering is deterministic: the same
scripts give the same bytes. Every path of manifest.txt must be drawn, at the size it states.
"""

import importlib.util
import os
import shutil
import sys

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
SCALES = (1, 2)


def scaled_path(path, scale):
    if scale == 1:
        return path
    stem, ext = os.path.splitext(path)
    return "%s@%dx%s" % (stem, scale, ext)


def load_images():
    images = {}
    src = os.path.join(HERE, "src")
    for name in sorted(os.listdir(src)):
        if not name.endswith(".py"):
            continue
        moduleSpec = importlib.util.spec_from_file_location("ui_" + name[:-3], os.path.join(src, name))
        module = importlib.util.module_from_spec(moduleSpec)
        moduleSpec.loader.exec_module(module)
        for path, width, height, draw in module.IMAGES:
            if path in images:
                raise SystemExit("render.py: %s is drawn twice" % path)
            images[path] = (width, height, draw)
    return images


def load_manifest():
    entries = {}
    with open(os.path.join(HERE, "manifest.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            path, size = line.split("\t")
            width, height = (int(v) for v in size.split("x"))
            entries[path] = (width, height)
    return entries


def render(draw, width, height, scale):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * scale, height * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    draw(ctx)
    surface.flush()
    return surface


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__)
    out = argv[1]
    images = load_images()
    manifest = load_manifest()
    for path, size in manifest.items():
        if path not in images:
            raise SystemExit("render.py: no script draws %s" % path)
        if images[path][:2] != size:
            raise SystemExit("render.py: %s is drawn at %dx%d, the manifest says %dx%d"
                             % ((path,) + images[path][:2] + size))
    for path, (width, height, draw) in sorted(images.items()):
        for scale in SCALES:
            target = os.path.join(out, scaled_path(path, scale))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            render(draw, width, height, scale).write_to_png(target + ".tmp")
            os.replace(target + ".tmp", target)
    layouts = os.path.join(HERE, "Layout")
    for name in sorted(os.listdir(layouts)):
        if name.endswith(".layout"):
            target = os.path.join(out, "UI", "Layout", name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(layouts, name), target)


if __name__ == "__main__":
    main(sys.argv)
