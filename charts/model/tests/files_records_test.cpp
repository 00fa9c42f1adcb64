// Charts in the records of the current family: a chart's records as bytes,
// saved and opened again in both container forms and through a memory
// stream, and damaged records refused whole.
#include <gtest/gtest.h>

#include "charts/model/filerec.h"
#include "charts/model/rangenames.h"
#include "charts/model/working.h"
#include "charts/model/tests/files_fixture.h"
#include "files/stream/stream.h"
#include "files/tests/workbook_fixture.h"

namespace {

using charttest::Describe;

struct Rec {
    uint16_t type;
    std::vector<uint8_t> body;
    bool operator==(const Rec& o) const { return type == o.type && body == o.body; }
};

ErrCode Collect(uint16_t type, void* context, uint16_t length, const uint8_t* body) {
    static_cast<std::vector<Rec>*>(context)->push_back(Rec{type, std::vector<uint8_t>(body, body + length)});
    return kErrOk;
}

// A little-endian writer for the records a test expects.
struct Le {
    std::vector<uint8_t> b;
    Le& U8(int v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Le& U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Le& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Le& Text(const char* s) {
        while (*s) U8(static_cast<uint8_t>(*s++));
        return U8(0);
    }
    Le& Real(long double v) {
        uint8_t r[10];
        X80ToBytes(X80FromLd(v), r);
        b.insert(b.end(), r, r + 10);
        return *this;
    }
    // The head of a chart extension record.
    Le& Head(int tag, int key, int id) { return U16(tag).U8(key).U8(0).U16(id); }
};

class ChartFileRecords : public charttest::ChartFilesTest {
protected:
    FileId file = -1;
    uint8_t* chart = nullptr;
    WsFileCharSet own;

