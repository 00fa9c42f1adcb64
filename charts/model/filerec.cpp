// Chart records of the current family and the clipboard: writing every
// chart of a file, and reading them back one record at a time.
#include "charts/model/filerec.h"

#include <cstring>

#include "calc/engine/numeric.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "charts/model/working.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "model/numbers/intl.h"

namespace {

// Series entry bytes an extension record 10801 carries, by data offset
// (0 for the index and the two bytes no reader takes).
struct SeriesByte {
    // Counted from the end of the record's head, not from its start.
    uint8_t data;
    uint8_t entry;
};
// WriteSeries and ReadSeries run through the same table in opposite directions, so a changed pair
// changes both the written record and how existing ones are read. The format, data byte 2, stays
// outside the table because ReadSeries picks it by chart type.
constexpr SeriesByte kSeriesBytes[] = {
    {1, kSeriesOffAxis},       {5, kSeriesOffLine},      {6, kSeriesOffLine + 1}, {7, kSeriesOffLine + 2},
    {8, kSeriesOffMarker},     {9, kSeriesOffFill},      {10, kSeriesOffFill + 1}, {11, kSeriesOffFill + 2},
    {12, kSeriesOffFill + 3},  {13, kSeriesOffFill + 4}, {14, kSeriesOffFill + 5}, {15, kSeriesOffOption},
    {16, kSeriesOffColourChoice}, {17, kSeriesOffPatternChoice},
};

// Keyed entries per extension record: a record stays well inside what the
// clipboard's record buffer takes.
constexpr uint32_t kKeyedPerRecord = 64;

// The chart the texts after a definition or an extension record fill,
// kept by the key and id that find it again: a load that ends in an error
// may leave it behind, and the chart may be gone by the next one.
struct Reading {
    // A negative file means that no chart is being read.
    FileId file = -1;
    uint8_t key = 0;
    uint16_t id = 0;
};
// Shared by the three record readers. A definition or an extension record sets it, a text record
// looks its chart up through it, and ChartLoadFinish clears it. Text records carry no chart id, so
// they must arrive directly after a record of their own chart.
Reading g_reading;

// Copies the key and id out of the chart, so it must run once those bytes hold their final values.
Reading ReadingOf(FileId file, const uint8_t* chart) {
    return Reading{file, chart[kChartOffKind], MemRd16(chart + kChartOffId)};
}

// Saves the current chart and restores it on every way out.
class CurrentChartScope {
public:
    // The old current chart is saved in the initialiser, before the body replaces it; the other
    // order would save the new one.
    explicit CurrentChartScope(uint8_t* chart) : saved_(ChartCurrent()) { ChartCurrentSet(chart); }
    ~CurrentChartScope() { ChartCurrentSet(saved_); }
    // A copy would restore the current chart a second time, at a moment nobody expects.
    CurrentChartScope(const CurrentChartScope&) = delete;
    CurrentChartScope& operator=(const CurrentChartScope&) = delete;

private:
    // A plain pointer, so the chart that was current must outlive the scope.
    uint8_t* saved_;
};

uint16_t ChartId(const uint8_t* chart) { return MemRd16(chart + kChartOffId); }

// The chart types record 17 can carry.
uint8_t DefinitionType(uint8_t type) {
    // Radar is written as line and the HLCO variant as HLCO. The real type travels in data byte
    // 106 of the main extension record, from which ReadMain restores it.
    if (type == kChartRadar) return kChartLine;
    if (type == kChartHLCOVariant) return kChartHLCO;
    return type;
}

// Head layout: tag in bytes 0-1, chart kind in 2, zero in 3, chart id in 4-5. ChartExtRecordRead
// finds the chart again by the kind and the id.
void Head(uint8_t* b, uint16_t tag, const uint8_t* chart) {
    MemWr16(b, tag);
    b[2] = chart[kChartOffKind];
    b[3] = 0;
    MemWr16(b + 4, ChartId(chart));
}

ErrCode WriteDefinition(bool withName, const uint8_t* chart, void* context, ChartRecordWriter writer) {
    uint8_t b[kChartDefinitionBytes] = {};
    b[0] = withName ? chart[kChartOffKind] : kChartKindWorking;
    if (withName) {
        char name[kChartNameBytes];
        ChartNameGet(chart, name);
        std::memcpy(b + 1, name, kChartNameBytes - 1);
    }
    // The record is laid out as kind (0), name (1-16), then 71 bytes from 17, 18 from 88, 12 from
    // 106 and 60 from 118, 178 in all. ChartRecordRead uses the same offsets, so both sides must
    // change together.
    std::memcpy(b + 17, chart, 71);
    // Has to follow the copy above, which has just put the chart's real type there.
    b[17 + kChartOffType] = DefinitionType(chart[kChartOffType]);
    std::memcpy(b + 88, chart + kChartOffWords, 18);
    std::memcpy(b + 106, chart + kChartOffNumberFormat, 12);
    std::memcpy(b + 118, chart + kChartOffManualLow, 60);
    return writer(kChartRecDefinition, context, sizeof b, b);
}

ErrCode WriteTexts(const uint8_t* chart, void* context, ChartRecordWriter writer) {
    uint8_t b[kChartTextRecordMax + 2];
    for (int n = 0; n < kChartTexts; ++n) {
        const char* text = ChartTextGet(chart, n);
        if (text == nullptr) continue;
        size_t length = std::strlen(text);
        // Cut so that text and zero together fit kChartTextRecordMax, the size of the buffer the
        // reader converts into.
        if (length > kChartTextRecordMax - 1) length = kChartTextRecordMax - 1;
        b[0] = chart[kChartOffKind];
        b[1] = static_cast<uint8_t>(n);
        std::memcpy(b + 2, text, length);
        b[2 + length] = 0;
        // Chart kind, text number and closing zero add three bytes: "Sales" makes a record of 8.
        if (ErrCode e = writer(kChartRecText, context, static_cast<uint16_t>(length + 3), b)) return e;
    }
    return kErrOk;
}

ErrCode WriteMain(const uint8_t* chart, void* context, ChartRecordWriter writer) {
    uint8_t b[kChartExtHeadBytes + kChartExtMainBytes] = {};
    Head(b, kChartExtMain, chart);
    uint8_t* d = b + kChartExtHeadBytes;
    // Data layout: 0-59 manual values from the major ones on, 60-65 extension bytes, 66-97
    // placement parameters, 98-105 placement, 106 the unreplaced type. ReadMain takes them from
    // the same places.
    std::memcpy(d, chart + kChartOffManualMajor, 60);
    std::memcpy(d + 60, chart + kChartOffExtension, 6);
    std::memcpy(d + 66, chart + kChartOffPlacementParams, 32);
    std::memcpy(d + 98, chart + kChartOffPlacement, 8);
    d[106] = chart[kChartOffType];
    return writer(kChartRecExtension, context, sizeof b, b);
}

ErrCode WriteSeries(const uint8_t* chart, void* context, ChartRecordWriter writer) {
    const uint8_t* list = ChartPtrGet(chart, kChartOffSeriesList);
    int count = ChartSeriesCount(chart);
    for (int i = 0; list != nullptr && i < count; ++i) {
        const uint8_t* entry = list + i * kChartSeriesEntryBytes;
        uint16_t index = MemRd16(entry + kSeriesOffIndex);
        // An index out of range is left out, because ExtShapeSound would refuse the record and so
        // make the file fail on reading.
        if (index >= kChartMaxSeries) continue;
        uint8_t b[kChartExtHeadBytes + kChartExtSeriesBytes] = {};
        Head(b, kChartExtSeries, chart);
        uint8_t* d = b + kChartExtHeadBytes;
        d[0] = static_cast<uint8_t>(index);
        d[2] = entry[kSeriesOffFormat];
        for (const SeriesByte& s : kSeriesBytes) d[s.data] = entry[s.entry];
        if (ErrCode e = writer(kChartRecExtension, context, sizeof b, b)) return e;

        // The entry holds a far address, turned into a usable pointer here; a series without a
        // legend writes no legend record.
        if (const char* legend = static_cast<const char*>(MemNearOf(MemRd32(entry + kSeriesOffLegend)))) {
            uint8_t t[kChartExtHeadBytes + 1 + kChartTextRecordMax];
            size_t length = std::strlen(legend);
            if (length > kChartTextRecordMax - 1) length = kChartTextRecordMax - 1;
            Head(t, kChartExtLegend, chart);
            t[kChartExtHeadBytes] = static_cast<uint8_t>(index);
            std::memcpy(t + kChartExtHeadBytes + 1, legend, length);
            t[kChartExtHeadBytes + 1 + length] = 0;
            if (ErrCode e = writer(kChartRecExtension, context, static_cast<uint16_t>(kChartExtHeadBytes + length + 2), t))
                return e;
        }

        uint8_t f[kChartExtHeadBytes + 4] = {};
        Head(f, kChartExtSeriesFont, chart);
        f[kChartExtHeadBytes] = static_cast<uint8_t>(index);
        // The font goes to data bytes 2-3; byte 1 stays zero from the initialiser.
        MemWr16(f + kChartExtHeadBytes + 2, MemRd16(entry + kSeriesOffFont));
        if (ErrCode e = writer(kChartRecExtension, context, sizeof f, f)) return e;
    }
    return kErrOk;
}

ErrCode WriteBlock(const uint8_t* chart, uint16_t tag, uint32_t offset, uint32_t bytes, void* context,
                   ChartRecordWriter writer) {
    const uint8_t* block = ChartPtrGet(chart, offset);
    if (block == nullptr) return kErrOk;
    // Sized for the style block, the largest a caller may pass: bytes must not exceed
    // kChartStyleBlockBytes.
    uint8_t b[kChartExtHeadBytes + kChartStyleBlockBytes];
    Head(b, tag, chart);
    std::memcpy(b + kChartExtHeadBytes, block, bytes);
    return writer(kChartRecExtension, context, static_cast<uint16_t>(kChartExtHeadBytes + bytes), b);
}

ErrCode WriteKeyed(const uint8_t* chart, uint16_t tag, uint32_t countOffset, uint32_t listOffset, uint32_t entryBytes,
                   void* context, ChartRecordWriter writer) {
    const uint8_t* list = ChartPtrGet(chart, listOffset);
    uint32_t count = MemRd16(chart + countOffset);
    // Sized for keyed style entries, so entryBytes must not exceed kChartKeyedStyleBytes.
    uint8_t b[kChartExtHeadBytes + kKeyedPerRecord * kChartKeyedStyleBytes];
    for (uint32_t at = 0; list != nullptr && at < count; at += kKeyedPerRecord) {
        // 150 entries go out as records of 64, 64 and 22. The reader appends each record to the
        // list, so the records must keep their order.
        uint32_t n = count - at < kKeyedPerRecord ? count - at : kKeyedPerRecord;
        Head(b, tag, chart);
        std::memcpy(b + kChartExtHeadBytes, list + at * entryBytes, n * entryBytes);
        if (ErrCode e = writer(kChartRecExtension, context, static_cast<uint16_t>(kChartExtHeadBytes + n * entryBytes), b))
            return e;
    }
    return kErrOk;
}

// ---- reading ----

// A block the chart owns, made zeroed when missing (without undo: a chart
// being read has nothing to go back to).
ErrCode BlockEnsure(uint8_t* chart, uint32_t offset, uint32_t bytes, uint8_t** out) {
    uint8_t* block = ChartPtrGet(chart, offset);
    if (block == nullptr) {
        block = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, bytes, kTagChart));
        if (block == nullptr) return kErrMemFull;
        std::memset(block, 0, bytes);
        // From here on the chart owns the block.
        ChartPtrSet(chart, offset, block);
    }
    *out = block;
    return kErrOk;
}

