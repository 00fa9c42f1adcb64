// The builder's series: kind and options of a build, range slots of the
// series, and their cells read onto the value stack one category at a time.
#include "charts/builder/series.h"

#include <cmath>
#include <cstring>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "charts/builder/bounds.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "core/memory/farmem.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/numbers/numfmt.h"

namespace {

// The build that the functions below work on. It is borrowed from the caller of ChartBuildBegin,
// so the state must outlive its use here until ChartBuildEnd. Without one they give neutral
// answers such as 0, false or a default kind.
ChartBuildState* g_build = nullptr;

FarAddr DefaultSlotNode(int slot, const uint8_t* chart) {
    auto file = static_cast<FileId>(MemRd16(chart + kChartOffFileId));
    return ChartRangeNode(slot, file, chart);
}

// UsableSlot asks through this pointer, so replacing the source redirects the value, label,
// attribute and text ranges alike.
ChartSlotNodeSource g_slotNode = DefaultSlotNode;

// Label ranges start on their first use in a build.
bool g_labelStarted[kChartSeriesSlots];
// An index into kColourByValue, kept within 0 to 13. The series of a build share it, so the
// colours given out depend on the order in which values are styled.
uint8_t g_colourCycle = 0;   // the next colour of blank colour cells
// Meaningful once g_labelStarted is set for the series; 0 then means no labels for the rest of the
// build.
FarAddr g_labelRange[kChartSeriesSlots];

// The text colour byte of the group the data labels belong to; 254 hides
// the group's texts, and with them the series' label ranges.
constexpr uint32_t kChartOffDataLabelColour = kChartOffTextColour + 2;
constexpr uint8_t kTextsHidden = 254;

// Both tables are indexed by ValueIndex less one, so a cell holding 1 takes the first entry and 14
// the last. Index 0 never reaches them: the callers answer it themselves.
constexpr uint8_t kColourByValue[14] = {255, 129, 68, 168, 50, 124, 118, 157, 0, 65, 132, 178, 98, 64};
constexpr uint8_t kPatternByValue[14] = {1, 17, 3, 4, 18, 5, 6, 2, 25, 26, 27, 28, 30, 31};
constexpr uint8_t kPatternForZero = 2;

// A slot whose node does not resolve to a range counts as absent, so callers need to test only for
// 0. The resolved range itself is dropped.
FarAddr UsableSlot(int slot, const uint8_t* chart) {
    FarAddr node = g_slotNode(slot, chart);
    RangeRecord r;
    return node != 0 && RefNodeToRange(node, &r, kResolveLoadLinked) == kErrOk ? node : 0;
}

// The index into the value tables of a number of a colour or pattern range.
int ValueIndex(long double number, bool pie, bool* exploded) {
    // On a pie, 100 or more marks the slice as exploded and the rest picks the entry: 107 gives 7
    // and exploded, 100 gives 0 and exploded.
    if (exploded) *exploded = false;
    if (pie && number >= 100) {
        number -= 100;
        if (exploded) *exploded = true;
    }
    // Written as a negated test so that a NaN gives 0 as well as zero and negative numbers.
    if (!(number > 0)) return 0;
    // Numbers wrap at 15, so 14.9 gives 14, 15 gives 0 and 17 gives 2. Taking the remainder before
    // the cast keeps a large finite number within int.
    return static_cast<int>(truncl(fmodl(number, 15.0L)));
}

}  // namespace

