"""The lengths the formatting module reads and shows, worked out with exact
fractions: one typed text a line on input, "text<TAB>thousandths<TAB>shown"
a line out, the unit last typed carried from line to line as the module
carries it.
"""
import math
import sys
from fractions import Fraction

TOO_LARGE = 0x7FFF


def half_down(q):
    """Nearest integer, an exact half going down."""
    return math.ceil(q - Fraction(1, 2))


def parse(text, metric):
    before = metric
    value, divisor, fraction = 0, 1, False
    i = 0
    while i < len(text):
        c = text[i]
        if c in '.,':
            fraction = True
        elif c.isdigit():
            if divisor < 1000 and value < 3200:
                value = value * 10 + int(c)
                if fraction:
                    divisor *= 10
        else:
            break
        i += 1
    rest = text[i:].strip(' ')
    if rest:
        unit = rest.lower()
        if unit == 'in':
            metric = False
        elif unit == 'mm':
            metric = True
        elif unit == 'cm':
            metric = True
            if value < 3200:
                value *= 10
            elif divisor == 1:
                return -1, before
            else:
                divisor //= 10
        else:
            return -1, metric
    if not metric:
        if value * 1000 // divisor > 32767:
            return TOO_LARGE, metric
        return half_down(Fraction(value * 1000, divisor)), metric
    if value * 10 // divisor > 32767:
        return TOO_LARGE, metric
    tenths = half_down(Fraction(value * 10, divisor))
    if tenths > 8300:
        return TOO_LARGE, metric
    return half_down(Fraction(tenths * 10000, 2540)), metric


def shown(length, metric):
    if metric:
        return '%dmm' % half_down(Fraction(length * 254, 10000))
    q = Fraction(length, 1000)
    text = '%d.%03d' % (length // 1000, length % 1000)
    text = text.rstrip('0').rstrip('.')
    assert Fraction(text) == q
    return text + 'in'


def main():
    metric = False
    for line in sys.stdin.read().split('\n'):
        if line == '':
            continue
        text = line.replace('_', ' ')
        value, metric = parse(text, metric)
        out = shown(value, metric) if value >= 0 else '-'
        print('%s\t%d\t%s' % (line, value, out))


if __name__ == '__main__':
    main()
