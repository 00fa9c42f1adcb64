#!/usr/bin/env python3
"""What the cell-format property codes answer, worked out from the cells'
style records and fonts alone.

    propmodel.py SEED

writes one random case: the fonts, the cells of a small block of sheet 0
with their style records, the selection (ranges, or the cell pointer alone)
and, for every code, the answer expected over that selection:

    font ID SIZE ESCAPEMENT ORIENTATIONCODE COLOURFLAGS STYLEFLAGS TEXTCOLOUR FACE
    cell COLUMN ROW FONTID UNDERLINE B2 B3 ... B13
    pointer COLUMN ROW
    range C0 R0 C1 R1
    expect CODE VALUE          (a word, signed)
    expect 65 face FACE | expect 65 nothing
"""
import random
import sys

DEFAULT_TEXT = 255        # the program's default text colour
DEFAULT_BACKGROUND = 15   # and background
FACES = ["Arial", "Times New Roman", "Courier New"]
COLUMNS, ROWS = 6, 6


def fonts(rng):
    out = []
    for i in range(rng.randint(1, 4)):
        out.append(dict(id=i, size=rng.choice([10, 12, 14]), esc=rng.choice([0, 0, 300, 900]),
                        orient=rng.choice([0, 0, 1, 4]) << 5, colourFlags=rng.choice([0, 1]),
                        style=rng.randint(0, 7), colour=rng.choice([3, 7, 12]), face=rng.choice(FACES)))
    # Fonts that differ only in their colour.
    if rng.random() < 0.3 and len(out) > 1:
        twin = dict(out[0])
        twin["id"], twin["colourFlags"], twin["colour"] = len(out), 1, (out[0]["colour"] + 1) % 16
        out.append(twin)
    return out


def style_bytes(rng):
    b = [0] * 14
    pick = lambda *choices: rng.choice(choices)
    b[2], b[3] = pick(0, 4, 9), pick(0, 5, 11)
    b[4] = pick(0, 1, 2, 3) | (pick(0, 0, 1, 5) << 2)
    b[5] = pick(0, 1, 2) | (pick(0, 1, 2, 3, 5, 6) << 2)
    b[6] = pick(0, 1) | (pick(0, 1) << 3) | (pick(0, 1) << 4) | (pick(0, 0, 3) << 5 & 0xE0)
    b[7] = pick(0, 0, 2, 9) << 2
    b[8] = pick(0, 0, 4) | (pick(0, 0, 6) << 5 & 0xE0)
    b[9] = pick(0, 0, 1, 2) << 2
    b[10] = pick(0, 0, 1, 3) << 4 | pick(0, 0, 2)
    b[11] = pick(0, 0, 1, 4)
    return b


def word(b, at):
    return b[at] | b[at + 1] << 8


# Per code: what one cell answers (from its record b, underline field u and
# font f), whether a selection is scanned, and the answer when cells differ.
def borders(b):
    return [b[11] & 15, b[10] >> 4, b[10] & 15, (b[9] >> 2) & 15]


def colours(b):
    return [(word(b, 8) >> 5) & 31, b[8] & 31, (b[7] >> 2) & 31, (word(b, 6) >> 5) & 31]


def angle(f):
    code = f["orient"] >> 5
    if code != 4:
        return code
    return f["esc"] // 10 or 45


def font_colour(f):
    return f["colour"] if f["colourFlags"] & 1 else DEFAULT_TEXT


def alignment(b):
    return {1: 1, 2: 3, 3: 2, 5: 4}.get((b[5] >> 2) & 7, 0)


def first_nonzero(values, minus=0):
    for v in values:
        if v:
            return v - minus
    return 0


