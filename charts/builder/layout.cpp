// Placing one text element: its layout word says where it is anchored,
// how it is aligned, which side of the plot area it takes its room from and
// in which pass; its text comes from the chart record, from a cell or from
// a number formatted by an axis's format; the text is measured in the
// chart view's metrics, cut to the largest extent allowed, and a centred
// text that would run off the chart is written start-aligned instead.
#include "charts/builder/layout.h"

#include <cstring>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "charts/builder/axes.h"
#include "charts/builder/elements.h"
#include "charts/builder/layout_internal.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "core/app/restext.h"
#include "core/memory/farmem.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/numbers/numfmt.h"

namespace {

// Layout words by layout index: vertical charts, then horizontal charts.
constexpr uint16_t kLayoutWords[2][16] = {
    {0x4851, 0x4851, 0x00CD, 0x00CD, 0x08D5, 0xA431, 0xB4B5, 0x02CD, 0x00D5, 0x08D5, 0xA431, 0xB4B5, 0x00D1,
     0x871B, 0xB68B, 0x0015},
    {0x2511, 0x2511, 0x158D, 0x158D, 0x8CF1, 0x2511, 0xB495, 0x078D, 0x86DB, 0x8CF1, 0x2511, 0xB495, 0x82DB,
     0x0015, 0x3491, 0x0015},
};

// Text slot and font element of each text kind.
constexpr int kTextSlotBase[10] = {12, 13, 15, 14, 9, 0, -1, -1, -1, 6};
// Indexed by text kind like kTextSlotBase. Kinds 6 to 8 have no text slot in the record but still
// have a font element.
constexpr int kFontBase[10] = {12, 13, 15, 14, 9, 0, 16, 1, 17, 6};

// A colour of this value for a text group means that none of the group's texts are drawn.
constexpr uint8_t kTextsHidden = 254;
// The resource text of an indicator is this base plus its indicator kind.
constexpr int kIndicatorTextBase = 39;

// Alignment bits 3-4: 1 start, 2 centre, 3 end.
constexpr uint8_t kAlignHorizMask = 0x18;
constexpr uint8_t kAlignStart = 0x08;
constexpr uint8_t kAlignCentre = 0x10;

// Both margins are 2048 units deep on the 0 to 65535 scale: 65535 - 2048 = 63487.
constexpr uint16_t kTextFar = 63487;
constexpr uint16_t kTextNear = 2048;

// Shared by every ChartTextPlace call, so a text in it lasts only until the next one is placed.
char g_labelArea[kLayoutLabelArea];

ChartBuildState* Build() { return ChartBuildCurrent(); }

bool CellText(CellAddr at, char* text, int size, int width) {
    return ChartCellText(at, text, size, width, true);
}

// Cell k of a range in the order the iterators walk it: down each column,
// then across, then through the sheets.
bool RangeCellAt(FarAddr node, int k, CellAddr* at) {
    // In a range of 3 rows and 2 columns, k = 4 is the second row of the second column, and k = 7
    // is the second row of the first column on the next sheet. An empty range or a k past the last
    // cell gives false and leaves at untouched.
    int rows = RefNodeRows(node), columns = RefNodeColumns(node), sheets = RefNodeSheets(node);
    if (rows <= 0 || columns <= 0 || sheets <= 0 || k < 0) return false;
    long per = static_cast<long>(rows) * columns;
    if (k >= per * sheets) return false;
    CellAddr start = RefNodeStart(node);
    *at = AddrMake(AddrColumn(start) + static_cast<uint32_t>((k % per) / rows),
                   AddrRow(start) + static_cast<uint32_t>(k % rows), AddrSheet(start) + static_cast<uint32_t>(k / per));
    return true;
}

// The characters of width units in a font (the digit 0's width each).
int CharsFor(uint16_t extent, uint16_t font) {
    // An estimate for choosing a format width, not a fit test: an extent of 1000 with digits 90
    // wide gives 11. A font that cannot be measured gives 16.
    uint32_t w = 0, h = 0;
    if (ChartTextCellSize(font, &w, &h) != 0 || w == 0) return 16;
    uint32_t n = extent / w;
    return n > kNumTextMax ? kNumTextMax : static_cast<int>(n);
}

// The cell range of a series' legend text.
FarAddr LegendRange(int series) {
    // Series below kChartRecordSeries keep their legend text in a text slot of the record; later
    // ones keep it in their own series entry. LegendLiteral splits at the same number.
    if (series < kChartRecordSeries) return ChartTextRange(series);
    return ChartSlotRange(ChartSlotOf(series, 4));
}

const char* LegendLiteral(const uint8_t* chart, int series) {
    if (series < kChartRecordSeries) return ChartTextGet(chart, series);
    const uint8_t* entry = ChartSeriesFind(chart, series);
    return entry ? reinterpret_cast<const char*>(ChartPtrGet(entry, kSeriesOffLegend)) : nullptr;
}

bool Horizontal() { return ChartB().horizontal; }

// "0." followed only by zeros.
bool IsZeroText(const char* s) {
    while (*s == ' ') ++s;
    // Accepts "0.00" with blanks around it, and also a bare "0.", but not "0", "-0.00" or "0.00%".
    if (s[0] != '0' || s[1] != '.') return false;
    for (s += 2; *s == '0'; ++s) {
    }
    while (*s == ' ') ++s;
    return *s == 0;
}

// The first record of op in an element's chunk, or null.
uint8_t* ChunkRecord(uint16_t code, uint8_t op) {
    // Steps from record to record by their sizes, starting past the element record. It ends at an
    // end or link record, and at size 0, which would otherwise loop for ever.
    uint8_t* p = ChartElementFind(code);
    if (!p) return nullptr;
    uint8_t* data = nullptr;
    uint32_t n = ChartDlBlockData(p, &data);
    if (n == 0) return nullptr;
    uint8_t* end = data + n;
    while (p < end) {
        uint32_t size = ChartDlRecordSize(p, static_cast<uint32_t>(end - p));
        if (size == 0 || p[0] == kDlOpEnd || p[0] == kDlLink) return nullptr;
        if (p[0] == op) return p;
        p += size;
    }
    return nullptr;
}

}  // namespace

