#!/usr/bin/env python3
"""Reads the data of a recorded picture (a 20-byte header, then the graphics
journal's records) or, with --file, a journal file recording (the word 2002
first), and prints the header and one line per record: the opcode, its
argument count and, for texts, the text. Exits 1 on a record that runs past
the end of the data."""
import struct
import sys


def records(data, at):
    out = []
    while at < len(data):
        op = data[at]
        if op == 138:
            if at + 11 > len(data):
                sys.exit(1)
            length, kind, lo, hi = struct.unpack_from("<IHHH", data, at + 1)
            if at + 5 + length > len(data) or lo + (hi << 16) != length - 6:
                sys.exit(1)
            header_size, width, height = struct.unpack_from("<Iii", data, at + 11)
            out.append("138 kind=%d size=%d dib=%dx%d" % (kind, length - 6, width, height))
            at += 5 + length
            continue
        if at + 3 > len(data):
            sys.exit(1)
        (n,) = struct.unpack_from("<H", data, at + 1)
        args = data[at + 3:at + 3 + n]
        if len(args) != n:
            sys.exit(1)
        if op == 121:
            text = args[4:args.index(0, 4)].decode("latin-1")
            out.append("121 %d %r" % (n, text))
        elif op == 122:
            width, height = struct.unpack_from("<hh", args)
            out.append("122 %d width=%d height=%d" % (n, width, height))
        else:
            out.append("%d %d" % (op, n))
        at += 3 + n
    return out


def main(argv):
    data = open(argv[-1], "rb").read()
    if "--file" in argv:
        (word,) = struct.unpack_from("<H", data)
        print("word %d" % word)
        lines = records(data, 2)
    else:
        width, height, fl, ft, fr, fb, sheet, flags, largest = struct.unpack_from("<HHhhhhhHI", data)
        print("picture %d %d sheet=%d flags=%d" % (width, height, sheet, flags))
        lines = records(data, 20)
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv)
