"""Writes random SVG documents of the subset the canvas reads and prints their geometry as
svgelements reads it.

argv: output folder, number of documents. For each document, stdout gets "doc <file name>", then
per drawn element "rec sx shy shx sy tx ty" (its whole transform) and one "v <cmd> x y" line per
vertex in the vertex store's terms: 1 move, 2 line, 3 quadratic point (control, end), 4 cubic point
(control 1, control 2, end), 79 close (end of polygon with the close flag; no coordinates).

The documents keep to readings that SVG and the canvas share: a move's extra pairs are not used
(the canvas reads them as further moves), a relative command never follows a close, smooth curves
follow only their own kind or a non-curve, and numbers carry no exponents.
"""
import os
import random
import sys

import svgelements as se


def num(rng, lo=-40, hi=40):
    v = rng.choice([rng.randint(lo, hi), round(rng.uniform(lo, hi), 2)])
    return v


def fmt(v):
    s = repr(v)
    if s.endswith(".0"):
        s = s[:-2]
    if s.startswith("0.") and random.random() < 0.5:
        s = s[1:]
    if s.startswith("-0.") and random.random() < 0.5:
        s = "-" + s[2:]
    return s


def join(values, rng):
    out = ""
    for i, v in enumerate(values):
        text = fmt(v)
        if i == 0:
            out += text
        elif text.startswith("-") and rng.random() < 0.5:
            out += text  # the sign separates
        else:
            out += rng.choice([" ", ",", " , ", "\t"]) + text
    return out


def path_data(rng):
    parts = ["%s%s" % (rng.choice(["M", "m"]), join([num(rng), num(rng)], rng))]
    previous = "M"
    closed = False
    for _ in range(rng.randint(1, 12)):
        if closed:
            parts.append("M" + join([num(rng), num(rng)], rng))
            previous, closed = "M", False
            continue
        choices = ["L", "H", "V", "C", "Q", "Z"]
        if previous.upper() in "QT" or previous.upper() in "MLHVZ":
            choices.append("T")
        if previous.upper() in "CS" or previous.upper() in "MLHVZ":
            choices.append("S")
        cmd = rng.choice(choices)
        if cmd != "Z" and rng.random() < 0.5:
            cmd = cmd.lower()
        count = {"L": 2, "H": 1, "V": 1, "C": 6, "Q": 4, "T": 2, "S": 4, "Z": 0}[cmd.upper()]
        repeat = rng.randint(1, 2) if cmd.upper() in "LCQ" else 1
        values = [num(rng) for _ in range(count * repeat)]
        parts.append(cmd + (join(values, rng) if values else ""))
        previous = cmd
        closed = cmd == "Z"
    return rng.choice([" ", ""]).join(parts)


def transform_list(rng):
    items = []
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["matrix", "translate1", "translate2", "rotate1", "rotate3", "scale1", "scale2",
                           "skewX", "skewY"])
        if kind == "matrix":
            args = [round(rng.uniform(-2, 2), 2) for _ in range(4)] + [num(rng), num(rng)]
        elif kind.startswith("translate"):
            args = [num(rng) for _ in range(int(kind[-1]))]
        elif kind == "rotate1":
            args = [num(rng, -180, 180)]
        elif kind == "rotate3":
            args = [num(rng, -180, 180), num(rng), num(rng)]
        elif kind.startswith("scale"):
            args = [round(rng.uniform(0.2, 3), 2) for _ in range(int(kind[-1]))]
        else:
            args = [num(rng, -60, 60)]
        name = kind.rstrip("0123456789")
        items.append("%s(%s)" % (name, join(args, rng)))
    return rng.choice([" ", ",", "  "]).join(items)


def shape(rng):
    kind = rng.choice(["path", "path", "rect", "line", "polyline", "polygon"])
    attrs = ""
    if rng.random() < 0.4:
        attrs += ' transform="%s"' % transform_list(rng)
    if kind == "path":
        return '<path%s d="%s"/>' % (attrs, path_data(rng))
    if kind == "rect":
        return '<rect%s x="%s" y="%s" width="%s" height="%s"/>' % (
            attrs, fmt(num(rng)), fmt(num(rng)), fmt(rng.randint(1, 30)), fmt(round(rng.uniform(0.5, 30), 2)))
    if kind == "line":
        return '<line%s x1="%s" y1="%s" x2="%s" y2="%s"/>' % ((attrs,) + tuple(fmt(num(rng)) for _ in range(4)))
    points = join([num(rng) for _ in range(2 * rng.randint(1, 6))], rng)
    return '<%s%s points="%s"/>' % (kind, attrs, points)


def group(rng, depth):
    out = ""
    for _ in range(rng.randint(1, 4)):
        if depth < 3 and rng.random() < 0.4:
            transform = ' transform="%s"' % transform_list(rng) if rng.random() < 0.8 else ""
            out += "<g%s>%s</g>" % (transform, group(rng, depth + 1))
        else:
            out += shape(rng)
    return out


def vertices(element):
    path = element if isinstance(element, se.Path) else se.Path(element)
    for seg in path.segments(transformed=False):
        if isinstance(seg, se.Move):
            yield 1, seg.end
        elif isinstance(seg, se.Close):
            yield 79, None
        elif isinstance(seg, se.Line):
            yield 2, seg.end
        elif isinstance(seg, se.QuadraticBezier):
            yield 3, seg.control
            yield 3, seg.end
        elif isinstance(seg, se.CubicBezier):
            yield 4, seg.control1
            yield 4, seg.control2
            yield 4, seg.end


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20261228)
    random.seed(7)
    for i in range(count):
        name = "geometry%03d.svg" % i
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg">%s</svg>' % group(rng, 0))
        print("doc", name)
        for element in se.SVG.parse(path, reify=False).elements():
            if not isinstance(element, se.Shape):
                continue
            m = element.transform
            print("rec", *(repr(float(v)) for v in (m.a, m.b, m.c, m.d, m.e, m.f)))
            for cmd, point in vertices(element):
                if point is None:
                    print("v", cmd, 0, 0)
                else:
                    print("v", cmd, repr(float(point.x)), repr(float(point.y)))


main()
