// The chart macro commands' bodies.
#include "charts/model/chartcmds.h"

#include <cstring>

#include "charts/model/journal.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "commands/macro/helpers.h"
#include "commands/runner/runner.h"
#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "model/names/rangenames.h"

namespace {

// Command ids.
enum : uint16_t {
    kCmdType = 3822,
    kCmdSeries = 3823,
    kCmdSeriesDelete = 3824,
    kCmdRename = 3825,
    kCmdTitles = 3826,
    kCmdFooters = 3827,
    kCmdAllRanges = 3828,
    kCmdAxisLimits = 3829,
    kCmdAxisIntervals = 3830,
    kCmdAxisTicks = 3831,
    kCmdGrids = 3832,
    kCmdPieExplosion = 3833,
    kCmdPieLabels = 3834,
    kCmdAxisTitle = 3835,
    kCmdAxisScale = 3836,
    kCmdAxisUnits = 3837,
    kCmdLegend = 3838,
    kCmdPreferredSet = 3839,
    kCmdPreferredUse = 3840,
    kCmdDataLabels = 3841,
    kCmdSeriesColours = 3842,
    kCmdSeriesPatterns = 3843,
    kCmdDrawAt = 3844,
    kCmdDraw = 3845,
    kCmdSelect = 3846,
};

constexpr ResTextId kTextTypeKeyword = 7319;
constexpr int kRunChartType = 33;
constexpr int kPositionUnchanged = 16;
constexpr uint8_t kYes = 1;
constexpr int kSeriesX = 23;
constexpr int kSlotAllRanges = 59;
constexpr int kSlotGroupLabels = 55;
constexpr int kSlotGroupLegends = 56;
constexpr int kTextTitle = 12;
constexpr int kTextFooter = 14;
constexpr int kTextAxisTitle = 9;
constexpr int kTextUnitTitle = 6;
constexpr int kRangeSlots = 181;
constexpr int kNameChars = 15;
// Integer values: ids below the chart words' count are chart words, the
// others keyed values.
constexpr int kValueExplosion = 9;
constexpr int kValueExponent = 6;
constexpr uint8_t kTickSpaceValue[3] = {0, 10, 11};
// Pie flags (record byte 67).
constexpr uint8_t kPieSubtype = 0x04;
constexpr uint8_t kPieValues = 0x08;
constexpr uint8_t kPiePercent = 0x10;
constexpr uint8_t kPieX = 0x20;
constexpr uint8_t kPieC = 0x40;

// The code tables: keyword index -> code (16 leaves the setting as it is).
constexpr uint8_t kTitlePosition[4] = {1, 2, 4, 16};
constexpr uint8_t kLegendPosition[3] = {4, 8, 16};
constexpr uint8_t kLabelPosition[5] = {0, 3, 4, 1, 2};

const ArgSlot& Arg(int i) { return CmdArgs().slots[i]; }
bool Given(int i) { return MacroArgPresent(i) != 0; }
int Keyword(int i, int absent) { return Given(i) ? Arg(i).keyword : absent; }
bool Yes(int i) { return Keyword(i, 0) == kYes; }
int Int(int i, int absent) {
    if (!Given(i)) return absent;
    const ArgSlot& a = Arg(i);
    if ((a.type & kArgInt16) != 0) return a.i16;
    if ((a.type & kArgInt32) != 0) return a.i32;
    return static_cast<int>(a.real);
}
long double Number(int i) {
    const ArgSlot& a = Arg(i);
    if ((a.type & kArgInt16) != 0) return a.i16;
    if ((a.type & kArgInt32) != 0) return a.i32;
    return a.real;
}
const char* Text(int i) { return Given(i) && Arg(i).text != nullptr ? Arg(i).text : ""; }

uint8_t* Chart() { return ChartCurrent(); }

// ---- Setting through the setters ----

ErrCode ValueSetNumber(int n, long double v) {
    uint8_t real[kChartRealBytes] = {};
    std::memcpy(real, &v, kChartRealBytes);   // the 80-bit format, little-endian
    return ChartRealSet(n, real);
}

ErrCode ValueSet(int n, int value) {
    return n < kChartWords ? ChartWordSet(n, static_cast<uint16_t>(value))
                           : ChartKeyedValueSet(n, static_cast<uint16_t>(value));
}

// Series attribute: a byte of the record for series 0-5 (whose setter keeps
// the entry in step), the entry's own byte for the others.
ErrCode SeriesAttrSet(int series, uint32_t recordBase, uint32_t entryOffset, uint8_t value) {
    if (series < kChartRecordSeries) return ChartPropSetTo(static_cast<int>(recordBase) + series, value);
    uint8_t* entry = ChartSeriesFind(Chart(), series);
    if (entry == nullptr) return kErrOk;
    if (ErrCode e = ChartJournalBytes(entry + entryOffset, 1)) return e;
    entry[entryOffset] = value;
    ChartChanged();
    return kErrOk;
}

// Binds a range slot of the current chart to a range argument; no
// argument leaves it.
ErrCode RangeFromArg(int k, int slot) {
    if (!Given(k)) return kErrOk;
    const ArgSlot& a = Arg(k);
    // A reference relative to the macro's cell has no place in a chart.
    if ((a.type & kArgRelative) == kArgRelative) return kErrInputNotShown;
    if (a.range.start == kAddrNone) return ChartSlotClear(slot);
    return ChartSlotDefine(slot, Chart(), a.range.start, a.range.end);
}

// Chart text n from a text argument or, bound to its cell, a cell argument.
ErrCode TextFromArg(int textArg, int cellArg, int n) {
    if (!Given(textArg) && !Given(cellArg)) return kErrOk;
    if (ErrCode e = ChartTextSet(n, "")) return e;
    if (Given(cellArg)) return RangeFromArg(cellArg, kChartSlotTextCells + n);
    return ChartTextSet(n, Text(textArg));
}

// The literal legend of an additional series, in a pooled copy.
ErrCode EntryLegendSet(uint8_t* entry, const char* text) {
    uint8_t* copy = nullptr;
    if (text != nullptr && *text != 0) {
        size_t n = std::strlen(text);
        if (ErrCode e = ChartBlockAlloc(static_cast<uint32_t>(n + 1), &copy)) return e;
        if (copy == nullptr) return kErrMemFull;
        std::memcpy(copy, text, n + 1);
    }
    if (ErrCode e = ChartJournalBytes(entry + kSeriesOffLegend, 4)) return e;
    ChartPtrSet(entry, kSeriesOffLegend, copy);
    ChartChanged();
    return kErrOk;
}

// ---- The type ----

ErrCode SeriesTypeAll(uint8_t code) {
    uint8_t* chart = Chart();
    for (int n = 0; n < kChartRecordSeries; ++n) {
        if (ErrCode e = ChartPropSetTo(static_cast<int>(kChartOffSeriesFormat) + n, code)) return e;
    }
    uint8_t style = chart[kChartOffType];
    if (style == 1 || style == 3 || style == 6) return kErrOk;
    for (int n = kChartRecordSeries; n < kChartMaxSeries; ++n) {
        if (ErrCode e = SeriesAttrSet(n, kChartOffSeriesFormat, kSeriesOffFormat, code)) return e;
    }
    return kErrOk;
}

// The series type of command 3823: keyword index 0 the chart's own kind,
// 1 a bar, 2 an area.
ErrCode SeriesTypeSet(int series, int index) {
    static const int kChoice[3] = {0, 2, 1};
    uint8_t* chart = Chart();
    uint8_t* entry = ChartSeriesFind(chart, series);
    if (entry == nullptr || index < 0 || index > 2) return kErrOk;
    if (ErrCode e = ChartJournalBytes(entry + kSeriesOffFormat, 1)) return e;
    int c = kChoice[index];
    uint8_t style = chart[kChartOffType];
    if (c == 2) {
        if (style != 0 && style != 7) return kErrOk;
        entry[kSeriesOffFormat] = kSeriesFormatBar;
        if (style == 0) return ChartPropSetTo(kChartOffType, 7);
        ChartChanged();
        return kErrOk;
    }
    uint8_t t = 4;
    if (c == 0) {
        t = entry[kSeriesOffFormat] <= 3 ? entry[kSeriesOffFormat] : chart[kChartOffDefaultFormat];
        if (t == 4) t = 0;
    }
    if (style == 1 || style == 3 || style == 6) {
        if (ErrCode e = ChartPropSetTo(kChartOffType, 7)) return e;
    }
    entry[kSeriesOffFormat] = t;
    if (series < kChartRecordSeries && t != kSeriesFormatBar) {
        return ChartPropSetTo(static_cast<int>(kChartOffSeriesFormat) + series, t);
    }
    ChartChanged();
    return kErrOk;
}

// ---- Bodies ----

ErrCode NeedChart() { return Chart() != nullptr ? kErrOk : kErrMacroWrongWindow; }

ErrCode TypeCmd() {
    if (ErrCode e = ChartTypeApply(Keyword(0, 0), Int(1, 0))) return e;
    if (Given(2)) {
        if (ErrCode e = ChartPropSetTo(kChartOffOrientation, Keyword(2, 0))) return e;
    }
    if (Given(3)) {
        uint8_t frame = Chart()[kChartOffFrameFlags];
        frame = Yes(3) ? frame | kChartFrameValueTable : frame & ~kChartFrameValueTable;
        if (ErrCode e = ChartPropSetTo(kChartOffFrameFlags, frame)) return e;
    }
    if (Given(4) && Yes(4)) return ChartPlacementSet(3, 1, nullptr);
    return kErrOk;
}

ErrCode SeriesCmd() {
    int s = Keyword(0, 0);
    if (s == kSeriesX) return RangeFromArg(1, kChartSlotX);
    uint8_t* chart = Chart();
    if (ChartSeriesFind(chart, s) == nullptr) {
        if (!Given(1)) return kErrOk;
        if (ErrCode e = ChartSeriesAdd(chart, s)) return e;
        // A new series is named as the chart names its series.
        const char* name = ResTextById(static_cast<ResTextId>(2397 + s));
        if (s < kChartRecordSeries) {
            if (ErrCode e = ChartTextSet(s, name)) return e;
        } else if (uint8_t* entry = ChartSeriesFind(chart, s)) {
            if (ErrCode e = EntryLegendSet(entry, name)) return e;
        }
    }
    if (ErrCode e = RangeFromArg(1, ChartSlotOf(s, 0))) return e;
    if (Given(2)) {
        if (ErrCode e = SeriesTypeSet(s, Keyword(2, 0))) return e;
    }
    if (Given(3)) return SeriesAttrSet(s, kChartOffSeriesAxis, kSeriesOffAxis, static_cast<uint8_t>(Keyword(3, 0) + 1));
    return kErrOk;
}

ErrCode SeriesDeleteCmd() {
    int s = Keyword(0, 0);
    if (s == kSeriesX) return ChartSlotClear(kChartSlotX);
    uint8_t* chart = Chart();
    if (ChartSeriesFind(chart, s) != nullptr) {
        if (ErrCode e = ChartSeriesRemove(chart, s)) return e;
    }
    int parts = s < kChartRecordSeries ? 2 : 5;
    for (int part = 0; part < parts; ++part) {
        if (ErrCode e = ChartSlotClear(ChartSlotOf(s, part))) return e;
    }
    return kErrOk;
}

ErrCode RenameCmd() {
    const char* from = Text(0);
    const char* to = Text(1);
    if (std::strlen(to) > kNameChars) return kErrFileTooLong;
    uint8_t* old = nullptr;
    ChartNameFileSet(FileCurrent());
    if (ErrCode e = ChartNameLookup(from, &old)) return e;
    uint8_t* existing = nullptr;
    if (ChartNameLookup(to, &existing) == kErrOk && existing != nullptr) {
        return existing == old ? kErrOk : kErrChartNameInUse;
    }
    if (old == nullptr) return kErrOk;
    // The new name takes the record and every range the old one held.
    uint8_t* renamed = nullptr;
    if (ErrCode e = ChartNameFindOrCreate(to, &renamed)) return e;
    if (renamed == nullptr) return kErrMemFull;
    uint8_t* saved = ChartCurrent();
    for (int slot = 0; slot <= kRangeSlots; ++slot) {
        ChartCurrentSet(old);
        uint32_t node = ChartSlotNode(slot);
        RangeRecord r;
        if (node == 0 || RangeNameRange(node, &r) != kErrOk) continue;
        if (ErrCode e = ChartSlotDefine(slot, renamed, r.start, r.end)) {
            ChartCurrentSet(saved);
            return e;
        }
    }
    if (ErrCode e = ChartJournalField(renamed, 0, kChartRecordBytes)) {
        ChartCurrentSet(saved);
        return e;
    }
    // The new entry keeps its own id, kind and file bytes.
    for (uint32_t at = 0; at < kChartRecordBytes; ++at) {
        bool own = (at >= kChartOffId && at < kChartOffId + 2) || (at >= kChartOffKind && at < kChartOffKind + 1 + kChartKeptBytes);
        if (!own) renamed[at] = old[at];
    }
    ChartCurrentSet(saved == old ? renamed : saved);
    return ChartDelete(old);
}

ErrCode TitlesCmd(int firstText, int placementSlot) {
    if (ErrCode e = TextFromArg(0, 3, firstText)) return e;
    if (ErrCode e = TextFromArg(1, 4, firstText + 1)) return e;
    if (Given(2)) {
        int k = Keyword(2, 3);
        uint8_t code = k >= 0 && k < 4 ? kTitlePosition[k] : kPositionUnchanged;
        if (code != kPositionUnchanged) return ChartPlacementSet(placementSlot, code, nullptr);
    }
    return kErrOk;
}

ErrCode AllRangesCmd() {
    if (ErrCode e = RangeFromArg(0, kSlotAllRanges)) return e;
    return ChartPropSetTo(kChartOffGroupRange, Keyword(1, 0) == 0 ? 1 : 0);
}

int Axis() {
    int a = Keyword(0, 0);
    return a >= 0 && a < kChartAxes ? a : 0;
}

ErrCode AxisLimitsCmd() {
    int axis = Axis();
    bool upper = Given(1) ? Yes(1) : ChartAxisFlagTest(axis, kChartAxisManualHigh) != 0;
    bool lower = Given(2) ? Yes(2) : ChartAxisFlagTest(axis, kChartAxisManualLow) != 0;
    if (ErrCode e = ChartPropSetTo(static_cast<int>(kChartOffManualScale) + axis, upper || lower ? 255 : 0)) return e;
    if (ErrCode e = ChartAxisFlagSet(axis, kChartAxisManualHigh, upper)) return e;
    if (ErrCode e = ChartAxisFlagSet(axis, kChartAxisManualLow, lower)) return e;
    if (Given(3)) {
        if (ErrCode e = ValueSetNumber(3 + axis, Number(3))) return e;
    }
    if (Given(4)) return ValueSetNumber(axis, Number(4));
    return kErrOk;
}

ErrCode AxisIntervalsCmd() {
    int axis = Axis();
    if (Given(1)) {
        if (ErrCode e = ChartAxisFlagSet(axis, kChartAxisManualMajor, Yes(1))) return e;
    }
    if (Given(2)) {
        if (ErrCode e = ChartAxisFlagSet(axis, kChartAxisManualMinor, Yes(2))) return e;
    }
    if (Given(3)) {
        if (ErrCode e = ValueSetNumber(6 + axis, Number(3))) return e;
    }
    if (Given(4)) return ValueSetNumber(9 + axis, Number(4));
    return kErrOk;
}

ErrCode AxisTicksCmd() {
    int axis = Axis();
    if (Given(3)) {
        int space = Int(3, 1);
        if (space < 1) return kErrValueBelowMinimum;
        if (space > kChartTickSpaceMax) return kErrValueAboveMaximum;
    }
    if (Given(1)) {
        if (ErrCode e = ChartAxisFlagSet(axis, 0x10, Yes(1))) return e;
    }
    if (Given(2)) {
        if (ErrCode e = ChartAxisFlagSet(axis, 0x20, Yes(2))) return e;
    }
    if (Given(3)) return ValueSet(kTickSpaceValue[axis], Int(3, 1));
    return kErrOk;
}

bool HasGrid(int axis) {
    return ChartAxisFlagTest(axis, kChartAxisMajorGrid) != 0 || ChartAxisFlagTest(axis, kChartAxisMinorGrid) != 0;
}

ErrCode GridsCmd() {
    if (!Given(1) && !Given(2)) return kErrOk;
    int axis = Axis();
    if (Given(1)) {
        if (ErrCode e = ChartAxisFlagSet(axis, kChartAxisMajorGrid, Yes(1))) return e;
    }
    if (Given(2)) {
        if (ErrCode e = ChartAxisFlagSet(axis, kChartAxisMinorGrid, Yes(2))) return e;
    }
    uint8_t summary = Chart()[kChartOffGridChoice];
    if (axis == 0) {
        summary = HasGrid(0) ? summary | 0x02 : summary & ~0x02;
        return ChartPropSetTo(kChartOffGridChoice, summary);
    }
    bool y = HasGrid(1);
    bool y2 = HasGrid(2);
    summary = y || y2 ? summary | 0x01 : summary & ~0x01;
    if (ErrCode e = ChartPropSetTo(kChartOffGridChoice, summary)) return e;
    if (y || y2) return ChartPropSetTo(kChartOffSecondAxisMode, y && y2 ? 2 : y2 ? 1 : 0);
    return kErrOk;
}

ErrCode PieExplosionCmd() {
    int type = Keyword(0, 0);
    if (type == 3) return kErrOk;
    if (ErrCode e = ChartExplosionSet(type)) return e;
    if (Given(1) || type != 1) return ValueSet(kValueExplosion, type == 1 ? Int(1, 0) : 0);
    return kErrOk;
}

ErrCode PieLabelsCmd() {
    // The option setter stores the percentage, X and C bits inverted.
    static const uint8_t kFlags[4] = {kPieValues, kPiePercent, kPieX, kPieC};
    for (int i = 0; i < 4; ++i) {
        if (!Given(i)) continue;
        if (ErrCode e = ChartOptionSet(kFlags[i], Yes(i))) return e;
    }
    return kErrOk;
}

ErrCode AxisTitleCmd() { return TextFromArg(1, 2, kTextAxisTitle + Axis()); }

ErrCode AxisScaleCmd() {
    int code = Keyword(1, 0);
    return ChartPropSetTo(static_cast<int>(kChartOffScaleType) + Axis(), code >= 0 && code <= 2 ? code : 0);
}

ErrCode AxisUnitsCmd() {
    int axis = Axis();
    if (Given(1)) {
        if (ErrCode e = ChartPropSetTo(static_cast<int>(kChartOffAxisOption31) + axis, Yes(1) ? 255 : 0)) return e;
    }
    if (Given(2)) {
        if (ErrCode e = ChartPropSetTo(static_cast<int>(kChartOffIndicatorOption) + axis, Yes(2) ? 255 : 0)) return e;
    }
    if (Given(3)) {
        if (ErrCode e = ValueSet(kValueExponent + axis, Int(3, 0))) return e;
    }
    return TextFromArg(4, 5, kTextUnitTitle + axis);
}

ErrCode LegendCmd() {
    int index = Keyword(0, 0);
    if (index == 0) {
        if (Given(3)) {
            if (ErrCode e = RangeFromArg(3, kSlotGroupLegends)) return e;
        }
    } else if (index == kSeriesX + 1) {
        if (ErrCode e = Given(3) ? RangeFromArg(3, kChartSlotX) : ChartSlotClear(kChartSlotX)) return e;
    } else if (Given(1) || Given(3)) {
        int s = index - 1;
        if (s < kChartRecordSeries) {
            if (ErrCode e = TextFromArg(1, 3, s)) return e;
        } else {
            uint8_t* entry = ChartSeriesFind(Chart(), s);
            if (entry != nullptr) {
                if (ErrCode e = EntryLegendSet(entry, Given(3) ? "" : Text(1))) return e;
                if (ErrCode e = Given(3) ? RangeFromArg(3, ChartSlotOf(s, 4)) : ChartSlotClear(ChartSlotOf(s, 4))) return e;
            }
        }
        if (ErrCode e = ChartSlotClear(kSlotGroupLegends)) return e;
    }
    if (Given(2)) {
        int k = Keyword(2, 2);
        uint8_t code = k >= 0 && k < 3 ? kLegendPosition[k] : kPositionUnchanged;
        if (code != kPositionUnchanged) return ChartPlacementSet(2, code, nullptr);
    }
    return kErrOk;
}

ErrCode DataLabelsCmd() {
    int index = Keyword(0, 0);
    int position = Keyword(2, 0);
    if (position < 0 || position > 4) position = 0;
    if (index == 0) {
        if (!Given(1)) return ChartSlotClear(kSlotGroupLabels);
        if (ErrCode e = RangeFromArg(1, kSlotGroupLabels)) return e;
        return ChartSeriesPropAll(kChartOffLabelPlacement, kLabelPosition[position]);
    }
    int s = index - 1;
    if (s >= kChartRecordSeries && ChartSeriesFind(Chart(), s) == nullptr) return kErrOk;
    if (!Given(1)) return ChartSlotClear(ChartSlotOf(s, 1));
    if (ErrCode e = RangeFromArg(1, ChartSlotOf(s, 1))) return e;
    if (Given(2)) {
        // A single series keeps the keyword's place, not the code.
        if (ErrCode e = SeriesAttrSet(s, kChartOffLabelPlacement, kSeriesOffLabelPlacement, static_cast<uint8_t>(position))) {
            return e;
        }
    }
    return ChartSlotClear(kSlotGroupLabels);
}

ErrCode ValueRangeCmd(uint32_t recordBase, uint32_t entryOffset, int part) {
    int s = Keyword(0, 0);
    bool range = Given(1);
    if (ErrCode e = SeriesAttrSet(s, recordBase, entryOffset, range ? 255 : 0)) return e;
    return range ? RangeFromArg(1, ChartSlotOf(s, part)) : ChartSlotClear(ChartSlotOf(s, part));
}

ErrCode DrawAt(bool typeGiven, int type, int style, const RangeRecord* location, const char* name) {
    if (location != nullptr) {
        if (location->kind != kRangeKindPlain) return kErrNotARange;
        if (FileOfSheet(AddrSheet(location->start)) != FileCurrent()) return kErrMacroTypeLetter;
    }
    ChartNameFileSet(FileCurrent());
    if (name != nullptr && std::strlen(name) > kNameChars) return kErrFileTooLong;
    char generated[kChartNameBytes + 8] = {};
    if (name == nullptr || *name == 0) name = ChartUniqueName(generated);
    if (ErrCode e = ChartCreateFromSelection(name != nullptr ? name : "", typeGiven ? 1 : 0, type)) return e;
    if (typeGiven) return ChartTypeApply(type, style);
    return kErrOk;
}

ErrCode SelectCmd() {
    uint8_t* chart = nullptr;
    ChartNameFileSet(FileCurrent());
    if (ErrCode e = ChartNameLookup(Text(0), &chart)) return e;
    if (chart != nullptr) ChartCurrentSet(chart);
    return kErrOk;
}

// The setter cells are the implicit parameters of chart operations: a
// command leaves them as it found them, whatever its result.
template <ErrCode (*Body)()>
ErrCode Kept() {
    ChartSetterCells saved = ChartCells();
    ErrCode e = Body();
    ChartCells() = saved;
    return e;
}

template <ErrCode (*Body)()>
ErrCode OnChartBody() {
    if (ErrCode e = NeedChart()) return e;
    return Body();
}

template <ErrCode (*Body)()>
ErrCode OnChart() {
    return Kept<OnChartBody<Body>>();
}

ErrCode Titles() { return TitlesCmd(kTextTitle, 0); }
ErrCode Footers() { return TitlesCmd(kTextFooter, 1); }
ErrCode Colours() { return ValueRangeCmd(kChartOffSeriesColour, kSeriesOffColourChoice, 2); }
ErrCode Patterns() { return ValueRangeCmd(kChartOffSeriesPattern, kSeriesOffPatternChoice, 3); }
ErrCode DrawAtCmd() {
    RangeRecord r = Arg(0).range;
    return DrawAt(Given(1), Keyword(1, 0), Int(2, 0), &r, Given(3) ? Text(3) : nullptr);
}
ErrCode DrawCmd() { return DrawAt(true, Keyword(0, 0), 0, nullptr, nullptr); }

}  // namespace

