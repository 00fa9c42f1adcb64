// Graph settings records of the older family, read into a chart and made
// from one.
#include "charts/model/graphrec.h"

#include <cstring>

#include "base/addr.h"
#include "calc/engine/real80.h"
#include "calc/engine/valstack.h"
#include "charts/model/filerec.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "core/memory/farmem.h"
#include "model/cells/rangeiter.h"
#include "model/names/rangenames.h"
#include "model/numbers/intl.h"

namespace {

// Translates between the packed graph body of a file and a chart record, in both directions. On
// the way in, GraphRecordReadCurrent or GraphRecordReadNamed checks the length, obtains and
// initialises a chart, and passes it to GraphRecordRead, which fills its fields and then adds the
// series whose ranges were found. On the way out, GraphRecordsWrite has GraphRecordWrite build a
// body for the working chart and then for the named ones, and hands the records to the caller's
// put function. Both directions use the same offsets and field tables, so a change to the layout
// must suit reader and writer alike.
constexpr uint32_t kOffRanges = 0;
constexpr uint32_t kOffClassicType = 104;
constexpr uint32_t kOffGrid = 105;
constexpr uint32_t kOffColourMode = 106;
constexpr uint32_t kOffFormats = 107;
constexpr uint32_t kOffLabels = 113;
// An axis takes 17 bytes: the manual byte, the low limit at +1 and the high limit at +9. That puts
// Y at 119 + 17 = 136 and the texts at 136 + 17 = 153.
constexpr uint32_t kOffXManual = 119;
constexpr uint32_t kOffYManual = 136;
constexpr uint32_t kOffTexts = 153;
constexpr uint32_t kOffLegends = 313;
constexpr uint32_t kOffXFormat = 433;
constexpr uint32_t kOffYFormat = 434;
constexpr uint32_t kOffSkip = 435;
constexpr uint32_t kOffXOption = 437;
constexpr uint32_t kOffYOption = 438;
// The 439-byte body ends just before this offset. The subtype, the option bits at 440 and 441 and
// the value at 442 make up the extension, so they may be read only once its presence is
// established.
constexpr uint32_t kOffSubtype = 439;
constexpr uint32_t kOffOptionBits = 440;
constexpr uint32_t kOffValue = 442;
constexpr uint32_t kClassicRangeBytes = 8;
constexpr uint16_t kClassicEmpty = 0xFFFF;
// Keeps the low 13 bits of a row word, rows 0 to 8191: a stored 0x2005 reads as row 5.
constexpr uint16_t kClassicRowMask = 0x1FFF;
constexpr int kGraphRanges = 13;
constexpr int kGraphSeries = 6;

// The range slots in body order: X, data A-F, labels A-F.
constexpr int kRangeSlots[kGraphRanges] = {kChartSlotX, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37};

// The texts in body order and their widths.
struct TextField {
    int text;
    uint32_t offset;
    uint32_t width;
};
// These entries must name the same texts as TextKept. A text listed here but not there would be
// written and still be reported as lost.
constexpr TextField kTexts[] = {
    {12, kOffTexts, 40},          {13, kOffTexts + 40, 40},      {9, kOffTexts + 80, 40},
    {10, kOffTexts + 120, 40},    {0, kOffLegends, 20},          {1, kOffLegends + 20, 20},
    {2, kOffLegends + 40, 20},    {3, kOffLegends + 60, 20},     {4, kOffLegends + 80, 20},
    {5, kOffLegends + 100, 20},
};
constexpr uint32_t kTextWidest = 40;
// Texts a body keeps; any other text, or cells bound to one, is lost.
bool TextKept(int n) { return n <= 5 || n == 9 || n == 10 || n == 12 || n == 13; }

constexpr uint8_t kTypeFromClassic[6] = {kChartXY, kChartBar, kChartPie, kChartHLCOVariant, kChartLine,
                                         kChartStackedBar};
// Indexed by the chart's own type number, so it depends on the order of those numbers. Several
// types share a code: indexes 0, 5, 7, 8 and 9 all give 4, which reads back as a line chart.
constexpr uint8_t kClassicFromType[kChartTypes] = {4, 1, 0, 5, 2, 4, 1, 4, 4, 4, 3};
// Used when the extension is present and the classic type is 0. Entries 4 and 5 are both line
// charts; GraphRecordRead tells them apart by giving 4 the area format and 5 the stacked flag.
constexpr uint8_t kTypeFromSubtype[7] = {kChartXY, kChartHLCO, kChartMixed, kChartXY, kChartLine, kChartLine,
                                         kChartXY};
constexpr uint8_t kFormatFromClassic[4] = {3, 1, 2, 0};
// Undoes kFormatFromClassic for formats 0 to 3. Formats 4 and 5 have no code of their own: 4 is
// written as 3 and reads back as 0, while 5 is written as 0 and reads back as 3.
constexpr uint8_t kClassicFromFormat[6] = {3, 1, 2, 0, 3, 0};

// The axes the body keeps: X and Y, their manual byte and limits.
struct AxisField {
    int axis;
    uint32_t offset;
};
constexpr AxisField kAxes[2] = {{0, kOffXManual}, {1, kOffYManual}};

// Answers nonzero when the whole text fitted, which the writer relies on to detect a cut. The
// plain copy always terminates: with size 21 it takes up to 20 characters, and a longer text is
// cut there and answers 0. The size must be at least 1.
int Text(GraphTextFn convert, const char* source, char* destination, size_t size, int direction) {
    if (convert != nullptr) return convert(source, destination, size, direction);
    size_t n = std::strlen(source);
    bool fits = n < size;
    if (!fits) n = size - 1;
    std::memcpy(destination, source, n);
    destination[n] = 0;
    return fits ? 1 : 0;
}

// An 8-byte real to the chart's 10-byte limit, kept to 14 digits.
void ScaleRead(const uint8_t* p8, uint8_t* real10) {
    // An 8-byte 0.1 is really about 0.10000000000000000555, and widening alone would carry that
    // error into the longer real. Rounding works on the value stack, so the number is pushed and
    // popped around it.
    X80ToBytes(SoftFromDouble(p8), real10);
    ValPushReal(real10);
    ValRoundSignificant(14);
    ValPopReal(real10);
}

// A limit that does not convert leaves eight zero bytes in the field and answers false, which the
// caller turns into a lost setting.
bool ScaleWrite(const uint8_t* real10, uint8_t* p8) {
    if (SoftToDouble(X80FromBytes(real10), p8)) return true;
    std::memset(p8, 0, 8);
    return false;
}

ErrCode RangeRead(FileId file, int sheet, uint8_t* chart, int slot, const uint8_t* p) {
    // The eight bytes are four words: start column, start row, end column, end row. Words 1, 4, 1,
    // 9 give column 1, rows 4 to 9, on the sheet passed in, since the body stores no sheet. A
    // range that is skipped answers kErrOk so that the rest of the body is still read.
    uint16_t c0 = MemRd16(p);
    uint16_t c1 = MemRd16(p + 4);
    // Only a column the sheet has makes a range; 0xFFFF is the file's own
    // mark of an empty one.
    if (c0 > kMaxColumn || c1 > kMaxColumn) return kErrOk;
    const char* name = ChartRangeName(slot, chart);
    if (name == nullptr) return kErrOk;
    CellAddr start = AddrMake(c0, MemRd16(p + 2) & kClassicRowMask, static_cast<uint32_t>(sheet));
    CellAddr end = AddrMake(c1, MemRd16(p + 6) & kClassicRowMask, static_cast<uint32_t>(sheet));
    return RangeNameHiddenAssign(name, start, end, file);
}

// The defined range of a slot, false when it has none.
bool SlotRange(FileId file, const uint8_t* chart, int slot, RangeRecord* out) {
    uint32_t node = ChartRangeNode(slot, file, chart);
    return node != 0 && RangeNameRange(node, out) == kErrOk;
}

bool OnSheet(const RangeRecord& r, int sheet) {
    // Both corners must lie on the sheet, because a classic address has nowhere to say which sheet
    // it means.
    return r.start != kAddrNone && r.end != kAddrNone && AddrSheet(r.start) == sheet && AddrSheet(r.end) == sheet;
}

// A text field: a backslash makes the rest a reference whose cells give
// the text, bound to the text's range slot; anything else is the text.
ErrCode TextRead(FileId file, uint8_t* chart, int n, const char* field) {
    if (field[0] == 0) return kErrOk;
    // A lone backslash is ordinary text. A reference that does not resolve falls through as well,
    // and the field is then kept as text with its backslash.
    if (field[0] == '\\' && field[1] != 0) {
        RangeRecord r;
        const char* name = ChartRangeName(kChartSlotTextCells + n, chart);
        if (name != nullptr && RefParseAndResolve(field + 1, file, &r, 0) == kErrOk)
            return RangeNameHiddenAssign(name, r.start, r.end, file);
    }
    char* copy = ChartPooledText(field);
    if (copy == nullptr) return kErrMemFull;
    ChartPtrSet(chart, kChartOffTexts + 4u * static_cast<uint32_t>(n), copy);
    return kErrOk;
}

// The text a field gets: the text itself, or a reference to the cells of
// its slot on the sheet saved (empty otherwise).
void TextOf(FileId file, int sheet, const uint8_t* chart, int n, char* out, size_t size) {
    out[0] = 0;
    // A text of the chart's own takes precedence over bound cells. The copy sets the last byte
    // itself because strncpy leaves no terminator when the source fills the space.
    if (const char* text = ChartTextGet(chart, n)) {
        std::strncpy(out, text, size - 1);
        out[size - 1] = 0;
        return;
    }
    RangeRecord r;
    if (!SlotRange(file, chart, kChartSlotTextCells + n, &r) || !OnSheet(r, sheet)) return;
    out[0] = '\\';
    // The range's own name, where it has one, is written in preference to its corners. Either
    // follows the backslash that TextRead looks for.
    FarAddr name = RangeFindName(r);
    if (name != 0) {
        std::strncpy(out + 1, RangeNameText(name), size - 2);
        out[size - 1] = 0;
        return;
    }
    RangeCornersFormatText(r.start, r.end, r.flags, r.start, file, out + 1, size - 1, 0);
}

bool AnyNonzero(const uint8_t* chart, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (chart[i] != 0) return true;
    return false;
}

// Whether the chart holds settings the body has no place for.
bool HoldsMore(FileId file, const uint8_t* chart) {
    // Looks only at settings without a field in the body. Ranges on another sheet, limits that do
    // not convert and texts that are cut come to light while the body is built, and
    // GraphRecordWrite adds those itself.
    if (chart[kChartOffType] > kChartPie) return true;
    if (AnyNonzero(chart, 0, 15) || AnyNonzero(chart, 22, 24) || AnyNonzero(chart, 31, 33) ||
        AnyNonzero(chart, 37, 40))
        return true;
    for (int i = 63; i <= 70; ++i)
        if (i < 65 || i > 67) {
            if (chart[i] != 0) return true;
        }
    if ((chart[kChartOffFrameFlags] & kChartFrameDepth) != 0) return true;
    if (chart[kChartOffSecondAxisMode] == 1 || chart[kChartOffOrientation] == 1) return true;
    RangeRecord r;
    for (int slot = 0; slot < kChartRangeSlots; ++slot) {
        // Must agree with kRangeSlots and TextKept: X, 25 to 30, 32 to 37 and the cell slots of
        // the kept texts. A slot outside these counts as lost only if its range resolves.
        bool kept = slot == kChartSlotX || (slot >= 25 && slot <= 30) || (slot >= 32 && slot <= 37) ||
                    (slot >= kChartSlotTextCells && slot < kChartSlotTextCells + kChartTexts &&
                     TextKept(slot - kChartSlotTextCells));
        if (!kept && SlotRange(file, chart, slot, &r)) return true;
    }
    for (int n = 0; n < kChartTexts; ++n)
        if (!TextKept(n) && ChartTextGet(chart, n) != nullptr) return true;
    return false;
}

}  // namespace

