#include "display/paint/panepaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "base/muldiv.h"
#include "core/files/openfiles.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/paintctx.h"
#include "display/paint/richtext.h"
#include "display/paint/underline.h"
#include "display/layer/fmtmodule.h"
#include "display/select/selection.h"
#include "display/state/hooks.h"
#include "display/services/modelviews.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

constexpr int kFrameBack = 95;       // C0:C0:C0
constexpr int kSheetBack = kPaletteWhite;
constexpr int kTextDefault = kPaletteBlack;
constexpr int kShadowColour = kPaletteBlack;
// How far left a label may lie and still run into the pane.
constexpr int kOverflowReach = 500;

// The columns each label last painted beyond its own cell covered (first
// column in the high byte, last in the low one), so that a change of the
// label also clears the neighbours it ran over.
std::unordered_map<CellAddr, uint16_t> g_overflow;

void OverflowNote(CellAddr a, int first, int last) {
    if (first == static_cast<int>(AddrColumn(a)) && last == first) {
        g_overflow.erase(a);
    } else {
        g_overflow[a] = static_cast<uint16_t>((first & 0xFF) << 8 | (last & 0xFF));
    }
}

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    *out = r;
    return r.left < r.right && r.top < r.bottom;
}

void FillSolid(int palette, const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    DrawAttrs& a = PaintAttrs();
    a.fillColour = static_cast<ColorWord>(palette);
    a.fillBackground = static_cast<ColorWord>(palette);
    a.pattern = kPatternBackground;
    PaintRectFill(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void Bar(int palette, int x, int y, int w, int h) { FillSolid(palette, RECT{x, y, x + w, y + h}); }

void DrawText(const char* text, int n, int x, int baseline, const RECT& clip, COLORREF colour) {
    PaintTextColorSet(colour);
    char shown[kNumTextMax + 1];
    n = ScreenText(text, n, shown, sizeof shown);
    ExtTextOut(Paint().dc, x, baseline, ETO_CLIPPED, &clip, shown, static_cast<UINT>(n), nullptr);
}

// A justified text spread over width from x; answers the width it takes
// (from its first character's left to its last one's right).
int DrawJustified(const char* text, int n, int x, int baseline, int width, const FontMetricsCache* m,
                  const RECT& clip, COLORREF colour) {
    PaintTextColorSet(colour);
    char shown[kNumTextMax + 1];
    n = ScreenText(text, n, shown, sizeof shown);
    int perSpace, perChar, charsLeft;
    TextJustifySpacing(m, shown, n, width, &perSpace, &perChar, &charsLeft);
    int dx[kNumTextMax + 1];
    int taken = 0;
    for (int i = 0; i < n; ++i) {
        dx[i] = m->widths[static_cast<uint8_t>(shown[i])] + (shown[i] == ' ' ? perSpace : 0);
        if (i < n - 1) dx[i] += perChar + (i < charsLeft ? 1 : 0);
        taken += i < n - 1 ? dx[i] : m->widths[static_cast<uint8_t>(shown[i])];
    }
    ExtTextOut(Paint().dc, x, baseline, ETO_CLIPPED, &clip, shown, static_cast<UINT>(n), dx);
    return taken;
}

// ---- the frame ----

// The frame: the corner with the sheet's letters, the column letters and
// the row numbers. The pointer's column letter and row number stand out
// sunk in a darker face, so that the eye finds the row and column.
void FramePaint(const PaneGeometry& g, const PaneLayout& l, const RECT& dirty) {
    if (!g.frame) return;
    RECT clip;
    const FontMetricsCache* m = FontCacheSelect(kFontFrame, l.pixelsPer100Points);
    COLORREF text = PaintColorRgb(kTextDefault);
    // Corner box.
    RECT corner{l.pane.left, l.pane.top, l.cells.left, l.cells.top};
    if (Intersect(corner, dirty, &clip)) {
        PaintClipRequest(clip.left, clip.top, clip.right, clip.bottom);
        FillSolid(kFrameBack, corner);
        Bar(kPaletteFrameGrey, corner.right - 1, corner.top, 1, corner.bottom - corner.top);
        Bar(kPaletteFrameGrey, corner.left, corner.bottom - 1, corner.right - corner.left, 1);
        char letters[8];
        // The sheet's letter within its own file, as the tabs show it.
        int sheet = g.sheet - std::max(0, FileFirstSheetOfSheet(g.sheet));
        char* end = SheetLettersPut(letters, static_cast<uint32_t>(sheet), true);
        int n = static_cast<int>(end - letters);
        if (n > 0 && letters[n - 1] == ':') --n;
        int w = TextWidth(m, letters, n);
        int base = corner.top + (corner.bottom - corner.top + m->ascent - m->descent) / 2;
        DrawText(letters, n, corner.left + (corner.right - corner.left - w) / 2, base, clip, text);
    }
    // Column letters.
    RECT band{l.cells.left, l.pane.top, l.pane.right, l.cells.top};
    if (Intersect(band, dirty, &clip)) {
        PaintClipRequest(clip.left, clip.top, clip.right, clip.bottom);
        FillSolid(kFrameBack, band);
        Bar(kPaletteFrameGrey, band.left, band.bottom - 1, band.right - band.left, 1);
        int base = band.top + (band.bottom - band.top + m->ascent - m->descent) / 2;
        for (size_t i = 0; i < l.columns.size(); ++i) {
            int x = l.colX[i], w = l.colWidth[i];
            if (w == 0 || x >= clip.right || x + w <= clip.left) continue;
            bool lit = l.columns[i] == g.pointerColumn;
            if (lit) FillSolid(kPaletteFrameGrey, RECT{x, band.top, x + w, band.bottom - 1});
            Bar(lit ? kPaletteFrameGrey : kPaletteWhite, x, band.top, 1, band.bottom - band.top - 1);
            Bar(lit ? kPaletteWhite : kPaletteFrameGrey, x + w - 1, band.top, 1, band.bottom - band.top);
            char letters[4];
            int n = static_cast<int>(ColumnLettersPut(letters, static_cast<uint32_t>(l.columns[i])) - letters);
            int tw = TextWidth(m, letters, n);
            RECT cell{std::max(x, clip.left), clip.top, std::min(x + w, clip.right), clip.bottom};
            DrawText(letters, n, x + (w - tw) / 2, base, cell, text);
        }
    }
    // Row numbers.
    band = RECT{l.pane.left, l.cells.top, l.cells.left, l.pane.bottom};
    if (Intersect(band, dirty, &clip)) {
        PaintClipRequest(clip.left, clip.top, clip.right, clip.bottom);
        FillSolid(kFrameBack, band);
        Bar(kPaletteFrameGrey, band.right - 1, band.top, 1, band.bottom - band.top);
        for (size_t i = 0; i < l.rows.size(); ++i) {
            int y = l.rowY[i], h = l.rowHeight[i];
            if (y >= clip.bottom || y + h <= clip.top) continue;
            bool lit = l.rows[i] == g.pointerRow;
            if (lit) FillSolid(kPaletteFrameGrey, RECT{band.left, y, band.right - 1, y + h});
            Bar(lit ? kPaletteFrameGrey : kPaletteWhite, band.left, y, band.right - band.left - 1, 1);
            Bar(lit ? kPaletteWhite : kPaletteFrameGrey, band.left, y + h - 1, band.right - band.left, 1);
            char digits[8];
            int n = std::snprintf(digits, sizeof digits, "%d", l.rows[i] + 1);
            int tw = TextWidth(m, digits, n);
            int base = y + (h + m->ascent - m->descent) / 2;
            RECT cell{clip.left, std::max(y, clip.top), clip.right, std::min(y + h, clip.bottom)};
            DrawText(digits, n, band.left + (band.right - band.left - tw) / 2, base, cell, text);
        }
    }
}

// ---- a row of cells ----

struct Slot {
    int column = 0, x = 0, w = 0;
    bool content = false;
    bool covered = false;      // text of another cell runs over it
    uint8_t style[kStyleRecordSize] = {};
    CellDisplay display;
};

struct RowWork {
    std::vector<Slot> slots;
    uint8_t above[kColumns + 2][kStyleRecordSize];
    uint8_t below[kColumns + 2][kStyleRecordSize];
};

int StyleBorder(const uint8_t* s, int edge) {
    switch (edge) {
        case kEdgeTop: return s[10] & 0x0F;
        case kEdgeRight: return s[10] >> 4;
        case kEdgeLeft: return s[11] & 0x0F;
        default: return (s[9] >> 2) & 0x0F;
    }
}

int StyleBorderColour(const uint8_t* s, int edge) {
    uint16_t w6 = static_cast<uint16_t>(s[6] | (s[7] << 8)), w8 = static_cast<uint16_t>(s[8] | (s[9] << 8));
    switch (edge) {
        case kEdgeTop: return (s[7] >> 2) & 15;
        case kEdgeRight: return w8 & 15;
        case kEdgeLeft: return (w8 >> 5) & 15;
        default: return (w6 >> 5) & 15;
    }
}

bool AnyBorder(const uint8_t* s) { return (s[10] | (s[11] & 0x0F) | (s[9] & 0x3C)) != 0; }

void BorderLine(int style, int colour, bool vertical, int x, int y, int length) {
    DrawAttrs& a = PaintAttrs();
    a.lineColour = static_cast<ColorWord>(ColorIndex4ToPalette(colour));
    a.fillBackground = kSheetBack;
    a.patternLine = 0;
    int drawStyle = style;
    if (style > 3) {
        a.patternLine = static_cast<int16_t>(vertical ? style + 4 : style - 3);
        drawStyle = 1;
    }
    int thickness = drawStyle == 3 ? 2 : 1;
    for (int t = 0; t < thickness; ++t) {
        if (vertical) PaintLine(y, x + t, y + length - 1, x + t);
        else PaintLine(y + t, x, y + t, x + length - 1);
    }
    if (drawStyle == 2) {
        if (vertical) PaintLine(y, x + 2, y + length - 1, x + 2);
        else PaintLine(y + 2, x, y + 2, x + length - 1);
    }
    a.patternLine = 0;
}

void CellBorders(const RowWork& w, size_t i, int top, int h, int sheet, int row) {
    const Slot& s = w.slots[i];
    const uint8_t* own = s.style;
    const uint8_t* above = w.above[i + 1];
    const uint8_t* below = w.below[i + 1];
    // The nearest visible neighbours left and right.
    uint8_t leftStyle[kStyleRecordSize] = {}, rightStyle[kStyleRecordSize] = {};
    int lc = s.column - 1, rc = s.column + 1;
    if (lc >= 0) CellStyleGet(sheet, row, lc, leftStyle);
    if (rc <= 255) CellStyleGet(sheet, row, rc, rightStyle);
    if (!AnyBorder(own) && !AnyBorder(above) && !AnyBorder(below) && !AnyBorder(leftStyle) && !AnyBorder(rightStyle)) return;
    int style, colour;
    // Thin borders between two cells are drawn once, by the cell to the
    // right or below; double and thick ones by both.
    BorderResolve(StyleBorder(own, kEdgeTop), StyleBorderColour(own, kEdgeTop), StyleBorder(above, kEdgeBottom),
                  StyleBorderColour(above, kEdgeBottom), &style, &colour);
    if (style != 0) BorderLine(style, colour, false, s.x, top, s.w);
    BorderResolve(StyleBorder(own, kEdgeLeft), StyleBorderColour(own, kEdgeLeft), StyleBorder(leftStyle, kEdgeRight),
                  StyleBorderColour(leftStyle, kEdgeRight), &style, &colour);
    if (style != 0) BorderLine(style, colour, true, s.x, top, h);
    BorderResolve(StyleBorder(own, kEdgeBottom), StyleBorderColour(own, kEdgeBottom), StyleBorder(below, kEdgeTop),
                  StyleBorderColour(below, kEdgeTop), &style, &colour);
    if (style == 2 || style == 3) BorderLine(style, colour, false, s.x, top + h - (style == 2 ? 3 : 2), s.w);
    BorderResolve(StyleBorder(own, kEdgeRight), StyleBorderColour(own, kEdgeRight), StyleBorder(rightStyle, kEdgeLeft),
                  StyleBorderColour(rightStyle, kEdgeLeft), &style, &colour);
    if (style == 2 || style == 3 || (style != 0 && s.column == 255)) {
        BorderLine(style, colour, true, s.x + s.w - (style == 2 ? 3 : style == 3 ? 2 : 1), top, h);
    }
}

// Drop shadows: a cell whose style has the shadow bit casts a shadow half
// a character to the right and five points down, into its right-hand
// neighbour, the cell below and the one below right. Each cell paints the
// part that falls into it, so that a shadow is whole however few of the
// cells are painted; a cell that has a shadow itself receives none.
void CellShadows(const PaneGeometry& g, const PaneLayout& l, const RowWork& w, size_t i, int top, int bottom,
                 int sheet, int row) {
    constexpr uint8_t kShadowBit = 0x10;   // style byte 6
    const Slot& s = w.slots[i];
    if (s.style[6] & kShadowBit) return;
    // The nearest visible column to the left: mostly the slot before.
    const uint8_t* left = nullptr;
    const uint8_t* upperLeft = nullptr;
    uint8_t leftRecord[kStyleRecordSize] = {}, upperLeftRecord[kStyleRecordSize] = {};
    if (i > 0 && w.slots[i - 1].w > 0 && w.slots[i - 1].column == s.column - 1) {
        left = w.slots[i - 1].style;
        upperLeft = w.above[i];
    } else {
        int lc = s.column - 1;
        while (lc >= 0 && ColWidthPixels(g, lc) == 0) --lc;
        if (lc >= 0) {
            CellStyleGet(sheet, row, lc, leftRecord);
            if (row > 0) CellStyleGet(sheet, row - 1, lc, upperLeftRecord);
        }
        left = leftRecord;
        upperLeft = upperLeftRecord;
    }
    bool fromAbove = row > 0 && (w.above[i + 1][6] & kShadowBit);
    bool fromLeft = (left[6] & kShadowBit) != 0;
    bool fromCorner = row > 0 && (upperLeft[6] & kShadowBit);
    if (!fromAbove && !fromLeft && !fromCorner) return;
    const int sx = (l.charUnit + 1) / 2, sy = MulDivRound(5, l.pixelsPer100Points, 100);
    const int x = s.x, right = s.x + s.w;
    if (fromCorner) FillSolid(kShadowColour, RECT{x, top, x + sx, top + sy});
    if (fromAbove) FillSolid(kShadowColour, RECT{x + sx, top, right, top + sy});
    if (fromLeft) FillSolid(kShadowColour, RECT{x, top + sy, x + sx, bottom});
}

// A text in a font and a palette colour with the line of an underline
// kind. The line runs under the text as far as it is
// drawn: across the empty neighbours it runs over, never past its clip.
// A justified text (fill above 0) is spread over fill pixels.
void TextWithLine(const char* text, int n, int x, int baseline, int fontId, int underline, int colour,
                 const RECT& clip, int pixelsPer100Points, int fill = 0) {
    const FontMetricsCache* m = FontCacheSelect(fontId, pixelsPer100Points);
    int width = 0;
    if (fill > 0) {
        width = DrawJustified(text, n, x, baseline, fill, m, clip, PaintColorRgb(colour));
    } else {
        DrawText(text, n, x, baseline, clip, PaintColorRgb(colour));
    }
    if (underline != 0) {
        if (fill <= 0) width = TextWidth(m, text, n);
        int points = FmtFontSize(fontId < kFontBuiltinCount ? (fontId & 7) : fontId);
        int thickness = TextLineThickness(m, points);
        TextLineDraw(TextLineOfStyle(underline, TextLineFontSmall(m, thickness)), x, width, baseline, m, thickness,
                     colour, clip);
    }
}

// Letters stacked one below the other, each centred on the column at x,
// the block placed in the row as its vertical alignment says: at its top,
// in its middle or standing on its foot.
void StackedDraw(const char* text, int n, const FontMetricsCache* m, int x, int top, int h, int vAlign,
                 const RECT& clip, COLORREF colour) {
    PaintTextColorSet(colour);
    char shown[kNumTextMax + 1];
    n = ScreenText(text, n, shown, sizeof shown);
    const int block = StackedHeight(m, n), step = m->height - m->internalLeading;
    int y = vAlign == 2 ? top + kTurnedAirTop : vAlign == 1 ? top + (h - block) / 2 : top + h - kTurnedAirFoot - block;
    for (int i = 0; i < n; ++i, y += step) {
        const int w = m->widths[static_cast<uint8_t>(shown[i])];
        ExtTextOut(Paint().dc, x - w / 2, y + m->ascent, ETO_CLIPPED, &clip, shown + i, 1, nullptr);
    }
}

// The palette colour of a cell's text (and of its underline).
int TextColour(const CellDisplay& d, const CellText& t) {
    if (t.negative && (d.negativeRed || t.redAsked)) return kPaletteRed;
    return d.textColour >= 0 ? d.textColour : kTextDefault;
}

// Two slots of a row that are neighbours in the sheet too: the frozen
// title columns stand beside the scrolled part on the screen only, and a
// label never runs on across that seam.
// A label whose own cell lies left of the pane (no slot of its own) is
// placed against the pane's first slot, whose neighbour it is.
bool Adjacent(const RowWork& w, size_t left, size_t right) {
    if (left >= w.slots.size()) return true;
    return w.slots[right].column == w.slots[left].column + 1;
}

void RowPaint(const PaneGeometry& g, const PaneLayout& l, size_t rs, const RECT& dirty, RowWork& w) {
    int row = l.rows[rs], top = l.rowY[rs], h = l.rowHeight[rs];
    int bottom = std::min(top + h, l.cells.bottom);
    RECT rowRect{l.cells.left, top, l.cells.right, bottom};
    RECT clip;
    if (!Intersect(rowRect, dirty, &clip)) return;
    int sheet = g.sheet;
    size_t n = l.columns.size();
    w.slots.assign(n, Slot{});
    for (size_t i = 0; i < n; ++i) {
        Slot& s = w.slots[i];
        s.column = l.columns[i];
        s.x = l.colX[i];
        s.w = l.colWidth[i];
        CellStyleGet(sheet, row, s.column, s.style);
        CellStyleGet(sheet, row - 1, s.column, w.above[i + 1]);
        CellStyleGet(sheet, row + 1, s.column, w.below[i + 1]);
        CellDisplayFromStyle(s.style, &s.display);
        s.content = !CellRefIsEmpty(CellRefGet(AddrMake(s.column, row, sheet)));
    }
    // Texts first laid out, so that the grid under a running label is left out.
    struct Placed {
        CellText text;
        RECT span;
        int x;
        int slot;
        const FontMetricsCache* m;
        CellDisplay display;   // the cell's own, also for a label left of the pane
        int width = 0;         // of the text as drawn
        int fill = 0;          // a justified text: the pixels it spreads over
        TurnedBox turned;      // a turned text's box about its start
        int inkRight = 0;      // where what the text draws ends on the right
        std::unique_ptr<RichText> rich;   // a label with attribute codes
    };
    std::vector<Placed> placed;
    const int ppp = l.pixelsPer100Points;
    auto place = [&](int column, int x0, int width, int slotIndex, const CellDisplay& d) {
        Placed p;
        p.slot = slotIndex;
        p.display = d;
        p.m = FontCacheSelect(d.fontId, ppp);
        if (!CellTextGet(AddrMake(column, row, sheet), ColWidthChars(g, column), d.hAlign, &p.text, p.m,
                         width - kNumberAir))
            return;
        // A closing parenthesis hangs into the room a number of its format
        // keeps at its right.
        const int parenRoom = p.text.kind == kTextNumberRight ? NumberParenRoom(p.m, p.text) : 0;
        const bool upright = p.m->angle == 0 && !p.m->stacked;
        if (p.text.label && RichTextHasCodes(p.text.text, p.text.length)) {
            if (upright) {
                p.rich = std::make_unique<RichText>();
                RichTextSplit(p.text.text, p.text.length, RichTextCellLook(d), p.rich.get());
            } else {
                // Turned or stacked letters take the cell's look throughout.
                p.text.length = RichTextPlain(p.text.text, p.text.length);
            }
        }
        int textWidth = p.rich ? RichTextWidth(*p.rich, d, ppp) : TextWidth(p.m, p.text.text, p.text.length);
        int left = x0, right = x0 + width;
        if (p.m->stacked) {
            // Stacked letters stay in their cell, each centred on its column.
            if (p.text.label && slotIndex >= 0) OverflowNote(AddrMake(column, row, sheet), column, column);
            p.x = x0 + width / 2;
            p.inkRight = right;
            p.span = RECT{left, top, right, bottom};
            placed.push_back(std::move(p));
            return;
        }
        if (p.m->angle != 0) {
            // A turned text stays in its cell, placed by the box it takes.
            p.width = TextWidth(p.m, p.text.text, p.text.length);
            p.turned = TextTurnedBox(p.m, p.width);
            int box = p.turned.right - p.turned.left, kind = p.text.kind;
            bool toRight = kind == kTextRightInWidth || kind == kTextNumberRight;
            bool centred = kind == kTextCentreInWidth || kind == kTextNumberCentre;
            int boxLeft = toRight ? x0 + width - 2 - box : centred ? x0 + (width - box) / 2 : x0 + 1;
            p.x = boxLeft - p.turned.left;
            p.inkRight = boxLeft + box;
            if (p.text.label && slotIndex >= 0) {
                // A turned label wider than its cell runs over the empty
                // neighbours on the side it overflows: a right-aligned one
                // to the left, a left-aligned one to the right.
                size_t j = static_cast<size_t>(slotIndex + 1);
                while (boxLeft + box + 1 > right && j < n && !w.slots[j].content && Adjacent(w, j - 1, j)) {
                    w.slots[j].covered = true;
                    right += w.slots[j].w;
                    ++j;
                }
                int k = slotIndex - 1;
                while (boxLeft < left && k >= 0 && !w.slots[k].content && Adjacent(w, k, k + 1)) {
                    w.slots[k + 1].covered = true;
                    left -= w.slots[k].w;
                    --k;
                }
                int first = k + 1 < slotIndex ? w.slots[k + 1].column : column;
                int last = static_cast<int>(j) - 1 > slotIndex ? w.slots[j - 1].column : column;
                OverflowNote(AddrMake(column, row, sheet), first, last);
            }
            p.span = RECT{left, top, right, bottom};
            placed.push_back(std::move(p));
            return;
        }
        if (p.text.label) {
            // Run on over empty neighbours while the text needs the room.
            size_t j = static_cast<size_t>(slotIndex + 1);
            bool runsOn = p.text.kind == kTextLeftInWidth || p.text.kind == kTextJustify;
            while (runsOn && right < x0 + textWidth + 1 && j < n && !w.slots[j].content && Adjacent(w, j - 1, j)) {
                w.slots[j].covered = true;
                right += w.slots[j].w;
                ++j;
            }
            int k = slotIndex - 1;
            while (p.text.runsLeft && left > x0 + width - textWidth && k >= 0 && !w.slots[k].content &&
                   Adjacent(w, k, k + 1)) {
                w.slots[k + 1].covered = true;
                left -= w.slots[k].w;
                --k;
            }
        }
        if (p.text.label && slotIndex >= 0) {
            int first = column, last = column;
            for (size_t j = static_cast<size_t>(slotIndex + 1); j < n && w.slots[j].covered && !w.slots[j].content; ++j)
                last = w.slots[j].column;
            for (int k = slotIndex; k > 0 && w.slots[k].covered && !w.slots[k - 1].content; --k)
                first = w.slots[k - 1].column;
            OverflowNote(AddrMake(column, row, sheet), first, last);
        }
        if (p.rich) {
            p.x = p.text.kind == kTextRightInWidth    ? x0 + width - 1 - textWidth
                  : p.text.kind == kTextCentreInWidth ? x0 + (width - textWidth) / 2
                                                      : x0 + 1;
            p.width = textWidth;
        } else {
            int len = p.text.length;
            p.x = TextLayoutPrepare(p.m, p.text.kind, x0, width - parenRoom, p.text.text, &len,
                                    static_cast<int>(sizeof p.text.text));
            if (p.text.kind == kTextRightInWidth && p.text.label) p.x = x0 + width - 1 - textWidth;
            // Only asterisks and repeats change the text.
            p.width = len == p.text.length && p.text.text[0] != '*' ? textWidth : TextWidth(p.m, p.text.text, len);
            p.text.length = len;
            if (p.text.kind == kTextJustify) {
                // From a pixel in to the last pixel before the grid line
                // of the span's last cell.
                p.x = x0 + 1;
                p.fill = right - p.x - 2;
                p.width = std::max(p.width, p.fill);
            }
        }
        p.inkRight = p.x + p.width;
        p.span = RECT{left, top, right, bottom};
        placed.push_back(std::move(p));
    };
    // A label left of the pane may run into it; with frozen title columns,
    // a label scrolled away left of the scrolled part runs into that part,
    // which begins right of the titles' seam.
    const size_t seam = std::min(static_cast<size_t>(std::max(g.titleColumns, 0)), n);
    const size_t starts[2] = {0, seam};
    for (int k = 0; k < (seam > 0 ? 2 : 1); ++k) {
        const size_t s0 = starts[k];
        if (s0 >= n || w.slots[s0].content) continue;
        const int lowest = s0 == 0 ? 0 : w.slots[s0 - 1].column + 1;
        int reach = 0;
        for (int c = l.columns[s0] - 1; c >= lowest && reach < kOverflowReach; --c) {
            int cw = ColWidthPixels(g, c);
            reach += cw;
            if (cw == 0) continue;
            CellAddr a = AddrMake(c, row, sheet);
            if (CellRefIsEmpty(CellRefGet(a))) continue;
            if (TextCellAt(a) != nullptr && LabelPrefixAt(a) != '\\') {
                uint8_t st[kStyleRecordSize];
                CellStyleGet(sheet, row, c, st);
                CellDisplay d;
                CellDisplayFromStyle(st, &d);
                place(c, l.colX[s0] - reach, cw, -1, d);
                if (!placed.empty() && placed.back().slot == -1) {
                    // Extend over the empty slots of the pane.
                    Placed& p = placed.back();
                    size_t j = s0;
                    int need = p.inkRight;
                    p.span.left = std::max(p.span.left, l.colX[s0]);
                    p.span.right = l.colX[s0];
                    while (j < n && !w.slots[j].content && p.span.right < need + 1) {
                        w.slots[j].covered = j > s0;
                        p.span.right += w.slots[j].w;
                        ++j;
                    }
                    if (j > 0 && s0 == 0) w.slots[0].covered = true;
                    OverflowNote(a, c, j > s0 ? w.slots[j - 1].column : c);
                }
            }
            break;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (w.slots[i].content && w.slots[i].w > 0) place(w.slots[i].column, w.slots[i].x, w.slots[i].w, static_cast<int>(i), w.slots[i].display);
    }

    // Backgrounds, in runs of equal fill.
    PaintClipRequest(clip.left, clip.top, clip.right, clip.bottom);
    size_t i = 0;
    while (i < n) {
        const CellDisplay& d = w.slots[i].display;
        int fill = d.fillColour >= 0 ? d.fillColour : kSheetBack;
        int patternColour = d.patternColour >= 0 ? d.patternColour : kPaletteBlack;
        size_t j = i + 1;
        while (j < n) {
            const CellDisplay& e = w.slots[j].display;
            int f2 = e.fillColour >= 0 ? e.fillColour : kSheetBack;
            int p2 = e.patternColour >= 0 ? e.patternColour : kPaletteBlack;
            if (f2 != fill || p2 != patternColour || e.pattern != d.pattern) break;
            ++j;
        }
        int x0 = w.slots[i].x;
        int x1 = j < n ? w.slots[j].x : l.cells.right;
        if (j == n) x1 = l.cells.right;
        DrawAttrs& a = PaintAttrs();
        a.fillBackground = static_cast<ColorWord>(fill);
        a.fillColour = static_cast<ColorWord>(patternColour);
        a.pattern = static_cast<int16_t>(d.pattern);
        PaintRectFill(x0, top, x1 - x0, bottom - top);
        i = j;
    }
    if (n == 0 || w.slots[n - 1].x + w.slots[n - 1].w < l.cells.right) {
        int x0 = n ? w.slots[n - 1].x + w.slots[n - 1].w : l.cells.left;
        FillSolid(kSheetBack, RECT{x0, top, l.cells.right, bottom});
    }
    // Grid.
    if (g.grid) {
        int grid = PaletteReduce(g.gridColour);
        Bar(grid, l.cells.left, top + h - 1, l.cells.right - l.cells.left, 1);
        for (size_t k = 0; k < n; ++k) {
            const Slot& s = w.slots[k];
            if (s.w == 0) continue;
            bool nextCovered = k + 1 < n && w.slots[k + 1].covered;
            if (!nextCovered) Bar(grid, s.x + s.w - 1, top, 1, h);
        }
    }
    // Texts.
    for (Placed& p : placed) {
        RECT textClip;
        if (!Intersect(p.span, clip, &textClip)) continue;
        const CellDisplay& d = p.display;
        const FontMetricsCache* m = FontCacheSelect(d.fontId, ppp);
        int base;
        switch (d.vAlign) {
            case 1: base = top + (h + m->ascent - m->descent) / 2; break;
            case 2: base = top + m->ascent + 1; break;
            default: base = top + h - 1 - m->descent - 1; break;
        }
        int colour = TextColour(d, p.text);
        if (m->stacked) {
            StackedDraw(p.text.text, p.text.length, m, p.x, top, h, d.vAlign, textClip, PaintColorRgb(colour));
            continue;
        }
        if (m->angle != 0) {
            // A turned text keeps its whole box inside the row.
            const TurnedBox& b = p.turned;
            base = d.vAlign == 2   ? top + kTurnedAirTop - b.top
                   : d.vAlign == 1 ? top + (h - (b.bottom - b.top)) / 2 - b.top
                                   : top + h - kTurnedAirFoot - b.bottom;
        }
        if (!p.rich) {
            TextWithLine(p.text.text, p.text.length, p.x, base, d.fontId, d.underline, colour, textClip, ppp, p.fill);
            continue;
        }
        std::vector<RunPlace> places;
        RichTextPlace(*p.rich, d, ppp, &places);
        for (size_t k = 0; k < places.size(); ++k) {
            const TextRun& run = p.rich->runs[k];
            TextWithLine(p.rich->bytes + run.start, run.length, p.x + places[k].x, base + places[k].y, places[k].font,
                         run.look.underline, run.look.colour >= 0 ? run.look.colour : colour, textClip, ppp);
        }
    }
    // Shadows, then borders over them.
    for (size_t k = 0; k < n; ++k) {
        if (w.slots[k].w == 0) continue;
        CellShadows(g, l, w, k, top, bottom, sheet, row);
    }
    for (size_t k = 0; k < n; ++k) {
        if (w.slots[k].w == 0) continue;
        CellBorders(w, k, top, bottom - top, sheet, row);
    }
}

void PointerBoxPaint(const PaneGeometry& g, const PaneLayout& l, const RECT& dirty) {
    RECT r, clip;
    if (g.pointerColumn < 0 || !PaneCellRect(l, g.pointerColumn, g.pointerRow, &r)) return;
    RECT area = RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    if (!Intersect(area, dirty, &clip) || !Intersect(clip, l.cells, &clip)) return;
    PaintClipRequest(clip.left, clip.top, clip.right, clip.bottom);
    int x = r.left - 1, y = r.top - 1, w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    Bar(kPaletteBlack, x, y, w, 2);
    Bar(kPaletteBlack, x, y + h - 1, w, 2);
    Bar(kPaletteBlack, x, y, 2, h);
    Bar(kPaletteBlack, x + w - 1, y, 2, h + 1);
}

// Page breaks: dashes of 4 pixels with gaps of 4, along the top of the
// row or the left of the column that starts a page, over the break's span.
constexpr int kBreakColour = kPaletteBlack;
constexpr int kBreakDash = 4;

struct BreakPaint {
    const PaneLayout* l;
    RECT clip;
};

void DashedBar(const RECT& clip, bool vertical, int at, int from, int to) {
    for (int p = from; p < to; p += 2 * kBreakDash) {
        int end = std::min(p + kBreakDash, to);
        RECT dash = vertical ? RECT{at, p, at + 1, end} : RECT{p, at, end, at + 1};
        RECT r;
        if (Intersect(dash, clip, &r)) FillSolid(kBreakColour, r);
    }
}

void BreakLine(void* context, bool vertical, int position, int first, int last) {
    const auto* b = static_cast<const BreakPaint*>(context);
    const PaneLayout& l = *b->l;
    // The line lies on the edge where the page begins; the span runs over
    // the visible slots of its rows or columns.
    const std::vector<int>& at = vertical ? l.columns : l.rows;
    const std::vector<int>& atPos = vertical ? l.colX : l.rowY;
    const std::vector<int>& along = vertical ? l.rows : l.columns;
    const std::vector<int>& alongPos = vertical ? l.rowY : l.colX;
    const std::vector<int>& alongSize = vertical ? l.rowHeight : l.colWidth;
    for (size_t i = 0; i < at.size(); ++i) {
        if (at[i] != position) continue;
        for (size_t k = 0; k < along.size(); ++k) {
            if (along[k] < first || along[k] > last || alongSize[k] == 0) continue;
            DashedBar(b->clip, vertical, atPos[i], alongPos[k], alongPos[k] + alongSize[k]);
        }
    }
}

void PageBreaksPaint(const PaneGeometry& g, const PaneLayout& l, const RECT& dirty) {
    if (!g.pageBreaks || l.rows.empty() || l.columns.empty()) return;
    auto [r0, r1] = std::minmax_element(l.rows.begin(), l.rows.end());
    auto [c0, c1] = std::minmax_element(l.columns.begin(), l.columns.end());
    BreakPaint b{&l, dirty};
    PaintClipRequest(dirty.left, dirty.top, dirty.right, dirty.bottom);
    FmtPageBreaksWalk(g.sheet, *r0, *r1, *c0, *c1, BreakLine, &b);
}

RowWork g_work;

}  // namespace

void PanePaint(HDC dc, const PaneGeometry& g, const RECT& dirty) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    RECT area;
    if (!Intersect(dirty, l.pane, &area)) return;
    PaintContextBind(dc, kDeviceSheetWindow);
    FontCacheNewPass();
    FmtSheetSelect(g.sheet);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    FramePaint(g, l, area);
    RECT cellsDirty;
    if (Intersect(area, l.cells, &cellsDirty)) {
        for (size_t rs = 0; rs < l.rows.size(); ++rs) {
            if (l.rowY[rs] >= cellsDirty.bottom) break;
            if (l.rowY[rs] + l.rowHeight[rs] <= cellsDirty.top) continue;
            RowPaint(g, l, rs, cellsDirty, g_work);
        }
        int end = l.rows.empty() ? l.cells.top : l.rowY.back() + l.rowHeight.back();
        if (end < cellsDirty.bottom) {
            PaintClipRequest(cellsDirty.left, cellsDirty.top, cellsDirty.right, cellsDirty.bottom);
            FillSolid(kSheetBack, RECT{cellsDirty.left, end, cellsDirty.right, cellsDirty.bottom});
        }
        FindMatchPaint(dc, g, l, cellsDirty);
        PageBreaksPaint(g, l, cellsDirty);
        if (auto objects = DisplayHooksGet().drawnObjectsPaint) objects(dc, g, cellsDirty);
    }
    // Whole rows and columns are shown inverted over their frame too.
    SelHighlightPaint(dc, g, l, area);
    if (Intersect(area, l.cells, &cellsDirty)) PointerBoxPaint(g, l, cellsDirty);
    RECT solid, clip;
    if (g.solidColumn >= 0 && PaneCellRect(l, g.solidColumn, g.solidRow, &solid) &&
        Intersect(RECT{solid.left + 1, solid.top + 1, solid.right, solid.bottom}, area, &clip) &&
        Intersect(clip, l.cells, &clip)) {
        SelectClipRgn(dc, 0);
        InvertRect(dc, &clip);
    }
    PaintClipRequest(0, 0, 32767, 32767);
    SelectClipRgn(dc, 0);
    Paint().applied = RECT{-1, -1, -1, -1};
}

void PaneScrollPaint(HDC dc, const PaneGeometry& before, const PaneGeometry& after, RECT* painted) {
    PaneLayout l;
    PaneLayoutCompute(after, &l);
    bool sameElse = before.sheet == after.sheet && before.zoom == after.zoom && before.titleRows == after.titleRows &&
                    before.titleColumns == after.titleColumns && std::memcmp(&before.pane, &after.pane, sizeof(RECT)) == 0;
    int dy = 0, dx = 0;
    RECT area{0, 0, 0, 0};
    if (sameElse && before.leftColumn == after.leftColumn && before.topRow != after.topRow) {
        int rows = static_cast<int>(l.rows.size()) - after.titleRows;
        if (std::abs(after.topRow - before.topRow) < rows) {
            dy = -RowSpanPixels(after, before.topRow, after.topRow);
            area = RECT{l.pane.left, l.scrollTop, l.pane.right, l.pane.bottom};
        }
    } else if (sameElse && before.topRow == after.topRow && before.leftColumn != after.leftColumn) {
        int columns = static_cast<int>(l.columns.size()) - after.titleColumns;
        // The labels of the title columns run on into the scrolled part
        // only while it begins at their neighbour: a scroll to or from
        // there changes what stands at the seam, and the pane is painted
        // afresh.
        const int seam = after.firstTitleColumn + after.titleColumns;
        const bool seamChanges =
            after.titleColumns > 0 && (before.leftColumn == seam || after.leftColumn == seam);
        if (std::abs(after.leftColumn - before.leftColumn) < columns && !seamChanges) {
            dx = -ColSpanPixels(after, before.leftColumn, after.leftColumn);
            area = RECT{l.scrollLeft, l.pane.top, l.pane.right, l.pane.bottom};
        }
    }
    RECT strip = l.pane;
    if (dx != 0 || dy != 0) {
        PaintContextBind(dc, kDeviceSheetWindow);
        PaintScrollRect(dx, dy, area, &strip);
        // The cell pointer's box moved with the pixels: where it went is
        // painted again too.
        RECT box;
        PaneLayout old;
        PaneLayoutCompute(before, &old);
        if (before.pointerColumn >= 0 && PaneCellRect(old, before.pointerColumn, before.pointerRow, &box)) {
            RECT moved{box.left - 1 + dx, box.top - 1 + dy, box.right + 1 + dx, box.bottom + 1 + dy};
            PanePaint(dc, after, moved);
        }
        // The box reaches a pixel past its cell: a cell brought back into
        // view at the strip's edge would otherwise lack that edge.
        if (after.pointerColumn >= 0 && PaneCellRect(l, after.pointerColumn, after.pointerRow, &box)) {
            RECT around{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
            PanePaint(dc, after, around);
        }
    }
    PanePaint(dc, after, strip);
    if (painted != nullptr) *painted = strip;
}

bool PaneRangeRect(const PaneGeometry& g, CellAddr start, CellAddr end, RECT* out) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    int c0 = std::min(AddrColumn(start), AddrColumn(end)), c1 = std::max(AddrColumn(start), AddrColumn(end));
    int r0 = std::min(AddrRow(start), AddrRow(end)), r1 = std::max(AddrRow(start), AddrRow(end));
    if (AddrSheet(start) != g.sheet && AddrSheet(end) != g.sheet) return false;
    RECT u{32767, 32767, -32768, -32768};
    for (size_t i = 0; i < l.columns.size(); ++i) {
        int c = l.columns[i];
        if (c < c0 || c > c1 || l.colWidth[i] == 0) continue;
        for (size_t j = 0; j < l.rows.size(); ++j) {
            int r = l.rows[j];
            if (r < r0 || r > r1) continue;
            u.left = std::min<int>(u.left, l.colX[i]);
            u.right = std::max<int>(u.right, l.colX[i] + l.colWidth[i]);
            u.top = std::min<int>(u.top, l.rowY[j]);
            u.bottom = std::max<int>(u.bottom, l.rowY[j] + l.rowHeight[j]);
        }
    }
    RECT clipped;
    if (!Intersect(u, l.cells, &clipped)) return false;
    *out = clipped;
    return true;
}

bool PaneOverflowLast(CellAddr a, int* first, int* last) {
    auto it = g_overflow.find(a);
    if (it == g_overflow.end()) return false;
    *first = it->second >> 8;
    *last = it->second & 0xFF;
    return true;
}

void PaneOverflowForget() { g_overflow.clear(); }

bool PaneInvalidateCells(HWND hwnd, const PaneGeometry& g, CellAddr start, CellAddr end) {
    RECT r;
    if (!PaneRangeRect(g, start, end, &r)) return false;
    InvalidateRect(hwnd, &r, FALSE);
    return true;
}