ChartTypePlan ChartTypePlanOf(int type, int s) {
    static const uint8_t kBaseStyle[kChartTypeKeywords] = {0, 0, 1, 4, 2, 5, 7, 8, 0, 0, 1,
                                                           4, 3, 1, 3, 1, 3, 2, 4, 1, 0, 0};
    static const uint8_t kStep[3] = {2, 0, 1};
    static const uint8_t kSeriesTypes[5] = {1, 2, 0, 3, 4};
    bool inTable = type >= 0 && type < kChartTypeKeywords;
    int c = inTable ? kBaseStyle[type] : 0;
    bool a = false, b = false, cFlag = false, d = false;
    int step = 2;
    int e = s & 1;
    int f = (s / 2) % 3;
    if (type == 2 && s == 2) c = 6;
    if (type == 5 && s == 1) c = 10;
    if (type == 10 && s != 1) c = 1;
    switch (type) {
        case 0: case 4: case 17: step = kStep[f]; break;
        case 1: d = true; e = 0; break;
        case 2: break;
        case 3: case 5: case 12: e = 0; break;
        case 6:
            if (s > 3) d = true;
            else step = kStep[f];
            break;
        case 7: d = (s & 1) != 0; e = 0; break;
        case 8: case 20: a = true; break;
        case 9: case 21: a = d = true; break;
        case 10: case 19: cFlag = true; e = s == 2; a = s == 1; break;
        case 11: case 18: a = true; e = 0; break;
        case 13: b = true; e = 0; break;
        case 14: b = true; e = 1; break;
        case 15: cFlag = true; e = 0; break;
        case 16: cFlag = true; e = 1; break;
        default: e = 0; break;
    }
    ChartTypePlan plan;
    plan.style = static_cast<uint8_t>(c);
    plan.stacked = static_cast<uint8_t>(e);
    plan.horizontal = b;
    plan.frameMode = a ? 2 : cFlag ? 1 : 0;
    plan.seriesType = kSeriesTypes[d ? 4 : step];
    return plan;
}

