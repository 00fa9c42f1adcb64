#!/usr/bin/env python3
"""Writes the workbooks the translator tests open: the other vendor's
format, versions 2 to 5, record by record with struct, and a version-5
workbook as the stream "Book" of a compound file (a minimal compound-file
writer of our own below). Usage: write_fixtures.py OUTDIR"""
import os
import struct
import sys


def rec(number, body=b""):
    return struct.pack("<HH", number, len(body)) + body


def bof(version, kind):
    number = {2: 0x0009, 3: 0x0209, 4: 0x0409, 5: 0x0809}[version]
    if version == 2:
        return rec(number, struct.pack("<HH", 2, kind))
    if version in (3, 4):
        return rec(number, struct.pack("<HHH", version * 0x100, kind, 0))
    return rec(number, struct.pack("<HHHH", 0x0500, kind, 0, 1993))


EOF_ = rec(0x000A)


def dims(version, rows, cols):
    if version == 2:
        return rec(0x0000, struct.pack("<HHHH", 0, rows, 0, cols))
    return rec(0x0200, struct.pack("<HHHHH", 0, rows, 0, cols, 0))


def attr(version):
    # Version 2 cells carry three attribute bytes, later ones an XF index.
    return b"\x00\x00\x00" if version == 2 else struct.pack("<H", 15)


def number(version, row, col, value):
    return rec(0x0003 if version == 2 else 0x0203, struct.pack("<HH", row, col) + attr(version) + struct.pack("<d", value))


def label(version, row, col, text):
    raw = text.encode("cp1252")
    if version == 2:
        return rec(0x0004, struct.pack("<HH", row, col) + attr(2) + struct.pack("<B", len(raw)) + raw)
    return rec(0x0204, struct.pack("<HH", row, col) + attr(version) + struct.pack("<H", len(raw)) + raw)


def boolerr(version, row, col, value, is_error):
    return rec(0x0005 if version == 2 else 0x0205, struct.pack("<HH", row, col) + attr(version) + struct.pack("<BB", value, is_error))


def blank(version, row, col):
    return rec(0x0001 if version == 2 else 0x0201, struct.pack("<HH", row, col) + attr(version))


def integer2(row, col, value):
    return rec(0x0002, struct.pack("<HH", row, col) + attr(2) + struct.pack("<H", value))


def rk_of(value):
    if float(value).is_integer() and -(1 << 29) <= value < (1 << 29):
        return ((int(value) << 2) | 2) & 0xFFFFFFFF
    hundred = value * 100
    if float(hundred).is_integer() and -(1 << 29) <= hundred < (1 << 29):
        return ((int(hundred) << 2) | 3) & 0xFFFFFFFF
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    return (bits >> 32) & 0xFFFFFFFC


def rk(row, col, value):
    return rec(0x027E, struct.pack("<HHHI", row, col, 15, rk_of(value)))


def mulrk(row, col, values):
    body = struct.pack("<HH", row, col)
    for v in values:
        body += struct.pack("<HI", 15, rk_of(v))
    return rec(0x00BD, body + struct.pack("<H", col + len(values) - 1))


def mulblank(row, col, count):
    return rec(0x00BE, struct.pack("<HH", row, col) + struct.pack("<H", 15) * count + struct.pack("<H", col + count - 1))


def rstring(row, col, text):
    raw = text.encode("cp1252")
    return rec(0x00D6, struct.pack("<HHHH", row, col, 15, len(raw)) + raw + struct.pack("<B", 1) + b"\x00\x05")


# A formula's cached value: a number, or a special (text, boolean, error).
def cached(kind, value=0):
    if kind == "number":
        return struct.pack("<d", value)
    code = {"text": 0, "bool": 1, "error": 2}[kind]
    return struct.pack("<BBBBHH", code, 0, value, 0, 0, 0xFFFF)


TOKENS = b"\x1e\x01\x00"   # the integer 1: the value stands for the formula for now