// Derives the build kind and the layout switches from the chart record's bytes. An unknown type
// returns -1 before anything in the state is written.
int ChartBuildKind(const uint8_t* chart, ChartBuildState* s) {
    uint8_t type = chart[kChartOffType];
    if (type > 11) return -1;
    int kind;
    switch (type) {
    case kChartStackedBar:
    case kChartBarVariant: kind = kBuildBar; break;
    case kChartHLCOVariant: kind = kBuildHlco; break;
    case 11: kind = kBuildKind11; break;
    default: kind = type; break;
    }
    bool pieOrRadar = type == kChartPie || type == kChartRadar;
    bool hlco = type == kChartHLCO || type == kChartHLCOVariant;
    uint8_t frame = chart[kChartOffFrameFlags];
    s->flags = 0;
    // Must be settled before valueTable below, which reads the horizontal flag back from s->flags.
    if ((chart[kChartOffOrientation] & 1) && !pieOrRadar) s->flags |= kBuildFlagHorizontal;
    bool stacked = (chart[kChartOffStacked] != 0 || type == kChartStackedBar || type == kChartBarVariant) && !hlco;
    if (stacked) s->flags |= kBuildFlagStacked;
    s->valueTable = (frame & kChartFrameValueTable) && !(s->flags & kBuildFlagHorizontal) && type != kChartXY &&
                    !pieOrRadar && !hlco;
    bool flat = hlco || type == kChartBarVariant || type == kChartRadar;
    s->threeD = !flat && (frame & (kChartFrame3D | kChartFrameDepth)) != 0;
    // Series stand behind one another only when they are not stacked. Since the same depth bit
    // also sets threeD, inDepth never holds without threeD.
    s->inDepth = !flat && (frame & kChartFrameDepth) != 0 && !stacked;
    s->pieVariant = type == kChartPie && (chart[kChartOffOptionBits] & 0x04) != 0;
    s->hlcoVariant = type == kChartHLCOVariant;
    s->kind = static_cast<uint16_t>(kind);
    return kind;
}

bool ChartBuildBegin(ChartBuildState* s, uint8_t* chart) {
    *s = ChartBuildState{};
    // A refused type returns false from here with g_build untouched, so the state passed in does
    // not become the current build.
    s->chart = chart;
    if (ChartBuildKind(chart, s) < 0) return false;
    // The four modes start out as the kind and part only where needed: an XY chart is drawn as
    // lines but placed by x value, and a stacked chart changes its grouping alone.
    s->drawMode = s->placeMode = s->familyMode = s->groupMode = s->kind;
    if (s->kind == kBuildXY) {
        s->drawMode = kDrawLine;
        s->placeMode = kPlaceXY;
    }
    if ((s->flags & kBuildFlagStacked) && s->kind != kBuildHlco) s->groupMode = kGroupStacked;
    g_build = s;
    for (int a = 0; a < 3; ++a) s->axisScale[a] = static_cast<uint8_t>(ChartAxisScaleType(a, &s->eitherManual[a]));
    // Reversal maps position 0 to series kChartMaxSeries - 1 and the last position to series 0. It
    // covers all series positions, whether or not they have data.
    bool reverse = s->threeD && (s->inDepth || s->drawMode == kDrawLine);
    for (int i = 0; i < kChartMaxSeries; ++i) {
        uint8_t axis = ChartSeriesAttr(chart, i, 43);
        // Any axis byte other than 2 counts as the first axis, so plotKind is 1 or 2 and can index
        // axisScale directly.
        s->plotKind[i] = axis == 2 ? 2 : 1;
        uint8_t type = chart[kChartOffType];
        if (type == kChartBar || type == kChartStackedBar || type == kChartBarVariant) {
            // The bar types override the series' own format. In other types, only a series without
            // an entry of its own can be made a bar by ChartSeriesBarLikeIn; the rest take
            // attribute 49.
            s->slotKind[i] = kSlotBar;
        } else if (ChartSeriesFind(chart, i) == nullptr && ChartSeriesBarLikeIn(chart, i)) {
            s->slotKind[i] = kSlotBar;
        } else {
            s->slotKind[i] = ChartSeriesAttr(chart, i, 49);
        }
        s->order[i] = static_cast<uint8_t>(reverse ? kChartMaxSeries - 1 - i : i);
    }
    // Label iteration and the colour cycle live outside the build state, so clearing the state
    // does not reset them. Without this a second build would go on where the last one stopped.
    g_colourCycle = 0;
    for (int i = 0; i < kChartSeriesSlots; ++i) {
        g_labelStarted[i] = false;
        g_labelRange[i] = 0;
    }
    return true;
}

ChartBuildState* ChartBuildCurrent() { return g_build; }
// Drops the pointer only; the state and chart record stay with the caller.
void ChartBuildEnd() { g_build = nullptr; }

void ChartSlotNodeSourceSet(ChartSlotNodeSource source) { g_slotNode = source ? source : DefaultSlotNode; }