ErrCode GraphRecordRead(FileId file, int sheet, uint8_t* chart, const uint8_t* body, uint32_t length,
                        uint32_t framed, GraphTextFn convert) {
    if (chart == nullptr) return kErrOk;
    if (body == nullptr || length < kGraphBodyBytes) return kErrLinkNotWorksheet;
    // A test for at least 443 bytes would be wrong: a named record without the extension is 16 +
    // 439 = 455 bytes long. So the whole record must be exactly 443, or at least 16 + 443 = 459.
    bool extension = (framed == kGraphBodyExtBytes || framed >= kGraphBodyExtBytes + kGraphNameBytes) &&
                     length >= kGraphBodyExtBytes;
    uint8_t* saved = ChartCurrent();
    ChartCurrentSet(chart);
    // The chart being read is made current for the duration of the call. The destructor puts the
    // earlier one back on every return, the error returns included.
    struct Restore {
        uint8_t* chart;
        ~Restore() { ChartCurrentSet(chart); }
    } restore{saved};

    chart[kChartOffPlacement + 2] = 8;
    MemWr16(chart + kChartOffFileId, static_cast<uint16_t>(file));
    for (int i = 0; i < kGraphRanges; ++i)
        if (ErrCode e = RangeRead(file, sheet, chart, kRangeSlots[i], body + kOffRanges + i * kClassicRangeBytes))
            return e;

    // A classic type beyond the table leaves the type the chart already had.
    uint8_t classic = body[kOffClassicType];
    if (classic < sizeof kTypeFromClassic) chart[kChartOffType] = kTypeFromClassic[classic];
    uint8_t grid = body[kOffGrid];
    chart[kChartOffGridChoice] = grid;
    // The bits cross over: bit 0 turns on the grid of axis 1 and bit 1 that of axis 0. The raw
    // byte is kept too, and it is what the writer sends back.
    if (grid & 1) chart[kChartOffAxisFlags + 1] |= kChartAxisMajorGrid;
    if (grid & 2) chart[kChartOffAxisFlags] |= kChartAxisMajorGrid;
    chart[kChartOffColourMode] = body[kOffColourMode] == 0 ? 1 : 2;
    for (int s = 0; s < kGraphSeries; ++s) {
        uint8_t f = body[kOffFormats + s];
        chart[kChartOffSeriesFormat + s] = f < sizeof kFormatFromClassic ? kFormatFromClassic[f] : 0;
        chart[kChartOffLabelPlacement + s] = body[kOffLabels + s];
    }

    for (const AxisField& a : kAxes) {
        chart[kChartOffManualScale + a.axis] = body[a.offset] != 0 ? 0xFF : 0;
        ScaleRead(body + a.offset + 1, chart + kChartOffManualLow + a.axis * kChartRealBytes);
        ScaleRead(body + a.offset + 9, chart + kChartOffManualHigh + a.axis * kChartRealBytes);
    }

    for (const TextField& t : kTexts) {
        // A field fills its width; its text ends there whether or not the
        // file gave it a terminator.
        char raw[kTextWidest + 1];
        std::memcpy(raw, body + t.offset, t.width);
        raw[t.width] = 0;
        // Twice the widest field, so a conversion may turn each of the 40 characters into two and
        // still fit.
        char text[2 * kTextWidest + 1];
        Text(convert, raw, text, sizeof text, 0);
        if (ErrCode e = TextRead(file, chart, t.text, text)) return e;
    }

    const auto currency = static_cast<uint8_t>(IntlDefaultCurrency());
    for (int axis = 0; axis < 2; ++axis) {
        uint8_t* word = chart + kChartOffNumberFormat + 4 * axis;
        word[0] = body[axis == 0 ? kOffXFormat : kOffYFormat];
        word[1] = 0;
        word[2] = 0;
        word[3] = currency;
    }
    uint16_t skip = MemRd16(body + kOffSkip);
    // A stored skip of 0 becomes 1; other values are kept as they are.
    MemWr16(chart + kChartOffWords, skip == 0 ? 1 : skip);
    chart[kChartOffIndicatorOption] = body[kOffXOption];
    chart[kChartOffIndicatorOption + 1] = body[kOffYOption];

    if (extension) {
        // The writer sets classic type 0 for a chart that needs a subtype, so the subtype counts
        // only with that type. Values above 6 are treated as 0, a plain XY chart.
        if (classic == 0) {
            uint8_t sub = body[kOffSubtype];
            if (sub > 6) sub = 0;
            chart[kChartOffType] = kTypeFromSubtype[sub];
            if (sub == 4)
                for (int s = 0; s < kGraphSeries; ++s) chart[kChartOffSeriesFormat + s] = kSeriesFormatArea;
            if (sub == 5) chart[kChartOffStacked] = 1;
        }
        uint16_t bits = MemRd16(body + kOffOptionBits);
        auto bit0 = [](uint8_t& b, bool on) { b = static_cast<uint8_t>((b & ~1) | (on ? 1 : 0)); };
        bit0(chart[kChartOffOrientation], (bits & 0x01) != 0);
        // Subtype 5 may have set the stacked flag already, so a clear option bit must not turn it
        // off again.
        bit0(chart[kChartOffStacked], (bits & 0x02) != 0 || chart[kChartOffStacked] != 0);
        bit0(chart[kChartOffFrameFlags], (bits & 0x04) != 0);
        if (bits & 0x08) chart[kChartOffSeriesFormat] = kSeriesFormatArea;
        // The low four bits are kept because bit 0 was set just above; only the upper four come
        // from the option bits.
        chart[kChartOffFrameFlags] = static_cast<uint8_t>((chart[kChartOffFrameFlags] & 0x0F) | (bits & 0xF0));
        // Series 0 has bit 3 to itself, while series 1 to 5 use bits 11 to 15: series 1 is 0x0800
        // and series 5 is 0x8000.
        for (int s = 1; s < kGraphSeries; ++s)
            if (bits & (1u << (10 + s))) chart[kChartOffSeriesFormat + s] = kSeriesFormatArea;
        uint8_t& placement = chart[kChartOffPlacement + 1];
        placement = static_cast<uint8_t>((placement & 0x3F) | ((body[kOffValue] & 3) << 6));
    }

    ChartChanged();
    ChartWatchAll(chart);
    // Must follow the reading of the ranges, since a series is added only where its data slot now
    // has a range.
    for (int series = 0; series < kChartMaxSeries; ++series)
        if (ChartRangeNode(ChartSlotOf(series, 0), file, chart) != 0)
            if (ErrCode e = ChartSeriesAdd(chart, series)) return e;
    return kErrOk;
}

