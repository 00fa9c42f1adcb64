#!/usr/bin/env python3
"""Writes classic format streams for the record reader's tests.

Each stream is a run of records: a type byte, a little-endian u16 length and
the body. Usage: classic_streams.py OUTPUT_FOLDER; one file per case, named
after it.
"""
import os
import random
import struct
import sys


def rec(kind, body):
    return struct.pack("<BH", kind, len(body)) + body


def font(n, attrs, style, quarter_points, line_code):
    return rec(2, struct.pack("<HHBBBB", n, 0, attrs, style, quarter_points, line_code))


def row(r, height, flag=False, flag_byte=0):
    return struct.pack("<HBB", 0x8000 | (0x2000 if flag else 0) | r, height, flag_byte)


def column(c, fmt):
    return struct.pack("<HH", c, fmt)


def rng(c0, s0, r0, c1, s1, r1):
    return struct.pack("<BBHBBH", c0, s0, r0, c1, s1, r1)


END = rec(0, b"")

# Format words: A is font 1 bold with colour code 2, B font 2 underlined with
# a bottom border, ITALIC_FONT1 uses font 1 alone.
FMT_A = 1 | 0x08 | (2 << 5)
FMT_B = 2 | 0x10 | 0x800
FMT_C = 3 | 0x1000 | (2 << 14)


def page_layout(width, height, paper, margins, flags, option, extra, header, footer, pad=b""):
    body = struct.pack("<HHB4HBB", width, height, paper, *margins, flags, option)
    body += rng(0, 0, 0, 255, 0, 1) + rng(0, 0, 0, 1, 0, 8191) + extra
    body += header + b"\0" + footer + b"\0" + pad
    return rec(10, body)


def widths(words):
    words = list(words) + [0] * (256 - len(words))
    return rec(5, struct.pack("<256H", *words))