def formula(version, row, col, kind, value=0):
    head = struct.pack("<HH", row, col) + attr(version) + cached(kind, value)
    if version == 2:
        return rec(0x0006, head + struct.pack("<BB", 0, len(TOKENS)) + TOKENS)
    if version == 3:
        return rec(0x0206, head + struct.pack("<HH", 0, len(TOKENS)) + TOKENS)
    if version == 4:
        return rec(0x0406, head + struct.pack("<HH", 0, len(TOKENS)) + TOKENS)
    return rec(0x0006, head + struct.pack("<HIH", 0, 0, len(TOKENS)) + TOKENS)


def note(row, col, text):
    raw = text.encode("cp1252")
    return rec(0x001C, struct.pack("<HHH", row, col, len(raw)) + raw)


def row(version, r, twips, hidden=False, custom=True):
    if version == 2:
        return rec(0x0008, struct.pack("<HHHHHBH", r, 0, 1, twips | (0 if custom else 0x8000), 0, 0, 0))
    flags = (0x20 if hidden else 0) | (0x40 if custom else 0) | 0x100
    return rec(0x0208, struct.pack("<HHHHHHH", r, 0, 1, twips, 0, 0, flags) + struct.pack("<H", 15))


def name5(text, tokens):
    raw = text.encode("cp1252")
    return rec(0x0018, struct.pack("<HBBHHHBBBB", 0, 0, len(raw), len(tokens), 0, 0, 0, 0, 0, 0) + raw + tokens)


def named_formula(row, col, index, value):
    # =Pris*2 with Pris the name of the index.
    tokens = b"\x23" + struct.pack("<H", index) + b"\x00" * 12 + b"\x1e\x02\x00\x05"
    head = struct.pack("<HH", row, col) + attr(5) + cached("number", value)
    return rec(0x0006, head + struct.pack("<HIH", 0, 0, len(tokens)) + tokens)


def array_part(row, col, first_row, first_col, value):
    # A cell of an array formula: its value, and a pointer to the array.
    tokens = b"\x01" + struct.pack("<HH", first_row, first_col)
    head = struct.pack("<HH", row, col) + attr(5) + cached("number", value)
    return rec(0x0006, head + struct.pack("<HIH", 0, 0, len(tokens)) + tokens)


def array5(first_row, last_row, first_col, last_col, tokens):
    return rec(0x0221, struct.pack("<HHBBHIH", first_row, last_row, first_col, last_col, 0, 0, len(tokens)) + tokens)


def shared_part(row, col, first_row, first_col, value):
    tokens = b"\x01" + struct.pack("<HH", first_row, first_col)
    head = struct.pack("<HH", row, col) + attr(5) + cached("number", value)
    return rec(0x0006, head + struct.pack("<HIH", 0x08, 0, len(tokens)) + tokens)


def shrfmla(first_row, last_row, first_col, last_col, tokens):
    return rec(0x04BC, struct.pack("<HHBBHH", first_row, last_row, first_col, last_col, 0, len(tokens)) + tokens)


def untranslatable(row, col, value):
    # A call of function 357, which no version has: the value stays.
    tokens = b"\x21" + struct.pack("<H", 357)
    head = struct.pack("<HH", row, col) + attr(5) + cached("number", value)
    return rec(0x0006, head + struct.pack("<HIH", 0, 0, len(tokens)) + tokens)


def formula_of(version, row, col, tokens, kind="number", value=0):
    head = struct.pack("<HH", row, col) + attr(version) + cached(kind, value)
    if version == 5:
        return rec(0x0006, head + struct.pack("<HIH", 0, 0, len(tokens)) + tokens)
    return rec(0x0406 if version == 4 else 0x0206, head + struct.pack("<HH", 0, len(tokens)) + tokens)


def t_ref(row, col):
    return b"\x24" + struct.pack("<HB", 0xC000 | row, col)


def t_area(row1, row2, col):
    return b"\x25" + struct.pack("<HHBB", 0xC000 | row1, 0xC000 | row2, col, col)


def t_int(value):
    return b"\x1e" + struct.pack("<H", value)