ErrCode GraphRecordReadCurrent(FileId file, int sheet, const uint8_t* data, uint32_t length, GraphTextFn convert) {
    if (data == nullptr || length < kGraphBodyBytes) return kErrLinkNotWorksheet;
    if (!FileIsOpenNumber(file)) return kErrOk;
    uint8_t* chart = ChartWorkingEnsure(file);
    if (chart == nullptr) return kErrMemFull;
    // GraphRecordRead leaves some fields untouched, such as an empty text or an unknown type, so
    // the chart is initialised first.
    ChartRecordInit(chart);
    return GraphRecordRead(file, sheet, chart, data, length, length, convert);
}

ErrCode GraphRecordReadNamed(FileId file, int sheet, const uint8_t* data, uint32_t length, GraphTextFn convert) {
    if (data == nullptr || length < kGraphNameBytes + kGraphBodyBytes) return kErrLinkNotWorksheet;
    char raw[kGraphNameBytes + 1] = {};
    // Copies 15 of the 16 name bytes into a zeroed buffer, so the name is terminated even when the
    // field is full.
    std::memcpy(raw, data, kGraphNameBytes - 1);
    char name[2 * kGraphNameBytes];
    Text(convert, raw, name, sizeof name, 0);
    name[kChartNameBytes - 1] = 0;
    FileId saved = ChartNameFile();
    ChartNameFileSet(file);
    uint8_t* chart = nullptr;
    ErrCode e = ChartNameFindOrCreate(name, &chart);
    // The name file is put back before the result is tested, so each of the returns below leaves
    // it as it was.
    ChartNameFileSet(saved);
    if (e == kErrChartKeysFull) return kErrOk;
    if (e) return e;
    if (chart == nullptr) return kErrOk;
    ChartRecordInit(chart);
    // The body's length excludes the name, but the framed length includes it, as the test for the
    // extension requires.
    return GraphRecordRead(file, sheet, chart, data + kGraphNameBytes, length - kGraphNameBytes, length, convert);
}

