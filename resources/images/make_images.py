#!/usr/bin/env python3
"""Draws the small pictures of QZWHEAP.DLL and of the launcher.

The files are committed; run this again only to change a picture:
    python3 resources/images/make_images.py
Pictures are 16-colour (the standard VGA palette) bitmaps, icons and
cursors in the usual Windows file formats; the sheet's drag cursors are
two-colour.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The 16 colours of the VGA palette, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DKRED, DKGREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)


class Canvas:
    def __init__(self, w, h, fill=WHITE):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]
        self.mask = [[0] * w for _ in range(h)]  # 1 = transparent

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c
            self.mask[y][x] = 0

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.put(x, y0, c)
            self.put(x, y1 - 1, c)
        for y in range(y0, y1):
            self.put(x0, y, c)
            self.put(x1 - 1, y, c)

    def clear(self):
        for y in range(self.h):
            for x in range(self.w):
                self.mask[y][x] = 1
                self.px[y][x] = BLACK


def dib4(c, height_factor=1, with_mask=False):
    """BITMAPINFOHEADER, palette and 4-bit rows (bottom-up); icons add the mask."""
    row = ((c.w * 4 + 31) // 32) * 4
    mrow = ((c.w + 31) // 32) * 4
    bits = bytearray()
    for y in range(c.h - 1, -1, -1):
        line = bytearray(row)
        for x in range(c.w):
            v = c.px[y][x] & 0xF
            line[x // 2] |= v << (0 if x & 1 else 4)
        bits += line
    mask = bytearray()
    if with_mask:
        for y in range(c.h - 1, -1, -1):
            line = bytearray(mrow)
            for x in range(c.w):
                if c.mask[y][x]:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += line
    size = len(bits) + len(mask)
    head = struct.pack('<IiiHHIIiiII', 40, c.w, c.h * height_factor, 1, 4, 0, size, 0, 0, 16, 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    return head + pal + bytes(bits) + bytes(mask)


def write_bmp(path, c):
    body = dib4(c)
    off = 14 + 40 + 64
    data = b'BM' + struct.pack('<IHHI', 14 + len(body), 0, 0, off) + body
    with open(path, 'wb') as f:
        f.write(data)


def write_icon(path, c, cursor=False, hotspot=(0, 0)):
    img = dib4(c, 2, True)
    kind = 2 if cursor else 1
    if cursor:
        entry = struct.pack('<BBBBHHII', c.w, c.h, 16, 0, hotspot[0], hotspot[1], len(img), 22)
    else:
        entry = struct.pack('<BBBBHHII', c.w, c.h, 16, 0, 1, 4, len(img), 22)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, kind, 1) + entry + img)


def write_mono_cursor(path, c, hotspot):
    """A two-colour cursor: white and black ink, the rest transparent."""
    row = ((c.w + 31) // 32) * 4
    bits = bytearray()
    mask = bytearray()
    for y in range(c.h - 1, -1, -1):
        line = bytearray(row)
        mline = bytearray(row)
        for x in range(c.w):
            if c.mask[y][x]:
                mline[x // 8] |= 0x80 >> (x % 8)
            elif c.px[y][x] == WHITE:
                line[x // 8] |= 0x80 >> (x % 8)
        bits += line
        mask += mline
    size = len(bits) + len(mask)
    head = struct.pack('<IiiHHIIiiII', 40, c.w, c.h * 2, 1, 1, 0, size, 0, 0, 2, 0)
    pal = struct.pack('<BBBB', 0, 0, 0, 0) + struct.pack('<BBBB', 255, 255, 255, 0)
    img = head + pal + bytes(bits) + bytes(mask)
    entry = struct.pack('<BBBBHHII', c.w, c.h, 2, 0, hotspot[0], hotspot[1], len(img), 22)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 2, 1) + entry + img)


def grid_icon(accent):
    """A worksheet: white page, grey grid, a coloured header row and column."""
    c = Canvas(32, 32)
    c.clear()
    c.rect(2, 3, 30, 29, WHITE)
    c.rect(2, 3, 30, 8, accent)
    c.rect(2, 3, 7, 29, accent)
    for x in range(7, 30, 6):
        for y in range(8, 29):
            c.put(x, y, GREY)
    for y in range(8, 29, 5):
        for x in range(7, 30):
            c.put(x, y, GREY)
    c.frame(2, 3, 30, 29, BLACK)
    return c


def frame_icon():
    c = grid_icon(TEAL)
    # Three stacked sheets: the program works in three dimensions.
    for i in (2, 1):
        c.frame(2 + 2 * i - 2, 3 - i, 30 + 2 * i - 2 if i < 2 else 31, 29 - i, NAVY)
    c.rect(13, 13, 24, 24, NAVY)
    c.rect(15, 15, 24, 22, WHITE)
    c.rect(16, 16, 24, 21, NAVY)
    return c


def exclaim_icon():
    c = Canvas(32, 32)
    c.clear()
    for y in range(3, 30):
        half = (y - 3) * 14 // 26
        for x in range(16 - half, 17 + half):
            c.put(x, y, YELLOW)
    for y in range(3, 30):
        half = (y - 3) * 14 // 26
        c.put(16 - half, y, BLACK)
        c.put(16 + half, y, BLACK)
    c.rect(2, 29, 31, 30, BLACK)
    c.rect(15, 11, 18, 22, BLACK)
    c.rect(15, 24, 18, 27, BLACK)
    return c


def corner_bitmap(kind):
    """Scroll corners: a silver square with a small mark."""
    c = Canvas(17, 17, SILVER)
    if kind == 0:
        c.rect(5, 5, 12, 12, GREY)
    elif kind == 1:
        for i in range(4, 13):
            c.put(i, 16 - i, GREY)
            c.put(i + 1, 16 - i, WHITE)
    else:
        c.rect(4, 7, 13, 10, GREY)
    return c


def cursor5():
    """A hand with a pointing finger, hot spot at the finger tip."""
    c = Canvas(32, 32)
    c.clear()
    c.rect(9, 1, 13, 16, WHITE)
    c.frame(8, 0, 14, 16, BLACK)
    c.rect(5, 12, 22, 26, WHITE)
    c.frame(4, 11, 23, 27, BLACK)
    for x in (14, 18):
        for y in range(12, 18):
            c.put(x, y, BLACK)
    return c, (11, 1)


# The cursors of the sheet's drag and drop. All are the plain arrow (white
# with a black edge, hot spot at its tip) with a sign beside its tail: a
# small box of cells to move, a "+" to copy; while the cells are held the
# box is dotted, as the outline that follows the mouse is.
ARROW = ["B           ",
         "BB          ",
         "BWB         ",
         "BWWB        ",
         "BWWWB       ",
         "BWWWWB      ",
         "BWWWWWB     ",
         "BWWWWWWB    ",
         "BWWWWWWWB   ",
         "BWWWWWWWWB  ",
         "BWWWWWWWWWB ",
         "BWWWWWWBBBBB",
         "BWWWBWWB    ",
         "BWWB BWWB   ",
         "BWB  BWWB   ",
         "BB    BWWB  ",
         "B     BWWB  ",
         "       BWWB ",
         "       BWWB ",
         "        BB  "]


def arrow(c):
    for y, row in enumerate(ARROW):
        for x, ch in enumerate(row):
            if ch != ' ':
                c.put(x, y, BLACK if ch == 'B' else WHITE)


def cells_box(c, x0, y0, dotted=False):
    """A 9 x 9 box of cells, white with a black border (dotted when held)."""
    c.rect(x0, y0, x0 + 9, y0 + 9, WHITE)
    for x in range(x0, x0 + 9):
        for y in (y0, y0 + 8):
            if not dotted or (x + y) % 2 == 0:
                c.put(x, y, BLACK)
    for y in range(y0, y0 + 9):
        for x in (x0, x0 + 8):
            if not dotted or (x + y) % 2 == 0:
                c.put(x, y, BLACK)
    if not dotted:
        c.rect(x0 + 4, y0 + 1, x0 + 5, y0 + 8, BLACK)
        c.rect(x0 + 1, y0 + 4, x0 + 8, y0 + 5, BLACK)


def plus(c, x0, y0):
    """A 7 x 7 "+", black on a white halo."""
    c.rect(x0 + 2, y0, x0 + 5, y0 + 7, WHITE)
    c.rect(x0, y0 + 2, x0 + 7, y0 + 5, WHITE)
    c.rect(x0 + 3, y0 + 1, x0 + 4, y0 + 6, BLACK)
    c.rect(x0 + 1, y0 + 3, x0 + 6, y0 + 4, BLACK)


def drag_cursor(kind):
    c = Canvas(32, 32)
    c.clear()
    arrow(c)
    if kind == 'move':
        cells_box(c, 14, 14)
    elif kind == 'copy':
        cells_box(c, 14, 14)
        plus(c, 23, 5)
    elif kind == 'copy-shift':
        # Shift as well: a bar beside the box tells the two copies apart.
        cells_box(c, 14, 14)
        c.rect(12, 14, 14, 23, BLACK)
        plus(c, 23, 5)
    elif kind == 'held':
        cells_box(c, 14, 14, dotted=True)
    else:  # held with Ctrl
        cells_box(c, 14, 14, dotted=True)
        plus(c, 23, 5)
    return c, (0, 0)


def corner_cursor():
    """A thin cross, black with a white edge, hot spot at its middle."""
    c = Canvas(32, 32)
    c.clear()
    c.rect(14, 4, 17, 27, WHITE)
    c.rect(4, 14, 27, 17, WHITE)
    c.rect(15, 5, 16, 26, BLACK)
    c.rect(5, 15, 26, 16, BLACK)
    return c, (15, 15)


def magnifier_cursor(sign):
    """A magnifying glass, white lens with a black rim and handle, a "+" or
    a "-" in the lens; hot spot at the lens's middle."""
    c = Canvas(32, 32)
    c.clear()
    cx, cy, r = 9, 9, 7
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= (r - 1) ** 2:
                c.put(x, y, WHITE)
            elif d <= (r + 1) ** 2:
                c.put(x, y, BLACK)
    for i in range(7):
        for w in range(3):
            c.put(cx + 5 + i + w, cy + 6 + i, BLACK)
            c.put(cx + 6 + i, cy + 5 + i + w, BLACK)
    c.rect(cx - 3, cy, cx + 4, cy + 1, BLACK)
    if sign == '+':
        c.rect(cx, cy - 3, cx + 1, cy + 4, BLACK)
    return c, (cx, cy)