def t_str(text):
    raw = text.encode("cp1252")
    return b"\x17" + struct.pack("<B", len(raw)) + raw


def t_func(number):
    return b"\x21" + struct.pack("<H", number)


def t_funcvar(count, number):
    return b"\x22" + struct.pack("<BH", count, number)


def calls(version):
    """A1:A3 hold 1, 2, 3.14159; column B calls functions on them, with
    cached values of 0 (and a text "?") that only a recalculation mends:
    SUM(A1:A3), ROUND(A3,2), IF(A1>1,10,20), AVERAGE(A1:A3),
    MAX(A1,A2,A3,7), MID("Kalkyle",2,3) and INDEX(A1:A3,2,1)."""
    out = number(version, 0, 0, 1) + number(version, 1, 0, 2) + number(version, 2, 0, 3.14159)
    out += formula_of(version, 0, 1, t_area(0, 2, 0) + t_funcvar(1, 4))
    out += formula_of(version, 1, 1, t_ref(2, 0) + t_int(2) + t_func(27))
    out += formula_of(version, 2, 1, t_ref(0, 0) + t_int(1) + b"\x0d" + t_int(10) + t_int(20) + t_funcvar(3, 1))
    out += formula_of(version, 3, 1, t_area(0, 2, 0) + t_funcvar(1, 5))
    out += formula_of(version, 4, 1, t_ref(0, 0) + t_ref(1, 0) + t_ref(2, 0) + t_int(7) + t_funcvar(4, 7))
    out += formula_of(version, 5, 1, t_str("Kalkyle") + t_int(2) + t_int(3) + t_func(31), "text") + string(version, "?")
    out += formula_of(version, 6, 1, t_area(0, 2, 0) + t_int(2) + t_int(1) + t_funcvar(3, 29))
    return out


def string(version, text):
    raw = text.encode("cp1252")
    if version == 2:
        return rec(0x0007, struct.pack("<B", len(raw)) + raw)
    return rec(0x0207, struct.pack("<H", len(raw)) + raw)


def common_cells(v):
    """The same cells in every version (sheet-relative):
    A1 42 (integer), B1 3.25, C1 "Hei på deg", D1 TRUE, E1 #DIV/0!, F1 #N/A,
    G1 blank, A2 formula = 7.5, B2 formula "tekst", C2 formula FALSE,
    D2 formula #VALUE!"""
    out = b""
    out += integer2(0, 0, 42) if v == 2 else number(v, 0, 0, 42)
    out += number(v, 0, 1, 3.25)
    out += label(v, 0, 2, "Hei på deg")
    out += boolerr(v, 0, 3, 1, 0)
    out += boolerr(v, 0, 4, 0x07, 1)
    out += boolerr(v, 0, 5, 0x2A, 1)
    out += blank(v, 0, 6)
    out += formula(v, 1, 0, "number", 7.5)
    out += formula(v, 1, 1, "text") + string(v, "tekst")
    out += formula(v, 1, 2, "bool", 0)
    out += formula(v, 1, 3, "error", 0x0F)
    return out


def single_sheet(v, extra=b"", rows=2):
    return bof(v, 0x0010) + dims(v, rows, 7) + common_cells(v) + extra + EOF_


def v34_extras(v):
    return rk(2, 0, 12345) + rk(2, 1, 1.5) + rk(2, 2, -0.01)


def v5_sheet(cells, rows, cols=8):
    return bof(5, 0x0010) + dims(5, rows, cols) + cells + EOF_


def boundsheet(pos, name, hidden=0, kind=0):
    raw = name.encode("cp1252")
    return rec(0x0085, struct.pack("<IBBB", pos, hidden, kind, len(raw)) + raw)


def workbook5(sheets, date1904=False, extra_globals=b""):
    """sheets: list of (name, substream bytes, hidden, kind)."""
    def globals_part(offsets):
        g = bof(5, 0x0005) + extra_globals
        if date1904:
            g += rec(0x0022, struct.pack("<H", 1))
        for (name, _, hidden, kind), at in zip(sheets, offsets):
            g += boundsheet(at, name, hidden, kind)
        return g + EOF_
    size = len(globals_part([0] * len(sheets)))
    offsets = []
    at = size
    for _, data, _, _ in sheets:
        offsets.append(at)
        at += len(data)
    return globals_part(offsets) + b"".join(data for _, data, _, _ in sheets)