// Appends n entries to a keyed list: a new block for old and new, the old
// one freed.
ErrCode KeyedAppend(uint8_t* chart, uint32_t countOffset, uint32_t listOffset, uint32_t entryBytes,
                    const uint8_t* entries, uint32_t n) {
    if (n == 0) return kErrOk;
    uint32_t count = MemRd16(chart + countOffset);
    // The count is kept in 16 bits and the list in a single pool block. Both limits are tested
    // before anything changes, so a refused record leaves the old list whole.
    if ((count + n) * entryBytes > kPoolMaxBlock || count + n > 0xFFFF) return kErrMemFull;
    uint8_t* old = ChartPtrGet(chart, listOffset);
    auto* grown = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, (count + n) * entryBytes, kTagChart));
    if (grown == nullptr) return kErrMemFull;
    if (old != nullptr && count != 0) std::memcpy(grown, old, count * entryBytes);
    std::memcpy(grown + count * entryBytes, entries, n * entryBytes);
    // PoolFree is told the block's size, which is exactly the old entries: the list never has
    // spare room.
    if (old != nullptr) PoolFree(old, count * entryBytes);
    ChartPtrSet(chart, listOffset, grown);
    MemWr16(chart + countOffset, static_cast<uint16_t>(count + n));
    return kErrOk;
}

