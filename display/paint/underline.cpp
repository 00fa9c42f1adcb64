/*
 * Turns a style's underline field into a line kind and draws it as one to four filled bars laid
 * out relative to the text's start on its baseline. Thickness is worked out first, since both the
 * test for a small font and the drawing depend on it, and the result of that test decides whether
 * a double line becomes single. Upright text gets clipped rectangles, while turned text gets the
 * same bars rotated into polygons.
 */
#include "display/paint/underline.h"

#include <algorithm>
#include <cmath>

#include "display/paint/celltext.h"
#include "display/paint/paintctx.h"

namespace {

// A solid bar in the palette colour, inside the clip.
void Bar(int palette, int left, int top, int right, int bottom, const RECT& clip) {
    left = std::max<int>(left, clip.left);
    top = std::max<int>(top, clip.top);
    right = std::min<int>(right, clip.right);
    bottom = std::min<int>(bottom, clip.bottom);
    // Nothing is left after clipping, so the shared paint attributes stay untouched.
    if (left >= right || top >= bottom) return;
    DrawAttrs& a = PaintAttrs();
    a.fillColour = static_cast<ColorWord>(palette);
    a.fillBackground = static_cast<ColorWord>(palette);
    a.pattern = kPatternBackground;
    PaintRectFill(left, top, right - left, bottom - top);
}

}  // namespace

TextLine TextLineOfStyle(int field, bool smallFont) {
    switch (field & 7) {
        case 1:
        case 5: return TextLine::kSingle;
        case 2:
        case 3:
        case 6:
        case 7: return smallFont ? TextLine::kSingle : TextLine::kDouble;
        case 4: return TextLine::kBox;
        default: return TextLine::kNone;
    }
}

int TextLineThickness(const FontMetricsCache* m, int points) {
    // Adding 8 rounds to the nearest sixteenth of the height: 24 pixels give 2, 40 give 3.
    int t = points <= 12 ? m->underlineThickness : (m->height + 8) / 16;
    return std::max(1, t);
}

// With the position at 2 and a thickness of 1 the last row is 2 + 3 - 1 = 4, so a descent of 4
// holds both lines and a descent of 3 does not.
bool TextLineFontSmall(const FontMetricsCache* m, int thickness) {
    // Line, gap, line: the last row they take must still lie in the descent.
    return m->underlinePosition + 3 * thickness - 1 > m->descent;
}

void TextLineDraw(TextLine kind, int x, int width, int baseline, const FontMetricsCache* m, int thickness,
                  int palette, const RECT& clip) {
    if (kind == TextLine::kNone || width <= 0) return;
    // The bars, relative to the text's start on its baseline.
    const int y = m->underlinePosition, t = thickness;
    RECT bars[4];
    int count = 0;
    switch (kind) {
        case TextLine::kSingle: bars[count++] = RECT{0, y, width, y + t}; break;
        case TextLine::kDouble:
            bars[count++] = RECT{0, y, width, y + t};
            // The gap is as thick as a line: with y 2 and t 1 the lines take rows 2 and 4.
            bars[count++] = RECT{0, y + 2 * t, width, y + 3 * t};
            break;
        case TextLine::kBox: {
            // The sides lie just outside the ink; the top a pixel above the
            // capitals, in the room accents take.
            const int left = -1, right = width + 1;
            const int top = -m->ascent + m->internalLeading - 1, bottom = m->descent + 1;
            bars[count++] = RECT{left, top, right, top + t};
            bars[count++] = RECT{left, bottom - t, right, bottom};
            bars[count++] = RECT{left, top, left + t, bottom};
            bars[count++] = RECT{right - t, top, right, bottom};
            break;
        }
        default: break;
    }
    if (m->angle == 0) {
        for (int i = 0; i < count; ++i) {
            Bar(palette, x + bars[i].left, baseline + bars[i].top, x + bars[i].right, baseline + bars[i].bottom, clip);
        }
        return;
    }
    // A turned text's lines turn with it, about its start.
    const double radians = m->angle * 3.14159265358979323846 / 1800.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // Polygons cannot be cut by simple minimums and maximums as Bar does, so the clip goes through
    // the paint context, and the earlier request is put back at the end.
    const RECT kept = Paint().requested;
    PaintClipRequest(clip.left, clip.top, clip.right, clip.bottom);
    DrawAttrs& a = PaintAttrs();
    a.fillColour = static_cast<ColorWord>(palette);
    a.fillBackground = static_cast<ColorWord>(palette);
    a.pattern = kPatternBackground;
    for (int i = 0; i < count; ++i) {
        const RECT& r = bars[i];
        // The corners run round the rectangle in order, so that the polygon's edges do not cross.
        const int xs[4] = {r.left, r.right, r.right, r.left}, ys[4] = {r.top, r.top, r.bottom, r.bottom};
        POINT corners[4];
        for (int k = 0; k < 4; ++k) {
            // Screen y grows downwards, so a positive angle turns the text upwards. At 900, c is 0
            // and s is 1, and the corner (10, 2) lands at x + 2, baseline - 10.
            corners[k].x = static_cast<decltype(corners[k].x)>(std::lround(x + xs[k] * c + ys[k] * s));
            corners[k].y = static_cast<decltype(corners[k].y)>(std::lround(baseline - xs[k] * s + ys[k] * c));
        }
        PaintPolygon(corners, 4);
    }
    PaintClipRequest(kept.left, kept.top, kept.right, kept.bottom);
}