def chart_substream():
    return bof(5, 0x0020) + rec(0x1002, b"\x00" * 16) + EOF_


def embedded_chart():
    # An OBJ of type 5 (chart) and the chart's own substream after it.
    return rec(0x005D, struct.pack("<IHH", 1, 5, 1) + b"\x00" * 24) + chart_substream()


def big_rows():
    # The last rows of a sheet of 16,384 rows, on both of its host sheets.
    return number(5, 8191, 0, 8192) + number(5, 8192, 0, 8193) + number(5, 16383, 1, 16384)


def main_workbook5():
    first = v5_sheet(common_cells(5) + v34_extras(5) + mulrk(3, 0, [1, 2.5, 300000]) + mulblank(3, 3, 2) +
                     rstring(4, 0, "rik tekst") + embedded_chart() + number(5, 0, 7, 99) +
                     untranslatable(1, 4, 12) + note(0, 1, "Sjekk prisen") + note(0xFFFF, 0, "mer"), 6)
    return workbook5([
        ("Salg", first, 0, 0),
        ("Diagram1", chart_substream(), 0, 2),
        ("Skjult", v5_sheet(number(5, 0, 0, 5), 1), 1, 0),
        ("Stor", v5_sheet(big_rows(), 16384), 0, 0),
        ("Et navn som er langt", v5_sheet(label(5, 0, 0, "x"), 1), 0, 0),
        ("Makro1", bof(5, 0x0040) + number(5, 0, 0, 1) + EOF_, 0, 1),
    ], date1904=True)


def bundle4(sheets, extra_globals=b""):
    """A version-4 workbook bundle: the global part, then per sheet a
    BUNDLEHEADER (distance to the next one, name) and the sheet."""
    out = bof(4, 0x0100) + extra_globals
    for i, (name, data) in enumerate(sheets):
        raw = name.encode("cp1252")
        last = i == len(sheets) - 1
        distance = 0 if last else len(data)
        out += rec(0x008F, struct.pack("<IB", distance, len(raw)) + raw) + data
    return out + EOF_


