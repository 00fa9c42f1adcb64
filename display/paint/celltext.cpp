#include "display/paint/celltext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"
#include "display/fonts.h"
#include "display/paint/cellattrs.h"
#include "display/paint/paintctx.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/fonttable.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "platform/gdi/gdi.h"

namespace {

// One entry per realised font: the fonts of a pane are few, so a short
// list searched from the front is enough.
struct CachedFont {
    HFONT font = 0;
    FontMetricsCache metrics;
};
constexpr int kCachedFonts = 16;
CachedFont g_fonts[kCachedFonts];
int g_fontCount = 0;
int g_currentId = 9999;
int g_currentScale = 0;
HFONT g_currentFont = 0;
HDC g_currentDc = 0;
const FontMetricsCache* g_current = nullptr;

const FontMetricsCache* MetricsOf(HDC dc, HFONT font, int angle, bool stacked) {
    for (int i = 0; i < g_fontCount; ++i) {
        if (g_fonts[i].font != font) continue;
        // Stacking belongs to the font number, not to the font made for
        // it (stacked letters are made upright): each select says it.
        g_fonts[i].metrics.stacked = stacked;
        return &g_fonts[i].metrics;
    }
    int at = g_fontCount < kCachedFonts ? g_fontCount++ : kCachedFonts - 1;
    CachedFont& c = g_fonts[at];
    c.font = font;
    c.metrics = FontMetricsCache{};
    c.metrics.angle = angle;
    c.metrics.stacked = stacked;
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    c.metrics.ascent = tm.tmAscent;
    c.metrics.descent = tm.tmDescent;
    c.metrics.height = tm.tmHeight;
    c.metrics.internalLeading = tm.tmInternalLeading;
    OUTLINETEXTMETRIC otm;
    if (GetOutlineTextMetrics(dc, sizeof otm, &otm) != 0) {
        c.metrics.underlinePosition = std::max(1, -static_cast<int>(otm.otmsUnderscorePosition));
        c.metrics.underlineThickness = std::max(1, static_cast<int>(otm.otmsUnderscoreSize));
    }
    int widths[224];
    if (GetCharWidth(dc, 32, 255, widths)) {
        for (int ch = 32; ch < 256; ++ch) c.metrics.widths[ch] = widths[ch - 32];
    }
    return &c.metrics;
}

}  // namespace

FontStand FontStandOf(const FmtFontDesc* d) {
    enum { kUpright, kStacked, kRising, kFalling, kByAngle };
    FontStand stand;
    if (d == nullptr) return stand;
    switch (d->orientationCode >> 5) {
        case kStacked: stand.stacked = true; break;
        case kRising: stand.angle = 900; break;
        case kFalling: stand.angle = 2700; break;
        default: stand.angle = ((d->escapement % 3600) + 3600) % 3600; break;
    }
    return stand;
}

void FontCacheNewPass() {
    g_currentDc = 0;
    g_currentId = 9999;
}

void FontReleaseCurrent() {
    g_currentId = 9999;
    g_currentFont = 0;
    g_current = nullptr;
    g_fontCount = 0;
    Paint().currentFont = 9999;
}

const FontMetricsCache* FontCacheSelect(int id, int pixelsPer100Points) {
    HDC dc = Paint().dc;
    if (id == g_currentId && pixelsPer100Points == g_currentScale && dc == g_currentDc && g_current != nullptr) {
        return g_current;
    }
    HFONT font = 0;
    FontStand stand;
    if (id >= 0) {
        // A font turned in its description is made turned.
        stand = FontStandOf(FmtFontEntry(id < kFontBuiltinCount ? (id & 7) : id));
        font = FmtFontRealise(id, 0, stand.angle, pixelsPer100Points);
        if (font == 0 && stand.angle != 0) {
            stand.angle = 0;
            font = FmtFontRealise(id, 0, 0, pixelsPer100Points);
        }
    }
    if (font == 0) {
        font = FontStock(id == kFontFrame ? kFontFrame : kFontDefault, pixelsPer100Points);
        stand = FontStand{};
    }
    if (font != g_currentFont || dc != g_currentDc) SelectObject(dc, font);
    g_currentFont = font;
    g_currentDc = dc;
    g_currentId = id;
    g_currentScale = pixelsPer100Points;
    g_current = MetricsOf(dc, font, stand.angle, stand.stacked);
    Paint().currentFont = static_cast<uint16_t>(id);
    return g_current;
}

int ScreenText(const char* text, int n, char* out, int capacity) {
    if (capacity <= 0) return 0;
    n = std::max(0, std::min(n, capacity - 1));
    bool plain = true;
    // Printable ASCII is the same in both; the two-byte codes start below it.
    for (int i = 0; i < n && plain; ++i) plain = text[i] >= 0x20 && text[i] < 0x7F;
    if (plain) {
        std::memcpy(out, text, static_cast<size_t>(n));
        out[n] = 0;
        return n;
    }
    char source[kNumTextMax + 1];
    n = std::min(n, kNumTextMax);
    std::memcpy(source, text, static_cast<size_t>(n));
    source[n] = 0;
    const uint16_t limit = static_cast<uint16_t>(std::min(capacity, 0xFFFF));
    TmbcsToHost(source, out, limit);
    return static_cast<int>(std::strlen(out));
}