# cursor id -> drawing; the ids are the ones the sheet asks the library for.
DRAG_CURSORS = {
    28: lambda: drag_cursor('move'),
    51: lambda: drag_cursor('copy'),
    54: lambda: drag_cursor('copy-shift'),
    36: lambda: drag_cursor('held'),
    35: lambda: drag_cursor('held-copy'),
    49: corner_cursor,
    # The print preview's window: a click zooms in (52), or back out to the
    # whole page from the most zoomed view (53).
    52: lambda: magnifier_cursor('+'),
    53: lambda: magnifier_cursor('-'),
}



# The drawing layer's cursors. The tools show a thin cross (hot spot at its
# middle) with the tool's sign beside it; over objects the arrow carries a
# sign of what a press does: move, add to or take from the selection,
# press a button, pick a part of a chart.
def cross(c, cx=15, cy=15, arm=10):
    c.rect(cx - 1, cy - arm, cx + 2, cy + arm + 1, WHITE)
    c.rect(cx - arm, cy - 1, cx + arm + 1, cy + 2, WHITE)
    c.rect(cx, cy - arm + 1, cx + 1, cy + arm, BLACK)
    c.rect(cx - arm + 1, cy, cx + arm, cy + 1, BLACK)


def minus(c, x0, y0):
    c.rect(x0, y0 + 2, x0 + 7, y0 + 5, WHITE)
    c.rect(x0 + 1, y0 + 3, x0 + 6, y0 + 4, BLACK)