    void SetUp() override {
        charttest::ChartFilesTest::SetUp();
        if (IsSkipped()) return;
        file = OnlyFile();
        chart = ChartWorkingEnsure(file);
        ASSERT_NE(chart, nullptr);
    }
    // The file loses its working chart, so that records read make a new one
    // (the old one stays in memory for the test to look at).
    void DropWorking() {
        if (uint8_t* old = ChartWorkingOf(file)) ChartUnwatchAll(old);
        FileSetLong120(file, 0);
    }
    std::vector<Rec> RecordsOf(const uint8_t* c, bool withName = false) {
        std::vector<Rec> out;
        EXPECT_EQ(ChartRecordWrite(withName, c, &out, Collect), kErrOk);
        return out;
    }
    // Reads records as an open hands them over.
    ErrCode Read(const Rec& r) {
        if (r.type == kChartRecDefinition) return ChartRecordRead(file, own, r.body.data(), static_cast<uint32_t>(r.body.size()));
        if (r.type == kChartRecText) return ChartTextRecordRead(file, own, r.body.data(), static_cast<uint32_t>(r.body.size()));
        return ChartExtRecordRead(file, own, r.body.data(), static_cast<uint32_t>(r.body.size()));
    }
};

TEST_F(ChartFileRecords, AWorkingChartsRecordsAreTheBytesOfTheirLayout) {
    ChartRecordInit(chart);
    chart[0] = 3;
    chart[kChartOffGridChoice] = 1;
    chart[kChartOffType] = kChartRadar;
    chart[kChartOffManualScale] = 0xFF;
    chart[kChartOffAxisFlags] = 0x13;
    MemWr16(chart + kChartOffWords, 2);
    MemWr16(chart + kChartOffId, 0x0102);
    chart[kChartOffNumberFormat] = 0x72;
    chart[kChartOffNumberFormat + 3] = 4;
    charttest::Real(chart, kChartOffManualLow, 10.0L);
    charttest::TextPut(chart, 12, "Sales");
    uint8_t* fonts = charttest::Block(kChartTextFontsBytes);
    fonts[0] = 7;
    ChartPtrSet(chart, kChartOffTextFonts, fonts);
    uint8_t* keyed = charttest::Block(kChartKeyedValueBytes);
    keyed[0] = 5;
    keyed[2] = 9;
    ChartPtrSet(chart, kChartOffKeyedValues, keyed);
    MemWr16(chart + kChartOffKeyedValuesCount, 1);

    Le definition;
    definition.U8(1).Zeros(16);                       // the working chart has no name
    definition.U8(3).Zeros(24).U8(1).U8(0).U8(0).U8(0xFF).Zeros(14);  // 0-42: a radar chart goes as a line chart
    definition.U8(1).U8(1).U8(1).U8(1).U8(1).U8(1).Zeros(22);        // 43-70: the series axes
    definition.U16(2).U16(14).U16(14).U16(14).U16(0x0102).Zeros(8);  // the chart words
    definition.U8(0x72).Zeros(2).U8(4).U8(0x71).Zeros(3).U8(0x71).Zeros(3);
    definition.Real(10.0L).Zeros(50);
    Le text;
    text.U8(1).U8(12).Text("Sales");
    Le main;
    main.Head(10800, 1, 0x0102).Zeros(98).U8(1).U8(2).U8(4).U8(1).U8(0x13).U8(0x10).U8(0x10).U8(0).U8(8);
    Le font;
    font.Head(10804, 1, 0x0102).U8(7).Zeros(33);
    Le values;
    values.Head(10806, 1, 0x0102).U16(5).U16(9);

    std::vector<Rec> want = {{17, definition.b}, {18, text.b}, {27, main.b}, {27, font.b}, {27, values.b}};
    EXPECT_EQ(RecordsOf(chart), want);
}

// The records of every chart type read back into the same chart, whatever
// the definition record can name.
TEST_F(ChartFileRecords, EveryChartTypeComesBackThroughAMemoryStream) {
    for (uint8_t type = 0; type < kChartTypes; ++type) {
        SCOPED_TRACE(type);
        charttest::Fill(chart, type);
        auto before = Describe(chart);
        std::vector<uint8_t> image;
        {
            WsStreamWriter out(&image);
            ASSERT_EQ(ChartRecordsWrite(file, &out, [](uint16_t t, void* ctx, uint16_t n, const uint8_t* b) {
                return static_cast<WsStreamWriter*>(ctx)->Put(t, b, n);
            }), kErrOk);
            ASSERT_EQ(out.Put(1, nullptr, 0), kErrOk);
            ASSERT_EQ(out.Flush(), kErrOk);
        }
        DropWorking();
        WsStreamReader in(image.data(), static_cast<uint32_t>(image.size()));
        for (;;) {
            uint16_t t = 0, n = 0;
            const uint8_t* body = nullptr;
            bool atEnd = false;
            ASSERT_EQ(in.Next(&t, &body, &n, &atEnd), kErrOk);
            if (atEnd || t == 1) break;
            ASSERT_EQ(Read(Rec{t, std::vector<uint8_t>(body, body + n)}), kErrOk) << t;
        }
        chart = ChartWorkingOf(file);
        EXPECT_EQ(Describe(chart), before);
    }
}

// What record 17 alone cannot say, the extension record gives back; without
// it a radar chart stays the line chart the definition names.
TEST_F(ChartFileRecords, TheFullChartTypeComesFromTheExtensionRecord) {
    const struct {
        uint8_t type;
        bool withMain;
        uint8_t read;
    } cases[] = {
        {kChartRadar, true, kChartRadar},
        {kChartRadar, false, kChartLine},
        {kChartHLCOVariant, true, kChartHLCOVariant},
        {kChartHLCOVariant, false, kChartHLCO},
        {kChartPie, true, kChartPie},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.withMain);
        charttest::Fill(chart, c.type);
        std::vector<Rec> records = RecordsOf(chart);
        DropWorking();
        for (const Rec& r : records) {
            if (!c.withMain && r.type == 27 && MemRd16(r.body.data()) == 10800) continue;
            ASSERT_EQ(Read(r), kErrOk);
        }
        EXPECT_EQ(ChartWorkingOf(file)[kChartOffType], c.read);
    }
}

TEST_F(ChartFileRecords, RecordsThatNameNothingOrSayLittleChangeWhatTheyMust) {
    charttest::Fill(chart, kChartBar);
    std::vector<Rec> records = RecordsOf(chart);
    DropWorking();
    for (const Rec& r : records) ASSERT_EQ(Read(r), kErrOk);
    chart = ChartWorkingOf(file);
    uint8_t* styles = ChartPtrGet(chart, kChartOffStyleBlock);
    ASSERT_NE(styles, nullptr);
    auto before = Describe(chart);

    // A text index past 15 and a chart key no chart of the file has.
    EXPECT_EQ(Read(Rec{18, Le().U8(1).U8(16).Text("lost").b}), kErrOk);
    EXPECT_EQ(Read(Rec{27, Le().Head(10804, 5, 0).Zeros(34).b}), kErrOk);
    EXPECT_EQ(Describe(chart), before);

    // A style record of 98 bytes is taken whole; one of 92 leaves the last
    // six bytes as they were.
    ASSERT_EQ(Read(Rec{27, Le().Head(10805, 1, 0).Zeros(98).b}), kErrOk);
    EXPECT_EQ(charttest::Hex(styles, kChartStyleBlockBytes), std::string(2 * 98, '0'));
    std::memset(styles, 0xEE, kChartStyleBlockBytes);
    std::vector<uint8_t> older = Le().Head(10805, 1, 0).Zeros(92).b;
    ASSERT_EQ(Read(Rec{27, older}), kErrOk);
    EXPECT_EQ(charttest::Hex(styles, kChartStyleBlockBytes), std::string(2 * 92, '0') + std::string(12, 'E'));

    // A text after its chart has gone (a load that failed before it, another
    // file) finds no chart to go to.
    DropWorking();
    EXPECT_EQ(Read(Rec{18, Le().U8(1).U8(3).Text("stray").b}), kErrOk);
    EXPECT_EQ(ChartTextGet(chart, 3), nullptr);
}

// Every damaged record is refused before any of it is applied: the chart is
// as it was and the next record reads as usual.
TEST_F(ChartFileRecords, DamagedRecordsAreFileErrorsThatChangeNothing) {
    charttest::Fill(chart, kChartMixed);
    const struct {
        const char* what;
        Rec record;
    } cases[] = {
        {"a definition one byte short", {17, std::vector<uint8_t>(177, 1)}},
        {"a text without its end", {18, {1, 3, 'a', 'b'}}},
        {"a text with no room for one", {18, {1, 3}}},
        {"a head cut short", {27, {0x30, 0x2A, 1, 0, 0}}},
        {"main settings one byte short", {27, Le().Head(10800, 1, 0x0207).Zeros(106).b}},
        {"a series entry one byte short", {27, Le().Head(10801, 1, 0x0207).U8(2).Zeros(16).b}},
        {"a series past 22", {27, Le().Head(10801, 1, 0x0207).U8(23).Zeros(17).b}},
        {"a legend of series 23", {27, Le().Head(10802, 1, 0x0207).U8(23).Text("x").b}},
        {"a legend without its end", {27, Le().Head(10802, 1, 0x0207).U8(1).U8('x').U8('y').b}},
        {"a label font of series 200", {27, Le().Head(10803, 1, 0x0207).U8(200).U8(0).U16(3).b}},
        {"a label font cut short", {27, Le().Head(10803, 1, 0x0207).U8(1).U8(0).U8(3).b}},
        {"text fonts one byte short", {27, Le().Head(10804, 1, 0x0207).Zeros(33).b}},
        {"styles short of the older size", {27, Le().Head(10805, 1, 0x0207).Zeros(91).b}},
        {"keyed values ending inside one", {27, Le().Head(10806, 1, 0x0207).U16(1).U16(2).U16(3).b}},
        {"keyed styles ending inside one", {27, Le().Head(10807, 1, 0x0207).Zeros(12).b}},
    };
    auto before = Describe(chart);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.record), kErrLinkNotWorksheet);
        EXPECT_EQ(Describe(ChartWorkingOf(file)), before);
    }
    EXPECT_EQ(Read(Rec{27, Le().Head(10806, 1, 0x0207).U16(1).U16(2).b}), kErrOk);
    EXPECT_EQ(MemRd16(chart + kChartOffKeyedValuesCount), 71);
}