def cases():
    c = {}
    c["first_is_cells"] = rec(4, row(5, 20)) + END
    c["font_serif_line40"] = font(1, 0, 3, 48, 40) + END
    c["font_serif_line48"] = font(1, 0, 3, 48, 48) + END
    c["font_line0"] = font(1, 0, 3, 48, 0) + END
    c["font_nine_then_zero"] = font(9, 0, 1, 80, 40) + font(0, 0, 4, 40, 40) + END
    c["font_short"] = rec(2, struct.pack("<HHBB", 1, 0, 0, 3)) + END
    c["widths"] = font(0, 0, 1, 40, 40) + widths(
        [0x8000 + 149, 0x8000 + 150, 0x8000 + 1049, 0x8000 + 1050, 1050, 0x8000 + 30000]) + END
    c["widths_short"] = font(0, 0, 1, 40, 40) + rec(5, b"\0" * 510) + END
    c["cells_runs"] = font(0, 0, 1, 40, 40) + rec(
        4, row(5, 20) + column(0, FMT_A) + column(3, FMT_B)) + END
    c["cells_zero_run"] = font(0, 0, 1, 40, 40) + rec(
        4, row(6, 0) + column(0, 0) + column(4, FMT_C)) + END
    c["cells_row_keeps_run"] = font(0, 0, 1, 40, 40) + rec(
        4, row(2, 18) + column(0, FMT_A) + row(7, 30, True, 0x80) + column(4, FMT_B)) + END
    c["cells_column_left"] = font(0, 0, 1, 40, 40) + rec(
        4, row(3, 14) + column(5, FMT_A) + column(2, FMT_B)) + END
    c["cells_colours"] = font(0, 0, 1, 40, 40) + rec(
        4, row(8, 14) + b"".join(column(k, k << 5) for k in range(8)) + column(8, 0x700)) + END
    c["cells_column_300"] = font(0, 0, 1, 40, 40) + rec(4, row(3, 14) + column(300, FMT_A)) + END
    c["cells_length_6"] = font(0, 0, 1, 40, 40) + rec(4, row(3, 14) + b"\0\0") + END
    c["cells_italic_font1"] = font(1, 1, 1, 40, 40) + rec(4, row(4, 14) + column(0, 1)) + END
    c["cells_font1_only"] = font(0, 0, 1, 40, 40) + rec(4, row(4, 14) + column(0, 1)) + END
    c["print_range_end"] = font(0, 0, 1, 40, 40) + rec(6, rng(1, 0, 2, 4, 0, 9)) + END
    c["print_range_no_end"] = font(0, 0, 1, 40, 40) + rec(6, rng(1, 0, 2, 4, 0, 9))
    breaks = bytearray(64)
    breaks[0] = 0x08        # column 1 (bit 3); column 0's bit 0 alone is no break
    breaks[0] |= 0x01
    breaks[63] = 0x80       # column 255
    c["page_breaks"] = font(0, 0, 1, 40, 40) + rec(8, bytes(breaks)) + END
    margins = (50, 60, 70, 80)
    c["page_layout"] = page_layout(850, 1100, 9, margins, 0xE5, 7, b"\0" * 7 + b"\x03",
                                   b"Head", b"Foot") + END
    c["page_layout_a4"] = page_layout(1, 1, 4, margins, 0x01, 7, b"\0" * 8, b"", b"") + END
    c["page_layout_long_header"] = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8,
                                               b"H" * 300, b"F") + END
    c["page_layout_too_wide"] = page_layout(6554, 1100, 9, margins, 0, 0, b"\0" * 8, b"", b"") + END
    c["page_layout_margin_too_wide"] = page_layout(850, 1100, 9, (50, 6600, 70, 80), 0, 0,
                                                   b"\0" * 8, b"", b"") + END
    # The length ends inside the header: the footer is not read from the
    # next record's bytes.
    cut = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"Head", b"Foot")
    body = cut[3:3 + 39 + 2]
    c["page_layout_cut"] = rec(10, body) + font(2, 0, 3, 48, 40) + END
    c["page_layout_padded"] = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"Head", b"Foot",
                                          pad=b"\x02\x08\x00junk") + font(2, 0, 3, 48, 40) + END
    c["page_layout_short"] = rec(10, b"\0" * 20) + END
    # A font library: a serif font 1 of 12 points and font 3 a face of its own.
    c["font_library"] = font(1, 0, 3, 48, 40) + rec(25, struct.pack("<H", 3) + b"Garamond\0") + END
    c["face_name"] = font(0, 0, 1, 40, 40) + rec(25, struct.pack("<H", 3) + b"Garamond\0") + END
    c["face_name_cut"] = font(0, 0, 1, 40, 40) + rec(25, struct.pack("<H", 3) + b"Gara") + \
        font(2, 0, 3, 48, 40) + END
    c["face_name_long"] = font(0, 0, 1, 40, 40) + rec(25, struct.pack("<H", 3) + b"Z" * 40 + b"\0") + END
    c["face_name_nine"] = font(0, 0, 1, 40, 40) + rec(25, struct.pack("<H", 9) + b"Nine\0") + END
    c["print_options"] = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"", b"") + \
        rec(26, struct.pack("<BH", 0xA1, 75)) + END
    c["print_options_padded"] = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"", b"") + \
        rec(26, struct.pack("<BH", 0x41, 60) + b"\x02\x00") + font(2, 0, 3, 48, 40) + END
    c["page_odd_bytes"] = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"", b"") + \
        rec(27, b"\x05") + rec(27, b"\x01\x02") + rec(26, struct.pack("<BH", 0, 90)) + END
    c["print_range_rows_past"] = font(0, 0, 1, 40, 40) + rec(6, rng(1, 0, 2, 4, 0, 9000)) + END
    c["print_range_reversed"] = font(0, 0, 1, 40, 40) + rec(6, rng(4, 0, 9, 1, 0, 2)) + END
    c["print_range_7"] = font(0, 0, 1, 40, 40) + rec(6, rng(1, 0, 2, 4, 0, 9)[:7]) + END
    c["page_breaks_63"] = font(0, 0, 1, 40, 40) + rec(8, bytes(63)) + END
    c["font_sizes"] = font(0, 0, 1, 40, 40) + rec(28, struct.pack("<HHH", 3, 72, 96)) + END
    c["font_sizes_page_library"] = page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"", b"") + \
        rec(28, struct.pack("<HHH", 3, 72, 96)) + END
    c["font_sizes_bad_length"] = font(0, 0, 1, 40, 40) + rec(28, struct.pack("<HH", 3, 72)) + END
    c["skipped_types"] = font(0, 0, 1, 40, 40) + rec(1, b"abc") + rec(17, b"\x00" * 9) + \
        rec(27, b"\x05") + font(4, 0, 3, 48, 40) + END
    c["graphic"] = font(0, 0, 1, 40, 40) + rec(9, b"C:\\PICS\\LOGO.PIC".ljust(65, b"\0") +
                                               rng(1, 0, 1, 3, 0, 4)) + END
    c["graphic_no_range"] = font(0, 0, 1, 40, 40) + rec(9, b"PLAIN.PIC".ljust(65, b"\0") +
                                                        rng(255, 0, 0, 0, 0, 0)) + END
    c["graphic_short"] = font(0, 0, 1, 40, 40) + rec(9, b"X.PIC\0") + END
    # A whole stream of every kind, the source of the damaged ones.
    full = (font(1, 1, 3, 48, 40) + rec(25, struct.pack("<H", 2) + b"Garamond\0") +
            rec(4, row(5, 20) + column(0, FMT_A) + column(3, FMT_B)) +
            widths([0x8000 + 1050] * 4) + rec(6, rng(1, 0, 2, 4, 0, 9)) + rec(8, bytes(breaks)) +
            page_layout(850, 1100, 9, margins, 0, 0, b"\0" * 8, b"Head", b"Foot") +
            rec(26, struct.pack("<BH", 0xA1, 75)) + rec(28, struct.pack("<HHH", 3, 72, 96)))
    c["full_no_end"] = full
    c["full"] = full + END
    # A selected record that claims more than the stream holds.
    c["length_past_end"] = font(0, 0, 1, 40, 40) + struct.pack("<BH", 5, 512) + b"\x10\x80" * 10
    c["unknown_past_end"] = font(0, 0, 1, 40, 40) + struct.pack("<BH", 200, 60000) + b"abc"
    c["header_cut"] = font(0, 0, 1, 40, 40) + b"\x05\x00"
    rnd = random.Random(48)
    for i in range(40):
        c["random_%02d" % i] = struct.pack("<BH", rnd.choice((1, 2, 10)), rnd.randrange(0, 80)) + \
            bytes(rnd.randrange(256) for _ in range(rnd.randrange(0, 600)))
    for i in range(20):
        data = bytearray(full + END)
        for _ in range(rnd.randrange(1, 8)):
            data[rnd.randrange(3, len(data))] = rnd.randrange(256)
        c["flipped_%02d" % i] = bytes(data)
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in cases().items():
        with open(os.path.join(out, name + ".fmc"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
