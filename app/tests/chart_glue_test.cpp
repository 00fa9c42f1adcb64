// The frame glue's chart records of files: a file's working chart, the
// current chart and the file view made current.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charts/charts.h"
#include "app/glue.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "display/display.h"

namespace {

// Reads the low byte first, so bytes 01 00 give 1 on any host and at any alignment.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each test starts from reset file, glue, chart, display, task and hook state. After the reset one
// file is already open, number 0, which is why the first append in a test yields 1.
class ChartGlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory pool is set up once per process and is not reset between tests, so a second
        // test must skip MemInit.
        if (!MemIsInitialised()) {
            ASSERT_EQ(MemInit(), kErrOk);
        }
        FileListReset();
        GlueReset();
        ChartsReset();
        DisplayReset();
        TaskTableReset();
        EventHooksReset();
    }
    void TearDown() override {
        // The same resets run again so that a listener or chart record left by a test does not
        // reach the next one.
        GlueReset();
        ChartsReset();
        DisplayReset();
        TaskTableReset();
        EventHooksReset();
        FileListReset();
    }
};

TEST_F(ChartGlueTest, NewRecordIsTheFilesCurrentWorkingChartWithTheDefaults) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(2, "B.CW4", &second), kErrOk);
    ASSERT_EQ(second, 1);

    ASSERT_EQ(ChartRecordNew(second), kErrOk);
    uint8_t* r = ChartCurrent();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(PoolBlockTag(r), kTagChart);
    EXPECT_EQ(r[kChartOffKind], kChartKindWorking);
    EXPECT_EQ(Word(r + kChartOffFileId), 1);
    // Attached to its file, whose view is now current.
    EXPECT_EQ(FileGetLong120(second), MemFarOf(r));
    EXPECT_EQ(AppCurrentFile(), second);
    EXPECT_EQ(*ChartCurrentAddr(), r);

    // The defaults of a new chart; every other byte is zero.
    std::vector<uint8_t> expected(kChartRecordBytes, 0);
    // Offsets are plain byte positions in the record, here 43 to 48, so a change of the record's
    // layout has to be followed in this list.
    for (int i = 0; i < 6; ++i) {
        expected[43 + i] = 1;
    }
    expected[71] = 1;
    expected[72] = 2;
    expected[73] = 4;
    expected[74] = 1;
    expected[75] = expected[76] = expected[77] = 0x10;
    expected[263] = expected[267] = expected[271] = 0x71;
    expected[275] = 1;
    expected[277] = expected[279] = expected[281] = 14;
    expected[331] = 1;
    expected[332] = 1;
    // The whole record is compared, so the low byte of file number 1 must be among the bytes set
    // above. For another file number the expected bytes would differ.
    EXPECT_EQ(std::vector<uint8_t>(r, r + kChartRecordBytes), expected);

    // Each file has its own.
    ASSERT_EQ(ChartRecordNew(0), kErrOk);
    EXPECT_NE(ChartCurrent(), r);
    EXPECT_EQ(Word(ChartCurrent() + kChartOffFileId), 0);
    EXPECT_EQ(AppCurrentFile(), 0);
}

TEST_F(ChartGlueTest, NewRecordForAFileThatIsNotOpen) {
    ASSERT_EQ(ChartRecordNew(0), kErrOk);
    uint8_t* current = ChartCurrent();
    // Only file 0 is open, so 5 is past the end and -1 is below the range. Both must fail before
    // the current chart or file is touched.
    EXPECT_EQ(ChartRecordNew(5), kErrFileBadPath);
    EXPECT_EQ(ChartRecordNew(-1), kErrFileBadPath);
    EXPECT_EQ(ChartCurrent(), current);
    EXPECT_EQ(AppCurrentFile(), 0);
}

TEST_F(ChartGlueTest, NameOfCurrentIsEmptyForAWorkingChartOrNone) {
    char name[kChartNameBytes];
    // Filling with 'x' first shows that the whole buffer is zeroed, not just its first byte.
    std::memset(name, 'x', sizeof name);
    ChartNameOfCurrent(name);
    EXPECT_EQ(std::vector<char>(name, name + kChartNameBytes), std::vector<char>(kChartNameBytes, 0));
    ASSERT_EQ(ChartRecordNew(0), kErrOk);
    std::memset(name, 'x', sizeof name);
    ChartNameOfCurrent(name);
    EXPECT_EQ(std::vector<char>(name, name + kChartNameBytes), std::vector<char>(kChartNameBytes, 0));
}

// Lives outside the fixture, which does not reset it, so a test has to zero it before counting.
uint16_t g_seen584 = 0;
uint16_t Listener(EventHookCall* call) {
    if (call->record->event == kEventUpdateAfterChange) {
        ++g_seen584;
    }
    return 0;
}

TEST_F(ChartGlueTest, FileViewFollowsTheFilesWorkingChart) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(1, "B.CW4", &second), kErrOk);
    ASSERT_EQ(ChartRecordNew(0), kErrOk);
    uint8_t* first = ChartCurrent();
    // A marker value that shows the print settings are taken from the file made current.
    FileSetLong116(second, 0x12345678u);

    // A file without a working chart has no current chart.
    AppSetCurrentFileView(second);
    EXPECT_EQ(ChartCurrent(), nullptr);
    EXPECT_EQ(AppCurrentFile(), second);
    EXPECT_EQ(AppCurrentPrintSettings(), 0x12345678u);

    // Back to the first file, with the refresh after a change when asked.
    EventHookSet(Listener);
    EventBitsOn(kEventUpdateAfterChange, kEventBitBefore);
    g_seen584 = 0;
    AppSetCurrentFileView(0);
    EXPECT_EQ(g_seen584, 0);
    // File 0 is already current here, yet the refresh must still be raised once.
    AppSetCurrentFileView(0, true);
    EXPECT_EQ(g_seen584, 1);
    EXPECT_EQ(ChartCurrent(), first);
    EXPECT_EQ(AppCurrentPrintSettings(), 0u);
}

TEST_F(ChartGlueTest, EveryOpenFileIsNotified) {
    FileId second = -1;
    FileId third = -1;
    ASSERT_EQ(FileListAppend(1, "B.CW4", &second), kErrOk);
    ASSERT_EQ(FileListAppend(1, "C.CW4", &third), kErrOk);
    FileForEachNotify();
    for (FileId f : {FileId{0}, second, third}) {
        EXPECT_EQ(ChartGraphicsRefreshCount(f), 1u) << f;
    }
    // The number after the last open file must stay at zero, so the loop stops at the end of the
    // list.
    EXPECT_EQ(ChartGraphicsRefreshCount(third + 1), 0u);
}

TEST_F(ChartGlueTest, RefreshOfAChartListSelectsThePreviousListAgain) {
    ChartSelect(5);
    ChartForEachRefresh(2);
    // ChartSelect returns the list selected before the call, so it serves as the reading here: had
    // the refresh left list 2 selected, this would give 2.
    EXPECT_EQ(ChartSelect(5), 5);
    // A list that cannot be selected changes nothing.
    ChartForEachRefresh(-1);
    EXPECT_EQ(ChartSelect(5), 5);
}

}  // namespace