// The axis flag bits after a load follow the manual-scale bytes and the
// grid choice, whatever the flag bytes said.
void AxisFlagsAgree(uint8_t* chart) {
    uint8_t grid = chart[kChartOffGridChoice];
    uint8_t second = chart[kChartOffSecondAxisMode];
    // Axis 0 follows bit 2 of the grid choice, the other two share bit 1. With that bit set,
    // second-axis mode 0 gives the grid to axis 1 alone, mode 1 to axis 2 alone, and other modes
    // to both.
    const bool wantsGrid[kChartAxes] = {(grid & 2) != 0, (grid & 1) != 0 && second != 1,
                                        (grid & 1) != 0 && second != 0};
    for (int axis = 0; axis < kChartAxes; ++axis) {
        uint8_t& flags = chart[kChartOffAxisFlags + axis];
        const uint8_t manual = kChartAxisManualLow | kChartAxisManualHigh;
        // Both manual bits are set only when neither is there, so an axis with just its low or
        // just its high end manual stays that way.
        if (chart[kChartOffManualScale + axis] != 0 && (flags & manual) == 0) flags |= manual;
        if (chart[kChartOffManualScale + axis] == 0 && (flags & manual) != 0) flags &= static_cast<uint8_t>(~manual);
        const uint8_t grids = kChartAxisMajorGrid | kChartAxisMinorGrid;
        // An axis that already has a minor grid counts as having one and gets no major grid added.
        if (wantsGrid[axis] && (flags & grids) == 0) flags |= kChartAxisMajorGrid;
        if (!wantsGrid[axis] && (flags & grids) != 0) flags &= static_cast<uint8_t>(~kChartAxisMajorGrid);
    }
}

