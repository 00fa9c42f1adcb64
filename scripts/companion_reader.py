#!/usr/bin/env python3
"""Walks format companion files (.FC3, .FMT) on its own, without the
program: the header, every record frame, and the bodies of the page layout
(185), header and footer (186, 187), sheet starts (195), row-block hints
(196), attribute rows (197), the attribute table (178) and attribute blocks
(179, 181). Exits 1 on the first file that does not hold together, saying
where; 0 when every file given does.

    companion_reader.py [-v] FILE...
"""
import struct
import sys

MAX_ROW = 8191
COLUMNS = 256
ROW_BLOCKS = 512
BLOCK_ROWS = 16


class Damaged(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Damaged(message)


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def text_body(body, limit, what):
    need(0 in body, f"{what} has no terminator")
    need(body.index(0) < limit, f"{what} longer than {limit - 1} bytes")


class Walk:
    def __init__(self, data, verbose):
        self.data = data
        self.verbose = verbose
        self.at = 0
        self.version = 0
        self.span = 0
        self.sheet = None
        self.last_row = -1
        self.hint = None          # (block, hint, runs seen so far)
        self.table = None
        self.counts = {}

    def frame(self):
        need(self.at + 4 <= len(self.data), f"frame head cut at {self.at}")
        kind, length = struct.unpack_from("<HH", self.data, self.at)
        need(self.at + 4 + length <= len(self.data), f"record {kind} at {self.at} runs past the end")
        body = self.data[self.at + 4:self.at + 4 + length]
        self.at += 4 + length
        return kind, body

    def header(self):
        kind, body = self.frame()
        need(kind == 0, "the first record is not the header")
        if len(body) == 26:
            self.version = u16(body, 0)
            need(self.version == 0x8007, f"a 26-byte header of version {self.version:#x}")
            need(u16(body, 2) in (1, 4), "header mode word neither 1 nor 4")
            need(body[4:8] == b"\0\0\0\0" and body[8] == 255, "header bytes 4-8")
            self.span = body[9]
            need(u16(body, 10) == MAX_ROW, "header row limit")
            need(body[12:16] == b"\0\0\0\0" and body[16] == 1 and body[17:] == b"\0" * 9, "header bytes 12-25")
        elif len(body) == 2:
            self.version = u16(body, 0)
            need(self.version in (0x8004, 0x8006), f"a 2-byte header of version {self.version:#x}")
        else:
            raise Damaged(f"header of {len(body)} bytes")

    def close_hint(self):
        if self.hint is None:
            return
        block, hint, runs = self.hint
        expected = 92 if runs < 21 else 108 + 16 * ((runs - 21) // 8)
        need(hint == expected, f"block {block}: hint {hint} for {runs} runs (expected {expected})")
        self.hint = None

    def record(self, kind, body):
        n = len(body)
        self.counts[kind] = self.counts.get(kind, 0) + 1
        if kind == 185:
            need(n == 79, f"page layout of {n} bytes")
        elif kind in (186, 187):
            text_body(body, 241, f"text record {kind}")
        elif kind == 195:
            need(n in (2, 34), f"sheet start of {n} bytes")
            self.close_hint()
            sheet = u16(body, 0)
            need(self.version != 0x8007 or sheet <= self.span, f"sheet {sheet} beyond the span {self.span}")
            need(self.sheet is None or sheet > self.sheet, f"sheet {sheet} after sheet {self.sheet}")
            self.sheet = sheet
            self.last_row = -1
        elif kind == 196:
            need(n in (0, 4), f"row-block hint of {n} bytes")
            self.close_hint()
            if n == 4:
                block = u16(body, 0)
                need(block < ROW_BLOCKS, f"hint for block {block}")
                self.hint = (block, u16(body, 2), 0)
        elif kind == 197:
            need(4 <= n <= 4 + 5 * COLUMNS and (n - 4) % 5 == 0, f"attribute row of {n} bytes")
            need(self.sheet is not None, "attribute row before any sheet start")
            row = u16(body, 0)
            need(row <= MAX_ROW, f"attribute row {row}")
            need(row > self.last_row, f"row {row} after row {self.last_row}")
            self.last_row = row
            runs = (n - 4) // 5
            columns = sum(body[4 + 5 * i + 4] + 1 for i in range(runs))
            need(columns <= COLUMNS, f"row {row}: runs over {columns} columns")
            if self.hint is not None:
                block, hint, seen = self.hint
                need(row // BLOCK_ROWS == block, f"row {row} under the hint of block {block}")
                self.hint = (block, hint, seen + runs)
        elif kind == 178:
            need(n % 4 == 0 and n <= 1020, f"attribute table of {n} bytes")
            self.table = [u32(body, i) for i in range(0, n, 4)]
        elif kind in (179, 181):
            need(n >= 52, f"attribute block of {n} bytes")
            block = u16(body, 0)
            need(block < ROW_BLOCKS, f"attribute block {block}")
            need(u16(body, 2) == 0, f"block {block}: second word not 0")
            pairs = body[36:52]
            need(52 + 2 * sum(pairs) == n, f"block {block}: pair counts do not fill the record")
            at = 52
            size = len(self.table) if self.table is not None else 0
            for r in range(BLOCK_ROWS):
                columns = 0
                for _ in range(pairs[r]):
                    columns += body[at] + 1
                    need(body[at + 1] <= size, f"block {block} row {r}: index {body[at + 1]} beyond the table")
                    at += 2
                need(columns == COLUMNS, f"block {block} row {r}: pairs cover {columns} columns")

    def run(self):
        self.header()
        while True:
            kind, body = self.frame()
            if kind == 1:
                need(len(body) == 0, "end record with a body")
                break
            self.record(kind, body)
        self.close_hint()
        need(self.at == len(self.data), f"{len(self.data) - self.at} bytes after the end record")
        return self.counts


def main(argv):
    verbose = "-v" in argv
    files = [a for a in argv if a != "-v"]
    if not files:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path in files:
        try:
            with open(path, "rb") as f:
                data = f.read()
            counts = Walk(data, verbose).run()
        except (Damaged, struct.error, OSError) as e:
            print(f"{path}: {e}")
            return 1
        if verbose:
            summary = ", ".join(f"{k}x{v}" for k, v in sorted(counts.items()))
            print(f"{path}: {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