void GraphRecordWrite(FileId file, int sheet, const uint8_t* chart, GraphTextFn convert,
                      uint8_t body[kGraphBodyExtBytes], bool* lost) {
    // Clearing first gives the unused bytes a defined value. The lost flag is assigned next, so
    // the caller need not set it, and later steps only ever raise it.
    std::memset(body, 0, kGraphBodyExtBytes);
    *lost = HoldsMore(file, chart);
    for (int i = 0; i < kGraphRanges; ++i) {
        uint8_t* p = body + kOffRanges + i * kClassicRangeBytes;
        RangeRecord r;
        if (SlotRange(file, chart, kRangeSlots[i], &r) && OnSheet(r, sheet)) {
            MemWr16(p, AddrColumn(r.start));
            MemWr16(p + 2, AddrRow(r.start) & kClassicRowMask);
            MemWr16(p + 4, AddrColumn(r.end));
            MemWr16(p + 6, AddrRow(r.end) & kClassicRowMask);
        } else {
            // A slot without a range is simply empty; one whose range lies elsewhere is also
            // marked as lost. The columns alone carry the empty mark, and they are what RangeRead
            // tests.
            if (SlotRange(file, chart, kRangeSlots[i], &r)) *lost = true;
            MemWr16(p, kClassicEmpty);
            MemWr16(p + 4, kClassicEmpty);
        }
    }

    uint8_t type = chart[kChartOffType];
    uint8_t subtype = 0;
    if (type == kChartLine && chart[kChartOffStacked] != 0) subtype = 5;
    if (type == kChartHLCO) subtype = 1;
    if (type == kChartMixed) subtype = 2;
    // A stacked line chart becomes classic type 0 with subtype 5, which reads back as a line with
    // the stacked flag set. A reader that stops at 439 bytes sees an XY chart. A type outside the
    // table is written as a line.
    body[kOffClassicType] = subtype != 0 ? 0 : type < kChartTypes ? kClassicFromType[type] : 4;
    body[kOffGrid] = chart[kChartOffGridChoice];
    body[kOffColourMode] = chart[kChartOffColourMode] == 2 ? 0xFF : 0;
    for (int s = 0; s < kGraphSeries; ++s) {
        uint8_t f = chart[kChartOffSeriesFormat + s];
        body[kOffFormats + s] = f < sizeof kClassicFromFormat ? kClassicFromFormat[f] : 0;
        body[kOffLabels + s] = chart[kChartOffLabelPlacement + s];
    }

    for (const AxisField& a : kAxes) {
        body[a.offset] = chart[kChartOffManualScale + a.axis];
        if (!ScaleWrite(chart + kChartOffManualLow + a.axis * kChartRealBytes, body + a.offset + 1)) *lost = true;
        if (!ScaleWrite(chart + kChartOffManualHigh + a.axis * kChartRealBytes, body + a.offset + 9)) *lost = true;
    }

    for (const TextField& t : kTexts) {
        char text[kChartTextRecordMax];
        TextOf(file, sheet, chart, t.text, text, sizeof text);
        char field[kTextWidest + 1] = {};
        // A text that does not fit its field is cut; the save says so.
        if (!Text(convert, text, field, t.width + 1, 1)) *lost = true;
        std::memcpy(body + t.offset, field, t.width);
    }

    body[kOffXFormat] = chart[kChartOffNumberFormat];
    body[kOffYFormat] = chart[kChartOffNumberFormat + 4];
    MemWr16(body + kOffSkip, ChartWordGet(chart, 0));
    body[kOffXOption] = chart[kChartOffIndicatorOption] != 0 ? 0xFF : 0;
    body[kOffYOption] = chart[kChartOffIndicatorOption + 1] != 0 ? 0xFF : 0;
    body[kOffSubtype] = subtype;
    uint16_t bits = 0;
    if (chart[kChartOffOrientation] & 1) bits |= 0x01;
    if (chart[kChartOffStacked] & 1) bits |= 0x02;
    if (chart[kChartOffFrameFlags] & 1) bits |= 0x04;
    if (chart[kChartOffSeriesFormat] == kSeriesFormatArea) bits |= 0x08;
    bits = static_cast<uint16_t>(bits | (chart[kChartOffFrameFlags] & 0xF0));
    for (int s = 1; s < kGraphSeries; ++s)
        if (chart[kChartOffSeriesFormat + s] == kSeriesFormatArea) bits = static_cast<uint16_t>(bits | (1u << (10 + s)));
    MemWr16(body + kOffOptionBits, bits);
    body[kOffValue] = static_cast<uint8_t>((chart[kChartOffPlacement + 1] >> 6) & 3);
}

