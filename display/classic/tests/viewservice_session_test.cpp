// The view service (host service 338) as the project's test add-in calls
// it through its vector on the running program: the view mode word, the
// block lists it makes and takes back (and no other), an entry stored at
// the pointer, texts read only inside the block that holds them, and the
// scroll-bar codes, whose thumb tracking changes only the address box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/session_fixture.h"
#include "core/addin/host.h"
#include "core/addin/tests/addin_fixture.h"
#include "core/memory/blklist.h"
#include "display/classic/panelview.h"
#include "display/state/state.h"
#include "frame/panel/panel.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

class ViewServiceSession : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(addin.ok()) << "TSTADDIN.DLL is built beside the tests";
        AddinListEntry* entry = nullptr;
        ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, &entry), 2);
        ASSERT_NE(entry, nullptr);
        id = static_cast<uint16_t>(entry->driverId);
    }
    void TearDown() override {
        if (main.Running()) AddinDetachAll(kScopeProgram);
        Session::TearDown();
    }
    // Service 338: number, kind and the argument's far address.
    uint32_t View(uint16_t number, uint16_t kind, uint32_t argument) {
        return addin.CallService(id, 338, {number, kind, static_cast<uint16_t>(argument),
                                           static_cast<uint16_t>(argument >> 16)});
    }
    static std::string AddressBox() { return PanelAddressShown(); }

    addintest::TestAddin addin{"TSTADDIN"};
    uint16_t id = 0;
};

TEST_F(ViewServiceSession, TheViewModeWordIsReadAndSetAndGivesBackThePreviousWord) {
    EXPECT_EQ(View(23, 0, 0), kViewModeWindowed);
    EXPECT_EQ(View(4, kViewModeNone, 0), kViewModeWindowed);
    EXPECT_EQ(View(23, 0, 0), kViewModeNone);
    EXPECT_EQ(View(4, kViewModeWindowed, 0), kViewModeNone);
    EXPECT_EQ(View(19, 0, 0), 0u);
    EXPECT_EQ(View(99, 0, 0), 0u) << "an unknown number does nothing";
}

TEST_F(ViewServiceSession, OnlyTheListsItMadeAreCountedAndDestroyed) {
    const uint32_t list = View(6, 8, 4);   // 8-byte elements, 4 a block
    ASSERT_NE(list, 0u);
    auto* made = static_cast<BlkList*>(FarPtr(list));
    ASSERT_NE(made, nullptr);
    BlkListIter it{};
    BlkListIterInit(-1, &it, made);
    BlkListIterLast(&it);
    ASSERT_NE(BlkListAppend(&it), nullptr);
    ASSERT_NE(BlkListAppend(&it), nullptr);
    EXPECT_EQ(View(8, 0, list), 2u);

    // The add-in's own memory is no list: neither counted nor freed.
    std::memset(addin.MemoryBytes(), 0x41, 64);
    EXPECT_EQ(View(8, 0, addin.Memory()), 0u);
    EXPECT_EQ(View(7, 0, addin.Memory()), 0u);
    EXPECT_EQ(View(8, 0, 0), 0u);
    EXPECT_EQ(addin.MemoryBytes()[0], 0x41);

    EXPECT_EQ(View(7, 0, list), 0u);
    EXPECT_EQ(View(8, 0, list), 0u) << "a list destroyed is no longer taken";
    EXPECT_EQ(View(7, 0, list), 0u) << "nor destroyed twice";
}

TEST_F(ViewServiceSession, AnEntryTextIsStoredAtThePointerOnlyWhenItEndsInsideItsBlock) {
    GoTo("B3");
    std::strcpy(reinterpret_cast<char*>(addin.MemoryBytes()), "41");
    EXPECT_EQ(View(16, 0, addin.Memory()), 0u);
    EXPECT_EQ(At("B3"), "N41");

    // Sixteen digits filling a block of sixteen bytes: no end inside it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    const FARADDR far = GlobalLockFar(block);
    std::memset(FarPtr(far), '7', 16);
    GoTo("C3");
    EXPECT_NE(View(16, 0, far), 0u);
    EXPECT_EQ(At("C3"), "") << "nothing read past the block was stored";
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(ViewServiceSession, APropertyTextStaysInsideTheBufferItIsGiven) {
    // Eight bytes asked for a buffer at the last four bytes of a block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    const FARADDR far = GlobalLockFar(block);
    auto* bytes = static_cast<uint8_t*>(FarPtr(far));
    std::memset(bytes, 0x55, 16);
    const uint32_t answer = View(5, 8, far + 12);
    EXPECT_TRUE(answer == 0 || answer == 0x100);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0x55) << i;
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(ViewServiceSession, ThumbTrackingShowsTheColumnOrRowInTheAddressBoxAndMovesNothing) {
    GoTo("C5");
    const SheetView before = *SheetViewSelectActive();
    const uint32_t h = View(13, 5, 12);   // thumb at 12: column L
    EXPECT_EQ(h >> 16, 255u);
    EXPECT_EQ(h & 0xFFFF, 2u) << "the pointer's column before";
    EXPECT_EQ(AddressBox(), "kol: L");
    const uint32_t v = View(14, 5, 40);
    EXPECT_EQ(v >> 16, 8191u);
    EXPECT_EQ(v & 0xFFFF, 4u);
    EXPECT_EQ(AddressBox(), "rad: 40");
    EXPECT_EQ(View(14, 5, 0), (8191u << 16) | 4u);
    EXPECT_EQ(AddressBox(), "rad: 1") << "positions 0 and 1 both give the first row";
    const SheetView& after = *SheetViewSelectActive();
    EXPECT_EQ(after.leftColumn, before.leftColumn);
    EXPECT_EQ(after.topRow, before.topRow);
    EXPECT_TRUE(Pointer("C5"));

    // Code 4 ends the drag there: the pane moves.
    EXPECT_EQ(View(14, 4, 40), (8191u << 16) | 40u);
    EXPECT_EQ(SheetViewSelectActive()->topRow, 39);
    const int left = SheetViewSelectActive()->leftColumn;
    EXPECT_EQ(View(13, 1, 3), (255u << 16) | AddrColumn(CellPointerGet()));
    EXPECT_EQ(SheetViewSelectActive()->leftColumn, left + 3);
}

}  // namespace