int TextWidth(const FontMetricsCache* m, const char* text, int n) {
    char shown[kNumTextMax + 1];
    n = ScreenText(text, n, shown, sizeof shown);
    int w = 0;
    for (int i = 0; i < n; ++i) w += m->widths[static_cast<uint8_t>(shown[i])];
    return w;
}

int StackedHeight(const FontMetricsCache* m, int n) {
    return n <= 0 ? 0 : n * m->height - (n - 1) * m->internalLeading;
}

int StackedWidth(const FontMetricsCache* m, const char* text, int n) {
    char shown[kNumTextMax + 1];
    n = ScreenText(text, n, shown, sizeof shown);
    int widest = 0;
    for (int i = 0; i < n; ++i) widest = std::max(widest, m->widths[static_cast<uint8_t>(shown[i])]);
    return widest;
}

TurnedBox TextTurnedBox(const FontMetricsCache* m, int width) {
    const double radians = m->angle * 3.14159265358979323846 / 1800.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double xs[4] = {0.0, double(width), double(width), 0.0};
    const double ys[4] = {double(-m->ascent), double(-m->ascent), double(m->descent), double(m->descent)};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 4; ++i) {
        // Counter-clockwise on the screen, whose y runs down.
        double x = xs[i] * c + ys[i] * s, y = -xs[i] * s + ys[i] * c;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // A corner that lands on a whole pixel but for rounding (the sine of a
    // right angle) stays on it, or a text stood on end would take a pixel
    // more than it draws.
    constexpr double kSnap = 1e-6;
    return TurnedBox{static_cast<int>(std::floor(x0 + kSnap)), static_cast<int>(std::floor(y0 + kSnap)),
                     static_cast<int>(std::ceil(x1 - kSnap)), static_cast<int>(std::ceil(y1 - kSnap))};
}

void TextJustifySpacing(const FontMetricsCache* m, const char* shown, int n, int width, int* perSpace, int* perChar,
                        int* charsLeft) {
    *perSpace = *perChar = *charsLeft = 0;
    int spaces = 0, w = 0;
    for (int i = 0; i < n; ++i) {
        w += m->widths[static_cast<uint8_t>(shown[i])];
        spaces += shown[i] == ' ';
    }
    int slack = width - w;
    if (n <= 0 || slack == 0) return;
    const int space = std::max(1, m->widths[static_cast<uint8_t>(' ')]);
    if (spaces > 0) {
        *perSpace = std::clamp(slack / spaces, -space / 2, 4 * space);
        slack -= *perSpace * spaces;
    }
    // What the spaces could not take goes between the characters; a text
    // too wide only closes its spaces.
    if (slack > 0 && n > 1) {
        *perChar = slack / (n - 1);
        *charsLeft = slack % (n - 1);
    }
}

int TextLayoutPrepare(const FontMetricsCache* m, int kind, int x, int width, char* text, int* n, int capacity) {
    int w = TextWidth(m, text, *n);
    switch (kind) {
        case kTextCentreOnPoint: return x - w / 2;
        case kTextRightOnPoint: return x - w;
        case kTextCentreInWidth: return x + (width - w) / 2;
        case kTextRightInWidth: return x + width - w;
        case kTextLeftInWidth: return x + 1;
        case kTextNumberRight:
        case kTextNumberLeft:
        case kTextNumberCentre: {
            // Two pixels of air each side, so digits never touch the grid.
            int room = width - kNumberAir;
            if (w > room || (*n > 0 && text[0] == '*')) {
                int star = std::max(1, m->widths[static_cast<uint8_t>('*')]);
                int count = std::min(capacity - 1, std::max(0, room / star));
                std::memset(text, '*', static_cast<size_t>(count));
                text[count] = 0;
                *n = count;
                return x + (width - count * star) / 2;
            }
            if (kind == kTextNumberRight) return x + width - 2 - w;
            if (kind == kTextNumberLeft) return x + 2;
            return x + (width - w) / 2;
        }
        case kTextRepeat: {
            if (w <= 0 || *n <= 0) return x;
            int times = width / w + 1;
            int len = *n;
            int total = std::min(capacity - 1, len * times);
            for (int i = len; i < total; ++i) text[i] = text[i % len];
            text[total] = 0;
            *n = total;
            return x;
        }
        default: return x;
    }
}