ErrCode ChartTypeApply(int type, int subtype) {
    uint8_t* chart = Chart();
    if (chart == nullptr) return kErrMacroWrongWindow;
    ChartTypePlan plan = ChartTypePlanOf(type, subtype);
    if (plan.horizontal) {
        if (ErrCode e = ChartPropSetTo(kChartOffOrientation, 1)) return e;
    }
    if (plan.style == kChartPie) {
        if (ErrCode e = ChartOptionSet(kPieSubtype, subtype != 0)) return e;
    }
    if (ErrCode e = ChartPropSetTo(kChartOffStacked, plan.stacked)) return e;
    uint8_t frame = static_cast<uint8_t>((chart[kChartOffFrameFlags] & ~0x03) + plan.frameMode);
    if (ErrCode e = ChartPropSetTo(kChartOffFrameFlags, frame)) return e;
    if (ErrCode e = SeriesTypeAll(plan.seriesType)) return e;
    if (ErrCode e = ChartPropSetTo(kChartOffDefaultFormat, chart[kChartOffSeriesFormat])) return e;
    return ChartPropSetTo(kChartOffType, plan.style);
}

namespace {

const char* const kGridKeys[3][2] = {{"XMajorGrid", "XMinorGrid"}, {"YMajorGrid", "YMinorGrid"},
                                     {"2YMajorGrid", "2YMinorGrid"}};
constexpr uint8_t kGridMask[2] = {kChartAxisMajorGrid, kChartAxisMinorGrid};
const char* const kSection = "chart";

// The chart-type keyword that names a record's style: the first type of
// the table with that style and subtype 0.
int TypeOfStyle(uint8_t style) {
    for (int t = 0; t < kChartTypeKeywords; ++t) {
        if (ChartTypePlanOf(t, 0).style == style) return t;
    }
    return 0;
}

}  // namespace