struct SavedForm {
    const char* name;
    uint16_t version;
};

TEST_F(ChartFileRecords, AWorkingChartIsSavedAndOpenedAgainInBothForms) {
    const SavedForm forms[] = {{"D:\\CHART.CW3", 0x1000}, {"D:\\CHART.CW4", 0x1002}};
    for (const SavedForm& f : forms) {
        SCOPED_TRACE(f.name);
        Enter(wstest::At(0, 0), "12");
        chart = ChartWorkingEnsure(OnlyFile());
        charttest::Fill(chart, kChartStackedBar);
        auto before = Describe(chart);
        FileId n = SaveAndReopen(f.name);
        ASSERT_GE(n, 0);
        auto bytes = Bytes(std::string(f.name).substr(3));
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(Describe(ChartWorkingOf(n)), before);
        EXPECT_EQ(wstest::CellText(wstest::At(0, 0)), "N12");
    }
}

TEST_F(ChartFileRecords, AFileWithADamagedChartIsRefusedAndTheProgramGoesOn) {
    std::vector<uint8_t> f;
    wstest::Record(f, 0, wstest::Bof(0x1000, 1, 1, 1));
    wstest::Record(f, 17, std::vector<uint8_t>(100, 1));
    wstest::Record(f, 1, {});
    Write("BROKEN.CW3", f);
    FileId n = -1;
    EXPECT_EQ(DocOpenFile("D:\\BROKEN.CW3", nullptr, &n), kErrLinkNotWorksheet);

    Enter(wstest::At(1, 1), "7");
    chart = ChartWorkingEnsure(OnlyFile());
    charttest::Fill(chart, kChartPie);
    auto before = Describe(chart);
    n = SaveAndReopen("D:\\AFTER.CW3");
    EXPECT_EQ(Describe(ChartWorkingOf(n)), before);
    EXPECT_EQ(wstest::CellText(wstest::At(1, 1)), "N7");
}

}  // namespace
