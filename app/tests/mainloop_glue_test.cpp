// The frame glue's services and run-state queries.
#include <gtest/gtest.h>

#include <vector>

#include "commands/commands.h"
#include "core/app/config.h"
#include "app/glue.h"
#include "core/app/mainloop.h"
#include "core/undo/undo.h"
#include "exchange/exchange.h"

namespace {

class GlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlueReset();
        CommandsReset();
        TaskTableReset();
    }
    void TearDown() override {
        GlueReset();
        CommandsReset();
        TaskTableReset();
        UndoSetState(kUndoOff);
    }
};

TEST_F(GlueTest, UndoSuspendTwiceResumeOnce) {
    UndoSetState(kUndoRecording);
    UndoSuspend();
    EXPECT_EQ(UndoState(), kUndoOff);
    UndoSuspend();   // the state saved by the first call is kept
    UndoResume();
    EXPECT_EQ(UndoState(), kUndoRecording);
    UndoResume();
    EXPECT_EQ(UndoState(), kUndoRecording);
}

TEST_F(GlueTest, MacroRunStateQueries) {
    struct Case {
        uint16_t running, modeA, modeB;
        int isRunning, isActive, pausedPlain, pauseObject, pauseObjectAny;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 1, 1, 0, 0, 0},
        {1, kMacroSuspended, 0, 0, 1, 0, 0, 0},
        {1, kMacroSpecial, 0, 0, 1, 0, 0, 0},
        {0, kMacroSuspended, 0, 0, 1, 0, 0, 0},
        {0, kMacroSuspended, kMacroB40, 0, 0, 0, 0, 0},
        {0, 0, kMacroPaused, 0, 0, 1, 1, 1},
        {0, 0, kMacroPaused | kMacroPausedCursor, 0, 0, 0, 1, 1},
        {0, 0, kMacroPausedOther, 0, 0, 0, 0, 1},
    };
    int object = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << "/" << c.modeA << "/" << c.modeB);
        g_macroState.running = c.running;
        g_macroState.modeA = c.modeA;
        g_macroState.modeB = c.modeB;
        g_macroState.pauseObject = &object;
        EXPECT_EQ(MacroIsRunning(), c.isRunning);
        EXPECT_EQ(MacroIsActive(), c.isActive);
        EXPECT_EQ(MacroPausedPlain(), c.pausedPlain);
        EXPECT_EQ(MacroPauseObject() != nullptr, c.pauseObject != 0);
        EXPECT_EQ(MacroPauseObjectAny() != nullptr, c.pauseObjectAny != 0);
    }
}

TEST_F(GlueTest, FlaggedFrameAndResume) {
    MacroFrame third{nullptr, 1, 0};
    MacroFrame second{&third, 0, 0};
    MacroFrame first{&second, 0, 0};
    g_macroState.frames = &first;
    EXPECT_EQ(MacroFindFlaggedFrame(), &third);
    g_macroState.frameCursor = &first;
    EXPECT_EQ(MacroFrameNext(), 1);
    EXPECT_EQ(MacroFrameNext(), 1);
    EXPECT_EQ(MacroFrameNext(), 0);

    g_macroState.modeB = kMacroPaused | kMacroPausedOther;
    MacroResumeAfterPause();
    EXPECT_EQ(third.resumeFlag, 0);
    EXPECT_EQ(g_macroState.running, 1);
    EXPECT_EQ(g_macroState.modeB, 0);
}

TEST_F(GlueTest, AutoexecWithoutTheSettingRunsNothing) {
    CfgAutoexec = 0;
    AutoexecRun();
    EXPECT_EQ(g_macroState.running, 0);
    // The one-shot skip is used up even when the setting is on.
    CfgAutoexec = 1;
    AutoexecSkipOnce = 1;
    AutoexecRun();
    EXPECT_EQ(AutoexecSkipOnce, 0);
    EXPECT_EQ(g_macroState.running, 0);
}

TEST_F(GlueTest, TextIdSortSmallCounts) {
    uint16_t table[1] = {7};
    EXPECT_EQ(TextIdSort(1, table, 5376), 1);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(TextIdSort(0, table, 5376), 1);
}

TEST_F(GlueTest, ChartRebuildChainEnds) {
    ChartDisplayRecord record{};
    ChartSetDisplayRecord(&record);
    ChartMarkDirty(1);
    EXPECT_TRUE(record.flags & kChartNeedsRebuild);
    EXPECT_EQ(g_taskTable.flags[kTaskChartRebuild], kTaskPending);
    TaskRun(kTaskChartRebuild);   // no routine installed: the flag is cleared
    ChartDeferredRebuild();
    // The rebuild took the bit, so no endless chain of requests follows.
    EXPECT_FALSE(record.flags & kChartNeedsRebuild);
    EXPECT_EQ(g_taskTable.flags[kTaskChartRebuild], 0);
    // Held updates mark nothing.
    ChartHoldUpdates(true);
    ChartMarkDirty(1);
    EXPECT_FALSE(record.flags & kChartNeedsRebuild);
}

TEST_F(GlueTest, FormatIdsComeBack) {
    ExchangeReset();
    std::vector<uint16_t> ids;
    for (int i = 0; i < 16; ++i) {
        ids.push_back(FormatIdAlloc());
    }
    EXPECT_EQ(ids.front(), 2048);
    EXPECT_EQ(ids.back(), 32768);
    EXPECT_EQ(FormatIdAlloc(), 0);
    FormatIdFree(3 * 2048);
    EXPECT_EQ(FormatIdAlloc(), 3 * 2048);
    FormatIdFree(0);   // not an id: nothing changes
    EXPECT_EQ(FormatIdAlloc(), 0);
}

TEST_F(GlueTest, RangeRecordHelpers) {
    uint8_t a[49];
    uint8_t b[49];
    RangeRecordPairReset(a, b);
    EXPECT_EQ(a[48], 0);
    EXPECT_EQ(b[0], 0xFF);
    PromptAnswerSet(42, 0, kPromptAnswerWord);
    EXPECT_EQ(PromptAnswerGet(), 42);
}

}  // namespace

namespace {

TEST(FormatIdGlue, FreedIdsAreHandedOutAgain) {
    ExchangeReset();
    const uint16_t a = FormatIdAlloc();
    const uint16_t b = FormatIdAlloc();
    const uint16_t c = FormatIdAlloc();
    ASSERT_EQ(a, 2048);
    ASSERT_EQ(b, 4096);
    ASSERT_EQ(c, 6144);
    FormatIdFree(b);
    EXPECT_EQ(*FormatIdMask(), 0x0005);
    // Ids that no bit stands for leave the mask alone.
    for (uint16_t bogus : {uint16_t{0}, uint16_t{1}, uint16_t{2047}}) {
        FormatIdFree(bogus);
        EXPECT_EQ(*FormatIdMask(), 0x0005) << bogus;
    }
    EXPECT_EQ(FormatIdAlloc(), b);
    ExchangeReset();
}

}  // namespace
