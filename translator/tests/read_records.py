#!/usr/bin/env python3
"""Reads a version-4 file of the other vendor's format record by record.

Prints one line per record: its name and its fields, texts decoded from
code page 1252. With --check it also follows what the file points at: the
BUNDLESOFFSET to the first BUNDLEHEADER, each BUNDLEHEADER's length to the
end of its sheet, each INDEX slot to the ROW record of its 32-row block,
each ROW's cell offset to the first cell of its row, and no record longer
than 2,080 bytes; it prints "check ok" or the faults and exits with 1.
With --mask, generated external names (a letter, "C" and seven digits)
read as "?C???????" so that expected bytes can be compared."""
import re
import struct
import sys

NAMES = {
    0x0409: "BOF", 0x000A: "EOF", 0x020B: "INDEX", 0x0042: "CODEPAGE", 0x000C: "CALCCOUNT",
    0x000D: "CALCMODE", 0x0010: "DELTA", 0x0011: "ITERATION", 0x0012: "PROTECT", 0x002A: "PRINTHEADERS",
    0x002B: "PRINTGRIDLINES", 0x0082: "GRIDSET", 0x0225: "DEFAULTROWHEIGHT", 0x001B: "HORIZONTALPAGEBREAKS",
    0x001A: "VERTICALPAGEBREAKS", 0x0231: "FONT", 0x0014: "HEADER", 0x0015: "FOOTER", 0x0083: "HCENTER",
    0x0084: "VCENTER", 0x0026: "LEFTMARGIN", 0x0027: "RIGHTMARGIN", 0x0028: "TOPMARGIN",
    0x0029: "BOTTOMMARGIN", 0x00A1: "SETUP", 0x0016: "EXTERNCOUNT", 0x0017: "EXTERNSHEET",
    0x0223: "EXTERNNAME", 0x0059: "XCT", 0x005A: "CRN", 0x0056: "BUILTINFMTCOUNT", 0x041E: "FORMAT",
    0x0218: "NAME", 0x0443: "XF", 0x0293: "STYLE", 0x0092: "PALETTE", 0x0055: "DEFCOLWIDTH",
    0x007D: "COLINFO", 0x0200: "DIMENSIONS", 0x0208: "ROW", 0x0201: "BLANK", 0x0203: "NUMBER",
    0x0204: "LABEL", 0x0205: "BOOLERR", 0x0406: "FORMULA", 0x0207: "STRING", 0x003D: "WINDOW1",
    0x023E: "WINDOW2", 0x00A0: "SCL", 0x001D: "SELECTION", 0x00AB: "GCW", 0x0099: "STANDARDWIDTH",
    0x005C: "WRITEACCESS", 0x0085: "BOUNDSHEET", 0x008E: "BUNDLESOFFSET", 0x008F: "BUNDLEHEADER",
    0x0038: "WORKSPACE",
}
CELLS = {0x0201, 0x0203, 0x0204, 0x0205, 0x0406}
MASK = False


def text8(b, at=0):
    n = b[at]
    return b[at + 1:at + 1 + n].decode("cp1252")


def masked(s):
    return re.sub(r"[A-P]C\d{7}", "?C???????", s) if MASK else s


