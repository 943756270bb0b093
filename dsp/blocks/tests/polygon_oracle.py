# Oracle for the polygon set operations: reads cases from stdin, answers with shapely.
# Case lines: "case <op>", "bag <n> x y ...", "arg <n> x y ...", "outer <n> ...", "hole <n> ...",
# "pts <n> x y ...", "end". Answer per case: "<area> <result valid 0/1> <result area> <membership>".
import sys
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid


def loop(tokens):
    n = int(tokens[0])
    v = [float(t) for t in tokens[1:1 + 2 * n]]
    return [(v[2 * i], v[2 * i + 1]) for i in range(n)]


def even_odd(loops):
    g = Polygon()
    for l in loops:
        # make_valid keeps a loop that touches itself at a vertex as the area it encloses.
        g = g.symmetric_difference(make_valid(Polygon(l)))
    return g


def spiky(l):
    n = len(l)
    for i in range(n):
        a, b, c = l[i - 1], l[i], l[(i + 1) % n]
        u = (b[0] - a[0], b[1] - a[1])
        v = (c[0] - b[0], c[1] - b[1])
        if abs(u[0] * v[1] - u[1] * v[0]) < 1e-12 and u[0] * v[0] + u[1] * v[1] < 0:
            return True
    return False


def run(case):
    op = case['op']
    a = even_odd(case['bag'])
    b = even_odd(case['arg'])
    if op == 0:
        g = a.intersection(b)
    elif op == 1:
        g = a.union(b)
    elif op == 2:
        g = a.difference(b)
    else:
        g = a.symmetric_difference(b)
    valid = 1
    parts = []
    rings = []
    for outer, holes in case['res']:
        for r in [outer] + holes:
            # Closed, no edge of zero length.
            if len(r) < 4 or r[0] != r[-1] or any(r[i] == r[i + 1] for i in range(len(r) - 1)):
                valid = 0
            rings.append(r)
        parts.append(make_valid(Polygon(outer, holes)))
    # Loops may touch at shared vertices (a pinch where two areas meet at a point) but never cross:
    # noding all loops together must give no point that is not already a vertex.
    if rings:
        vertices = set(pt for r in rings for pt in r)
        noded = unary_union([LineString(r) for r in rings])
        lines = getattr(noded, 'geoms', [noded])
        for l in lines:
            for pt in (l.coords[0], l.coords[-1]):
                if pt not in vertices and min(abs(pt[0] - v[0]) + abs(pt[1] - v[1]) for v in vertices) > 1e-9:
                    valid = 0
    res = unary_union(parts) if parts else Polygon()
    # Result polygons must not overlap one another.
    if parts and abs(sum(p.area for p in parts) - res.area) > 1e-7 * max(1.0, res.area):
        valid = 0
    # A loop that doubles back on itself (a spike of zero width) has no even-odd reading in
    # shapely; such cases are answered with area -1 and only the result's validity is judged.
    if any(not Polygon(l).is_valid and not make_valid(Polygon(l)).geom_type.endswith('Polygon')
           for l in case['bag'] + case['arg']) or any(spiky(l) for l in case['arg']):
        return '-1 %d %.17g -' % (valid, res.area)
    mem = ''.join('1' if g.contains(Point(x, y)) else ('0' if not g.intersects(Point(x, y)) else 'b')
                  for x, y in case['pts'])
    return '%.17g %d %.17g %s' % (g.area, valid, res.area, mem or '-')


case = None
for line in sys.stdin:
    t = line.split()
    if not t:
        continue
    if t[0] == 'case':
        case = {'op': int(t[1]), 'bag': [], 'arg': [], 'res': [], 'pts': []}
    elif t[0] == 'bag':
        case['bag'].append(loop(t[1:]))
    elif t[0] == 'arg':
        case['arg'].append(loop(t[1:]))
    elif t[0] == 'outer':
        case['res'].append((loop(t[1:]), []))
    elif t[0] == 'hole':
        case['res'][-1][1].append(loop(t[1:]))
    elif t[0] == 'pts':
        case['pts'] = loop(t[1:])
    elif t[0] == 'end':
        print(run(case))
