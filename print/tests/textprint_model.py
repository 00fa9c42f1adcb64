#!/usr/bin/env python3
"""What classic text printing writes to a text file, worked out on its own.

Reads a job as JSON on stdin and writes the file's bytes to stdout:
  left, right, top, bottom, length   margins (columns, lines), page length
  header, footer                     texts ("|" splits left, centre, right;
                                     "#" the page number, "##n" numbers the
                                     first page n)
  keep                               keep header and footer lines anyway
  formatted                          margins, page length, header and footer
  rows                               the printed column's labels, one a row;
                                     "|::" ends the page (no line of its own)
  finish                             the Page command after the rows

Every line ends in CR LF. A page with a header or footer area holds
length - top - bottom - 6 lines of cells: top margin lines, the header line
and two blank lines, the cells, two blank lines, the footer line, the
bottom margin lines. Without the areas it holds length - top - bottom.
"""
import json
import sys


def expand(text, page):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '#':
            if text[i + 1:i + 2] == '#':
                j = i + 2
                digits = ''
                while j < len(text) and len(digits) < 6 and text[j].isdigit():
                    digits += text[j]
                    j += 1
                if page == 1:
                    page = int(digits) if digits and int(digits) else 1
                    page = min(page, 32767)
                i = j - 1
            out.append(str(page))
        else:
            out.append(c)
        i += 1
    return ''.join(out), page


def field_line(text, left, right):
    parts = (text.split('|', 2) + ['', ''])[:3]
    l, c, r = parts
    width = right - left + 1
    line = [' '] * width
    rs = width - len(r) if r else width
    cs = max(0, (width - len(c)) // 2)
    ce = min(rs, cs + len(c)) if c else cs
    le = min(cs if c else rs, rs)
    for k, ch in enumerate(l[:le]):
        line[k] = ch
    for k, ch in enumerate(c[:max(0, ce - cs)]):
        line[cs + k] = ch
    for k, ch in enumerate(r[:max(0, width - rs)]):
        line[rs + k] = ch
    shown = ''.join(line).rstrip(' ')
    return ' ' * left + shown


def main():
    job = json.load(sys.stdin)
    left, right = job['left'], job['right']
    top, bottom, length = job['top'], job['bottom'], job['length']
    header, footer = job.get('header', ''), job.get('footer', '')
    formatted = job.get('formatted', 1)
    areas = 3 if (job.get('keep', 0) or header or footer) else 0
    if formatted:
        capacity = length - top - bottom - 2 * areas
    else:
        capacity, top, bottom, areas = length, 0, 0, 0
    lines = []
    state = {'page': 1, 'body': None}

    def begin():
        if state['body'] is None:
            lines.extend([''] * top)
            if areas:
                text, state['page'] = expand(header, state['page'])
                lines.extend([field_line(text, left, right), '', ''])
            state['body'] = 0

    def end():
        if areas:
            text, state['page'] = expand(footer, state['page'])
            lines.extend(['', '', field_line(text, left, right)])
        lines.extend([''] * bottom)
        state['page'] = min(state['page'] + 1, 32767)
        state['body'] = None

    def line(text):
        begin()
        lines.append(text)
        state['body'] += 1
        if state['body'] >= capacity:
            end()

    def finish():
        while state['body'] is not None:
            line('')

    for row in job['rows']:
        if row == '|::':
            if state['body']:
                finish()
            continue
        line(' ' * left + row)
    if job.get('finish'):
        line('')
        finish()
    sys.stdout.buffer.write(''.join(s + '\r\n' for s in lines).encode('cp1252'))


if __name__ == '__main__':
    main()