// The code serves twice: it selects the byte of a series entry, and it is the offset of the
// record's per-series array. Code 43 for series 2 thus reads chart[45] when series 2 has no entry
// and lies within kChartRecordSeries. An unknown code gives 0.
uint8_t ChartSeriesAttr(const uint8_t* chart, int series, int code) {
    uint32_t entryByte;
    switch (code) {
    case 3: entryByte = kSeriesOffColourChoice; break;
    case 10: entryByte = kSeriesOffPatternChoice; break;
    case 16: entryByte = kSeriesOffOption; break;
    case 43: entryByte = kSeriesOffAxis; break;
    case 49: entryByte = kSeriesOffFormat; break;
    case 55: entryByte = kSeriesOffLabelPlacement; break;
    default: return 0;
    }
    // Axis 1 is the default for code 43, as 0 names no value axis for a series; the other codes
    // default to 0.
    if (series < 0 || series >= kChartMaxSeries) return code == 43 ? 1 : 0;
    if (const uint8_t* entry = ChartSeriesFind(chart, series)) return entry[entryByte];
    if (series < kChartRecordSeries) return chart[code + series];
    return code == 43 ? 1 : 0;
}

// Kind 0 asks for the values and kind 1 for the labels. kChartSlotXRange is accepted as a series
// for the X range, which has no labels.
FarAddr ChartSeriesRange(int series, int kind) {
    ChartBuildState* b = g_build;
    if (!b || series < 0 || series > kChartSlotXRange || kind < 0 || kind > 1) return 0;
    const uint8_t* chart = b->chart;
    if (kind == 1) {
        if (series == kChartSlotXRange || chart[kChartOffDataLabelColour] == kTextsHidden) return 0;
        return UsableSlot(ChartSlotOf(series, 1), chart);
    }
    bool xy = b->placeMode == kPlaceXY;
    FarAddr xRange = UsableSlot(kChartSlotX, chart);
    if (series == kChartSlotXRange) {
        // An XY chart without an X range takes its x values from series 0.
        if (!xRange && xy) return UsableSlot(ChartSlotOf(0, 0), chart);
        return xRange;
    }
    // Here series 0 is already serving as the x values, so it must not be plotted as a series too.
    if (series == 0 && xy && !xRange) return 0;
    return UsableSlot(ChartSlotOf(series, 0), chart);
}

int ChartSeriesRangeExists(int series) { return ChartSeriesRange(series, 0) != 0; }

uint32_t ChartSeriesCellCount(int series) {
    ChartBuildState* b = g_build;
    if (!b || series < 0 || series >= kChartSeriesSlots) return 0;
    if (b->familyMode == kFamilyPie) {
        // For a pie the counts come from the layout record, not from the ranges; the slot past the
        // last series reads the X count.
        if (series >= kChartMaxSeries) return MemRd16(b->layout + kLayoutOffXCount);
        return MemRd16(b->layout + kLayoutOffSeriesValues + 2 * series);
    }
    FarAddr node = ChartSeriesRange(series, 0);
    if (!node) return 0;
    int rows = RefNodeRows(node), columns = RefNodeColumns(node), sheets = RefNodeSheets(node);
    // Tested while still signed: a negative dimension would turn into a huge count in the unsigned
    // product.
    if (rows <= 0 || columns <= 0 || sheets <= 0) return 0;
    return static_cast<uint32_t>(rows) * static_cast<uint32_t>(columns) * static_cast<uint32_t>(sheets);
}

int ChartSeriesIterStart(FarAddr range, RangeIter* slot) {
    ChartBuildState* b = g_build;
    // The busy mark covers only the setup of the iterator. Starting also works without a build,
    // and then nothing is marked.
    if (b) b->busy = 1;
    int ok = RangeIterInit(range, 0, 1, slot);
    if (b) b->busy = 0;
    return ok;
}