char* ChartLabelArea() { return g_labelArea; }

// Bits as read here: 0-4 alignment, 0x20 vertical text, 6-7 the side giving room, 0x100 the pass,
// 0x200 use the widest label, 11-12 the x anchor, 13-14 the y anchor, 0x8000 either pass. So
// 0x4851 is centred text at the plot's centre x and top y, taking its room from the top. A bad
// index gives 0, which reads as left and bottom anchors and side 0.
uint16_t ChartTextLayoutWord(int index) {
    if (index < 0 || index > 15) return 0;
    // Index 7 is the one layout whose word can be replaced at run time; 0 means no replacement.
    if (index == 7 && ChartB().legendLayoutWord != 0) return ChartB().legendLayoutWord;
    return kLayoutWords[Horizontal() ? 1 : 0][index];
}

uint16_t ChartTextDirection(int index) { return (ChartTextLayoutWord(index) & 0x20) ? 900 : 0; }

uint8_t ChartTextAlignCode(int index) { return static_cast<uint8_t>(ChartTextLayoutWord(index) & 0x1F); }

uint16_t ChartTextFont(int kind, int number) {
    ChartBuildState* b = Build();
    if (!b || kind < 0 || kind > 9) return 0;
    int element = kFontBase[kind];
    // Legend texts share element 0; the others have one element per axis
    // or series.
    if (kind == kTextAxisTitle || kind == kTextTick || kind == kTextDataLabel || kind == kTextIndicator)
        element += number;
    return ChartTextFontGet(b->chart, element);
}

