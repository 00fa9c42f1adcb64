// The chart journal: what a change of a working or a named chart writes,
// and the replay of chart undo records, damaged ones included.
#include <gtest/gtest.h>

#include "charts/model/tests/model_fixture.h"

namespace {

using charttest::Image;
using JournalTest = charttest::ChartModelTest;

// A kind-15 record: name, offset and the bytes to put back.
std::vector<uint8_t> NamedField(const char* name, uint16_t offset, size_t count, uint8_t value) {
    // The vector starts out filled with the value and the head is then zeroed, so the value is
    // left only in the bytes to put back.
    std::vector<uint8_t> r(kChartUndoFieldHead + count, value);
    std::memset(r.data(), 0, kChartUndoFieldHead);
    r[0] = kChartUndoNamedField;
    // The name fills bytes 1 to 16 at most. Byte 17 stays zero, so a name of the full 16
    // characters is still terminated.
    std::strncpy(reinterpret_cast<char*>(r.data() + 1), name, 16);
    MemWr16(r.data() + 18, offset);
    return r;
}

TEST_F(JournalTest, ChangesOfANamedChartAreUndoneByName) {
    uint8_t* named = NewNamed("SALES");
    ASSERT_NE(named, nullptr);
    ChartCurrentSet(named);
    // Added before the command starts, so undo has to leave this entry in place while it takes
    // back series 4.
    ASSERT_EQ(ChartSeriesAdd(named, 1), kErrOk);
    charttest::ChartImage before = Image(named);

    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffGridChoice, 3), kErrOk);
    ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
    ASSERT_EQ(ChartPlacementSet(3, 0x21, reinterpret_cast<const uint8_t*>("12345678")), kErrOk);
    ASSERT_EQ(ChartSeriesAdd(named, 4), kErrOk);
    // The field records carry the chart's name, and no far address of it.
    int named15 = 0;
    // The walk has to come before UndoCommand, which uses the records up. The type is tested first
    // because byte 0 is a chart record kind only in a chart record's payload.
    for (void* rec = UndoHead(); rec != nullptr; rec = UndoRecordNext(rec)) {
        const auto* p = static_cast<const uint8_t*>(UndoRecordPayload(rec));
        if (UndoRecordType(rec) == kUndoTypeChart && p[0] == kChartUndoNamedField) {
            EXPECT_STREQ(reinterpret_cast<const char*>(p + 1), "SALES");
            ++named15;
        }
    }
    // Without this, a log with no named-field record would pass the loop unchecked.
    EXPECT_GT(named15, 0);
    ASSERT_NE(Image(named), before);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Image(named), before);
    EXPECT_EQ(ChartCurrent(), named);
}

TEST_F(JournalTest, ChangesOfAWorkingChartBringBackTheCurrentChart) {
    uint8_t* other = NewWorking();
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffStacked, 1), kErrOk);
    // Another chart is current when the undo runs, so the replay has to find the changed chart
    // itself instead of writing to the current one.
    ChartCurrentSet(other);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(chart[kChartOffStacked], 0);
    EXPECT_EQ(ChartCurrent(), chart);
    EXPECT_EQ(other[kChartOffStacked], 0);
}