ChartPreferred ChartPreferredLoad() {
    ChartPreferred p;
    char word[64] = {};
    IniGetString(kSection, "type", "", word, sizeof word);
    for (int t = 0; t < kChartTypeKeywords && word[0] != 0; ++t) {
        const char* keyword = ResTextById(static_cast<ResTextId>(kTextTypeKeyword + t));
        if (keyword != nullptr && *keyword != 0 && TmbcsCompareNoCase(word, keyword) == 0) {
            p.type = static_cast<uint8_t>(t);
            break;
        }
    }
    int subtype = IniGetInt(kSection, "subtype", 0);
    p.subtype = static_cast<uint8_t>(subtype >= 0 && subtype <= 255 ? subtype : 0);
    for (int axis = 0; axis < 3; ++axis) {
        for (int g = 0; g < 2; ++g) p.grid[axis][g] = IniGetInt(kSection, kGridKeys[axis][g], 0) != 0;
    }
    return p;
}

ErrCode ChartPreferredSave() {
    const uint8_t* chart = Chart();
    if (chart == nullptr) return kErrMacroWrongWindow;
    int type = TypeOfStyle(chart[kChartOffType]);
    const char* keyword = ResTextById(static_cast<ResTextId>(kTextTypeKeyword + type));
    if (IniPutString(kSection, "type", keyword) == 0) return kErrWriteFailed;
    if (IniPutInt(kSection, "subtype", chart[kChartOffStacked]) == 0) return kErrWriteFailed;
    for (int axis = 0; axis < 3; ++axis) {
        for (int g = 0; g < 2; ++g) {
            int on = (chart[kChartOffAxisFlags + axis] & kGridMask[g]) != 0 ? 1 : 0;
            if (IniPutInt(kSection, kGridKeys[axis][g], on) == 0) return kErrWriteFailed;
        }
    }
    return kErrOk;
}

