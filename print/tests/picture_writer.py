"""Writes the picture fixtures of the playback tests: graphics metafiles in
the binary encoding and graph picture files, each byte laid down with
struct, into the folder named on the command line.

Every metafile draws on a VDC extent of (0, 0)-(1000, 1000) unless it says
otherwise; the tests know where each shape lies.
"""
import os
import struct
import sys


class Cgm:
    def __init__(self):
        self.out = bytearray()
        self.int_bits = 16
        self.index_bits = 16
        self.colour_bits = 8
        self.colour_index_bits = 8
        self.vdc_bits = 16
        self.real = (1, 16, 16)
        self.vdc_real = (1, 16, 16)
        self.vdc_type = 0
        self.direct = False

    # ---- values ----
    @staticmethod
    def bits(value, bits, signed=True):
        if bits == 24:
            value &= 0xFFFFFF
            return struct.pack('>I', value)[1:]
        code = {8: 'b', 16: 'h', 32: 'i'}[bits]
        if not signed:
            code = code.upper()
        return struct.pack('>' + code, value)

    def E(self, v):
        return struct.pack('>h', v)

    def I(self, v):
        return self.bits(v, self.int_bits)

    def X(self, v):
        return self.bits(v, self.index_bits)

    def CI(self, v):
        return self.bits(v, self.colour_index_bits, False)

    def D(self, r, g, b):
        return b''.join(self.bits(c, self.colour_bits, False) for c in (r, g, b))

    def O(self, *c):
        return self.D(*c) if self.direct else self.CI(c[0])

    @staticmethod
    def real_as(v, form):
        kind, whole, fraction = form
        if kind == 1:
            w = int(v // 1)
            f = int(round((v - w) * (1 << fraction)))
            return Cgm.bits(w, whole) + Cgm.bits(f, fraction, False)
        return struct.pack('>f' if whole + fraction == 32 else '>d', v)

    def R(self, v):
        return self.real_as(v, self.real)

    def V(self, v):
        if self.vdc_type == 0:
            return self.bits(v, self.vdc_bits)
        return self.real_as(v, self.vdc_real)

    def P(self, x, y):
        return self.V(x) + self.V(y)

    @staticmethod
    def S(text):
        data = text.encode('latin-1')
        if len(data) < 255:
            return bytes([len(data)]) + data
        return b'\xff' + struct.pack('>H', len(data)) + data

    # ---- elements ----
    def element(self, cls, eid, params=b'', parts=None):
        n = len(params)
        if parts is None and n < 31:
            self.out += struct.pack('>H', (cls << 12) | (eid << 5) | n) + params
            if n & 1:
                self.out += b'\0'
            return self
        self.out += struct.pack('>H', (cls << 12) | (eid << 5) | 31)
        parts = list(parts or [n])
        if sum(parts) < n:
            parts.append(n - sum(parts))
        assert sum(parts) == n, (parts, n)
        at = 0
        for i, size in enumerate(parts):
            more = 0x8000 if i < len(parts) - 1 else 0
            self.out += struct.pack('>H', more | size) + params[at:at + size]
            if size & 1:
                self.out += b'\0'
            at += size
        return self

    def begin(self, extent=(0, 0, 1000, 1000)):
        self.element(0, 1, self.S('TEST'))
        return self

    def picture(self, extent=(0, 0, 1000, 1000)):
        self.element(0, 3, self.S('P'))
        self.element(2, 6, b''.join(self.V(v) for v in extent))
        self.element(0, 4)
        return self

    def end(self):
        self.element(0, 5)
        self.element(0, 2)
        return bytes(self.out)

    # descriptor elements that also switch the writer
    def integer_precision(self, bits):
        self.element(1, 4, self.I(bits))
        self.int_bits = bits
        return self

    def index_precision(self, bits):
        self.element(1, 6, self.I(bits))
        self.index_bits = bits
        return self

    def colour_precision(self, bits):
        self.element(1, 7, self.I(bits))
        self.colour_bits = bits
        return self

    def colour_index_precision(self, bits):
        self.element(1, 8, self.I(bits))
        self.colour_index_bits = bits
        return self

    def real_precision(self, form):
        self.element(1, 5, self.E(form[0]) + self.I(form[1]) + self.I(form[2]))
        self.real = form
        return self

    def vdc_type_real(self):
        self.element(1, 3, self.E(1))
        self.vdc_type = 1
        return self

    def vdc_integer_precision(self, bits):
        self.element(3, 1, self.I(bits))
        self.vdc_bits = bits
        return self

    def vdc_real_precision(self, form):
        self.element(3, 2, self.I(form[0]) + self.I(form[1]) + self.I(form[2]))
        self.vdc_real = form
        return self

    def colour_value_extent(self, lo, hi):
        self.element(1, 10, self.D(*lo) + self.D(*hi))
        return self

    def direct_colours(self):
        self.element(2, 2, self.E(1))
        self.direct = True
        return self

    def colour_table(self, start, colours):
        self.element(5, 34, self.CI(start) + b''.join(self.D(*c) for c in colours))
        return self

    def fill(self, interior, *colour):
        self.element(5, 22, self.E(interior))
        if colour:
            self.element(5, 23, self.O(*colour))
        return self

    def edge(self, visible, *colour):
        self.element(5, 30, self.E(visible))
        if colour:
            self.element(5, 29, self.O(*colour))
        return self

    def rectangle(self, x1, y1, x2, y2):
        return self.element(4, 11, self.P(x1, y1) + self.P(x2, y2))

    def polygon(self, points, parts=None):
        return self.element(4, 7, b''.join(self.P(*p) for p in points), parts)

    def polygon_set(self, figures):
        data = b''
        for fig in figures:
            for i, p in enumerate(fig):
                flag = 3 if i == len(fig) - 1 else 1
                data += self.P(*p) + self.E(flag)
        return self.element(4, 8, data)

    def polyline(self, points):
        return self.element(4, 1, b''.join(self.P(*p) for p in points))


def red_square(c):
    """A solid red square over (200, 200)-(400, 400) in direct colour."""
    c.direct_colours()
    c.fill(1, *scale_rgb(c, (100, 0, 0)))
    c.rectangle(200, 200, 400, 400)
    return c


def scale_rgb(c, pct):
    top = (1 << c.colour_bits) - 1 if c.colour_bits < 32 else 0x7FFFFFFF
    return tuple(p * top // 100 for p in pct)


def precisions(folder):
    """The same red square through every precision the reader knows."""
    cases = {}
    for bits in (8, 16, 24, 32):
        c = Cgm().begin()
        c.integer_precision(bits).index_precision(bits)
        c.colour_precision(bits).colour_index_precision(bits)
        c.colour_value_extent((0, 0, 0), scale_rgb(c, (100, 100, 100)))
        c.vdc_integer_precision(16 if bits == 8 else bits)
        c.picture()
        cases['P%02d.CGM' % bits] = red_square(c).end()
    for name, form in (('RFX16', (1, 16, 16)), ('RFX32', (1, 32, 32)), ('RFL32', (0, 9, 23)), ('RFL64', (0, 12, 52))):
        c = Cgm().begin().real_precision(form).vdc_type_real().vdc_real_precision(form)
        c.colour_value_extent((0, 0, 0), (255, 255, 255))
        c.element(2, 3, c.E(1))    # scaled line widths, read as reals
        c.picture()
        c.element(5, 3, c.R(1.0))
        cases[name + '.CGM'] = red_square(c).end()
    # An unknown integer precision ends playback before the square.
    c = Cgm().begin()
    c.element(1, 4, c.I(12))
    c.picture()
    cases['P12.CGM'] = red_square(c).end()
    c = Cgm().begin()
    c.element(1, 5, c.E(1) + c.I(8) + c.I(8))
    c.picture()
    cases['RFX08.CGM'] = red_square(c).end()
    for name, data in cases.items():
        write(folder, name, data)


def long_form(folder):
    """A polygon in one partition and in partitions of odd lengths."""
    pts = [(100, 100), (600, 100), (600, 500), (350, 800), (100, 500)]
    for name, parts in (('LONG1.CGM', [20]), ('LONG2.CGM', [3, 5, 7, 5])):
        c = Cgm().begin().picture()
        c.fill(1, 4)
        c.polygon(pts, parts)
        write(folder, name, c.end())


def colour_table(folder):
    """Indexed colours from a table in 0-255 components."""
    c = Cgm().begin().colour_value_extent((0, 0, 0), (255, 255, 255))
    c.picture()
    c.colour_table(2, [(0, 0, 255), (0, 255, 0), (255, 0, 0)])
    c.fill(1, 2).rectangle(0, 0, 300, 300)
    c.fill(1, 3).rectangle(350, 0, 650, 300)
    c.fill(1, 4).rectangle(700, 0, 1000, 300)
    write(folder, 'TABLE.CGM', c.end())


def bundles(folder, index):
    """Fill attributes from the bundle chosen by the index."""
    c = Cgm().begin().picture()
    c.element(5, 35, c.E(11) + c.E(1) + c.E(12) + c.E(1) + c.E(13) + c.E(1))
    c.element(5, 21, c.X(index))
    c.rectangle(200, 200, 800, 800)
    write(folder, 'BUND%d.CGM' % (index + 10), c.end())


def arcs(folder):
    c = Cgm().begin().picture()
    c.fill(1, 4)
    # A pie through three points of a circle about (500, 500), radius 300:
    # from (800, 500) through (500, 800) to (200, 500): the upper half.
    c.element(4, 14, c.P(800, 500) + c.P(500, 800) + c.P(200, 500) + c.E(0))
    write(folder, 'ARC3.CGM', c.end())
    c = Cgm().begin().picture()
    c.fill(1, 4)
    c.element(4, 14, c.P(100, 100) + c.P(500, 500) + c.P(900, 900) + c.E(0))
    write(folder, 'ARCLINE.CGM', c.end())
    c = Cgm().begin().picture()
    c.fill(1, 3)
    # An ellipse about (500, 500) with radii 400 across and 200 up.
    c.element(4, 17, c.P(500, 500) + c.P(900, 500) + c.P(500, 700))
    c.fill(1, 4)
    c.element(4, 12, c.P(150, 150) + c.V(80))
    write(folder, 'ELLIPSE.CGM', c.end())


def polygon_set(folder):
    c = Cgm().begin().picture()
    c.fill(1, 4)
    c.polygon_set([[(100, 100), (400, 100), (400, 400), (100, 400)],
                   [(600, 600), (900, 600), (900, 900), (600, 900)]])
    write(folder, 'PSET.CGM', c.end())


def texts(folder):
    c = Cgm().begin().picture()
    c.element(5, 15, c.V(120))
    c.element(4, 4, c.P(100, 400) + c.E(0) + c.S('AAAA'))
    write(folder, 'TEXT0.CGM', c.end())
    c = Cgm().begin().picture()
    c.element(5, 15, c.V(120))
    c.element(4, 4, c.P(100, 400) + c.E(0) + c.S('AAAA'))
    c.element(4, 6, c.E(1) + c.S('BBBB'))
    write(folder, 'TEXT1.CGM', c.end())
    c = Cgm().begin().picture()
    c.element(4, 4, c.P(100, 400) + c.E(0) + c.S('x' * 300))
    c.element(4, 6, c.E(1) + c.S('y' * 300))
    write(folder, 'TEXT600.CGM', c.end())
    c = Cgm().begin().picture()
    c.element(4, 4, c.P(100, 400) + c.E(1) + c.S('z' * 500))
    write(folder, 'TEXT500.CGM', c.end())
    # Alignments and a text path outside their tables.
    c = Cgm().begin().picture()
    c.element(5, 17, c.E(7))
    c.element(5, 18, c.E(9) + c.E(-3) + c.R(0) + c.R(0))
    c.element(4, 4, c.P(100, 400) + c.E(1) + c.S('Q'))
    write(folder, 'TEXTALGN.CGM', c.end())


def background(folder):
    c = Cgm().begin()
    c.element(0, 3, c.S('P'))
    c.element(2, 6, c.P(0, 0) + c.P(1000, 1000))
    c.element(2, 7, c.D(0, 0, 0))
    c.element(0, 4)
    c.direct_colours()
    c.fill(1, 0, 0, 0)
    c.rectangle(200, 200, 400, 400)
    write(folder, 'BLACK.CGM', c.end())


def extents(folder):
    c = Cgm().begin()
    c.picture((-32768, -32768, 32767, 32767))
    c.fill(1, 4)
    c.rectangle(0, 0, 16000, 16000)
    write(folder, 'FULL.CGM', c.end())
    c = Cgm().begin().vdc_integer_precision(32)
    c.picture((0, 0, 1000000, 1000000))
    c.fill(1, 4)
    c.rectangle(200000, 200000, 400000, 400000)
    write(folder, 'WIDE.CGM', c.end())


def lines(folder):
    c = Cgm().begin().picture()
    c.element(5, 2, c.X(9))
    c.polyline([(100, 100), (900, 100)])
    write(folder, 'LTYPE9.CGM', c.end())
    c = Cgm().begin().picture()
    c.element(5, 27, c.X(7))
    c.fill(0).edge(1, 1)
    c.polygon([(100, 100), (900, 100), (500, 900)])
    write(folder, 'ETYPE7.CGM', c.end())


def colours16(folder):
    """16-bit colour precision: components above 32,767 stay positive."""
    c = Cgm().begin().colour_precision(16)
    c.colour_value_extent((0, 0, 0), (65535, 65535, 65535))
    c.picture()
    c.direct_colours()
    c.fill(1, 65535, 0, 0)
    c.rectangle(200, 200, 400, 400)
    write(folder, 'C16.CGM', c.end())


def damaged(folder):
    good = Cgm().begin().picture()
    good.fill(1, 4).rectangle(100, 100, 900, 900)
    good.element(4, 4, good.P(100, 400) + good.E(1) + good.S('TEXT'))
    data = good.end()
    for n in (0, 1, 2, 3, 5, 9, 17, 30, len(data) - 3):
        write(folder, 'CUT%02d.CGM' % min(n, 99), data[:n])
    # A long form whose partition claims more than the file holds.
    write(folder, 'HUGE.CGM', data[:4] + struct.pack('>HH', (4 << 12) | (7 << 5) | 31, 0x7FFF) + b'\x01\x02')
    # Garbage after a proper start; a file that is not a metafile.
    write(folder, 'NOISE.CGM', data[:6] + bytes((i * 37 + 11) & 0xFF for i in range(700)))
    write(folder, 'NOTCGM.CGM', b'\x00\x40' + data[2:])
    # A colour table starting past its end, a string longer than its element.
    c = Cgm().begin().picture()
    c.colour_table(200, [(1, 2, 3)])
    c.element(4, 4, c.P(0, 0) + c.E(1) + b'\xff\x7f\xff' + b'abc')
    write(folder, 'ODD.CGM', c.end())


# ---- graph picture files ----

class Pic:
    """Commands are nibbles: the writer keeps a list and packs it."""

    def __init__(self, width=1000, height=1000):
        self.width, self.height = width, height
        self.n = []

    def nib(self, v):
        self.n.append(v & 15)

    def byte(self, v):
        self.nib(v >> 4)
        self.nib(v)

    def word(self, v):
        self.byte((v >> 8) & 0xFF)
        self.byte(v & 0xFF)

    def move(self, x, y):
        self.nib(0)
        self.word(x)
        self.word(y)

    def line(self, x, y):
        self.nib(2)
        self.word(x)
        self.word(y)

    def colour(self, v):
        self.nib(11)
        self.byte(v)

    def size(self, width, height):
        self.nib(12)
        self.word(width)
        self.byte(height)
        self.byte(0)

    def figure(self, points):
        self.nib(3)
        self.nib(0)
        self.byte(len(points) - 1)
        for x, y in points:
            self.word(x)
            self.word(y)

    def text(self, text, kind=1, direction=0, align_pad=True):
        self.nib(8)
        if len(self.n) % 2 == 1 and align_pad:
            self.nib(0)
        self.byte((direction << 4) | kind)
        for ch in text.encode('latin-1'):
            self.byte(ch)
        self.byte(0)

    def data(self, magic=b'\x01\x02\x01\x00'):
        self.nib(6)
        if len(self.n) % 2:
            self.nib(0)
        body = bytes((self.n[i] << 4) | self.n[i + 1] for i in range(0, len(self.n), 2))
        head = magic + struct.pack('<H', 1) + struct.pack('<H', 8)
        return head + b'\x44\0\0\0\0' + struct.pack('>HH', self.width, self.height) + body


def pictures(folder):
    p = Pic()
    p.colour(0x1F)       # colour 15 from a byte with more bits
    p.colour(4)
    p.figure([(200, 200), (400, 200), (400, 400), (200, 400)])
    p.move(100, 900)
    p.line(900, 900)
    write(folder, 'SHAPES.PIC', p.data())
    p = Pic()
    p.colour(0x1F)
    p.figure([(200, 200), (400, 200), (400, 400), (200, 400)])
    write(folder, 'WHITE.PIC', p.data())
    for kind in (1, 12, 15):
        p = Pic()
        p.size(0, 120)
        p.move(300, 500)
        p.text('HHHH', kind=kind)
        write(folder, 'KIND%02d.PIC' % kind, p.data())
    for direction in (1, 5):
        p = Pic()
        p.size(0, 120)
        p.move(500, 500)
        p.text('HHHH', kind=1, direction=direction)
        write(folder, 'DIR%d.PIC' % direction, p.data())
    # A text command at an odd nibble: one nibble is skipped first.
    p = Pic()
    p.size(0, 120)
    p.nib(5)             # an ignored opcode puts the text at an odd nibble
    p.move(300, 500)
    p.text('HHHH', kind=1)
    write(folder, 'ODDTEXT.PIC', p.data())
    p = Pic()
    p.figure([(200, 200), (400, 200), (400, 400)])
    write(folder, 'BADMAGIC.PIC', p.data(magic=b'\x01\x02\x01\x01'))
    write(folder, 'EMPTY.PIC', b'')
    good = Pic()
    good.colour(4)
    good.figure([(200, 200), (400, 200), (400, 400), (200, 400)])
    good.text('HI')
    data = good.data()
    for n in (3, 6, 9, 14, 17, 20, len(data) - 2):
        write(folder, 'PCUT%02d.PIC' % n, data[:n])
    write(folder, 'PNOISE.PIC', data[:17] + bytes((i * 53 + 7) & 0xFF for i in range(600)))
    big = Pic()
    big.text('X' * 700)
    write(folder, 'LONGTEXT.PIC', big.data())
    # An index that names more offsets than the file holds.
    write(folder, 'PINDEX.PIC', b'\x01\x02\x01\x00' + struct.pack('<H', 5000) + b'\x08\x00')


def showcase(folder):
    """Everything at once, for a picture a person looks at."""
    c = Cgm().begin().colour_value_extent((0, 0, 0), (255, 255, 255))
    c.picture()
    c.colour_table(2, [(0, 0, 255), (0, 255, 0), (255, 0, 0), (255, 255, 0)])
    c.fill(1, 2).edge(1, 1)
    c.rectangle(50, 50, 300, 300)
    c.fill(1, 3)
    c.element(4, 17, c.P(600, 200) + c.P(850, 200) + c.P(600, 320))
    c.fill(1, 4)
    c.element(4, 14, c.P(450, 600) + c.P(300, 750) + c.P(150, 600) + c.E(0))
    c.fill(1, 5)
    c.polygon_set([[(550, 500), (700, 500), (700, 650), (550, 650)],
                   [(750, 700), (950, 700), (850, 900)]])
    c.element(5, 4, c.CI(4))
    c.polyline([(50, 950), (300, 850), (550, 950), (950, 850)])
    c.element(5, 15, c.V(80))
    c.element(5, 14, c.CI(1))
    c.element(4, 4, c.P(80, 380) + c.E(0) + c.S('Metafil '))
    c.element(4, 6, c.E(1) + c.S('over et omr' + chr(229) + 'de'))
    write(folder, 'SHOW.CGM', c.end())


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    precisions(folder)
    long_form(folder)
    colour_table(folder)
    for index in (-6, -1, 1, 3):
        bundles(folder, index)
    arcs(folder)
    polygon_set(folder)
    texts(folder)
    background(folder)
    extents(folder)
    lines(folder)
    colours16(folder)
    damaged(folder)
    pictures(folder)
    showcase(folder)


if __name__ == '__main__':
    main()