TEST_F(JournalTest, NamedFieldRecordsAreReplayedWithinTheRecord) {
    uint8_t* named = NewNamed("PLAN");
    ChartCurrentSet(named);
    named[kChartOffType] = kChartPie;
    struct Case {
        const char* what;
        uint16_t offset;
        size_t count;
        ErrCode result;
        bool changes;
    };
    // A record is accepted while offset + count is at most kChartRecordBytes: 20 + (size - 20)
    // just fits, 21 + (size - 20) is one too many. For 0xFFFF + 4 the sum is 0x10003, which would
    // wrap to 3 in 16 bits and look valid.
    const Case cases[] = {
        {"no bytes: only the chart is found", 27, 0, kErrOk, false},
        {"the last byte", kChartRecordBytes - 1, 1, kErrOk, true},
        {"one byte past the record", kChartRecordBytes - 1, 2, kErrLinkNotWorksheet, false},
        {"an offset past the record", 0xFFFF, 4, kErrLinkNotWorksheet, false},
        {"the whole record from 20", 20, kChartRecordBytes - 20, kErrOk, true},
        {"the whole record from 21", 21, kChartRecordBytes - 20, kErrLinkNotWorksheet, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> before(named, named + kChartRecordBytes);
        std::vector<uint8_t> r = NamedField("PLAN", c.offset, c.count, 0xEE);
        // Clears the stop mark a refused record of the previous case may have left.
        UndoSetStopMark(0);
        EXPECT_EQ(ChartUndoReplay(r.data(), static_cast<uint32_t>(r.size())), c.result);
        std::vector<uint8_t> after(named, named + kChartRecordBytes);
        // The whole record is compared, so a refused record may not write even the part that fits,
        // such as the first of the two bytes at the last offset.
        EXPECT_EQ(after != before, c.changes);
        if (c.changes) {
            EXPECT_EQ(named[c.offset], 0xEE);
        }
        // A refused record stops the rest of the undo command.
        UndoCommand();
        // The long cases leave 0xEE in the pointer fields too; they have to be put back before
        // anything follows them.
        std::memcpy(named, before.data(), kChartRecordBytes);
    }
    UndoSetStopMark(0);
}

TEST_F(JournalTest, SubRecordStreamsAreAppliedInOrder) {
    // Both values differ from what the stream writes, so a skipped sub-record would show.
    chart[kChartOffStacked] = 1;
    MemWr16(chart + kChartOffWords + 2 * 4, 77);
    const uint8_t ops[] = {
        kChartOpByte, kChartOffStacked, 0,   // byte 65 := 0
        12, 99,                              // unknown kind: its two bytes are skipped
        kChartOpWord, 4, 0x34, 0x12,         // word 4 := 0x1234
        kChartOpAnnounce, 0,
    };
    charttest::g_changed = 0;
    EXPECT_EQ(ChartUndoReplay(ops, sizeof ops), kErrOk);
    EXPECT_EQ(chart[kChartOffStacked], 0);
    EXPECT_EQ(ChartWordGet(chart, 4), 0x1234);
    EXPECT_EQ(charttest::g_changed, 3);
    // A sub-record cut short, and one whose code is out of range, stop the
    // stream there.
    const uint8_t shortOps[] = {kChartOpByte, kChartOffStacked, 1, kChartOpWord, 4, 0x99};
    // The word sub-record has one of its two value bytes. The byte sub-record ahead of it stays
    // applied: stacked becomes 1, and word 4 keeps 0x1234.
    UndoSetStopMark(0);
    EXPECT_NE(ChartUndoReplay(shortOps, sizeof shortOps), kErrOk);
    EXPECT_EQ(chart[kChartOffStacked], 1);
    EXPECT_EQ(ChartWordGet(chart, 4), 0x1234);
    // The second sub-record is valid and would clear stacked; the byte staying 1 shows that
    // nothing after the bad code runs.
    const uint8_t badCode[] = {kChartOpByte, 200, 1, kChartOpByte, kChartOffStacked, 0};
    EXPECT_EQ(ChartUndoReplay(badCode, sizeof badCode), kErrNumberOutOfRange);
    EXPECT_EQ(chart[kChartOffStacked], 1);
    UndoSetStopMark(0);
}

TEST_F(JournalTest, AnUndoneBlockAllocationIsFreed) {
    uint32_t usedBefore = 0;
    PoolUsage(kPoolGeneral, nullptr, &usedBefore);
    UndoBeginCommand();
    uint8_t* block = nullptr;
    ASSERT_EQ(ChartBlockAlloc(100, &block), kErrOk);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PoolBlockTag(block), kTagChart);
    ASSERT_EQ(UndoCommand(), kErrOk);
    uint32_t usedAfter = 0;
    PoolUsage(kPoolGeneral, nullptr, &usedAfter);
    EXPECT_EQ(usedAfter, usedBefore);
}

TEST_F(JournalTest, AfterAnUndoTheEditedChartOrTheWorkingChartIsCurrent) {
    FileListReset();
    // The file's long 120 holds the far address of its working chart, which is where the second
    // lookup below finds it.
    FileSetLong120(0, MemFarOf(chart));
    uint8_t* other = NewWorking();
    ChartEditedSet(other, nullptr);
    // With no current chart, the result can come only from the call that follows.
    ChartCurrentSet(nullptr);
    ChartCurrentAfterUndo();
    EXPECT_EQ(ChartCurrent(), other);
    // Nothing edited: the current file's working chart.
    ChartEditedSet(nullptr, nullptr);
    ChartCurrentAfterUndo();
    EXPECT_EQ(ChartCurrent(), chart);
    FileSetLong120(0, 0);
    FileListReset();
}

}  // namespace