// Pushes exactly one number on every path, even without a range or past its end, so the caller
// must take one off after each call. The return value says whether that number counts, and the
// build keeps the kind, the cell's type and the sign.
uint8_t ChartSeriesNextValue(int series) {
    ChartBuildState* b = g_build;
    long double v = 0;
    uint8_t kind;
    uint8_t cell = kCellBlank;
    if (!b || series < 0 || series >= kChartSeriesSlots || !b->range[series]) {
        kind = kValueNoRange;
    } else if (!RangeIterNext(&b->values[series])) {
        kind = kValueExhausted;
    } else {
        // The X range is judged by the scale of axis 0, a series by that of its own value axis.
        int axis = series == kChartSlotXRange ? 0 : b->plotKind[series];
        bool log = b->axisScale[axis] == kChartAxisLog;
        bool area = series != kChartSlotXRange && b->slotKind[series] == kSlotArea;
        uint8_t tag = ValTopTag();
        if (tag == kTagNumber) {
            v = ValPopLongDouble();
            cell = kCellNumber;
            kind = kValueNumber;
            // A logarithmic axis or an area cannot use values at or below 0. A cell of -3 there
            // pushes 0 with kValueNothing and sign 0, while valueCell still says it was a number.
            if (v <= 0 && (log || area)) {
                v = 0;
                kind = kValueNothing;
            }
        } else {
            // The cell's own entry comes off first, so that the 0 pushed at the end replaces it
            // and the stack stays balanced.
            ValDrop();
            if (tag & kTagStringMask) {
                cell = kCellLabel;
                kind = log ? kValueNothing : kValueLabel;
            } else if (tag & kTagErr) {
                cell = kCellErr;
                kind = kValueNothing;
            } else if (tag & kTagNa) {
                cell = kCellNa;
                kind = kValueNothing;
            } else {
                cell = kCellBlank;
                kind = log || area ? kValueNothing : kValueLabel;
            }
        }
    }
    ValPushLongDouble(v);
    if (b) {
        b->valueKind = kind;
        b->valueCell = cell;
        // Taken from the pushed number, after any replacement by 0, and not from the cell.
        b->valueSign = static_cast<int8_t>(v > 0 ? 1 : v < 0 ? -1 : 0);
    }
    return kind;
}

// Gives a cell's text as displayed, cut to size - 1 characters. False means there is nothing to
// show, and an empty result counts as that too.
bool ChartCellText(CellAddr at, char* text, int size, int width, bool overflowIsNone) {
    if (size <= 0) return false;
    text[0] = 0;
    uint8_t kind = CellKind(CellRefGet(at));
    char buf[kNumTextMax + 1] = {};
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(at, &word, &currency);
    if (kind == kCellLabel) {
        const char* label = TextCellAt(at);
        if (!label) return false;
        // The buffer starts zeroed and is one byte longer than the copy limit, so even a
        // full-length copy stays terminated.
        std::strncpy(buf, label, kNumTextMax);
    } else if (kind == kCellFormula && (word & 0x7F) == kFmtText) {
        // A formula in text format shows the formula itself, not its result.
        CellFormulaText(at, buf, 22);
    } else if (kind == kCellNumber || kind == kCellFormula) {
        ValPushCellAt(at);
        uint8_t tag = ValTopTag();
        if (tag == kTagNumber) {
            NumberFormatText(nullptr, width > 0 ? width : 1, buf, true, currency, word);
            // A leading asterisk is taken as a number too wide for the width. Callers that pass
            // false for overflowIsNone get the asterisks as the text.
            if (overflowIsNone && buf[0] == '*') return false;
        } else if (tag & kTagStringMask) {
            // The string is copied before the drop because it is read from the stack entry.
            std::strncpy(buf, ValStringAt(0), kNumTextMax);
            ValDrop();
        } else {
            ValDrop();
            return false;
        }
    } else {
        return false;
    }
    std::strncpy(text, buf, static_cast<size_t>(size) - 1);
    text[size - 1] = 0;
    return text[0] != 0;
}