void ReadMain(uint8_t* chart, const uint8_t* d) {
    // ExtShapeSound has checked the length, so byte 106 can be read.
    std::memcpy(chart + kChartOffPlacement, d + 98, 8);
    uint8_t& type = chart[kChartOffType];
    // Only the two types that DefinitionType replaces are turned back. On any other difference the
    // type from the definition record stands.
    if (type != d[106]) {
        if (type == kChartLine && d[106] == kChartRadar) type = kChartRadar;
        if (type == kChartHLCO && d[106] == kChartHLCOVariant) type = kChartHLCOVariant;
    }
    AxisFlagsAgree(chart);
    std::memcpy(chart + kChartOffExtension, d + 60, 6);
    std::memcpy(chart + kChartOffPlacementParams, d + 66, 32);
    std::memcpy(chart + kChartOffManualMajor, d, 60);
}

ErrCode SeriesEntry(uint8_t* chart, int index, uint8_t** out) {
    uint8_t* entry = ChartSeriesFind(chart, index);
    if (entry == nullptr) {
        if (ErrCode e = ChartSeriesAdd(chart, index)) return e;
        // Looked up again because ChartSeriesAdd answers only an error code. The result may still
        // be null, which the caller has to test.
        entry = ChartSeriesFind(chart, index);
    }
    *out = entry;
    return kErrOk;
}

