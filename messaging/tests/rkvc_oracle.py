# Oracle of the remote value message tests. Each stdin line is "<python expression>\t<hex bytes>".
# The bytes are read by python3-msgpack with every map as its list of (key, value) pairs, so key
# order and repeated keys show; for each line it prints "ok" when that equals the expression, else
# the decoded value. An empty expression stands for an empty payload.
import sys

import msgpack


def B(text):
    return bytes.fromhex(text)


for line in sys.stdin.read().splitlines():
    expression, ours = line.split("\t")
    data = bytes.fromhex(ours)
    if expression == "":
        print("ok" if data == b"" else "not-empty:" + ours)
        continue
    unpacker = msgpack.Unpacker(object_pairs_hook=list, raw=False, strict_map_key=False)
    unpacker.feed(data)
    values = list(unpacker)
    decoded = values[0] if len(values) == 1 else ("values", values)
    print("ok" if decoded == eval(expression) else repr(decoded).replace("\n", " "))