// Steps one label cell per call. False can mean a cell without text as well as the end of the
// range, so it must not be taken as the end of the labels.
bool ChartSeriesNextLabel(int series, char* text, int size, int width) {
    if (size > 0) text[0] = 0;
    ChartBuildState* b = g_build;
    if (!b || series < 0 || series >= kChartSeriesSlots || size <= 0) return false;
    if (!g_labelStarted[series]) {
        // Set before the lookup, so a missing or unusable label range is not looked up again in
        // this build.
        g_labelStarted[series] = true;
        g_labelRange[series] = ChartSeriesRange(series, 1);
        if (g_labelRange[series]) {
            b->busy = 1;
            if (!RangeIterInit(g_labelRange[series], 0, 0, &b->labels[series])) g_labelRange[series] = 0;
            b->busy = 0;
        }
    }
    if (!g_labelRange[series] || !RangeIterNext(&b->labels[series])) return false;
    return ChartCellText(b->labels[series].current, text, size, width, false);
}

uint8_t ChartSeriesPlotKind(int series) {
    return g_build && series >= 0 && series < kChartMaxSeries ? g_build->plotKind[series] : 1;
}

uint8_t ChartSeriesSlotKind(int series) {
    return g_build && series >= 0 && series < kChartMaxSeries ? g_build->slotKind[series] : 0;
}

uint8_t ChartSeriesDrawStyle(int series) {
    ChartBuildState* b = g_build;
    if (!b) return 0;
    uint16_t mode = b->familyMode;
    // The first two series get style 0, the next two get 5 in the variant, and the fifth gets 1.
    // Later series fall through with mode 0 and follow their slot kind.
    if (mode == kFamilyHlco) {
        if (series <= 1) return 0;
        if (series <= 3) return b->hlcoVariant ? 5 : 0;
        if (series == 4) return 1;
        mode = 0;
    }
    if (mode == 0 || mode == 2 || mode == 7 || mode == 8) {
        uint8_t kind = ChartSeriesSlotKind(series);
        if (kind == kSlotArea) return 10;
        if (kind == kSlotBar) return 1;
        return 0;
    }
    if (mode == 1) return (b->flags & kBuildFlagStacked) ? 3 : 1;
    return static_cast<uint8_t>(mode);
}

// Answers 2 when the series from first up to but not including end use both value axes, otherwise
// 1. Series without a range do not count.
int ChartSeriesMix(int first, int end) {
    ChartBuildState* b = g_build;
    if (!b || b->drawMode == kDrawHlcoBoxes) return 1;
    bool first1 = false, second = false;
    bool mixed = b->chart[kChartOffType] == kChartMixed;
    for (int s = first < 0 ? 0 : first; s < end && s < kChartMaxSeries; ++s) {
        if (!ChartSeriesRangeExists(s)) continue;
        if (b->plotKind[s] == 2) {
            // In a mixed chart a series on the second axis counts only when it is drawn as bars.
            if (!mixed || b->slotKind[s] == kSlotBar) second = true;
        } else {
            first1 = true;
        }
    }
    return first1 && second ? 2 : 1;
}

int ChartAxisTickGrid(int axis) {
    ChartBuildState* b = g_build;
    if (!b || axis < 0 || axis > 2) return 0;
    uint8_t flags = b->chart[kChartOffAxisFlags + axis];
    // Besides returning the grid bits, the call stores the tick bits in the build: axis flags 0x30
    // give tickWord 3, and 0x10 gives 2.
    b->tickWord[axis] = static_cast<uint8_t>(((flags & 0x10) ? 2 : 0) | ((flags & 0x20) ? 1 : 0));
    return ((flags & kChartAxisMajorGrid) ? 2 : 0) + ((flags & kChartAxisMinorGrid) ? 1 : 0);
}

FarAddr ChartTextRange(int text) {
    ChartBuildState* b = g_build;
    if (!b || text < 0 || text >= kChartTexts) return 0;
    return UsableSlot(kChartSlotTextCells + text, b->chart);
}

FarAddr ChartSlotRange(int slot) {
    ChartBuildState* b = g_build;
    if (!b || slot < 0 || slot >= kChartRangeSlots) return 0;
    return UsableSlot(slot, b->chart);
}

// Tells whether single values of the series may look different from the series itself. The order
// matters: a pie answers true before the area test can refuse it.
bool ChartSeriesRestyles(int series) {
    ChartBuildState* b = g_build;
    if (!b || series < 0 || series >= kChartMaxSeries) return false;
    if (b->familyMode == kFamilyPie) return true;
    if (b->hlcoVariant && (series == 2 || series == 3)) return true;
    if (b->slotKind[series] == kSlotArea) return false;
    return UsableSlot(ChartSlotOf(series, 2), b->chart) != 0 || UsableSlot(ChartSlotOf(series, 3), b->chart) != 0;
}