void ReadSeries(uint8_t* chart, uint8_t* entry, const uint8_t* d) {
    int index = d[0];
    for (const SeriesByte& s : kSeriesBytes) entry[s.entry] = d[s.data];
    uint8_t type = chart[kChartOffType];
    // The three bar types force the bar format whatever the record says. Otherwise the record's
    // byte counts for a mixed chart or a series beyond kChartRecordSeries, and the byte from the
    // definition counts for the rest, so the definition must be read before any series record.
    if (type == kChartBar || type == kChartStackedBar || type == kChartBarVariant)
        entry[kSeriesOffFormat] = kSeriesFormatBar;
    else if (index >= kChartRecordSeries || type == kChartMixed)
        entry[kSeriesOffFormat] = d[2];
    else
        entry[kSeriesOffFormat] = chart[kChartOffSeriesFormat + index];
}

// Whether a text ends within n bytes.
bool Terminated(const uint8_t* p, uint32_t n) { return std::memchr(p, 0, n) != nullptr; }

// Whether an extension record's data have the shape its tag asks.
bool ExtShapeSound(uint16_t tag, const uint8_t* d, uint32_t n) {
    switch (tag) {
    case kChartExtMain:
        return n >= kChartExtMainBytes;
    case kChartExtSeries:
        // The length is tested first, so d[0] is not touched in an empty record; the same order
        // holds in the cases below.
        return n >= kChartExtSeriesBytes && d[0] < kChartMaxSeries;
    case kChartExtLegend:
        // The legend must end inside the record, because the conversion later reads it as a
        // zero-ended text.
        return n >= 2 && d[0] < kChartMaxSeries && Terminated(d + 1, n - 1);
    case kChartExtSeriesFont:
        return n >= 4 && d[0] < kChartMaxSeries;
    case kChartExtTextFonts:
        return n >= kChartTextFontsBytes;
    case kChartExtStyles:
        // The shorter block is accepted as well; ChartExtRecordRead decides by the length how much
        // to copy.
        return n >= kChartExtStylesOlderBytes;
    case kChartExtKeyedValues:
        // A record without entries passes too, and KeyedAppend then does nothing.
        return n % kChartKeyedValueBytes == 0;
    case kChartExtKeyedStyles:
        return n % kChartKeyedStyleBytes == 0;
    default:
        // An unknown tag is no error; ChartExtRecordRead passes over it.
        return true;
    }
}

// The chart an extension record names in the file being read.
uint8_t* ExtChart(FileId file, uint8_t key, uint16_t id) {
    // The working chart is found through its file alone, so the id plays no part for it.
    if (key == kChartKindWorking) return ChartWorkingOf(file);
    FileId saved = ChartNameFile();
    // ChartFindByKey takes no file and searches the one set here. The earlier setting is put back
    // at once, so the caller's choice survives.
    ChartNameFileSet(file);
    uint8_t* chart = ChartFindByKey(key, id);
    ChartNameFileSet(saved);
    return chart;
}

// The chart being read, when it is still there.
uint8_t* ReadingChart(FileId file) {
    // A chart remembered from another file is not used, so texts cannot end up in the wrong file's
    // chart.
    if (g_reading.file < 0 || g_reading.file != file) return nullptr;
    return ExtChart(file, g_reading.key, g_reading.id);
}

}  // namespace

