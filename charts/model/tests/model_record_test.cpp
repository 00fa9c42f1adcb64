// The chart record's defaults, and the working chart of an open file.
#include <gtest/gtest.h>

#include "charts/model/tests/model_fixture.h"
#include "charts/model/working.h"
#include "core/files/openfiles.h"

namespace {

using RecordTest = charttest::ChartModelTest;

TEST_F(RecordTest, DefaultsKeepKindFileWatchesAndId) {
    uint8_t* r = chart;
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
    EXPECT_EQ(ChartWorkingOf(0), nullptr);
    EXPECT_EQ(ChartWorkingNew(7), kErrFileBadPath);
    EXPECT_EQ(ChartCurrent(), r);
    FileListReset();
}

}  // namespace