CODES = {
    529: (lambda b, u, f: f["size"], True, -1),
    530: (lambda b, u, f: angle(f), True, 45),
    801: (lambda b, u, f: f["style"] & 1, True, 2),
    802: (lambda b, u, f: f["style"] >> 1 & 1, True, 2),
    803: (lambda b, u, f: 1 if u else 0, True, 2),
    804: (lambda b, u, f: u - 1 if u else 0, True, -1),
    805: (lambda b, u, f: font_colour(f), True, -1),
    806: (lambda b, u, f: 1 if f["style"] & 7 == 0 else 0, True, 2),
    807: (lambda b, u, f: font_colour(f), False, None),
    850: (lambda b, u, f: 2 if any(borders(b)) else 0, True, 2),
    865: (lambda b, u, f: 2 if any(borders(b)) else 0, True, 2),
    851: (lambda b, u, f: 1 if borders(b)[0] else 0, True, 2),
    852: (lambda b, u, f: 1 if borders(b)[1] else 0, True, 2),
    853: (lambda b, u, f: 1 if borders(b)[2] else 0, True, 2),
    854: (lambda b, u, f: 1 if borders(b)[3] else 0, True, 2),
    855: (lambda b, u, f: b[6] >> 4 & 1, True, 2),
    856: (lambda b, u, f: alignment(b), True, -1),
    857: (lambda b, u, f: b[6] >> 3 & 1, True, 2),
    858: (lambda b, u, f: b[5] & 3 if b[5] & 3 in (1, 2) else 0, True, -1),
    859: (lambda b, u, f: b[6] & 1, True, 2),
    861: (lambda b, u, f: first_nonzero(borders(b), 1), False, None),
    862: (lambda b, u, f: b[2] if b[4] & 2 else DEFAULT_TEXT, True, -1),
    863: (lambda b, u, f: b[3] if b[4] & 1 else DEFAULT_BACKGROUND, True, -1),
    864: (lambda b, u, f: (b[4] >> 2) or 2, True, -1),
    866: (lambda b, u, f: first_nonzero(colours(b)), False, None),
    870: (lambda b, u, f: f["orient"] >> 5, True, -1),
    871: (lambda b, u, f: b[2] if b[4] & 2 else DEFAULT_TEXT, False, None),
    872: (lambda b, u, f: b[3] if b[4] & 1 else DEFAULT_BACKGROUND, False, None),
    873: (lambda b, u, f: (b[4] >> 2) or 2, False, None),
    874: (lambda b, u, f: borders(b)[0] - 1, True, -1),
    875: (lambda b, u, f: borders(b)[1] - 1, True, -1),
    876: (lambda b, u, f: borders(b)[3] - 1, True, -1),
    877: (lambda b, u, f: borders(b)[2] - 1, True, -1),
    878: (lambda b, u, f: colours(b)[0], True, -1),
    879: (lambda b, u, f: colours(b)[1], True, -1),
    880: (lambda b, u, f: colours(b)[2], True, -1),
    881: (lambda b, u, f: colours(b)[3], True, -1),
}


def main():
    rng = random.Random(int(sys.argv[1]))
    fs = fonts(rng)
    cells = {}
    for c in range(COLUMNS):
        for r in range(ROWS):
            # Neighbouring cells often look alike, so that a selection of
            # equal cells turns up as well as a mixed one.
            if rng.random() < 0.6 and (c, r) != (0, 0):
                cells[(c, r)] = cells[(c, r - 1)] if r > 0 else cells[(c - 1, r)]
            else:
                cells[(c, r)] = (rng.choice(fs)["id"], rng.choice([0, 0, 1, 3]), style_bytes(rng))
    for f in fs:
        print("font", f["id"], f["size"], f["esc"], f["orient"], f["colourFlags"], f["style"], f["colour"],
              f["face"])
    for (c, r), (fid, u, b) in sorted(cells.items()):
        print("cell", c, r, fid, u, *b[2:])
    pointer = (rng.randrange(COLUMNS), rng.randrange(ROWS))
    print("pointer", *pointer)
    ranges = []
    if rng.random() < 0.75:
        for _ in range(rng.randint(1, 3)):
            c0, c1 = sorted(rng.randrange(COLUMNS) for _ in range(2))
            r0, r1 = sorted(rng.randrange(ROWS) for _ in range(2))
            if rng.random() < 0.4:
                c1, r1 = c0, r0 + rng.randint(0, 1)
                r1 = min(r1, ROWS - 1)
            ranges.append((c0, r0, c1, r1))
    for rg in ranges:
        print("range", *rg)
    # The selection's current range is the last one added; its first cell
    # is the first cell.
    font_by_id = {f["id"]: f for f in fs}
    if ranges:
        first = (ranges[-1][0], ranges[-1][1])
        selected = [(c, r) for (c0, r0, c1, r1) in ranges for c in range(c0, c1 + 1) for r in range(r0, r1 + 1)]
    else:
        first = pointer
        selected = [pointer]
    multiple = bool(ranges)

    def value(code, cell):
        fid, u, b = cells[cell]
        return CODES[code][0](b, u, font_by_id[fid])

    for code, (fn, scan, mixed) in sorted(CODES.items()):
        v = value(code, first)
        if scan and multiple and any(value(code, cell) != v for cell in selected):
            v = mixed
        if code == 855 and not multiple:
            v = 2
        print("expect", code, v & 0xFFFF)
    faces = {font_by_id[cells[cell][0]]["face"] for cell in (selected if multiple else [first])}
    if len(faces) == 1:
        print("expect 65 face", faces.pop())
    else:
        print("expect 65 nothing")


if __name__ == "__main__":
    main()