// Answers a pool copy including the zero, which the caller hands over to a chart or series entry.
// Null means either no memory or a text longer than a pool block, and the readers report both as
// memory full. The text itself must not be null.
char* ChartPooledText(const char* text) {
    size_t length = std::strlen(text);
    if (length + 1 > kPoolMaxBlock) return nullptr;
    auto* copy = static_cast<char*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(length + 1), kTagChart));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

uint8_t* ChartWorkingEnsure(FileId file) {
    if (uint8_t* chart = ChartWorkingOf(file)) return chart;
    // Making it would also make it current; a load leaves that alone.
    uint8_t* current = ChartCurrent();
    ErrCode e = ChartWorkingNew(file);
    ChartCurrentSet(current);
    // The error is looked at only after the current chart has been put back, so a failure leaves
    // that untouched as well.
    return e == kErrOk ? ChartWorkingOf(file) : nullptr;
}

ErrCode ChartRecordWrite(bool withName, const uint8_t* chart, void* context, ChartRecordWriter writer) {
    // A file without a working chart passes null here, which writes nothing and is no error.
    if (chart == nullptr) return kErrOk;
    // The order is part of the format. The definition creates the chart and makes it the one being
    // read, the texts rely on that because they name no chart, and the extension records then
    // refine what is there.
    if (ErrCode e = WriteDefinition(withName, chart, context, writer)) return e;
    if (ErrCode e = WriteTexts(chart, context, writer)) return e;
    if (ErrCode e = WriteMain(chart, context, writer)) return e;
    if (ErrCode e = WriteSeries(chart, context, writer)) return e;
    if (ErrCode e = WriteBlock(chart, kChartExtTextFonts, kChartOffTextFonts, kChartTextFontsBytes, context, writer))
        return e;
    if (ErrCode e = WriteBlock(chart, kChartExtStyles, kChartOffStyleBlock, kChartStyleBlockBytes, context, writer))
        return e;
    if (ErrCode e = WriteKeyed(chart, kChartExtKeyedValues, kChartOffKeyedValuesCount, kChartOffKeyedValues,
                               kChartKeyedValueBytes, context, writer))
        return e;
    return WriteKeyed(chart, kChartExtKeyedStyles, kChartOffKeyedStylesCount, kChartOffKeyedStyles,
                      kChartKeyedStyleBytes, context, writer);
}

ErrCode ChartRecordsWrite(FileId file, void* context, ChartRecordWriter writer) {
    uint8_t* working = ChartWorkingOf(file);
    if (ErrCode e = ChartRecordWrite(false, working, context, writer)) return e;
    // The walk takes a plain function with a context pointer, so the lambda cannot capture and
    // gets its values through this struct.
    struct Walk {
        uint8_t* working;
        void* context;
        ChartRecordWriter writer;
    } walk{working, context, writer};
    return static_cast<ErrCode>(ChartForEachInFile(file, [](uint8_t* chart, void* ctx) -> int {
        auto* w = static_cast<Walk*>(ctx);
        // The working chart was written before the walk, so it is passed over here and does not
        // appear twice.
        if (chart == w->working || chart[kChartOffKind] == kChartKindWorking) return 0;
        return ChartRecordWrite(true, chart, w->context, w->writer);
    }, &walk));
}

