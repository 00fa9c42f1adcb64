// The chart record's defaults, and the working chart of an open file.
#include <gtest/gtest.h>

#include "charts/model/tests/model_fixture.h"
#include "charts/model/working.h"
#include "core/files/openfiles.h"

namespace {

using RecordTest = charttest::ChartModelTest;

TEST_F(RecordTest, DefaultsKeepKindFileWatchesAndId) {
    uint8_t* r = chart;
    // Each byte lies between 0xA0 and 0xAF, so a default of 0 or 1 cannot be mistaken for a kept
    // byte. Neighbouring bytes differ, so a kept range copied one byte off would fail too.
    for (uint32_t i = 0; i < kChartRecordBytes; ++i) {
        r[i] = static_cast<uint8_t>(0xA0 + (i & 0x0F));
    }
    std::vector<uint8_t> before(r, r + kChartRecordBytes);
    ChartRecordInit(r);
    EXPECT_EQ(r[27], 0);                     // the chart type
    EXPECT_EQ(r[43], 1);                     // a default
    EXPECT_EQ(MemRd16(r + 275), 1);
    EXPECT_EQ(r[kChartOffKind], before[kChartOffKind]);
    for (uint32_t i = kChartOffFileId; i < kChartOffFileId + kChartKeptBytes; ++i) {
        EXPECT_EQ(r[i], before[i]) << i;
    }
    EXPECT_EQ(MemRd16(r + kChartOffId), MemRd16(before.data() + kChartOffId));
    EXPECT_EQ(r[340], 0);                    // the series count is not kept
}

TEST_F(RecordTest, SeriesSlotsAndStyleKinds) {
    struct Slot {
        int series, attribute, slot;
    };
    // The rows for series 6 and 22 fit 66 + (series - 6) * 5 + attribute: 66 + 16 * 5 + 4 = 150.
    // The rows below series 6 follow another layout, one sample for each attribute. Series 22 is
    // the last with a slot; 23 and 30 get kChartSlotX.
    const Slot slots[] = {{0, 0, 25}, {5, 1, 37}, {2, 2, 5}, {3, 3, 13}, {4, 4, 42}, {1, 5, 17},
                          {6, 0, 66}, {22, 4, 150}, {23, 0, kChartSlotX}, {30, 0, kChartSlotX}};
    for (const Slot& s : slots) {
        EXPECT_EQ(ChartSlotOf(s.series, s.attribute), s.slot) << s.series << "/" << s.attribute;
    }
    // No series yet: nothing is found, and a data label has font 0.
    for (int s = 0; s < kChartMaxSeries; ++s) {
        EXPECT_EQ(ChartSeriesFind(chart, s), nullptr);
    }
    EXPECT_EQ(ChartTextFontGet(chart, 20), 0);
    struct Kind {
        uint8_t type;
        int format, series, kind;
    };
    // Kind 2 is a bar, 1 an area, 0 neither. The pairs sit on the borders: a mixed chart has bars
    // up to series 2, HLCO from series 4, its variant from series 2. HLCO series 3 stays 0 even
    // with the area format.
    const Kind kinds[] = {
        {kChartLine, 0, 0, 0},  {kChartLine, kSeriesFormatArea, 0, 1}, {kChartBar, 0, 3, 2},
        {kChartMixed, 0, 2, 2}, {kChartMixed, 0, 3, 0},                  {kChartHLCO, kSeriesFormatArea, 3, 0},
        {kChartHLCO, 0, 4, 2},  {kChartHLCOVariant, 0, 2, 2},           {kChartHLCOVariant, 0, 1, 0},
        {kChartPie, kSeriesFormatArea, 0, 1},
    };
    for (const Kind& k : kinds) {
        chart[kChartOffType] = k.type;
        EXPECT_EQ(ChartSeriesStyleKind(chart, k.format, k.series), k.kind)
            << "type " << int(k.type) << " series " << k.series;
    }
}

TEST_F(RecordTest, EachOpenFileHasItsOwnWorkingChart) {
    FileListReset();
    FileId second = -1;
    ASSERT_EQ(FileListAppend(2, "B.CW4", &second), kErrOk);
    ASSERT_EQ(ChartWorkingNew(second), kErrOk);
    uint8_t* r = ChartCurrent();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(PoolBlockTag(r), kTagChart);
    EXPECT_EQ(r[kChartOffKind], kChartKindWorking);
    EXPECT_EQ(MemRd16(r + kChartOffFileId), second);
    EXPECT_EQ(ChartWorkingOf(second), r);
    // The new chart belongs to the appended file alone; file 0 still has none.
    EXPECT_EQ(ChartWorkingOf(0), nullptr);
    // No file has id 7. The refusal must leave the current chart as it was, which the next check
    // confirms.
    EXPECT_EQ(ChartWorkingNew(7), kErrFileBadPath);
    EXPECT_EQ(ChartCurrent(), r);
    FileListReset();
}

}  // namespace
