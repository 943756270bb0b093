# The explorer's natural order, written from its rule, as the tests' oracle.
# Reads hex-encoded names (one per line) on stdin; "sort" prints them sorted as folders are,
# "tree ROOT FILTER" prints the rows of the fully expanded tree under ROOT.
import functools
import os
import sys

DIGITS = set(b"0123456789") | {0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE}


def runs(text):
    out, i = [], 0
    while i < len(text):
        d = text[i] in DIGITS
        j = i
        while j < len(text) and (text[j] in DIGITS) == d:
            j += 1
        out.append((d, text[i:j]))
        i = j
    return out


def signed(b):
    return [x - 256 if x >= 128 else x for x in b]


def cmp(a, b):
    ra, rb = runs(a), runs(b)
    for (da, x), (db, y) in zip(ra, rb):
        if da != db:
            return -1 if da else 1
        if da:
            zx, zy = x.lstrip(b"0"), y.lstrip(b"0")
            if len(zx) != len(zy):
                return -1 if len(zx) < len(zy) else 1
            if zx != zy:
                return -1 if signed(zx) < signed(zy) else 1
            if len(x) != len(y):
                return -1 if len(x) < len(y) else 1
        else:
            n = min(len(x), len(y))
            if signed(x[:n]) != signed(y[:n]):
                return -1 if signed(x[:n]) < signed(y[:n]) else 1
            if len(x) != len(y):
                return -1 if len(x) < len(y) else 1
    if len(ra) != len(rb):
        return -1 if len(ra) < len(rb) else 1
    return 0


def lower(b):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


def tree(folder, depth, filt, out):
    names = os.listdir(folder)
    subs = sorted([n for n in names if os.path.isdir(os.path.join(folder, n))], key=functools.cmp_to_key(cmp))
    files = [n for n in names if not os.path.isdir(os.path.join(folder, n))]
    if filt:
        files = [n for n in files if (b"." + n.rsplit(b".", 1)[1] if b"." in n else b".") == filt]
    files.sort(key=functools.cmp_to_key(lambda a, b: cmp(lower(a), lower(b))))
    for s in subs:
        p = folder + b"/" + s
        has = any(os.path.isdir(os.path.join(p, n)) for n in os.listdir(p))
        out.append(b"%d F %d " % (depth, has) + s + b" " + p)
        tree(p, depth + 1, filt, out)
    for f in files:
        shown = f.rsplit(b".", 1)[0] if filt and b"." in f else f
        out.append(b"%d f 1 " % depth + shown + b" " + folder + b"/" + f)


if sys.argv[1] == "sort":
    names = [bytes.fromhex(line) for line in sys.stdin.read().split()]
    names.sort(key=functools.cmp_to_key(cmp))
    print("\n".join(n.hex() for n in names))
else:
    out = []
    tree(os.fsencode(sys.argv[2]), 1, os.fsencode(sys.argv[3]), out)
    sys.stdout.write("".join(line.hex() + "\n" for line in out))