namespace {

// A label's text and how its prefix places it in the row.
bool LabelLayout(const char* text, char prefix, int hAlign, CellText* out) {
    size_t n = std::min<size_t>(std::strlen(text), kNumTextMax);
    std::memcpy(out->text, text, n);
    out->text[n] = 0;
    out->length = static_cast<int>(n);
    out->label = true;
    switch (prefix) {
        case '"': out->kind = kTextRightInWidth; break;
        case '^': out->kind = kTextCentreInWidth; break;
        case '\\': out->kind = kTextRepeat; out->label = false; break;
        case '\'':
        case '|':
        default:
            out->kind = kTextLeftInWidth;
            if (prefix != '\'' && prefix != '|') break;
            // The default prefix takes the style's alignment.
            if (prefix == '\'' && hAlign == kAlignRight) out->kind = kTextRightInWidth;
            if (prefix == '\'' && hAlign == kAlignCentre) out->kind = kTextCentreInWidth;
            // A justified label that ends a sentence (or in a blank)
            // stays left-aligned, as the last line of a paragraph does.
            if (prefix == '\'' && hAlign == kAlignJustify && out->length > 0 &&
                std::strchr(":.!?\x14\xF4 ", out->text[out->length - 1]) == nullptr)
                out->kind = kTextJustify;
            break;
    }
    out->runsLeft = out->kind == kTextRightInWidth || out->kind == kTextCentreInWidth;
    return out->length > 0;
}

}  // namespace

int NumberParenRoom(const FontMetricsCache* m, const CellText& t) {
    if (!t.parenRoom || t.hangsParen || m == nullptr) return 0;
    return m->widths[static_cast<uint8_t>(')')];
}

namespace {

// Whether a cell's format shows negative numbers (or every number) in
// parentheses.
bool FormatTakesParens(AttrWord word) {
    const int code = word & 0x7F;
    const bool money = (code & 0x70) == kFmtCurrency || (code & 0x70) == kFmtComma;
    return (word & 0x200) != 0 || (money && IntlBlockCur.negative != 1);
}

}  // namespace

bool CellTextGet(CellAddr a, int widthChars, int hAlign, CellText* out, const FontMetricsCache* m, int roomPixels) {
    CellRef ref = CellRefGet(a);
    if (CellRefIsEmpty(ref)) return false;
    out->label = false;
    out->runsLeft = false;
    out->negative = false;
    out->redAsked = false;
    out->parenRoom = false;
    out->hangsParen = false;
    const char* label = TextCellAt(a);
    if (label != nullptr) return LabelLayout(label, LabelPrefixAt(a), hAlign, out);
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(a, &word, &currency);
    out->redAsked = (word & kAttrNegative) != 0;
    long double v = 0;
    if (CellNumberAt(a, &v)) {
        out->negative = v < 0;
        // A sheet that shows its zeros as a label (or as nothing) shows
        // every zero value so, unless the cell's format hides it anyway.
        char zero[kZeroLabelMax + 2];
        if (v == 0 && (word & 0x7F) != kFmtHidden && GlobalZeroLabelGet(AddrSheet(a), zero, sizeof zero) > 0)
            return LabelLayout(zero + 1, zero[0], hAlign, out);
    }
    const char* formulaText = nullptr;
    FarAddr rec = FormulaRecordAt(a);
    const uint8_t valueKind = rec != 0 && !CellNumberAt(a, &v)
                                  ? FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(rec)), &formulaText)
                                  : 0;
    const bool textResult = valueKind == 224;
    NumCellLayout layout;
    int start = 0, n = 0;
    const bool parens = FormatTakesParens(word);
    // A number without its closing parenthesis leaves the room for one.
    const int parenRoom = parens && m != nullptr ? m->widths[static_cast<uint8_t>(')')] : 0;
    for (int chars = widthChars > 0 ? widthChars : 1;; --chars) {
        layout = NumCellLayout{};
        layout.word = word;
        layout.currency = currency;
        layout.width = chars;
        ValPushCellAt(a);
        ValueToCellLayout(&layout);
        start = layout.start;
        n = layout.length;
        // Leading blanks are the formatter's alignment in characters; the
        // painter aligns in pixels. A formula's text keeps its own blanks,
        // as a typed label does.
        while (!textResult && n > 0 && layout.text[start] == ' ') ++start, --n;
        while (n > 0 && layout.text[start + n - 1] == ' ') --n;
        // Asterisks stay asterisks; the painter fills the width with them.
        if (m == nullptr || chars <= 1 || n == 0 || layout.text[start] == '*') break;
        const bool closes = layout.text[start + n - 1] == ')';
        if (TextWidth(m, layout.text + start, n) + (closes ? 0 : parenRoom) <= roomPixels) break;
    }
    std::memcpy(out->text, layout.text + start, static_cast<size_t>(n));
    out->text[n] = 0;
    out->length = n;
    // An error shows in the colour of a negative number.
    if (valueKind == 192 || valueKind == 208) out->negative = true;
    if (textResult) {
        // A formula's text takes the cell's alignment as a label does.
        out->kind = hAlign == kAlignRight ? kTextRightInWidth : hAlign == kAlignCentre ? kTextCentreInWidth : kTextLeftInWidth;
        out->label = true;
        out->runsLeft = out->kind != kTextLeftInWidth;
    } else {
        out->kind = hAlign == kAlignLeft ? kTextNumberLeft : hAlign == kAlignCentre ? kTextNumberCentre : kTextNumberRight;
        out->parenRoom = parens;
        out->hangsParen = n > 0 && out->text[n - 1] == ')';
    }
    return n > 0;
}