// Hands the colour (2) and pattern (3) attribute cells that stand beside
// the series' current value to `visit`, as their tag and number, until it
// answers true; true when it did.
namespace {

template <typename Visit>
bool ForEachAttributeValue(const ChartBuildState* b, int series, Visit visit) {
    const RangeIter& it = b->values[series];
    if (it.current == kAddrNone || it.start == kAddrNone) return false;
    // Attribute cells are matched by their offset from the range start. With values from B2 and
    // colours from D2, the value in B5 is three rows down and takes its colour from D5.
    int column = AddrColumn(it.current) - AddrColumn(it.start);
    int row = static_cast<int>(AddrRow(it.current)) - static_cast<int>(AddrRow(it.start));
    int sheet = AddrSheet(it.current) - AddrSheet(it.start);
    for (int attribute = 2; attribute <= 3; ++attribute) {
        FarAddr node = UsableSlot(ChartSlotOf(series, attribute), b->chart);
        if (!node) continue;
        CellAddr cell = RangeCellAtOffset(node, column, row, sheet);
        if (cell == kAddrNone) continue;
        ValPushCellAt(cell);
        uint8_t tag = ValTopTag();
        // The entry is popped as a number whatever its tag, which keeps the stack level; visitors
        // must check the tag before using the number.
        long double v = ValPopLongDouble();
        if (visit(attribute, tag, v)) return true;
    }
    return false;
}

}  // namespace

// Starts from the series' own colour and pattern and lets the attribute cells replace them. Call
// it once per value: a blank colour cell advances the shared cycle, so asking twice gives two
// colours.
ChartValueStyle ChartSeriesValueStyle(int series, uint8_t ownColour, uint8_t ownPattern, uint8_t frameFill) {
    ChartValueStyle style;
    style.colour = ownColour;
    style.pattern = ownPattern;
    ChartBuildState* b = g_build;
    if (!b || series < 0 || series >= kChartMaxSeries) return style;
    bool pie = b->familyMode == kFamilyPie;
    ForEachAttributeValue(b, series, [&](int attribute, uint8_t tag, long double v) {
        bool exploded = false;
        if (tag == kTagNumber) {
            if (attribute == 2) style.colour = ChartValueColour(v, pie, frameFill, &exploded);
            else style.pattern = ChartValuePattern(v, pie, &exploded);
            // Either cell can explode the slice, so the pattern cell must not clear what the
            // colour cell set.
            style.exploded = style.exploded || exploded;
        } else if (tag == kTagBlank && attribute == 2) {
            style.colour = kColourByValue[g_colourCycle];
            g_colourCycle = static_cast<uint8_t>((g_colourCycle + 1) % 14);
        }
        // Never stops early, so that the pattern cell is visited after the colour cell.
        return false;
    });
    return style;
}

// Uses the same limit of 100 as ValueIndex but leaves the colour cycle alone, so it can be asked
// without changing later colours.
bool ChartSeriesValueExplodes(int series) {
    ChartBuildState* b = g_build;
    if (!b || series < 0 || series >= kChartMaxSeries || b->familyMode != kFamilyPie) return false;
    return ForEachAttributeValue(b, series, [](int, uint8_t tag, long double v) { return tag == kTagNumber && v >= 100; });
}

// Index 0 takes the frame's fill: 15 gives frameFill and 16 gives 255. On a pie, 103 gives the
// third entry, 68, and sets exploded.
uint8_t ChartValueColour(long double number, bool pie, uint8_t frameFill, bool* exploded) {
    int n = ValueIndex(number, pie, exploded);
    return n == 0 ? frameFill : kColourByValue[n - 1];
}

uint8_t ChartValuePattern(long double number, bool pie, bool* exploded) {
    int n = ValueIndex(number, pie, exploded);
    return n == 0 ? kPatternForZero : kPatternByValue[n - 1];
}
