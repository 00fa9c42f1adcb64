#!/usr/bin/env python3
"""Reads a graphics journal (opcode byte, little-endian word of argument
bytes, the arguments) and prints one line per record: the opcode's name and
its arguments as signed words, points as (x,y), texts quoted. Exits 1 on a
record that runs past the end."""
import struct
import sys

NAMES = {
    98: "TextMatrix", 99: "TextHeight", 100: "Reset", 101: "Identity", 102: "Save", 103: "Restore",
    104: "Viewport", 105: "Classify", 106: "Translate", 107: "Scale", 108: "Matrix", 109: "ClipApply",
    110: "ClipSet", 113: "Rectangle", 114: "Marker", 115: "Arrowhead", 116: "Point", 117: "Bezier",
    118: "FontSelect", 119: "FontReset", 120: "CursorOrBitmap", 121: "Text", 123: "PageNext",
    124: "PageEnd", 125: "PathBegin", 126: "PathEnd", 127: "PathClose", 128: "MoveTo", 129: "LineTo",
    131: "FillColour", 132: "FillBackground", 133: "FillPattern", 134: "LineColour", 135: "LineStyle",
    136: "LineWidth", 137: "TextAttrs", 138: "Picture", 139: "AreaFill",
}
# Argument layouts: w a word, p a point (x in the high word), d a 32-bit value.
LAYOUT = {
    101: "w", 104: "wwwww", 106: "ww", 107: "pww", 108: "dddddd", 110: "wwww", 113: "ppw",
    114: "wwwww", 115: "wpp", 116: "p", 117: "ppp", 118: "ww", 120: "pww", 126: "w", 128: "p",
    129: "p", 131: "w", 132: "w", 133: "w", 134: "w", 135: "w", 136: "w", 98: "wwwww", 99: "w",
    137: "wwwwww", 139: "wwpp",
}


def args(op, b):
    if op == 121:
        x, y = point(b[:4])
        return ["(%d,%d)" % (x, y), repr(b[4:b.index(0, 4)].decode("latin-1"))]
    if op == 138:
        return ["kind=%d" % struct.unpack_from("<h", b)[0], "bytes=%d" % (len(b) - 2)]
    out, at = [], 0
    for f in LAYOUT.get(op, ""):
        if f == "w":
            out.append(str(struct.unpack_from("<h", b, at)[0]))
            at += 2
        elif f == "d":
            out.append(str(struct.unpack_from("<i", b, at)[0]))
            at += 4
        else:
            out.append("(%d,%d)" % point(b[at:at + 4]))
            at += 4
    if at != len(b):
        raise ValueError("opcode %d has %d argument bytes, its layout %d" % (op, len(b), at))
    return out


def point(b):
    v = struct.unpack("<I", b)[0]
    x, y = v >> 16, v & 0xFFFF
    return (x - 65536 if x >= 32768 else x, y - 65536 if y >= 32768 else y)


def main(path):
    data = open(path, "rb").read()
    at = 0
    while at < len(data):
        if at + 3 > len(data):
            sys.exit(1)
        op, n = data[at], struct.unpack_from("<H", data, at + 1)[0]
        body = data[at + 3:at + 3 + n]
        if len(body) != n:
            sys.exit(1)
        print(" ".join([NAMES.get(op, "op%d" % op)] + args(op, body)))
        at += 3 + n


if __name__ == "__main__":
    main(sys.argv[1])