ErrCode ChartPreferredApply() {
    ChartPreferred p = ChartPreferredLoad();
    if (ErrCode e = ChartTypeApply(p.type, p.subtype)) return e;
    for (int axis = 0; axis < 3; ++axis) {
        for (int g = 0; g < 2; ++g) {
            if (ErrCode e = ChartAxisFlagSet(axis, kGridMask[g], p.grid[axis][g])) return e;
        }
    }
    return kErrOk;
}

void ChartMacroCommandsInstall() {
    CmdBodySet(kCmdType, OnChart<TypeCmd>);
    CmdBodySet(kCmdSeries, OnChart<SeriesCmd>);
    CmdBodySet(kCmdSeriesDelete, OnChart<SeriesDeleteCmd>);
    CmdBodySet(kCmdRename, Kept<RenameCmd>);
    CmdBodySet(kCmdTitles, OnChart<Titles>);
    CmdBodySet(kCmdFooters, OnChart<Footers>);
    CmdBodySet(kCmdAllRanges, OnChart<AllRangesCmd>);
    CmdBodySet(kCmdAxisLimits, OnChart<AxisLimitsCmd>);
    CmdBodySet(kCmdAxisIntervals, OnChart<AxisIntervalsCmd>);
    CmdBodySet(kCmdAxisTicks, OnChart<AxisTicksCmd>);
    CmdBodySet(kCmdGrids, OnChart<GridsCmd>);
    CmdBodySet(kCmdPieExplosion, OnChart<PieExplosionCmd>);
    CmdBodySet(kCmdPieLabels, OnChart<PieLabelsCmd>);
    CmdBodySet(kCmdAxisTitle, OnChart<AxisTitleCmd>);
    CmdBodySet(kCmdAxisScale, OnChart<AxisScaleCmd>);
    CmdBodySet(kCmdAxisUnits, OnChart<AxisUnitsCmd>);
    CmdBodySet(kCmdLegend, OnChart<LegendCmd>);
    CmdBodySet(kCmdPreferredSet, Kept<ChartPreferredSave>);
    CmdBodySet(kCmdPreferredUse, Kept<ChartPreferredApply>);
    CmdBodySet(kCmdDataLabels, OnChart<DataLabelsCmd>);
    CmdBodySet(kCmdSeriesColours, OnChart<Colours>);
    CmdBodySet(kCmdSeriesPatterns, OnChart<Patterns>);
    CmdBodySet(kCmdDrawAt, Kept<DrawAtCmd>);
    CmdBodySet(kCmdDraw, Kept<DrawCmd>);
    CmdBodySet(kCmdSelect, Kept<SelectCmd>);
}
