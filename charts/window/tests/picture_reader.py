#!/usr/bin/env python3
# Reads a saved chart picture with nothing but the standard library and
# prints what it holds, one fact a line:
#   PNG: size, then "colour RRGGBB count" for every colour of the pixels.
#   SVG: size, then "fill RRGGBB" for every filled shape's colour and
#        "text ..." for every text.
#   PIC: size, then "figure colour n x,y ..." per filled figure, "line
#        colour x,y x,y" per line and "text colour ..." per text.
# Any fault of the format (bad signature, CRC, header, opcode) ends with
# a message and exit code 1.
import struct
import sys
import zlib
import xml.etree.ElementTree as ET


def fail(why):
    print("bad:", why)
    sys.exit(1)


def png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("signature")
    at = 8
    idat = b""
    width = height = 0
    while at < len(data):
        if at + 8 > len(data):
            fail("truncated chunk")
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        crc, = struct.unpack(">I", data[at + 8 + n:at + 12 + n])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail("crc of " + kind.decode())
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("pixel format %d/%d" % (depth, colour))
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    prev = bytearray(stride)
    counts = {}
    pos = 0
    for _ in range(height):
        f = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
            elif f != 0:
                fail("filter %d" % f)
        for x in range(width):
            rgb = "%02X%02X%02X" % tuple(line[x * bpp:x * bpp + 3])
            counts[rgb] = counts.get(rgb, 0) + 1
        prev = line
    print("size %d %d" % (width, height))
    for rgb in sorted(counts):
        print("colour %s %d" % (rgb, counts[rgb]))


def svg_colour(text):
    text = text.strip()
    if text.startswith("rgb("):
        parts = text[4:-1].split(",")
        vals = []
        for p in parts:
            p = p.strip()
            vals.append(round(float(p[:-1]) * 2.55) if p.endswith("%") else int(float(p)))
        return "%02X%02X%02X" % tuple(vals)
    if text.startswith("#") and len(text) == 7:
        return text[1:].upper()
    return text


def svg(data):
    root = ET.fromstring(data)
    if not root.tag.endswith("svg"):
        fail("root " + root.tag)
    print("size %s %s" % (root.get("width").replace("pt", ""), root.get("height").replace("pt", "")))
    fills = set()
    for e in root.iter():
        style = e.get("style") or ""
        fill = e.get("fill")
        for part in style.split(";"):
            if part.strip().startswith("fill:"):
                fill = part.split(":", 1)[1]
        if fill and fill.strip() not in ("none",) and e.tag.endswith(("path", "rect")) and e.get("d") != "":
            fills.add(svg_colour(fill))
    for f in sorted(fills):
        print("fill", f)
    glyphs = sum(1 for e in root.iter() if e.tag.endswith("use"))
    print("glyphs", glyphs)


class Nibbles:
    def __init__(self, data, at):
        self.data = data
        self.pos = at * 2

    def nibble(self):
        if self.pos // 2 >= len(self.data):
            fail("end of file")
        b = self.data[self.pos // 2]
        v = (b >> 4) if self.pos % 2 == 0 else (b & 15)
        self.pos += 1
        return v

    def byte(self):
        return (self.nibble() << 4) | self.nibble()

    def word(self):
        return (self.byte() << 8) | self.byte()


def pic(data):
    if data[:4] != b"\x01\x02\x01\x00":
        fail("index header")
    count, = struct.unpack("<H", data[4:6])
    if count < 1:
        fail("no picture")
    first, = struct.unpack("<H", data[6:8])
    if data[first:first + 5] != b"\x44\x00\x00\x00\x00":
        fail("picture header")
    n = Nibbles(data, first + 5)
    print("size %d %d" % (n.word(), n.word()))
    colour = 1
    cur = (0, 0)
    while True:
        op = n.nibble()
        if op == 0:
            cur = (n.word(), n.word())
        elif op == 1:
            n.word()
            n.word()
        elif op == 2:
            to = (n.word(), n.word())
            print("line %d %d,%d %d,%d" % (colour, cur[0], cur[1], to[0], to[1]))
            cur = to
        elif op in (3, 13):
            figures = n.nibble() + 1
            for _ in range(figures):
                k = n.byte()
                pts = ["%d,%d" % (n.word(), n.word()) for _ in range(k + 1)]
                print("figure %d %d %s" % (colour, len(pts), " ".join(pts)))
        elif op == 4:
            n.word()
        elif op == 6:
            break
        elif op == 7:
            n.byte()
        elif op == 8:
            if n.pos % 2:
                n.nibble()
            n.byte()
            text = bytearray()
            while True:
                b = n.byte()
                if b == 0:
                    break
                text.append(b)
                if len(text) > 509:
                    fail("text too long")
            print("text %d %d,%d %s" % (colour, cur[0], cur[1], text.decode("latin-1")))
        elif op == 11:
            colour = n.byte() & 15
        elif op == 12:
            n.word()
            n.byte()
            n.byte()
        elif op in (5, 9, 10):
            pass
        else:
            fail("opcode %d" % op)


def main():
    path = sys.argv[1]
    data = open(path, "rb").read()
    kind = path.rsplit(".", 1)[-1].lower()
    if kind == "png":
        png(data)
    elif kind == "svg":
        svg(data)
    else:
        pic(data)


main()
