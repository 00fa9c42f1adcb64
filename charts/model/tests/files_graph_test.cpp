// Charts in the graph settings records of the older family: what a body
// keeps comes back from a save, what it cannot keep is reported, and short
// or odd bodies are read within their bounds.
#include <gtest/gtest.h>

#include "charts/model/graphrec.h"
#include "charts/model/working.h"
#include "charts/model/tests/files_fixture.h"
#include "files/tests/workbook_fixture.h"

namespace {

using charttest::Describe;

// A chart that holds only what a graph body keeps.
void FillClassic(uint8_t* chart, uint8_t type) {
    // The working chart may still hold what an earlier pass of a test put in it, so it goes back
    // to its initial values first; whatever is not set below keeps its default.
    ChartRecordInit(chart);
    chart[kChartOffType] = type;
    // Grid choice 3 goes with the major grid bits of the first two axes. A reader rebuilds the
    // bits from the choice, so a chart with only one of the two set would not compare equal after
    // a reopen.
    chart[kChartOffGridChoice] = 3;
    chart[kChartOffAxisFlags] |= kChartAxisMajorGrid;
    chart[kChartOffAxisFlags + 1] |= kChartAxisMajorGrid;
    chart[kChartOffColourMode] = 2;
    const uint8_t formats[6] = {0, 1, 2, 3, 1, 2};
    for (int s = 0; s < 6; ++s) {
        chart[kChartOffSeriesFormat + s] = formats[s];
        chart[kChartOffLabelPlacement + s] = static_cast<uint8_t>(s % 5);
    }
    chart[kChartOffManualScale] = 0xFF;
    // A scale limit is a ten-byte real, so the + 10 further down reaches the same limit of the
    // second axis.
    charttest::Real(chart, kChartOffManualLow, -2.5L);
    charttest::Real(chart, kChartOffManualHigh, 1e6L);
    charttest::Real(chart, kChartOffManualLow + 10, 0.25L);   // kept, though Y is not manual
    charttest::Real(chart, kChartOffManualHigh + 10, 12345.5L);
    chart[kChartOffPlacement + 2] = 8;   // the legend where an older file puts it
    // The fourth byte of each format word has to be the default currency, because that is what a
    // chart read from a graph record gets.
    const auto currency = static_cast<uint8_t>(IntlDefaultCurrency());
    chart[kChartOffNumberFormat] = 0x12;
    chart[kChartOffNumberFormat + 3] = currency;
    chart[kChartOffNumberFormat + 4] = 0x24;
    chart[kChartOffNumberFormat + 7] = currency;
    // Word 0 is the skip factor. A stored 0 reads back as 1, so 4 shows that the value itself was
    // kept.
    MemWr16(chart + kChartOffWords, 4);
    chart[kChartOffIndicatorOption] = 0xFF;
    charttest::TextPut(chart, 12, "Omsetning");
    // The escape \xE5 ends at the n only because n is no hex digit; a letter from a to f in that
    // place would be taken into the escape.
    charttest::TextPut(chart, 13, "per m\x01\xE5ned");
    charttest::TextPut(chart, 9, "M\x01\xE5ned");
    charttest::TextPut(chart, 10, "Kroner");
    for (int s = 0; s < 6; ++s) charttest::TextPut(chart, s, (std::string("Serie ") + char('A' + s)).c_str());
}

// An extended body of zeros with its thirteen ranges marked empty. Each range takes eight bytes,
// with the start column at 0 and the end column at 4, so range 12 ends at byte 103 and the classic
// type follows at 104. Left at zero, the ranges would count as defined ones at column 0, row 0.
struct Body {
    std::vector<uint8_t> b = std::vector<uint8_t>(kGraphBodyExtBytes, 0);
    Body() {
        for (int i = 0; i < 13; ++i) {   // every range empty
            b[8 * i] = 0xFF;
            b[8 * i + 1] = 0xFF;
            b[8 * i + 4] = 0xFF;
            b[8 * i + 5] = 0xFF;
        }
    }
};

class ChartGraphRecords : public charttest::ChartFilesTest {
protected:
    FileId file = -1;
    uint8_t* chart = nullptr;
    void SetUp() override {
        charttest::ChartFilesTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it asks for a file.
        if (IsSkipped()) return;
        file = OnlyFile();
        chart = ChartWorkingEnsure(file);
        ASSERT_NE(chart, nullptr);
    }
    // Starts from an initialised chart, so that a value found after the read comes from this body
    // or is a default, not a leftover of an earlier read. `framed` is the record length the reader
    // goes by, and may be less than the bytes present.
    ErrCode ReadBody(const std::vector<uint8_t>& body, uint32_t framed) {
        ChartRecordInit(chart);
        return GraphRecordRead(file, FileFirstSheet(file), chart, body.data(), static_cast<uint32_t>(body.size()),
                               framed, nullptr);
    }
    std::vector<uint8_t> WriteBody(bool* lost) {
        // The writer is given no buffer size, so the buffer has the full extended length.
        std::vector<uint8_t> body(kGraphBodyExtBytes);
        GraphRecordWrite(file, FileFirstSheet(file), chart, nullptr, body.data(), lost);
        return body;
    }
};

TEST_F(ChartGraphRecords, WhatAGraphRecordKeepsComesBackFromAnOlderFile) {
    for (uint8_t type : {kChartLine, kChartBar, kChartXY, kChartStackedBar, kChartPie}) {
        SCOPED_TRACE(int(type));
        Enter(wstest::At(0, 0), "5");
        // The pass before this one ended in a reopen, so the chart is looked up anew; the pointer
        // from SetUp belongs to the file as it was then.
        chart = ChartWorkingEnsure(OnlyFile());
        FillClassic(chart, type);
        // The description is text of its own, so it can still be compared when the saved file's
        // chart is gone.
        auto before = Describe(chart);
        uint16_t warning = 0;
        DocSaveOptions options;
        options.warning = &warning;
        FileId n = SaveAndReopen("D:\\GRAPH.CW1", nullptr, options);
        EXPECT_EQ(warning, 0);
        EXPECT_EQ(Describe(ChartWorkingOf(n)), before);
        EXPECT_EQ(wstest::CellText(wstest::At(0, 0)), "N5");
    }
}

// Each setting a graph body has no place for makes the save say so; the
// file is written all the same.
TEST_F(ChartGraphRecords, ASaveThatLeavesSettingsOutWarns) {
    // Each change is made alone to a chart that otherwise saves without a warning, so the warning
    // can come only from that change. The long title is 41 characters for a field of 40.
    const struct {
        const char* what;
        void (*change)(uint8_t* chart);
    } cases[] = {
        {"a radar chart", [](uint8_t* c) { c[kChartOffType] = kChartRadar; }},
        {"the second price chart", [](uint8_t* c) { c[kChartOffType] = kChartHLCOVariant; }},
        {"a series colour", [](uint8_t* c) { c[kChartOffSeriesColour + 2] = 4; }},
        {"a text size", [](uint8_t* c) { c[kChartOffTextSize] = 3; }},
        {"a logarithmic scale", [](uint8_t* c) { c[kChartOffScaleType + 1] = 1; }},
        {"a group range", [](uint8_t* c) { c[kChartOffGroupRange] = 1; }},
        {"a text colour", [](uint8_t* c) { c[kChartOffTextColour + 1] = 2; }},
        {"depth", [](uint8_t* c) { c[kChartOffFrameFlags] = kChartFrameDepth; }},
        {"the second axis", [](uint8_t* c) { c[kChartOffSecondAxisMode] = 1; }},
        {"a horizontal chart", [](uint8_t* c) { c[kChartOffOrientation] = 1; }},
        {"a note", [](uint8_t* c) { charttest::TextPut(c, 11, "note"); }},
        {"a footnote", [](uint8_t* c) { charttest::TextPut(c, 14, "kilde"); }},
        {"a title longer than its field", [](uint8_t* c) { charttest::TextPut(c, 12, std::string(41, 't').c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chart = ChartWorkingEnsure(OnlyFile());
        FillClassic(chart, kChartBar);
        c.change(chart);
        uint16_t warning = 0;
        DocSaveOptions options;
        options.warning = &warning;
        // The save itself returns 0; the loss is reported only through the warning the options
        // point to.
        EXPECT_EQ(DocSaveFile(OnlyFile(), "D:\\LOST.CW1", options), 0);
        EXPECT_EQ(warning, kErrSaveDropped);
    }
}

TEST_F(ChartGraphRecords, ClassicTypesAndSubtypesReadAsTheirChartTypes) {
    const struct {
        uint8_t classic;
        int subtype;   // -1: a body without the extension
        uint8_t type;
    } cases[] = {
        {0, -1, kChartXY},         {1, -1, kChartBar},      {2, -1, kChartPie},
        {3, -1, kChartHLCOVariant}, {4, -1, kChartLine},    {5, -1, kChartStackedBar},
        {0, 0, kChartXY},          {0, 1, kChartHLCO},      {0, 2, kChartMixed},
        {0, 4, kChartLine},        {0, 5, kChartLine},      {0, 9, kChartXY},
        {1, 2, kChartBar},         // a subtype counts only with classic type 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.classic) << "/" << c.subtype);
        Body body;
        body.b[104] = c.classic;
        // The subtype is the first byte past the 439 of a plain body. Cutting the body to that
        // length, rather than storing 0, is what tests a record with no subtype at all.
        if (c.subtype >= 0) body.b[439] = static_cast<uint8_t>(c.subtype);
        else body.b.resize(kGraphBodyBytes);
        ASSERT_EQ(ReadBody(body.b, static_cast<uint32_t>(body.b.size())), kErrOk);
        EXPECT_EQ(chart[kChartOffType], c.type);
    }
    // Subtype 4 makes every series an area, 5 stacks the lines.
    Body area;
    // The classic type at byte 104 is still 0 here, which is what makes the subtype count.
    area.b[439] = 4;
    ASSERT_EQ(ReadBody(area.b, kGraphBodyExtBytes), kErrOk);
    EXPECT_EQ(chart[kChartOffSeriesFormat + 5], kSeriesFormatArea);
    Body stacked;
    stacked.b[439] = 5;
    ASSERT_EQ(ReadBody(stacked.b, kGraphBodyExtBytes), kErrOk);
    EXPECT_EQ(chart[kChartOffStacked], 1);
}

// The second price chart goes out as classic type 3 and reads back as itself.
TEST_F(ChartGraphRecords, TheSecondPriceChartGoesThroughClassicTypeThree) {
    ChartRecordInit(chart);
    chart[kChartOffType] = kChartHLCOVariant;
    bool lost = false;
    auto body = WriteBody(&lost);
    // The loss is reported even though the type survives: the body holds classic type 3 with
    // subtype 0, and ReadBody resets the chart before it reads the type back.
    EXPECT_TRUE(lost);
    EXPECT_EQ(body[104], 3);
    EXPECT_EQ(body[439], 0);
    ASSERT_EQ(ReadBody(body, kGraphBodyExtBytes), kErrOk);
    EXPECT_EQ(chart[kChartOffType], kChartHLCOVariant);
}

TEST_F(ChartGraphRecords, ABodyWithoutTheExtensionLeavesItsSettingsAtTheirDefaults) {
    Body body;
    body.b[440] = 0x07;   // horizontal, stacked, 3-D: beyond a 439-byte record
    body.b[442] = 3;
    // The buffer holds all 443 bytes both times, so only the framed length can hide the extension.
    // A length of 442 has three of its four bytes and still counts as having none.
    for (uint32_t framed : {kGraphBodyBytes, kGraphBodyBytes + 3u}) {
        ASSERT_EQ(ReadBody(body.b, framed), kErrOk);
        EXPECT_EQ(chart[kChartOffOrientation], 0);
        EXPECT_EQ(chart[kChartOffStacked], 0);
        EXPECT_EQ(chart[kChartOffPlacement + 1], 2);
    }
    ASSERT_EQ(ReadBody(body.b, kGraphBodyExtBytes), kErrOk);
    EXPECT_EQ(chart[kChartOffOrientation], 1);
    EXPECT_EQ(chart[kChartOffStacked], 1);
    EXPECT_EQ(chart[kChartOffFrameFlags], 1);
    // Byte 442 lands in the top two bits, so the shift leaves out the six bits below, which this
    // test does not look at.
    EXPECT_EQ(chart[kChartOffPlacement + 1] >> 6, 3);
}

TEST_F(ChartGraphRecords, FieldsAreReadWithinTheirBounds) {
    Body body;
    // Every text field full to its width, with no terminator anywhere.
    for (uint32_t i = 153; i < 433; ++i) body.b[i] = 'a' + (i - 153) / 40 % 26;
    body.b[435] = 0;   // skip factor 0
    body.b[436] = 0;
    ASSERT_EQ(ReadBody(body.b, kGraphBodyExtBytes), kErrOk);
    // Four title fields of 40 bytes start at 153 and six legends of 20 bytes at 313. The fill
    // letter changes every 40 bytes, so a title read one byte too far would end in the next
    // letter. Text 10 is the fourth field, bytes 273 to 312, all 'd'.
    EXPECT_EQ(ChartTextGet(chart, 12), std::string(40, 'a'));
    EXPECT_EQ(ChartTextGet(chart, 10), std::string(40, 'd'));
    ASSERT_NE(ChartTextGet(chart, 0), nullptr);
    EXPECT_EQ(std::strlen(ChartTextGet(chart, 0)), 20u);
    EXPECT_EQ(std::strlen(ChartTextGet(chart, 5)), 20u);
    // A stored skip factor of 0 is read as 1.
    EXPECT_EQ(ChartWordGet(chart, 0), 1);
}

TEST_F(ChartGraphRecords, ShortBodiesAreFileErrors) {
    std::vector<uint8_t> body(kGraphBodyBytes - 1, 0);
    auto before = Describe(chart);
    EXPECT_EQ(GraphRecordReadCurrent(file, 0, body.data(), static_cast<uint32_t>(body.size()), nullptr),
              kErrLinkNotWorksheet);
    // The name takes 16 bytes ahead of the body, so this record too is one byte short of a whole
    // body.
    std::vector<uint8_t> named(kGraphNameBytes + kGraphBodyBytes - 1, 0);
    named[0] = 'G';
    EXPECT_EQ(GraphRecordReadNamed(file, 0, named.data(), static_cast<uint32_t>(named.size()), nullptr),
              kErrLinkNotWorksheet);
    // The short records were refused before anything of them reached the working chart.
    EXPECT_EQ(Describe(chart), before);

    // Opened from a file: the open fails and the program goes on.
    std::vector<uint8_t> f;
    wstest::Record(f, 0, {0x06, 0x04});
    // The graph settings record has 100 bytes where a body needs at least 439.
    wstest::Record(f, 45, std::vector<uint8_t>(100, 0));
    wstest::Record(f, 1, {});
    Write("SHORT.CW1", f);
    FileId n = -1;
    EXPECT_EQ(DocOpenFile("D:\\SHORT.CW1", nullptr, &n), kErrLinkNotWorksheet);
    Enter(wstest::At(2, 2), "9");
    n = SaveAndReopen("D:\\FINE.CW1");
    EXPECT_EQ(wstest::CellText(wstest::At(2, 2)), "N9");
}

}  // namespace