// Tells whether a text has a source, without fetching or formatting it. A linked cell counts even
// when it is empty, so ChartLabelText can still come back with nothing.
bool ChartTextPresent(int kind, int number) {
    ChartBuildState* b = Build();
    if (!b || kind < 0 || kind > 9) return false;
    const uint8_t* chart = b->chart;
    bool perAxis = kind == kTextAxisTitle || kind == kTextIndicator || kind == kTextTick;
    // Only the per-axis kinds add the number; a data label is tested for hiding by its base
    // element, whatever its series.
    int element = kFontBase[kind] + (perAxis && number >= 0 && number <= 2 ? number : 0);
    int group = ChartTextElementGroup(element);
    if (group < 0) group = 2;
    if (chart[kChartOffTextColour + group] == kTextsHidden) return false;
    switch (kind) {
    case kTextTick: return true;
    case kTextCategory: return ChartSeriesRange(kChartSlotXRange, 0) != 0 && b->placeMode != kPlaceXY;
    case kTextDataLabel: return ChartSeriesRange(number, 1) != 0;
    case kTextLegend: {
        if (number < 0 || number >= kChartMaxSeries) return false;
        const char* t = LegendLiteral(chart, number);
        return (t && *t) || LegendRange(number) != 0;
    }
    case kTextIndicator: {
        if (number < 0 || number > 2) return false;
        // Option 0 shows the automatic indicator when the axis has one, 1 shows none, and any
        // other value falls through to the text stored in the axis's slot.
        uint8_t option = chart[kChartOffIndicatorOption + number];
        if (option == 0) return b->indicatorKind[number] != kIndicatorNone;
        if (option == 1) return false;
        break;
    }
    default: break;
    }
    int slot = kTextSlotBase[kind] + (kind == kTextAxisTitle || kind == kTextIndicator ? number : 0);
    if (slot < 0 || slot >= kChartTexts) return false;
    const char* t = ChartTextGet(chart, slot);
    return (t && *t) || ChartTextRange(slot) != 0;
}

// Fills text with at most size bytes including the terminator. It is emptied first, so the early
// failures leave an empty string. The number means a cell position for categories, a series for
// data labels and legends, and an axis for axis titles and indicators.
bool ChartLabelText(int kind, int number, char* text, int size, uint16_t extent) {
    if (size <= 0) return false;
    text[0] = 0;
    ChartBuildState* b = Build();
    if (!b || kind < 0 || kind > 9) return false;
    const uint8_t* chart = b->chart;
    // Counts in the current text font, so textFont must be set before the call, as ChartTextPlace
    // does.
    int width = CharsFor(extent, ChartB().textFont);
    if (kind == kTextCategory) {
        CellAddr at;
        FarAddr node = ChartSeriesRange(kChartSlotXRange, 0);
        return node && RangeCellAt(node, number, &at) && CellText(at, text, size, width);
    }
    if (kind == kTextDataLabel) return ChartSeriesNextLabel(number, text, size, width);
    // Tick texts come from a value and a number format, through ChartLabelFormat.
    if (kind == kTextTick) return false;
    FarAddr range = 0;
    const char* literal = nullptr;
    if (kind == kTextLegend) {
        if (number < 0 || number >= kChartMaxSeries) return false;
        range = LegendRange(number);
        literal = LegendLiteral(chart, number);
    } else {
        if (kind == kTextIndicator) {
            if (number < 0 || number > 2) return false;
            if (chart[kChartOffIndicatorOption + number] == 0) {
                uint8_t k = b->indicatorKind[number];
                if (k == kIndicatorNone) return false;
                const char* res = ResTextById(static_cast<ResTextId>(kIndicatorTextBase + k));
                std::strncpy(text, res, static_cast<size_t>(size) - 1);
                text[size - 1] = 0;
                if (k == kIndicatorPower) {
                    char power[kNumTextMax + 1] = {};
                    long double p = 1;
                    // Builds 10 to the indicator power by steps; only one of the two loops runs. A
                    // power of 3 gives 1000, and -3 gives 0.001.
                    for (int i = 0; i < b->indicatorPower[number]; ++i) p *= 10;
                    for (int i = 0; i > b->indicatorPower[number]; --i) p /= 10;
                    ValPushLongDouble(p);
                    NumberFormatText(nullptr, 16, power, true, 0, kFmtGeneral);
                    size_t n = std::strlen(text);
                    // Needs room for the blank and the terminator. With size 20 and n = 18 the
                    // blank goes in at 18, no digits are copied and the terminator lands at 19.
                    if (n + 1 < static_cast<size_t>(size)) {
                        text[n] = ' ';
                        std::strncpy(text + n + 1, power, static_cast<size_t>(size) - n - 2);
                        text[size - 1] = 0;
                    }
                }
                return text[0] != 0;
            }
        }
        int slot = kTextSlotBase[kind] + (kind == kTextAxisTitle || kind == kTextIndicator ? number : 0);
        if (slot < 0 || slot >= kChartTexts) return false;
        range = ChartTextRange(slot);
        literal = ChartTextGet(chart, slot);
    }
    // A text tied to a cell shows the cell's contents.
    if (range) {
        // Only the first cell of the range is shown, and the range wins over a literal even when
        // the cell gives no text.
        CellAddr at = RefNodeStart(range);
        return CellText(at, text, size, width);
    }
    if (!literal || !*literal) return false;
    std::strncpy(text, literal, static_cast<size_t>(size) - 1);
    text[size - 1] = 0;
    return true;
}

