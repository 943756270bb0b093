# Independent reader of a saved preset: line-end counts, then every element with its path and
# attributes in document order (values as Python literals).
import sys
import xml.etree.ElementTree as ET

raw = open(sys.argv[1], "rb").read()
print("lines", raw.count(b"\r\n"), raw.count(b"\n"))
root = ET.fromstring(raw)


def walk(element, path):
    here = path + "/" + element.tag
    print(here, " ".join("%s=%r" % (k, v) for k, v in element.attrib.items()))
    for child in element:
        walk(child, here)


walk(root, "")