def describe(number, b):
    name = NAMES.get(number, "%04X" % number)
    u16 = lambda at: struct.unpack_from("<H", b, at)[0]
    if number in (0x0203,):
        return "%s %d %d %d %r" % (name, u16(0), u16(2), u16(4), struct.unpack_from("<d", b, 6)[0])
    if number == 0x0204:
        n = u16(6)
        return "%s %d %d %d %r" % (name, u16(0), u16(2), u16(4), b[8:8 + n].decode("cp1252"))
    if number == 0x0201:
        return "%s %d %d %d" % (name, u16(0), u16(2), u16(4))
    if number == 0x0205:
        return "%s %d %d %d %d %d" % (name, u16(0), u16(2), u16(4), b[6], b[7])
    if number == 0x0406:
        return "%s %d %d %d %s %04X %s" % (name, u16(0), u16(2), u16(4), b[6:14].hex(), u16(14),
                                           b[18:18 + u16(16)].hex())
    if number == 0x0207:
        return "%s %r" % (name, b[2:2 + u16(0)].decode("cp1252"))
    if number == 0x0208:
        return "%s %d %d %d %04X %d %04X %d" % (name, u16(0), u16(2), u16(4), u16(6), u16(10), u16(12), u16(14))
    if number in (0x041E,):
        return "%s %r" % (name, text8(b, 2))
    if number in (0x0085, 0x0014, 0x0015):
        return "%s %r" % (name, text8(b, 0))
    if number == 0x008F:
        return "%s %d %r" % (name, struct.unpack_from("<I", b, 0)[0], text8(b, 4))
    if number == 0x0218:
        n = b[3]
        return "%s %04X %d %r %s" % (name, u16(0), b[2], masked(b[6:6 + n].decode("cp1252")),
                                     b[6 + n:6 + n + u16(4)].hex())
    if number == 0x0223:
        n = b[2]
        return "%s %r %s" % (name, masked(b[3:3 + n].decode("cp1252")), b[3 + n + 2:].hex())
    if number == 0x005A:
        return "%s %d %d %d %d" % (name, b[0], b[1], u16(2), len(b) + 4)
    if number == 0x0017:
        return "%s %r" % (name, text8(b, 0))
    if number in (0x0026, 0x0027, 0x0028, 0x0029, 0x0010):
        return "%s %r" % (name, struct.unpack_from("<d", b, 0)[0])
    if number == 0x0231:
        return "%s %d %04X %04X %r" % (name, u16(0), u16(2), u16(4), text8(b, 6))
    if number == 0x007D:
        return "%s %d %d %04X %d %d" % (name, u16(0), u16(2), u16(4), u16(6), u16(8))
    if number == 0x0293 and not u16(0) & 0x8000:
        # A user style: its XF and its name.
        return "%s %d %r" % (name, u16(0) & 0xFFF, text8(b, 2))
    if number == 0x005C:
        return "%s %r" % (name, text8(b, 0))
    if number == 0x020B:
        slots = [struct.unpack_from("<I", b, 12 + 4 * i)[0] for i in range((len(b) - 12) // 4)]
        return "%s %d %d %d %d %s" % (name, struct.unpack_from("<I", b, 0)[0], u16(4), u16(6),
                                      struct.unpack_from("<I", b, 8)[0], slots)
    if len(b) in (2, 4, 6, 8, 10) and number != 0x00AB:
        return "%s %s" % (name, " ".join("%d" % u16(i) for i in range(0, len(b), 2)))
    return "%s %s" % (name, b.hex())


def records(data):
    at = 0
    out = []
    while at + 4 <= len(data):
        number, length = struct.unpack_from("<HH", data, at)
        out.append((at, number, data[at + 4:at + 4 + length]))
        at += 4 + length
    return out


def check(data, recs):
    faults = []
    by_at = {at: (number, body) for at, number, body in recs}
    for at, number, body in recs:
        if len(body) + 4 > 2080:
            faults.append("record %s at %d is %d bytes long" % (NAMES.get(number, number), at, len(body) + 4))
    # Bundles.
    heads = [(at, body) for at, number, body in recs if number == 0x008F]
    for at, number, body in recs:
        if number == 0x008E:
            where = struct.unpack_from("<I", body, 0)[0]
            if not heads or where != heads[0][0]:
                faults.append("BUNDLESOFFSET %d is not the first BUNDLEHEADER" % where)
    for i, (at, body) in enumerate(heads):
        length = struct.unpack_from("<I", body, 0)[0]
        start = at + 4 + len(body)
        # The sheet's records end with its EOF.
        end = None
        for rat, number, rbody in recs:
            if rat >= start and number == 0x000A:
                end = rat + 4
                break
        if end is None or length != end - start:
            faults.append("BUNDLEHEADER %d has length %d, the sheet takes %s" % (i, length, end and end - start))
    # Sheets: each BOF of a worksheet with its INDEX and ROW records.
    for bat, number, body in recs:
        if number != 0x0409 or struct.unpack_from("<H", body, 2)[0] != 0x0010:
            continue
        sheet = [r for r in recs if r[0] >= bat]
        end = next(i for i, r in enumerate(sheet) if r[1] == 0x000A)
        sheet = sheet[:end + 1]
        index = next((r for r in sheet if r[1] == 0x020B), None)
        if index is None:
            faults.append("sheet at %d has no INDEX" % bat)
            continue
        ib = index[2]
        first, last = struct.unpack_from("<HH", ib, 4)
        slots = [struct.unpack_from("<I", ib, 12 + 4 * i)[0] for i in range((len(ib) - 12) // 4)]
        for k, slot in enumerate(slots):
            rec = by_at.get(bat + slot)
            if rec is None or rec[0] != 0x0208:
                faults.append("INDEX slot %d of sheet at %d leads to no ROW" % (k, bat))
                continue
            row = struct.unpack_from("<H", rec[1], 0)[0]
            if not first + 32 * k <= row < first + 32 * (k + 1):
                faults.append("INDEX slot %d leads to row %d" % (k, row))
        rows = [r for r in sheet if r[1] == 0x0208]
        # Blocks: runs of ROW records.
        i = 0
        while i < len(rows):
            block = [rows[i]]
            while i + 1 < len(rows) and rows[i + 1][0] == block[-1][0] + 4 + len(block[-1][2]):
                i += 1
                block.append(rows[i])
            i += 1
            base = block[0][0] + 4 + len(block[0][2])
            cells_at = None
            for j, (rat, _, rbody) in enumerate(block):
                offset = struct.unpack_from("<H", rbody, 10)[0]
                if offset == 0 and j > 0:
                    continue
                cells_at = (base if j == 0 else cells_at) + offset
                cell = by_at.get(cells_at)
                row = struct.unpack_from("<H", rbody, 0)[0]
                if cell is None or cell[0] not in CELLS or struct.unpack_from("<H", cell[1], 0)[0] != row:
                    faults.append("ROW %d's offset %d leads to no cell of its row" % (row, offset))
    return faults


def main():
    global MASK
    args = sys.argv[1:]
    checking = "--check" in args
    MASK = "--mask" in args
    path = [a for a in args if not a.startswith("--")][0]
    data = open(path, "rb").read()
    recs = records(data)
    for at, number, body in recs:
        print(masked(describe(number, body)))
    if checking:
        faults = check(data, recs)
        for f in faults:
            print("fault:", f)
        if faults:
            sys.exit(1)
        print("check ok")


if __name__ == "__main__":
    main()
