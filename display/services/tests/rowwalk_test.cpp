// The walk over a row segment as the pane shows it: hidden columns take no
// room and hand nothing over, a label left of the segment comes first with
// the width it has left of it, and each cell's span runs to the next cell.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "display/services/rowwalk.h"
#include "model/cells/entry.h"
#include "model/views/collayout.h"
#include "platform/kernel/memory.h"
#include "testsupport/sheet_fixture.h"

namespace {

// What the add-in of the service test saw: each cell's column and span.
std::vector<std::pair<int, int>> g_seen;
AddinRoutine g_finder = nullptr;
AddinRoutine g_receiver = nullptr;

uint32_t AddinReceives(const uint8_t* args, uint16_t) {
    const auto* span = static_cast<const uint8_t*>(FarPtr(AbiGetU32(args)));
    g_seen.emplace_back(AddrColumn(AbiGetU32(span)), AbiGetU16(span + 12));
    return 7;
}
// A finder of the add-in's own: the cell it is asked about, empty or not.
uint32_t AddinFindsEveryCell(const uint8_t* args, uint16_t) { return AbiGetU32(args); }

// The add-in's call of service 454 over D1..H1 with its routines.
uint32_t AddinWalks(const uint8_t*, uint16_t) {
    uint16_t w[11] = {3 << 8, 0, 5};
    auto put = [&](int at, AddinRoutine r) {
        auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r));
        for (int i = 0; i < 4; ++i) w[at + i] = static_cast<uint16_t>(bits >> (16 * i));
    };
    put(3, g_finder);
    put(7, g_receiver);
    return HostDispatch(454, 11, w);
}

class RowWalkTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Row 1: a long label in B, numbers in E, F (hidden) and G, a label in I.
        ASSERT_EQ(CellEnterTyped(AddrMake(1, 0, 0), "A long label"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(4, 0, 0), "12"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(5, 0, 0), "5"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(6, 0, 0), "7"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(8, 0, 0), "end"), 0);
        ASSERT_EQ(ColHide(0, 0, 5, 5), kErrOk);
    }
    static std::vector<RowCellSpan> Walk(int first, int count) {
        std::vector<RowCellSpan> got;
        RowTextWalk(static_cast<uint16_t>(first << 8), 0, count, RowNextCellStandard,
                    [](const RowCellSpan& s, void* out) -> int32_t {
                        static_cast<std::vector<RowCellSpan>*>(out)->push_back(s);
                        return 1;
                    },
                    &got);
        return got;
    }
};

TEST_F(RowWalkTest, CellsComeWithTheirSpansAsThePaneShowsThem) {
    struct Span {
        int column, next, leftPart, offset, span, own;
    };
    const struct {
        int first, count;
        std::vector<Span> spans;
    } cases[] = {
        // D..H: B's label runs in over C and D; F is hidden and adds nothing.
        {3, 5, {{1, 4, 18, 0, 9, 9}, {4, 6, 0, 9, 9, 9}, {6, -1, 0, 18, 18, 9}}},
        // One column hands over one cell.
        {4, 1, {{4, -1, 0, 0, 9, 9}}},
        {3, 1, {{1, -1, 18, 0, 9, 9}}},
        // From A: B's label is in the segment; A itself is empty.
        {0, 3, {{0, 1, 0, 0, 9, 9}, {1, -1, 0, 9, 18, 9}}},
        // From the hidden F: its number never shows; E's, left of it,
        // comes first with no room in the segment.
        {5, 2, {{4, 6, 9, 0, 0, 9}, {6, -1, 0, 0, 9, 9}}},
    };
    for (const auto& c : cases) {
        std::vector<RowCellSpan> got = Walk(c.first, c.count);
        ASSERT_EQ(got.size(), c.spans.size()) << "from column " << c.first << ", " << c.count;
        for (size_t i = 0; i < got.size(); ++i) {
            const Span& want = c.spans[i];
            SCOPED_TRACE(testing::Message() << "from " << c.first << ", cell " << i);
            EXPECT_EQ(got[i].cell, AddrMake(want.column, 0, 0));
            EXPECT_EQ(got[i].next, want.next < 0 ? kAddrNone : AddrMake(want.next, 0, 0));
            EXPECT_EQ(got[i].leftPart, want.leftPart);
            EXPECT_EQ(got[i].offset, want.offset);
            EXPECT_EQ(got[i].span, want.span);
            EXPECT_EQ(got[i].ownWidth, want.own);
        }
    }
}

TEST_F(RowWalkTest, TheWalkAnswersTheLastAnswerAndNothingForABadRow) {
    EXPECT_EQ(RowTextWalk(3 << 8, 0, 5, RowNextCellStandard,
                          [](const RowCellSpan& s, void*) -> int32_t { return AddrColumn(s.cell); }, nullptr),
              6);
    EXPECT_EQ(RowTextWalk(0, -1, 5, RowNextCellStandard, [](const RowCellSpan&, void*) -> int32_t { return 1; },
                          nullptr),
              -1);
    // A finder that finds nothing hands nothing over.
    EXPECT_EQ(RowTextWalk(0, 0, 5, [](CellAddr, int, int, void*) { return kAddrNone; },
                          [](const RowCellSpan&, void*) -> int32_t { return 1; }, nullptr),
              -1);
}

TEST_F(RowWalkTest, AnAddinWalksTheRowWithItsOwnRoutines) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRecordSize);
    ASSERT_NE(block, 0);
    AddinFar record = GlobalLockFar(block);
    ASSERT_EQ(AddinRecordCreate(0, record), record);
    const struct {
        AddinRoutine finder;
        std::vector<std::pair<int, int>> seen;
    } cases[] = {
        {nullptr, {{1, 9}, {4, 9}, {6, 18}}},             // the standard finder
        {AddinFindsEveryCell, {{3, 9}, {4, 9}, {6, 18}}},  // the add-in's: D though empty
    };
    for (const auto& c : cases) {
        g_seen.clear();
        g_finder = c.finder;
        g_receiver = AddinReceives;
        EXPECT_EQ(AddinCallGate(record, AddinWalks, 0, nullptr), 7u);
        EXPECT_EQ(g_seen, c.seen);
    }
    // Without a receiver there is nothing to walk for.
    g_receiver = nullptr;
    EXPECT_EQ(AddinCallGate(record, AddinWalks, 0, nullptr), 0xFFFFFFFFu);
    AddinRecordUnlink(AbiGetU16(static_cast<uint8_t*>(FarPtr(record)) + kAddinRecId));
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace
