#!/usr/bin/env python3
"""Writes transform_cases.inc: sequences of transform calls and the exact
state and device points they must give, worked out with exact fractions.

The 16.16 numbers are modelled as rationals; every product is taken exactly
and only then rounded (half up) or held to the 32-bit range, so the table
does not share the device's integer shortcuts. Run it again after changing
a case: python3 transform_cases.py > transform_cases.inc
"""
from fractions import Fraction as F
import math

ONE = 1 << 16
LO, HI = -(1 << 31), (1 << 31) - 1


def hold(v):
    return max(LO, min(HI, v))


def round_half_up(q):
    return math.floor(q + F(1, 2))


def fixmul(a, b):
    return hold(round_half_up(F(a) * F(b) / ONE))


def ratio(n, d):
    if d == 0:
        return ONE
    q = F(n * ONE, d)
    return hold(math.trunc(q))


class Dev:
    def __init__(self):
        self.identity()

    def identity(self):
        self.a, self.b, self.c, self.d, self.tx, self.ty = ONE, 0, 0, ONE, 0, 0
        self.classify()

    def classify(self):
        if (self.b or self.c) and (self.a or self.d):
            self.kind = 4
        elif self.b or self.c:
            self.kind = 3
        elif self.a == ONE and self.d == ONE:
            self.kind = 1
        else:
            self.kind = 2

    def translate(self, dx, dy):
        if self.kind > 1:
            self.tx = hold(self.tx + fixmul(self.a, dx * ONE) + fixmul(self.b, dy * ONE))
            self.ty = hold(self.ty + fixmul(self.c, dx * ONE) + fixmul(self.d, dy * ONE))
        else:
            self.kind = 1
            self.tx = hold(self.tx + dx * ONE)
            self.ty = hold(self.ty + dy * ONE)

    def scale(self, xn, yn, xd, yd):
        sx, sy = ratio(xn, xd), ratio(yn, yd)
        self.a, self.c = fixmul(self.a, sx), fixmul(self.c, sx)
        self.b, self.d = fixmul(self.b, sy), fixmul(self.d, sy)
        self.classify()

    def matrix(self, m):
        a, b, c, d = self.a, self.b, self.c, self.d
        na = hold(fixmul(a, m[0]) + fixmul(b, m[2]))
        nb = hold(fixmul(a, m[1]) + fixmul(b, m[3]))
        nc = hold(fixmul(c, m[0]) + fixmul(d, m[2]))
        nd = hold(fixmul(c, m[1]) + fixmul(d, m[3]))
        tx = self.tx + fixmul(a, m[4])
        ty = self.ty + fixmul(d, m[5])
        if self.kind > 2:
            tx += fixmul(b, m[5])
            ty += fixmul(c, m[4])
        self.a, self.b, self.c, self.d = na, nb, nc, nd
        self.tx, self.ty = hold(tx), hold(ty)
        self.classify()

    def map(self, x, y):
        k = self.kind
        if k == 0:
            return x, y
        if k == 1:
            return x + round_half_up(F(self.tx, ONE)), y + round_half_up(F(self.ty, ONE))
        if k == 2:
            return (round_half_up(F(self.a * x + self.tx, ONE)), round_half_up(F(self.d * y + self.ty, ONE)))
        if k == 3:
            return (round_half_up(F(self.b * y + self.tx, ONE)), round_half_up(F(self.c * x + self.ty, ONE)))
        return (round_half_up(F(self.a * x + self.b * y + self.tx, ONE)),
                round_half_up(F(self.c * x + self.d * y + self.ty, ONE)))


def fix(v):
    return round_half_up(F(v) * ONE)


COS30, SIN30 = fix(F(866025, 1000000)), fix(F(1, 2))

CASES = [
    ("a translation after the identity is kind 1", [("T", 10, 20)], [(0, 0), (-3, 7)]),
    ("a scale after a translation is kind 2", [("T", 10, 20), ("S", 2, 1, 1, 1)], [(1, 0), (5, -5)]),
    ("thirds and sevenths are truncated quotients", [("S", 1, 3, 3, 7)], [(3, 7), (100, 100), (-100, 33)]),
    ("a zero denominator scales by one", [("S", 5, 5, 0, 0)], [(9, 9)]),
    ("a translation under a scale is scaled", [("S", 3, 2, 2, 1), ("T", 7, -5)], [(0, 0), (1, 1)]),
    ("a matrix of 30 degrees is general", [("M", [COS30, SIN30, -SIN30, COS30, 0, 0])], [(100, 0), (0, 100), (37, -91)]),
    ("a matrix that swaps the axes is kind 3", [("M", [0, ONE, ONE, 0, 0, 0])], [(5, 9)]),
    ("a translation under a swap goes through both terms",
     [("M", [0, ONE, -ONE, 0, 0, 0]), ("T", 4, 6)], [(0, 0), (2, 3)]),
    ("a matrix adds its translation scaled by the current axes",
     [("S", 2, 3, 1, 1), ("M", [ONE, 0, 0, ONE, 10 * ONE, 20 * ONE])], [(0, 0), (1, 1)]),
    ("a matrix under a general transform adds the cross terms",
     [("M", [COS30, SIN30, -SIN30, COS30, 0, 0]), ("M", [ONE, 0, 0, ONE, 8 * ONE, 4 * ONE])], [(0, 0)]),
    ("a scale that would overflow is held", [("S", 32767, 32767, 1, 1), ("S", 32767, 32767, 1, 1)], [(1, 1)]),
    ("a negative scale mirrors", [("S", -1, -2, 1, 1), ("T", 3, 3)], [(1, 1), (-4, 10)]),
    ("a half pixel rounds up", [("S", 1, 1, 2, 2)], [(1, 1), (-1, -1), (3, -3)]),
]


def emit():
    print("// Made by transform_cases.py from exact fractions; do not edit by hand.")
    for name, ops, points in CASES:
        d = Dev()
        calls = []
        for op in ops:
            if op[0] == "T":
                d.translate(op[1], op[2])
                calls.append("{'T', {%d, %d, 0, 0, 0, 0}}" % (op[1], op[2]))
            elif op[0] == "S":
                d.scale(*op[1:])
                calls.append("{'S', {%d, %d, %d, %d, 0, 0}}" % op[1:])
            else:
                d.matrix(op[1])
                calls.append("{'M', {%s}}" % ", ".join(str(v) for v in op[1]))
        pts = ", ".join("{%d, %d, %d, %d}" % ((x, y) + d.map(x, y)) for x, y in points)
        print('{"%s",\n {%s},\n %d, {%d, %d, %d, %d, %d, %d},\n {%s}},' %
              (name, ", ".join(calls), d.kind, d.a, d.b, d.c, d.d, d.tx, d.ty, pts))


if __name__ == "__main__":
    emit()
