#!/usr/bin/env python3
"""Draws the faces of the sheet tabs' scroll button (225, 226, 227).

The button is cut along its diagonal like the spin button of a dialog
field: a left arrow in the upper-left half scrolls towards the first tab, a
right arrow in the lower-right half towards the last. 225 shows the
upper-left half pressed, 226 neither, 227 the lower-right half pressed (a
pressed half is shaded and its arrow moves by a pixel). The files are
committed; run this again only to change a face:
    python3 resources/images/make_tabscroll.py
"""
import os

from make_images import BLACK, GREY, HERE, SILVER, Canvas, write_bmp


def tab_scroll_button(pressed_half):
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
    for i in range(3):                      # left arrow, point at the left
        c.rect(2 + i + shift, 4 - i + shift, 3 + i + shift, 5 + i + shift, BLACK)
    shift = 1 if pressed_half == 2 else 0
    for i in range(3):                      # right arrow, point at the right
        c.rect(13 - i + shift, 11 - i + shift, 14 - i + shift, 12 + i + shift, BLACK)
    return c


def main():
    for ident, half in ((225, 1), (226, 0), (227, 2)):
        write_bmp(os.path.join(HERE, 'button%d.bmp' % ident), tab_scroll_button(half))


if __name__ == '__main__':
    main()