ErrCode GraphRecordsWrite(FileId file, int sheet, GraphTextFn convert, GraphRecordPutFn put, void* context,
                          uint16_t* warning) {
    uint8_t* working = ChartWorkingOf(file);
    uint8_t body[kGraphBodyExtBytes];
    bool lost = false;
    if (working != nullptr) {
        GraphRecordWrite(file, sheet, working, convert, body, &lost);
        // The warning is only ever set here, never cleared, so the caller must initialise it.
        if (lost) *warning = kErrSaveDropped;
        if (ErrCode e = put(context, kGraphRecCurrent, body, kGraphBodyExtBytes)) return e;
    }
    // The walk's callback captures nothing, so what it needs travels through its context pointer.
    struct Walk {
        FileId file;
        int sheet;
        GraphTextFn convert;
        GraphRecordPutFn put;
        void* context;
        uint16_t* warning;
        uint8_t* working;
    } walk{file, sheet, convert, put, context, warning, working};
    return static_cast<ErrCode>(ChartForEachInFile(file, [](uint8_t* chart, void* ctx) -> int {
        auto* w = static_cast<Walk*>(ctx);
        // The working chart already went out as record 45 and must not appear again as a named
        // one.
        if (chart == w->working || chart[kChartOffKind] == kChartKindWorking) return 0;
        uint8_t record[kGraphNameBytes + kGraphBodyExtBytes] = {};
        char name[kChartNameBytes];
        ChartNameGet(chart, name);
        name[kChartNameBytes - 1] = 0;
        char converted[2 * kGraphNameBytes] = {};
        Text(w->convert, name, converted, sizeof converted, 1);
        size_t length = std::strlen(converted);
        // At most 15 bytes are copied into the zeroed record, so the last byte of the name field
        // stays zero.
        std::memcpy(record, converted, length < kGraphNameBytes - 1 ? length : kGraphNameBytes - 1);
        bool lost = false;
        GraphRecordWrite(w->file, w->sheet, chart, w->convert, record + kGraphNameBytes, &lost);
        if (lost) *w->warning = kErrSaveDropped;
        return w->put(w->context, kGraphRecNamed, record, sizeof record);
    }, &walk));
}
