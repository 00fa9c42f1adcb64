// Named charts and the working chart of a file, with series, ranges and
// cell-bound texts, through the files of both families.
#include <gtest/gtest.h>

#include "charts/model/graphrec.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/setters.h"
#include "charts/model/tests/files_fixture.h"
#include "charts/model/working.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"

namespace {

using charttest::Describe;
using wstest::At;

// Gives a chart all 23 series, each entry with its own bytes and the
// series past the sixth a legend of their own.
void AllSeries(uint8_t* chart) {
    for (int s = 0; s < kChartMaxSeries; ++s) {
        // The entry has to exist before it can be found and filled. A failed ASSERT leaves only
        // this function; the calling test runs on.
        ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
        uint8_t* e = ChartSeriesFind(chart, s);
        ASSERT_NE(e, nullptr) << s;
        MemWr16(e + kSeriesOffFont, static_cast<uint16_t>(200 + s));
        e[kSeriesOffAxis] = static_cast<uint8_t>(1 + s % 2);
        uint8_t type = chart[kChartOffType];
        bool bar = type == kChartBar || type == kChartStackedBar || type == kChartBarVariant;
        // Bar types make every entry a bar. In other types but the mixed one, the first six
        // entries repeat the format byte the chart itself holds for that series, so the two places
        // agree. The rest take s % 4: series 7 gets 3, and in a mixed chart series 2 gets 2.
        e[kSeriesOffFormat] = bar ? kSeriesFormatBar
                                  : s < kChartRecordSeries && type != kChartMixed ? chart[kChartOffSeriesFormat + s]
                                                                                   : static_cast<uint8_t>(s % 4);
        // The value depends on both series and position, so entries that change places or shift by
        // a byte show up in the comparison.
        for (uint32_t i = kSeriesOffLine; i < kChartSeriesEntryBytes; ++i) e[i] = static_cast<uint8_t>(s + i);
        if (s >= kChartRecordSeries) {
            std::string legend = "Serie " + std::to_string(s);
            // The first six series have their legends among the chart's texts. Later ones keep a
            // 32-bit far address in the entry, which Describe follows to compare the text.
            MemWr32(e + kSeriesOffLegend, MemFarOf(ChartPooledText(legend.c_str())));
        }
    }
}

void Bind(FileId file, const uint8_t* chart, int slot, CellAddr start, CellAddr end) {
    // A chart's range is kept as a hidden range name of the file, under a name made from slot and
    // chart. Describe does not show it, so the round-trip tests compare wstest::Names as well.
    const char* name = ChartRangeName(slot, chart);
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(RangeNameHiddenAssign(name, start, end, file), kErrOk);
}

uint8_t* Named(FileId file, const char* name) {
    // Find-or-create works on the file set as current for chart names, so that setting is borrowed
    // and put back. The check is an EXPECT because the function returns a value, and so the
    // setting is restored even after a failure; the caller then gets null.
    FileId saved = ChartNameFile();
    ChartNameFileSet(file);
    uint8_t* chart = nullptr;
    EXPECT_EQ(ChartNameFindOrCreate(name, &chart), kErrOk);
    ChartNameFileSet(saved);
    return chart;
}

uint8_t* Lookup(FileId file, const char* name) {
    uint8_t* chart = nullptr;
    EXPECT_EQ(ChartNameLookupIn(file, name, &chart), kErrOk) << name;
    return chart;
}

// The defaults of a chart read from a graph record.
void ClassicDefaults(uint8_t* chart) {
    ChartRecordInit(chart);
    // These values differ from what ChartRecordInit leaves. A chart saved without them would come
    // back changed, though nothing was lost.
    chart[kChartOffPlacement + 2] = 8;
    chart[kChartOffColourMode] = 1;
    chart[kChartOffNumberFormat + 3] = static_cast<uint8_t>(IntlDefaultCurrency());
    chart[kChartOffNumberFormat + 7] = static_cast<uint8_t>(IntlDefaultCurrency());
}

class ChartNamedFiles : public charttest::ChartFilesTest {};

TEST_F(ChartNamedFiles, EveryChartOfAFileComesBackInBothForms) {
    const char* files[] = {"D:\\CHARTS.CW3", "D:\\CHARTS.CW4"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        FileId file = OnlyFile();
        for (int r = 0; r < 6; ++r) Enter(At(1, r), std::to_string(10 * r).c_str());
        Enter(At(0, 0), "'Omsetning");
        uint8_t* working = ChartWorkingEnsure(file);
        // Fill comes before AllSeries: it initialises the chart, and AllSeries reads the type and
        // the series formats that it sets.
        charttest::Fill(working, kChartMixed);
        AllSeries(working);
        Bind(file, working, ChartSlotOf(0, 0), At(1, 1), At(1, 5));
        Bind(file, working, kChartSlotTextCells + 13, At(0, 0), At(0, 0));   // a title from a cell
        std::map<std::string, std::vector<std::string>> before;
        before["working"] = Describe(working);
        for (uint8_t type = 0; type < kChartTypes; ++type) {
            std::string chartName = "DIAGRAM" + std::to_string(type);
            uint8_t* chart = Named(file, chartName.c_str());
            ASSERT_NE(chart, nullptr);
            charttest::Fill(chart, type);
            AllSeries(chart);
            // Series 22 is the last one, so its range tests the upper end of the slots.
            Bind(file, chart, ChartSlotOf(22, 0), At(1, 0), At(1, 5));
            before[chartName] = Describe(chart);
        }
        auto names = wstest::Names(file);

        FileId n = SaveAndReopen(name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(wstest::Names(n), names);
        std::map<std::string, std::vector<std::string>> after;
        after["working"] = Describe(ChartWorkingOf(n));
        for (uint8_t type = 0; type < kChartTypes; ++type) {
            std::string chartName = "DIAGRAM" + std::to_string(type);
            // A chart that did not come back is described as "no chart", so it shows as a
            // difference in the maps.
            after[chartName] = Describe(Lookup(n, chartName.c_str()));
        }
        EXPECT_EQ(after, before);
    }
}

// What a graph record keeps of ranges: the X series, six data and six label
// ranges and the cells of titles, on the file's one sheet.
TEST_F(ChartNamedFiles, GraphRecordsKeepRangesAndCellBoundTextsOnTheSheet) {
    FileId file = OnlyFile();
    Enter(At(0, 0), "'Salg");
    uint8_t* working = ChartWorkingEnsure(file);
    ClassicDefaults(working);
    Bind(file, working, kChartSlotX, At(0, 1), At(0, 4));
    Bind(file, working, ChartSlotOf(0, 0), At(1, 1), At(1, 4));
    Bind(file, working, ChartSlotOf(5, 0), At(6, 1), At(6, 4));
    // Only series with a data range, 0 and 5, get an entry, as they have after the read. Series 2
    // has just a label range and gets none.
    ASSERT_EQ(ChartSeriesAdd(working, 0), kErrOk);
    ASSERT_EQ(ChartSeriesAdd(working, 5), kErrOk);
    Bind(file, working, ChartSlotOf(2, 1), At(3, 1), At(3, 4));
    Bind(file, working, kChartSlotTextCells + 12, At(0, 0), At(0, 0));
    ASSERT_EQ(RangeNameAssign("TALL", At(2, 0), At(2, 0), 0), kErrOk);
    Bind(file, working, kChartSlotTextCells + 13, At(2, 0), At(2, 0));   // written as the name
    uint8_t* named = Named(file, "KVARTAL");
    ASSERT_NE(named, nullptr);
    ClassicDefaults(named);
    // Set after ClassicDefaults, which initialises the whole chart and would undo it.
    named[kChartOffType] = kChartPie;
    Bind(file, named, ChartSlotOf(1, 0), At(2, 2), At(2, 7));
    ASSERT_EQ(ChartSeriesAdd(named, 1), kErrOk);
    charttest::TextPut(named, 12, "Kake");
    auto names = wstest::Names(file);
    auto working0 = Describe(working);
    auto named0 = Describe(named);

    uint16_t warning = 0;
    DocSaveOptions options;
    options.warning = &warning;
    FileId n = SaveAndReopen("D:\\RANGES.CW1", nullptr, options);
    EXPECT_EQ(warning, 0);
    EXPECT_EQ(wstest::Names(n), names);
    EXPECT_EQ(Describe(ChartWorkingOf(n)), working0);
    EXPECT_EQ(Describe(Lookup(n, "KVARTAL")), named0);
}

TEST_F(ChartNamedFiles, ARangeOffTheSheetIsWrittenEmptyAndWarns) {
    FileId file = OnlyFile();
    ASSERT_EQ(FileSheetsInsert(file, 1), 0);
    uint8_t* working = ChartWorkingEnsure(file);
    ChartRecordInit(working);
    // The range runs from sheet 0 to sheet 1, and a graph body can only name cells of one sheet.
    Bind(file, working, ChartSlotOf(0, 0), At(1, 1, 0), At(1, 4, 1));
    bool lost = false;
    uint8_t body[kGraphBodyExtBytes];
    GraphRecordWrite(file, FileFirstSheet(file), working, nullptr, body, &lost);
    EXPECT_TRUE(lost);
    // Range 0 of the body is the X series, so the data of series 0 is range 1: start column at
    // byte 8, end column at byte 12.
    EXPECT_EQ(MemRd16(body + 8), 0xFFFF);
    EXPECT_EQ(MemRd16(body + 12), 0xFFFF);
}

// A column word the sheet does not have makes the range empty, whatever
// the rest of the address says; 0xFFFF is the usual mark of one.
TEST_F(ChartNamedFiles, ClassicAddressesPastTheColumnsAreEmptyRanges) {
    FileId file = OnlyFile();
    uint8_t* working = ChartWorkingEnsure(file);
    // One bad column is enough to empty the range. The low byte of 256 is 0 and that of 300 is 44,
    // both real columns, so these cases need the whole word to be looked at.
    const struct {
        uint16_t startColumn;
        uint16_t endColumn;
        bool defined;
    } cases[] = {
        {0, 3, true}, {255, 255, true}, {256, 3, false}, {0, 300, false}, {0xFFFF, 3, false}, {0x8000, 0x8000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startColumn << ".." << c.endColumn);
        // ChartSlotClear takes no chart and works on the current one. Without the clearing, a
        // range read in an earlier pass could make an empty case look defined.
        ChartCurrentSet(working);
        ASSERT_EQ(ChartSlotClear(kChartSlotX), kErrOk);
        std::vector<uint8_t> body(kGraphBodyBytes, 0);
        for (int i = 1; i < 13; ++i) {
            MemWr16(body.data() + 8 * i, 0xFFFF);
            MemWr16(body.data() + 8 * i + 4, 0xFFFF);
        }
        MemWr16(body.data(), c.startColumn);
        // 0xE001 masked with 0x1FFF leaves row 1, which is checked below.
        MemWr16(body.data() + 2, 0xE001);   // the row is masked to 13 bits
        MemWr16(body.data() + 4, c.endColumn);
        MemWr16(body.data() + 6, 9);
        ASSERT_EQ(GraphRecordRead(file, FileFirstSheet(file), working, body.data(), kGraphBodyBytes, kGraphBodyBytes,
                                  nullptr),
                  kErrOk);
        RangeRecord r;
        uint32_t node = ChartRangeNode(kChartSlotX, file, working);
        // Node 0 means the chart has no such range name, and it is tested before the node is used.
        EXPECT_EQ(node != 0 && RangeNameRange(node, &r) == kErrOk, c.defined);
        if (c.defined) {
            EXPECT_EQ(AddrRow(r.start), 1);
            EXPECT_EQ(AddrColumn(r.end), c.endColumn);
        }
    }
}

// A named graph record of 455 bytes has no extension; one of 459 has.
TEST_F(ChartNamedFiles, ANamedGraphRecordTakesItsExtensionByItsLength) {
    FileId file = OnlyFile();
    for (uint32_t length : {455u, 459u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> record(length, 0);
        std::memcpy(record.data(), "PRIS", 4);
        for (int i = 0; i < 13; ++i) {
            MemWr16(record.data() + 16 + 8 * i, 0xFFFF);
            MemWr16(record.data() + 16 + 8 * i + 4, 0xFFFF);
        }
        std::vector<uint8_t> framed = record;
        // The subtype byte lies at 455, just past the end of the short record. The copy is
        // therefore made long enough to set it and then cut back, so that the 455-byte record
        // loses it again.
        framed.resize(459, 0);
        framed[16 + 439] = 2;   // a mixed chart, when the extension counts
        framed.resize(length);
        ASSERT_EQ(GraphRecordReadNamed(file, FileFirstSheet(file), framed.data(), length, nullptr), kErrOk);
        uint8_t* chart = Lookup(file, "PRIS");
        ASSERT_NE(chart, nullptr);
        // The classic type is 0 in both records, so subtype 2 makes a mixed chart where it is
        // read, and an XY chart results where it is not.
        EXPECT_EQ(chart[kChartOffType], length == 459 ? kChartMixed : kChartXY);
    }
}

}  // namespace