namespace {

// Tries ever narrower formats until the measured text fits. The character count is only a starting
// guess from the digit width, so each result is measured again. On failure text is left empty.
bool FormatToFit(long double value, uint32_t word, int currency, uint16_t extent, uint16_t font, char* text, int size,
                 uint8_t options) {
    if (size <= 0) return false;
    text[0] = 0;
    char buf[kNumTextMax + 1] = {};
    int chars = CharsFor(extent, font);
    if (chars > size - 1) chars = size - 1;
    // Keeps two character places free for the caller's blanks: 11 places become 9. If none remain,
    // the loop does not run and the answer is false.
    if (options & kLabelTwoSpaces) chars -= 2;
    for (; chars > 0; --chars) {
        // NumberFormatText is not passed the value but takes it from the value stack, so it is
        // pushed again for each width.
        ValPushLongDouble(value);
        int n = NumberFormatText(nullptr, chars, buf, true, currency, word);
        // No text or a leading asterisk means the value does not fit this width, and fewer
        // characters would not help.
        if (n <= 0 || buf[0] == '*') return false;
        int32_t w = ChartTextWidth(n, buf);
        if (w >= 0 && w <= extent) {
            // A suppressed zero reports failure with text still empty, just like a value that does
            // not fit.
            if ((options & kLabelZeroSuppress) && IsZeroText(buf)) return false;
            std::strncpy(text, buf, static_cast<size_t>(size) - 1);
            text[size - 1] = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

// Counts digits in the current text font, where ChartLabelFormat uses the font of the axis's tick
// labels.
bool ChartLabelFormatWord(long double value, uint32_t word, int currency, uint16_t extent, char* text, int size,
                          uint8_t options) {
    return FormatToFit(value, word, currency, extent, ChartB().textFont, text, size, options);
}

bool ChartLabelFormat(long double value, int axis, uint16_t extent, char* text, int size, uint8_t options) {
    ChartBuildState* b = Build();
    if (size > 0) text[0] = 0;
    if (!b || axis < 0 || axis > 2) return false;
    // The top byte is the currency and the low three bytes the format: 0x02000105 splits into
    // currency 2 and format 0x105.
    uint32_t word = MemRd32(b->chart + kChartOffNumberFormat + 4 * axis);
    int currency = static_cast<int>(word >> 24);
    // Digits are counted in the axis's tick label font.
    uint16_t font = ChartTextFontGet(b->chart, 1 + axis);
    return FormatToFit(value, word & 0x00FFFFFF, currency, extent, font, text, size, options);
}

// Anchor 0 is the left edge of the plot, 2 the right edge, anything else its centre. Texts placed
// earlier have already narrowed the plot, so the order of placing affects the result.
uint16_t ChartTextAnchorX(int index) {
    ChartBuilder& g = ChartB();
    uint16_t word = ChartTextLayoutWord(index);
    int anchor = (word >> 11) & 3;
    bool line = index >= 0 && index <= 3;
    // Layout indexes 0 to 3 on a vertical chart sit at the chart's margins instead of the plot's
    // edges, so that the width of axis labels does not shift them.
    if (line && !Horizontal()) {
        ChartBuildState* b = Build();
        if (b) {
            // Indexes 0 and 1 share one placement byte, 2 and 3 the next. Bit 0x02 wins over 0x04,
            // and 0x04 over 0x01; with none set the layout word's anchor stands.
            uint8_t place = b->chart[kChartOffPlacement + (index <= 1 ? 0 : 1)];
            if (place & 0x02) anchor = 0;
            else if (place & 0x04) anchor = 2;
            else if (place & 0x01) anchor = 1;
        }
        return anchor == 0 ? kTextNear : anchor == 2 ? kTextFar : g.plot.centreX;
    }
    return anchor == 0 ? g.plot.left : anchor == 2 ? g.plot.right : g.plot.centreX;
}

uint16_t ChartTextAnchorY(int index) {
    ChartBuilder& g = ChartB();
    ChartBuildState* b = Build();
    uint16_t word = ChartTextLayoutWord(index);
    int anchor = (word >> 13) & 3;
    bool line = index >= 0 && index <= 3;
    // On a horizontal chart the placement byte acts along y instead, the counterpart of the test
    // in ChartTextAnchorX.
    if (line && Horizontal() && b) {
        uint8_t place = b->chart[kChartOffPlacement + (index <= 1 ? 0 : 1)];
        if (place & 0x02) anchor = 0;
        else if (place & 0x04) anchor = 2;
        else if (place & 0x01) anchor = 1;
        if (anchor == 0) return kTextNear;
        // Indexes 2 and 3 with the far anchor do not stop here; they fall through to the top of
        // the plot.
        if (anchor == 2 && index <= 1) return kTextFar;
    }
    if (b && b->familyMode == kFamilyHlco && b->valueTable) {
        // With the plot's bottom at 10000 and a height of 30000, this anchor is 30000 and the one
        // below is 15000.
        if (index == 5 || index == 10) return static_cast<uint16_t>(g.plot.bottom + g.plot.height / 3 * 2);
        if (index == 6 || index == 11) return static_cast<uint16_t>(g.plot.bottom + g.plot.height / 6);
    }
    return anchor == 0 ? g.plot.bottom : anchor == 2 ? g.plot.top : g.plot.centreY;
}

// Places one text from start to end: begin the chunk, make and cut the text, choose its position,
// write it, then take its room from the plot. The result is 0 on every path, so callers cannot
// learn from it whether a text was drawn; ChartElementFind can tell them.
int ChartTextPlace(uint16_t code, int kind, int index, uint16_t extent, int number) {
    ChartBuilder& g = ChartB();
    ChartBuildState* b = Build();
    if (!b || !ChartTextPresent(kind, number)) return 0;
    uint16_t word = ChartTextLayoutWord(index);
    uint16_t direction = ChartTextDirection(index);
    uint16_t font = ChartTextFont(kind, number);
    // Must come before the text is made, because ChartLabelText reads textFont. The view font set
    // next is the one the text is measured in.
    g.textFont = font;
    ChartViewFontSet(font, direction != 0);
    ChartEstimateInput in;
    in.buildKind = b->kind;
    // Class 8 also frees the former chunk of this code, so a text that has since become empty does
    // not stay on the chart.
    if (!ChartElementBegin(code, 8, in)) return 0;
    uint8_t align = ChartTextAlignCode(index);
    int x = ChartTextAnchorX(index), y = ChartTextAnchorY(index);
    if (b->valueTable && code == kElemXTitle) {
        // This title starts 256 units in from the near margin or the plot's left edge and is not
        // limited in width. Alignment 13 has the start bits set, so the correction for centred
        // texts below skips it.
        x = (g.tableSet && g.tableFirstColumn ? 2048 : g.plot.left) + 256;
        extent = 0xFFFF;
        align = 13;
    }
    char* text = g_labelArea;
    bool made = kind == kTextTick ? false : ChartLabelText(kind, number, text, kLayoutLabelArea, extent);
    int n = made ? static_cast<int>(std::strlen(text)) : 0;
    int32_t w = n > 0 ? ChartTextWidth(n, text) : 0;
    // A failed measurement is treated like a text that is too wide: ChartTextFit then decides how
    // many characters remain.
    if (n > 0 && (w < 0 || static_cast<uint32_t>(w) > extent)) {
        int count = 0;
        w = ChartTextFit(n, text, extent, &count);
        n = count;
    }
    if (n <= 0) {
        // The chunk was begun before the text was known, so it is given back here, and no room is
        // taken from the plot.
        ChartElementFree(code);
        return 0;
    }
    uint32_t cw = 0, ch = 0;
    ChartTextCellSize(font, &cw, &ch);
    // ChartTextRoomOf reads this height and extent, so both must be set before ChartTextRoomTake
    // is called.
    g.textHeight = static_cast<uint16_t>(ch > 0xFFFF ? 0xFFFF : ch);
    g.textExtent = static_cast<uint16_t>(w < 0 ? 0 : w);

    // A centred text that would run past either end of the chart starts
    // at the near margin, or ends at the far one.
    if ((align & 0x10) && !(align & 0x08)) {
        // Texts that take their room from the left or right run along y, the others along x; only
        // the coordinate along the run is corrected.
        int side = (word >> 6) & 3;
        bool alongY = side == 0 || side == 2;
        int anchor = alongY ? y : x;
        int d = extent;
        bool hlcoSecond = b->familyMode == kFamilyHlco && number == 2;
        if (hlcoSecond) d = 2 * anchor;
        int half = g.textExtent / 2;
        bool below = anchor - half < 0;
        // With extent 65535 and a text 12000 long, an anchor at 5000 gives 5000 - 6000 < 0 and a
        // start at 2048. An anchor at 60000 overruns the far end and starts at 63487 - 12000 =
        // 51487.
        if (hlcoSecond || below || anchor + half >= d) {
            align = static_cast<uint8_t>((align & ~kAlignHorizMask) | kAlignStart);
            int start = (below || hlcoSecond) ? kTextNear : kTextFar - g.textExtent;
            if (start < 0) start = 0;
            // Along x of a horizontal chart the page runs the other way.
            if (Horizontal() && !alongY) start = 65535 - start;
            (alongY ? y : x) = start;
        }
    }
    // The position is converted once, after all corrections, and in copies, because the code above
    // works with x and y before the conversion.
    int px = x, py = y;
    ChartOrient(Horizontal(), px, py);
    ChartDlTextAttrs attrs{font, align, direction};
    ChartDlPutText(&attrs, kDlFlagsVisible, static_cast<uint16_t>(px), static_cast<uint16_t>(py), text,
                   static_cast<uint16_t>(n));
    // Comes last because the room depends on the chunk being present and on the measured size. The
    // smaller plot then moves the anchors of later texts.
    ChartTextRoomTake(index, code);
    return 0;
}

// Works out how much of the plot a text uses and on which side: 0 left, 1 top, 2 right, 3 bottom.
// A result of 0 means nothing is taken, either because the element was not drawn or because its
// room belongs to the other pass.
uint32_t ChartTextRoomOf(int index, uint16_t code, int* side) {
    ChartBuilder& g = ChartB();
    uint16_t word = ChartTextLayoutWord(index);
    *side = (word >> 6) & 3;
    // Layout indexes 12-14 are the tick labels of the value-scale step.
    bool tickPass = g.tickLabelPass || (index >= 12 && index <= 14);
    // In the tick pass room is worked out without a chunk, so the labels need not be drawn yet.
    if (!tickPass && !ChartElementFind(code)) return 0;
    bool always = (word & 0x8000) != 0, first = (word & 0x100) != 0;
    // Bit 0x8000 counts in both passes. Otherwise bit 0x100 must agree with the current pass, so
    // that a text is not charged twice.
    if (!always && first != g.firstPass) return 0;
    uint32_t h = g.textHeight, e = g.textExtent;
    bool twice = (index == 8 && g.twoLabelRows) ||
                 (tickPass && index >= 12 && index <= 14 && g.axisLabelHeight[index - 12] == 0);
    if (twice) h *= 2;
    // Height and extent both become the widest label, which also discards the doubling for two
    // rows above.
    if (word & 0x200) h = e = g.widestLabel;
    bool vertical = (word & 0x20) != 0;
    uint32_t r;
    // On a vertical chart with height 1500 and extent 9000, upright text at the left takes 9000 +
    // 512 = 9512, while vertical text takes 1500 + 768 = 2268.
    if (*side == 0 || *side == 2) {
        bool across = Horizontal() ? !vertical : vertical;
        r = across ? h + 768 : e + 512;
    } else if (Horizontal() && !vertical) {
        r = tickPass ? e : e + 512;
    } else {
        r = h + 256;
    }
    // Indexes 0 to 3 take their bare height, without the gaps added above.
    if (index >= 0 && index <= 3) r = h;
    auto cap = [](uint32_t v, uint32_t limit) { return v < limit ? v : limit; };
    // Index 0 at the top and index 2 at the bottom take their full height; the others are held to
    // the room allowed for their direction.
    if (*side == 1) return index == 0 ? r : cap(r, g.roomV);
    if (*side == 3) return index == 2 ? r : cap(r, g.roomV);
    return cap(r, g.roomH);
}

// Moves one edge of the plot inwards. Y grows upwards, so taking from the top lowers its value:
// 60000 less 2000 gives 58000. Each edge stops at 0 or 65535 instead of wrapping.
void ChartTextRoomTake(int index, uint16_t code) {
    ChartBuilder& g = ChartB();
    int side = 0;
    uint32_t take = ChartTextRoomOf(index, code, &side);
    ChartPlotArea& p = g.plot;
    if (take == 0) side = -1;
    switch (side) {
    case -1: break;
    case 1: p.top = static_cast<uint16_t>(take > p.top ? 0 : p.top - take); break;
    case 3: p.bottom = static_cast<uint16_t>(p.bottom + take > 65535 ? 65535 : p.bottom + take); break;
    case 2: p.right = static_cast<uint16_t>(take > p.right ? 0 : p.right - take); break;
    default: p.left = static_cast<uint16_t>(p.left + take > 65535 ? 65535 : p.left + take); break;
    }
    // Recomputes what depends on the edges, so the next anchor is not worked out from the old
    // plot.
    ChartPlotAreaDerive();
}

// Changes the text record in the finished chunk, so nothing has to be built again. A negative
// offset works too; without a text record nothing happens.
void ChartTextMoveX(uint16_t code, int offset) {
    if (uint8_t* r = ChunkRecord(code, kDlText)) MemWr16(r + 2, static_cast<uint16_t>(MemRd16(r + 2) + offset));
}

// Like ChartTextMoveX, on the y coordinate stored 4 bytes into the record.
void ChartTextMoveY(uint16_t code, int offset) {
    if (uint8_t* r = ChunkRecord(code, kDlText)) MemWr16(r + 4, static_cast<uint16_t>(MemRd16(r + 4) + offset));
}

void ChartTextCentreInFrame(uint16_t code, uint16_t left, uint16_t right) {
    uint8_t* r = ChunkRecord(code, kDlText);
    if (!r) return;
    // The halved distance is signed, so the edges may come in either order: 10000 and 30000 give
    // 20000 both ways. The alignment is changed as well, or the text would keep its old alignment
    // about the new centre point.
    MemWr16(r + 2, static_cast<uint16_t>(left + (right - left) / 2));
    if (uint8_t* a = ChunkRecord(code, kDlAlign))
        a[1] = static_cast<uint8_t>((a[1] & ~kAlignHorizMask) | kAlignCentre);
}

// Reads back the stored position, which is the one after ChartOrient. Without a text record it
// answers false and leaves the outputs alone; without an alignment record, align is 0.
bool ChartTextRecord(uint16_t code, uint16_t* x, uint16_t* y, uint8_t* align) {
    uint8_t* r = ChunkRecord(code, kDlText);
    if (!r) return false;
    *x = MemRd16(r + 2);
    *y = MemRd16(r + 4);
    uint8_t* a = ChunkRecord(code, kDlAlign);
    *align = a ? static_cast<uint8_t>(a[1] & kDlLenMask) : 0;
    return true;
}