def four_way(c, cx, cy, arm=6):
    """A cross with arrowheads on its four ends."""
    c.rect(cx - arm, cy - 1, cx + arm + 1, cy + 2, WHITE)
    c.rect(cx - 1, cy - arm, cx + 2, cy + arm + 1, WHITE)
    c.rect(cx - arm + 1, cy, cx + arm, cy + 1, BLACK)
    c.rect(cx, cy - arm + 1, cx + 1, cy + arm, BLACK)
    for i in range(1, 3):
        for d in range(-i, i + 1):
            c.put(cx - arm + i, cy + d, BLACK)
            c.put(cx + arm - i, cy + d, BLACK)
            c.put(cx + d, cy - arm + i, BLACK)
            c.put(cx + d, cy + arm - i, BLACK)


def tool_cursor(sign):
    c = Canvas(32, 32)
    c.clear()
    cross(c)
    if sign == 'freehand':
        for x in range(19, 29):
            c.put(x, 22 + (1 if (x // 3) % 2 else -1), BLACK)
    elif sign == 'chart':
        c.rect(19, 19, 30, 30, WHITE)
        for i, h in enumerate((4, 8, 6)):
            c.rect(20 + 3 * i, 29 - h, 22 + 3 * i, 29, BLACK)
    return c, (15, 15)


def handle_cursor():
    c = Canvas(32, 32)
    c.clear()
    four_way(c, 15, 15, 10)
    return c, (15, 15)


def object_cursor(sign):
    c = Canvas(32, 32)
    c.clear()
    arrow(c)
    if sign == 'move':
        four_way(c, 22, 22)
    elif sign == 'add':
        plus(c, 18, 18)
    elif sign == 'take':
        minus(c, 18, 18)
    elif sign == 'button':
        c.rect(15, 18, 29, 27, WHITE)
        c.frame(15, 18, 29, 27, BLACK)
        c.rect(16, 26, 29, 27, BLACK)
        c.rect(28, 19, 29, 27, BLACK)
    elif sign == 'line':
        for i in range(10):
            c.put(18 + i, 28 - i, BLACK)
    elif sign == 'box':
        c.rect(17, 19, 29, 28, WHITE)
        c.frame(17, 19, 29, 28, BLACK)
    elif sign == 'polygon':
        for i in range(6):
            c.put(17 + i, 28 - i, BLACK)
            c.put(23 + i, 23 + i // 2, BLACK)
        c.rect(17, 28, 29, 29, BLACK)
    elif sign == 'arc':
        for i in range(10):
            c.put(18 + i, 28 - (i * (10 - i)) // 3, BLACK)
    elif sign == 'marker':
        c.rect(20, 21, 27, 28, BLACK)
    elif sign == 'axis':
        c.rect(17, 27, 30, 28, BLACK)
        for x in (19, 23, 27):
            c.rect(x, 25, x + 1, 27, BLACK)
    elif sign == 'text':
        c.rect(18, 18, 29, 20, BLACK)
        c.rect(23, 20, 25, 29, BLACK)
    elif sign == 'frame':
        c.frame(17, 19, 30, 29, BLACK)
        c.frame(19, 21, 28, 27, BLACK)
    return c, (0, 0)


def place_cursor(frame):
    """The placing tool: a cross with a dot that goes round it in six
    steps."""
    import math
    c = Canvas(32, 32)
    c.clear()
    cross(c, arm=7)
    a = frame * math.pi / 3
    x, y = 15 + round(11 * math.cos(a)), 15 + round(11 * math.sin(a))
    c.rect(x - 2, y - 2, x + 3, y + 3, WHITE)
    c.rect(x - 1, y - 1, x + 2, y + 2, BLACK)
    return c, (15, 15)


LAYER_CURSORS = {
    26: lambda: tool_cursor('shape'),
    29: lambda: tool_cursor('freehand'),
    33: lambda: tool_cursor('chart'),
    32: handle_cursor,
    37: lambda: object_cursor('move'),
    38: lambda: object_cursor('add'),
    39: lambda: object_cursor('take'),
    40: lambda: object_cursor('button'),
    41: lambda: object_cursor('line'),
    42: lambda: object_cursor('box'),
    43: lambda: object_cursor('polygon'),
    44: lambda: object_cursor('arc'),
    45: lambda: object_cursor('marker'),
    46: lambda: object_cursor('axis'),
    47: lambda: object_cursor('text'),
    48: lambda: object_cursor('frame'),
}
LAYER_CURSORS.update({56 + i: (lambda i=i: place_cursor(i)) for i in range(6)})

def launcher_icon():
    c = grid_icon(GREEN)
    c.rect(12, 12, 26, 26, DKGREEN)
    c.rect(15, 15, 26, 23, WHITE)
    c.rect(17, 17, 26, 21, DKGREEN)
    return c


def logo():
    """The splash picture: stacked worksheets over a teal field; the notice
    text is drawn below y = 242 by the launcher."""
    c = Canvas(400, 320, TEAL)
    for i in range(3):
        x0, y0 = 90 + i * 18, 40 + i * 18
        c.rect(x0 + 4, y0 + 4, x0 + 184, y0 + 144, BLACK)
        c.rect(x0, y0, x0 + 180, y0 + 140, WHITE)
        c.rect(x0, y0, x0 + 180, y0 + 14, SILVER)
        c.rect(x0, y0, x0 + 24, y0 + 140, SILVER)
        for x in range(x0 + 24, x0 + 180, 39):
            c.rect(x, y0, x + 1, y0 + 140, GREY)
        for y in range(y0 + 14, y0 + 140, 14):
            c.rect(x0, y, x0 + 180, y + 1, GREY)
        c.frame(x0, y0, x0 + 180, y0 + 140, BLACK)
    # A column chart on the front sheet.
    base = 36 + 36 + 140 - 10
    for j, hgt in enumerate((30, 55, 42, 80, 66)):
        x = 156 + j * 26
        c.rect(x, base - hgt, x + 16, base, [RED, BLUE, GREEN, NAVY, DKRED][j])
    c.rect(0, 236, 400, 238, WHITE)
    return c


# The control panel's buttons. Each face comes twice: 9 x 9 on white for a
# small panel font, 16 x 16 on silver with the button's own raised or sunken
# frame for the usual one. A pressed face moves its glyph one pixel down and
# to the right; a disabled face draws it grey with a white shadow, as
# Windows draws a grayed text.
GLYPHS_SMALL = {
    'navigator': ["  XXXXX  ",
                  "  X   X  ",
                  "  XXXXX  ",
                  "         ",
                  "XXXXXXXXX",
                  " XXXXXXX ",
                  "  XXXXX  ",
                  "   XXX   ",
                  "    X    "],
    'function': ["  XXXXX  ",
                 " X     X ",
                 "X  XXX  X",
                 "X X  X  X",
                 "X X  X  X",
                 "X  XX XX ",
                 " X       ",
                 "  XXXXX  ",
                 "         "],
    'cancel': ["XX     XX",
               "XXX   XXX",
               " XXX XXX ",
               "  XXXXX  ",
               "   XXX   ",
               "  XXXXX  ",
               " XXX XXX ",
               "XXX   XXX",
               "XX     XX"],
    'confirm': ["        X",
                "       XX",
                "      XX ",
                "X    XX  ",
                "XX  XX   ",
                "XXXXX    ",
                " XXX     ",
                "  X      ",
                "         "],
}
GLYPH_COLOUR = {'navigator': BLACK, 'function': NAVY, 'cancel': RED, 'confirm': DKGREEN}


def glyph(c, name, x0, y0, colour):
    for y, row in enumerate(GLYPHS_SMALL[name]):
        for x, ch in enumerate(row):
            if ch == 'X':
                c.put(x0 + x, y0 + y, colour)


def button_small(name, pressed=False, disabled=False):
    c = Canvas(9, 9, WHITE)
    if disabled:
        glyph(c, name, 0, 0, GREY)
    else:
        glyph(c, name, 0, 0, GLYPH_COLOUR[name])
    if pressed:
        # The small face has no frame to sink: the glyph goes dark instead.
        for y in range(9):
            for x in range(9):
                if c.px[y][x] != WHITE:
                    c.px[y][x] = BLACK
    return c


def button_large(name, pressed=False, disabled=False):
    c = Canvas(16, 16, SILVER)
    c.frame(0, 0, 16, 16, BLACK)
    if pressed:
        # Sunken: a shadow along the top and left, the glyph one pixel in.
        c.rect(1, 1, 15, 2, GREY)
        c.rect(1, 1, 2, 15, GREY)
        shift = 1
    else:
        c.rect(1, 1, 14, 2, WHITE)
        c.rect(1, 1, 2, 14, WHITE)
        c.rect(1, 14, 15, 15, GREY)
        c.rect(14, 1, 15, 15, GREY)
        shift = 0
    if disabled:
        glyph(c, name, 4, 4, WHITE)
        glyph(c, name, 3, 3, GREY)
    else:
        glyph(c, name, 3 + shift, 3 + shift, GLYPH_COLOUR[name])
    return c


# bitmap id -> (glyph, size, state); the face lists in resources/facelists.rc
# name them.
PANEL_BUTTONS = {
    828: ('navigator', 9, 'pressed'), 801: ('navigator', 16, 'pressed'),
    829: ('navigator', 9, 'released'), 803: ('navigator', 16, 'released'),
    830: ('navigator', 9, 'disabled'), 809: ('navigator', 16, 'disabled'),
    831: ('function', 9, 'pressed'), 286: ('function', 16, 'pressed'),
    832: ('function', 9, 'released'), 288: ('function', 16, 'released'),
    833: ('function', 9, 'disabled'), 811: ('function', 16, 'disabled'),
    261: ('cancel', 9, 'pressed'), 262: ('cancel', 16, 'pressed'),
    263: ('cancel', 9, 'released'), 264: ('cancel', 16, 'released'),
    244: ('confirm', 9, 'pressed'), 245: ('confirm', 16, 'pressed'),
    246: ('confirm', 9, 'released'), 247: ('confirm', 16, 'released'),
}


def panel_button(ident):
    name, size, state = PANEL_BUTTONS[ident]
    draw = button_small if size == 9 else button_large
    return draw(name, pressed=state == 'pressed', disabled=state == 'disabled')


# The buttons a dialog field carries at its right end. The spin button is
# cut along its diagonal: an up arrow in the upper-left half, a down arrow in
# the lower-right half; 265 shows the upper half pressed, 267 neither, 269
# the lower half pressed (a pressed half is shaded). The drop-down button's
# arrow over a bar (292, and 294 for the second pair of faces) is drawn
# inside the raised or sunken frame the button gives it.
def spin_button(pressed_half):
    n = 16
    c = Canvas(n, n, SILVER)
    for y in range(n):
        for x in range(n):
            half = 1 if x + y < n - 1 else (2 if x + y > n - 1 else 0)
            if half == 0:
                c.put(x, y, BLACK)
            elif half == pressed_half:
                c.put(x, y, GREY)
    shift = 1 if pressed_half == 1 else 0
    for i in range(3):                      # up arrow, point at the top
        c.rect(4 - i + shift, 3 + i + shift, 5 + i + shift, 4 + i + shift, BLACK)
    shift = 1 if pressed_half == 2 else 0
    for i in range(3):                      # down arrow, point at the bottom
        c.rect(9 + i + shift, 9 + i + shift, 14 - i + shift, 10 + i + shift, BLACK)
    return c


def drop_button():
    c = Canvas(9, 8, SILVER)
    for i in range(4):
        c.rect(1 + i, 1 + i, 8 - i, 2 + i, BLACK)
    c.rect(1, 6, 8, 7, BLACK)
    return c


# The select button of a range field (283): a small sheet whose upper-left
# block of cells is selected, drawn inside the button's raised or sunken
# frame as the drop-down arrow is.
def select_button():
    c = Canvas(9, 8, WHITE)
    c.rect(0, 0, 9, 1, BLACK)
    c.rect(0, 7, 9, 8, BLACK)
    c.rect(0, 0, 1, 8, BLACK)
    c.rect(8, 0, 9, 8, BLACK)
    c.rect(4, 1, 5, 7, GREY)
    c.rect(1, 4, 8, 5, GREY)
    c.rect(1, 1, 5, 5, BLACK)
    return c


ATTACHED_BUTTONS = {265: lambda: spin_button(1), 267: lambda: spin_button(0), 269: lambda: spin_button(2),
                    283: select_button, 292: drop_button, 294: drop_button}


def main():
    res = HERE
    write_icon(os.path.join(res, 'frame.ico'), frame_icon())
    write_icon(os.path.join(res, 'sheet.ico'), grid_icon(SILVER))
    write_icon(os.path.join(res, 'exclaim.ico'), exclaim_icon())
    for name, kind in (('corner206.bmp', 0), ('corner207.bmp', 1), ('corner237.bmp', 2)):
        write_bmp(os.path.join(res, name), corner_bitmap(kind))
    for ident in PANEL_BUTTONS:
        write_bmp(os.path.join(res, 'button%d.bmp' % ident), panel_button(ident))
    for ident, draw in ATTACHED_BUTTONS.items():
        write_bmp(os.path.join(res, 'button%d.bmp' % ident), draw())
    cur, hot = cursor5()
    write_icon(os.path.join(res, 'pointer5.cur'), cur, cursor=True, hotspot=hot)
    for ident, draw in DRAG_CURSORS.items():
        cur, hot = draw()
        write_mono_cursor(os.path.join(res, 'cursor%d.cur' % ident), cur, hot)
    for ident, draw in LAYER_CURSORS.items():
        cur, hot = draw()
        write_mono_cursor(os.path.join(res, 'cursor%d.cur' % ident), cur, hot)
    launcher = os.path.join(ROOT, 'launcher', 'images')
    os.makedirs(launcher, exist_ok=True)
    write_icon(os.path.join(launcher, 'qzrw.ico'), launcher_icon())
    write_bmp(os.path.join(launcher, 'logo.bmp'), logo())


if __name__ == '__main__':
    main()