ErrCode ChartRecordRead(FileId file, const WsFileCharSet& set, const uint8_t* body, uint32_t length) {
    // Cleared first, so that when this record fails, the texts after it are dropped and do not
    // fill the previous chart.
    g_reading = Reading{};
    if (body == nullptr || length < kChartDefinitionBytes) return kErrLinkNotWorksheet;
    uint8_t* chart = nullptr;
    if (body[0] == kChartKindWorking) {
        chart = ChartWorkingEnsure(file);
        if (chart == nullptr) return kErrMemFull;
    } else {
        // Zero-filled and one byte longer than the name field, so a name that uses all its bytes
        // still ends in a zero.
        char raw[kChartNameBytes] = {};
        std::memcpy(raw, body + 1, kChartNameBytes - 1);
        char name[kChartNameBytes];
        WsFileTextConvert(set, raw, name, sizeof name, kWsTextRead);
        FileId saved = ChartNameFile();
        ChartNameFileSet(file);
        ErrCode e = ChartNameFindOrCreate(name, &chart);
        ChartNameFileSet(saved);
        // Tested after the name file is put back, so that an error cannot leave it changed.
        if (e) return e;
        if (chart == nullptr) return kErrOk;   // no chart table to hold it
    }
    // ChartPropSetTo below takes no chart, so the one being read has to be current.
    CurrentChartScope scope(chart);

    // Resets the record first, since a chart found by name or a working chart may still hold old
    // settings the definition does not carry.
    ChartRecordInit(chart);
    chart[kChartOffPlacement + 2] = 8;
    MemWr16(chart + kChartOffFileId, static_cast<uint16_t>(file));
    chart[kChartOffKind] = body[0];
    std::memcpy(chart, body + 17, 71);
    // Taken after the copy, so that the texts that follow look for the key and id the chart now
    // holds.
    g_reading = ReadingOf(file, chart);
    // The couplings rebuild the axis flags from what was just read; a
    // failure there leaves the flags as read.
    for (int code : {kChartOffManualScale, kChartOffManualScale + 1, kChartOffManualScale + 2,
                     kChartOffGridChoice, kChartOffSecondAxisMode})
        ChartPropSetTo(code, chart[code]);

    // Copied after the couplings have run, so the file's values win over anything those calls set
    // in these fields.
    std::memcpy(chart + kChartOffWords, body + 88, 18);
    std::memcpy(chart + kChartOffNumberFormat, body + 106, 12);
    const auto currency = static_cast<uint8_t>(IntlDefaultCurrency());
    // The number formats are 4 bytes per axis; the last byte of each takes this session's default
    // currency in place of the one in the file.
    for (int axis = 0; axis < kChartAxes; ++axis) chart[kChartOffNumberFormat + 4 * axis + 3] = currency;
    std::memcpy(chart + kChartOffManualLow, body + 118, 60);
    // Six values of 10 bytes, the 60 bytes just copied.
    for (int i = 0; i < 6; ++i) RealRoundCompat(chart + kChartOffManualLow + i * kChartRealBytes);

    ChartWatchAll(chart);
    for (int series = 0; series < kChartMaxSeries; ++series) {
        // Only a series whose data range already exists under this file gets an entry now; another
        // gets one when an extension record names it.
        if (ChartRangeNode(ChartSlotOf(series, 0), file, chart) == 0) continue;
        if (ErrCode e = ChartTextFontsEnsure(chart)) return e;
        if (ErrCode e = ChartStyleBlockEnsure(chart)) return e;
        if (ErrCode e = ChartSeriesAdd(chart, series)) return e;
    }
    return kErrOk;
}

ErrCode ChartTextRecordRead(FileId file, const WsFileCharSet& set, const uint8_t* body, uint32_t length) {
    // The smallest text record is three bytes: chart kind, text number and the zero of an empty
    // text.
    if (body == nullptr || length < 3 || !Terminated(body + 2, length - 2)) return kErrLinkNotWorksheet;
    uint8_t* chart = ReadingChart(file);
    // An unknown text number or a chart that is gone skips the record without an error, so the
    // rest of the file still loads.
    if (body[1] >= kChartTexts || chart == nullptr) return kErrOk;
    char text[kChartTextRecordMax];
    WsFileTextConvert(set, reinterpret_cast<const char*>(body + 2), text, sizeof text, kWsTextRead);
    char* copy = ChartPooledText(text);
    if (copy == nullptr) return kErrMemFull;
    // The texts are a row of 4-byte pointers, so text 3 lies 12 bytes in. The chart owns the copy
    // from here on.
    ChartPtrSet(chart, kChartOffTexts + 4u * body[1], copy);
    return kErrOk;
}