# ---- A minimal compound file: one stream at the root -----------------------------
def compound(streams):
    """streams: list of (name, bytes), each at least 4096 bytes (no mini stream)."""
    sector = 512
    end, free, fat_mark = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    fat = [fat_mark]
    body = b""
    starts = []
    for _, data in streams:
        assert len(data) >= 4096
        padded = data + b"\x00" * (-len(data) % sector)
        n = len(padded) // sector
        first = len(fat)
        starts.append(first)
        fat += [first + i + 1 for i in range(n - 1)] + [end]
        body += padded
    dir_sector = len(fat)
    fat.append(end)
    assert len(fat) <= 128
    fat += [free] * (128 - len(fat))

    def entry(name, kind, child, start, size, left=free, right=free):
        raw = name.encode("utf-16-le") + b"\x00\x00"
        e = raw + b"\x00" * (64 - len(raw))
        e += struct.pack("<HBB", len(raw), kind, 1)
        e += struct.pack("<III", left, right, child)
        e += b"\x00" * 16 + struct.pack("<I", 0) + b"\x00" * 16
        e += struct.pack("<IIIxxxx", start, size, 0)[:8] + b"\x00" * 4
        return e

    # The children of the root, as a chain of right siblings.
    entries = [entry("Root Entry", 5, 1 if streams else free, end, 0)]
    for i, ((name, data), start) in enumerate(zip(streams, starts)):
        right = i + 2 if i + 1 < len(streams) else free
        entries.append(entry(name, 2, free, start, len(data), free, right))
    while len(entries) % 4:
        entries.append(b"\x00" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", free, free, free) + b"\x00" * 48)
    directory = b"".join(entries)
    assert len(directory) == sector
    header = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x00" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\x00" * 6
    header += struct.pack("<IIIIIIII", 0, 1, dir_sector, 0, 4096, end, 0, end) + struct.pack("<I", 0)
    header += struct.pack("<I", 0) + struct.pack("<I", free) * 108
    assert len(header) == 512
    return header + struct.pack("<128I", *fat) + body + directory


def pad(stream, size=4096):
    # Bytes past the workbook's last EOF are never read.
    return stream + b"\x00" * max(0, size - len(stream))


def colinfo(first, last, width, hidden=False):
    return rec(0x007D, struct.pack("<HHHHHH", first, last, width, 15, 1 if hidden else 0, 0))


def widths_sheet():
    # The widths of the edge cases, one column each, a hidden column and
    # the default width.
    cases = [0x0AB6, 0x0A00, 0x0AB5, 0x0AB7, 0x0001, 0xF500]
    cols = b"".join(colinfo(i, i, w) for i, w in enumerate(cases))
    return rec(0x0055, struct.pack("<H", 8)) + cols + colinfo(6, 7, 0x0C00, hidden=True) + colinfo(300, 310, 0x0C00)


ALIGNS = [(1, "venstre"), (2, "midt"), (3, "høyre"), (4, "fyll"), (0, "vanlig")]


def xf(version, align):
    if version == 5:
        return rec(0x00E0, struct.pack("<HHHHHHHH", 0, 0, 0, align, 0, 0, 0, 0))
    if version == 4:
        return rec(0x0443, struct.pack("<BBHBBHHH", 0, 0, 0, align, 0, 0, 0, 0))
    return rec(0x0243, struct.pack("<BBBBHHHH", 0, 0, 0, 0, align, 0, 0, 0))


def aligned_labels(version):
    out = b""
    for i, (align, text) in enumerate(ALIGNS):
        raw = text.encode("cp1252")
        if version == 2:
            out += rec(0x0004, struct.pack("<HHBBBB", i, 0, 0, 0, align, len(raw)) + raw)
        else:
            # Formats 16 and up carry the alignments.
            out += rec(0x0204, struct.pack("<HHHH", i, 0, 16 + i, len(raw)) + raw)
    return out


def formats(version):
    return b"".join(xf(version, 0) for _ in range(16)) + b"".join(xf(version, a) for a, _ in ALIGNS)


def too_many_sheets():
    sheets = [("S%d" % i, v5_sheet(number(5, 0, 0, i), 1), 0, 0) for i in range(257)]
    return workbook5(sheets)


def main(out):
    os.makedirs(out, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    put("V2.XLS", single_sheet(2))
    put("V3.XLS", single_sheet(3, v34_extras(3), 3))
    put("V4.XLS", single_sheet(4, v34_extras(4), 3))
    put("V4BIG.XLS", bof(4, 0x0010) + dims(4, 16384, 2) + number(4, 8191, 0, 1) + number(4, 8192, 0, 2) +
        number(4, 16383, 1, 3) + EOF_)
    put("BUNDLE.XLW", bundle4([
        ("Første", single_sheet(4, v34_extras(4), 3)),
        ("Andre", bof(4, 0x0010) + dims(4, 1, 1) + number(4, 0, 0, 2) + EOF_),
    ]))
    book = main_workbook5()
    put("V5.XLS", book)
    put("BOOK.XLS", compound([("Book", pad(book))]))

    # Damaged and refused files.
    small = workbook5([("Ark1", v5_sheet(number(5, 0, 0, 1) + number(5, 1, 0, 2), 2), 0, 0)])
    put("CUTBODY.XLS", small[:-9])
    put("CUTHEAD.XLS", small[:-2])
    short = workbook5([("Ark1", v5_sheet(rec(0x0203, struct.pack("<HH", 0, 0)) + number(5, 1, 0, 2), 2), 0, 0)])
    put("SHORT.XLS", short)
    long_ = workbook5([("Ark1", v5_sheet(rec(0x0203, struct.pack("<HHHd", 0, 0, 15, 6.5) + b"\x01" * 30) +
                                         number(5, 1, 0, 2), 2), 0, 0)])
    put("LONG.XLS", long_)
    joined = label(5, 0, 0, "a" * 8000) + rec(0x003C, b"b" * 8000) * 8 + number(5, 1, 0, 2)
    put("JOINED.XLS", workbook5([("Ark1", v5_sheet(joined, 2), 0, 0)]))
    put("INDEX1ST.XLW", bundle4([("Ark1", bof(4, 0x0010) + dims(4, 1, 1) + number(4, 0, 0, 1) + EOF_)],
                                  extra_globals=rec(0x020B, struct.pack("<IHHI", 0, 0, 1, 0))))
    put("NOBOOK.XLS", compound([("Workbook", pad(small))]))
    put("FILEPASS.XLS", bof(5, 0x0005) + rec(0x002F, b"\x00" * 4) + small[len(bof(5, 5)):])
    put("WRITEPRO.XLS", bof(4, 0x0010) + rec(0x0086) + dims(4, 1, 1) + number(4, 0, 0, 1) + EOF_)
    put("CHART.XLS", chart_substream())
    put("MANY.XLS", too_many_sheets())
    # Labels longer than a cell holds: cut at 513 bytes, never inside a
    # character (the program's form of "å" takes more than one byte).
    put("WIDTHS.XLS", workbook5([("Bredder", v5_sheet(widths_sheet() + number(5, 0, 0, 1), 1), 0, 0)]))
    put("WIDTHS2.XLS", bof(2, 0x0010) + dims(2, 1, 1) + rec(0x0055, struct.pack("<H", 12)) +
        rec(0x0024, struct.pack("<BBH", 1, 2, 0x0F00)) + number(2, 0, 0, 1) + EOF_)
    put("ALIGN2.XLS", bof(2, 0x0010) + dims(2, 5, 1) + aligned_labels(2) + EOF_)
    put("ALIGN4.XLS", bof(4, 0x0010) + dims(4, 5, 1) + formats(4) + aligned_labels(4) + EOF_)
    put("ALIGN5.XLS", workbook5([("Justert", v5_sheet(aligned_labels(5), 5), 0, 0)], extra_globals=formats(5)))
    put("MANUAL.XLS", bof(4, 0x0010) + dims(4, 1, 1) + rec(0x000D, struct.pack("<H", 0)) +
        rec(0x000C, struct.pack("<H", 70)) + number(4, 0, 0, 1) + EOF_)
    rows5 = row(5, 1, 255, hidden=True) + row(5, 2, 600) + row(5, 3, 249) + row(5, 4, 255, custom=False)
    put("ROWS5.XLS", workbook5([("Rader", v5_sheet(rows5 + number(5, 0, 0, 1), 5), 0, 0)]))
    put("ROWS2.XLS", bof(2, 0x0010) + dims(2, 5, 1) + row(2, 1, 0) + row(2, 2, 600) + row(2, 4, 255, custom=False) +
        number(2, 0, 0, 1) + EOF_)
    # Pris is $A$1 of the first sheet (a reference of the definition).
    pris = name5("Pris", b"\x24" + struct.pack("<HB", 0, 0))
    put("NAMED.XLS", workbook5([("Ark", v5_sheet(number(5, 0, 0, 4) + named_formula(1, 0, 1, 8), 2), 0, 0)],
                               extra_globals=pris))
    put("NONAME.XLS", workbook5([("Ark", v5_sheet(number(5, 0, 0, 4) + named_formula(1, 0, 2, 8), 2), 0, 0)],
                                extra_globals=pris))
    # {=A1:A2*2} in B1:B2, with the values the other program computed.
    area = b"\x25" + struct.pack("<HHBB", 0xC000, 0xC001, 0, 0)
    arr = number(5, 0, 0, 2) + number(5, 1, 0, 3) + array_part(0, 1, 0, 1, 4) + array5(0, 1, 1, 1, area + b"\x1e\x02\x00\x05") + \
        array_part(1, 1, 0, 1, 6)
    put("ARRAY.XLS", workbook5([("Matrise", v5_sheet(arr, 2), 0, 0)]))
    # =A1*2 shared by B1:B2: the column before, the same row, times 2.
    relative = b"\x2c" + struct.pack("<HB", 0xC000, 0xFF) + b"\x1e\x02\x00\x05"
    shared = number(5, 0, 0, 2) + number(5, 1, 0, 3) + shared_part(0, 1, 0, 1, 4) + \
        shrfmla(0, 1, 1, 1, relative) + shared_part(1, 1, 0, 1, 6)
    put("SHARED.XLS", workbook5([("Delt", v5_sheet(shared, 2), 0, 0)]))
    put("NOSHARED.XLS", workbook5([("Delt", v5_sheet(number(5, 0, 0, 2) + shared_part(0, 1, 0, 1, 4), 1), 0, 0)]))
    # =Andre!A1*2 on the first sheet, the second sheet after a sheet of
    # 16,384 rows (two host sheets).
    ref3d = b"\x3a" + struct.pack("<h", -1) + b"\x00" * 8 + struct.pack("<HHHB", 2, 2, 0, 0) + b"\x1e\x02\x00\x05"
    cross = struct.pack("<HH", 0, 0) + attr(5) + cached("number", 14)
    cross = rec(0x0006, cross + struct.pack("<HIH", 0, 0, len(ref3d)) + ref3d)
    put("CROSS.XLS", workbook5([("Første", v5_sheet(cross, 1), 0, 0), ("Stor", v5_sheet(big_rows(), 16384), 0, 0),
                                ("Andre", v5_sheet(number(5, 0, 0, 7), 1), 0, 0)]))
    put("CALLS4.XLS", bof(4, 0x0010) + dims(4, 7, 2) + calls(4) + EOF_)
    put("CALLS5.XLS", workbook5([("Kall", v5_sheet(calls(5), 7, 2), 0, 0)]))
    # References through the external sheet table: the sheet itself and a
    # file name that is another sheet's name. Version 5 by 3-D references
    # of a positive index, version 4 by sheet prefixes.
    externs = rec(0x0016, struct.pack("<H", 2)) + rec(0x0017, b"\x01\x02") + \
        rec(0x0017, struct.pack("<B", 7) + b"\x01\x09Andre")
    def ref3d(index, row, col):
        return b"\x3a" + struct.pack("<h", index) + b"\x00" * 8 + struct.pack("<HHHB", 0, 0, row, col)
    own = formula_of(5, 0, 1, ref3d(1, 1, 0) + t_int(1) + b"\x03", "number", 0)
    other = formula_of(5, 0, 0, ref3d(2, 0, 0) + t_int(2) + b"\x05", "number", 0)
    put("EXTERN5.XLS", workbook5([("Første", v5_sheet(externs + other + own + number(5, 1, 0, 5), 2), 0, 0),
                                  ("Andre", v5_sheet(number(5, 0, 0, 7), 1), 0, 0)]))
    def prefixed(index, row, col):
        return b"\x1a" + b"\x00" * 6 + struct.pack("<H", index) + b"\x00" * 2 + t_ref(row, col) + b"\x1b" + b"\x00" * 4
    own4 = formula_of(4, 0, 1, prefixed(1, 1, 0) + t_int(1) + b"\x03")
    other4 = formula_of(4, 0, 0, prefixed(2, 0, 0) + t_int(2) + b"\x05")
    put("EXTERN4.XLW", bundle4([
        ("Første", bof(4, 0x0010) + dims(4, 2, 2) + externs + other4 + own4 + number(4, 1, 0, 5) + EOF_),
        ("Andre", bof(4, 0x0010) + dims(4, 1, 1) + number(4, 0, 0, 7) + EOF_),
    ]))
    put("LONGTEXT.XLS", workbook5([("Tekster", v5_sheet(label(5, 0, 0, "a" * 600) + label(5, 1, 0, "a" * 510 + "åååå"), 2), 0, 0)]))


if __name__ == "__main__":
    main(sys.argv[1])