ErrCode ChartExtRecordRead(FileId file, const WsFileCharSet& set, const uint8_t* record, uint32_t length) {
    if (record == nullptr || length < kChartExtHeadBytes) return kErrLinkNotWorksheet;
    uint16_t tag = MemRd16(record);
    const uint8_t* d = record + kChartExtHeadBytes;
    uint32_t n = length - kChartExtHeadBytes;
    // Checked before the chart is looked for, so a malformed record is refused even when its chart
    // does not exist.
    if (!ExtShapeSound(tag, d, n)) return kErrLinkNotWorksheet;
    uint8_t* chart = ExtChart(file, record[2], MemRd16(record + 4));
    if (chart == nullptr) return kErrOk;
    // Texts that come after this record now go to its chart.
    g_reading = ReadingOf(file, chart);
    CurrentChartScope scope(chart);

    switch (tag) {
    case kChartExtMain:
        ReadMain(chart, d);
        return kErrOk;
    case kChartExtTextFonts: {
        uint8_t* block = nullptr;
        if (ErrCode e = BlockEnsure(chart, kChartOffTextFonts, kChartTextFontsBytes, &block)) return e;
        std::memcpy(block, d, kChartTextFontsBytes);
        return kErrOk;
    }
    case kChartExtStyles: {
        if (ErrCode e = ChartStyleBlockEnsure(chart)) return e;
        uint8_t* block = nullptr;
        if (ErrCode e = BlockEnsure(chart, kChartOffStyleBlock, kChartStyleBlockBytes, &block)) return e;
        // The full block is taken only when the length matches exactly. Any other accepted length
        // fills just the older, shorter part, and the bytes behind it keep what the block had.
        std::memcpy(block, d, length == kChartExtHeadBytes + kChartStyleBlockBytes ? kChartStyleBlockBytes
                                                                                   : kChartExtStylesOlderBytes);
        return kErrOk;
    }
    case kChartExtKeyedValues:
        return KeyedAppend(chart, kChartOffKeyedValuesCount, kChartOffKeyedValues, kChartKeyedValueBytes, d,
                           n / kChartKeyedValueBytes);
    case kChartExtKeyedStyles:
        return KeyedAppend(chart, kChartOffKeyedStylesCount, kChartOffKeyedStyles, kChartKeyedStyleBytes, d,
                           n / kChartKeyedStyleBytes);
    case kChartExtSeries:
    case kChartExtLegend:
    case kChartExtSeriesFont: {
        char legend[kChartTextRecordMax];
        if (tag == kChartExtLegend)
            WsFileTextConvert(set, reinterpret_cast<const char*>(d + 1), legend, sizeof legend, kWsTextRead);
        uint8_t* entry = nullptr;
        // Series, legend and font records each make the entry when it is missing, so whichever of
        // them comes first does so.
        if (ErrCode e = SeriesEntry(chart, d[0], &entry)) return e;
        if (entry == nullptr) return kErrOk;
        if (tag == kChartExtSeries) {
            ReadSeries(chart, entry, d);
        } else if (tag == kChartExtSeriesFont) {
            MemWr16(entry + kSeriesOffFont, MemRd16(d + 2));
        } else {
            // When the copy fails the entry stays without this legend, and the load ends with the
            // error.
            char* copy = ChartPooledText(legend);
            if (copy == nullptr) return kErrMemFull;
            MemWr32(entry + kSeriesOffLegend, MemFarOf(copy));
        }
        return kErrOk;
    }
    default:
        return kErrOk;
    }
}

ErrCode ChartLoadFinish(FileId) {
    // Forgets the chart, so a text record that comes before the next definition or extension
    // record finds none and is skipped.
    g_reading = Reading{};
    return kErrOk;
}
