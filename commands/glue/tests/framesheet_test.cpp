// The frame window's method and the toolkit-to-sheet services in the
// running program: an entry finished in the control panel's line is stored
// through query 7 and moves the pointer as its key asks, a protected cell
// refuses it, queries the frame does not know reach the default method
// unchanged, and the character services count internal characters.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/glue/framemethod.h"
#include "commands/glue/framesheet.h"
#include "frame/keys/dispatch.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "testsupport/sheet_fixture.h"

namespace {

class FrameSheetTest : public testsupport::SheetWindowTest {};

TEST_F(FrameSheetTest, AnEntryFinishedInThePanelIsStoredAndThePointerMovesAsItsKeyAsks) {
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    CurrentKeyEventSet(kKeyDown);
    FrameEntryRecord r{"42", 0};
    EXPECT_EQ(FrameMethod(nullptr, kFrameQueryEntryStore, 0, &r), 0);
    EXPECT_EQ(r.errorPos, -1);
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 1, 0));

    // A formula that does not compile: nothing stored, the position told.
    FrameEntryRecord bad{"+A1*", 0};
    EXPECT_NE(FrameMethod(nullptr, kFrameQueryEntryStore, 0, &bad), 0);
    EXPECT_EQ(CellRefGet(AddrMake(0, 1, 0)), 0u);
    EXPECT_GE(bad.errorPos, 3);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 1, 0));
    CurrentKeyEventSet(0);
}

TEST_F(FrameSheetTest, AProtectedCellRefusesThePanelsEntry) {
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    EXPECT_EQ(CellPointerProtected(), kErrProtectedCell);
    int16_t at = 0;
    EXPECT_EQ(PanelEntryStore("7", &at), kErrProtectedCell);
    EXPECT_EQ(CellRefGet(AddrMake(0, 0, 0)), 0u);
    ASSERT_EQ(SheetProtectSet(0, false), kErrOk);
    EXPECT_EQ(CellPointerProtected(), kErrOk);
}

struct Forwarded {
    uint16_t query;
    uint32_t argument;
    void* pointer;
};
Forwarded g_forwarded;

TEST(FrameMethodTest, UnknownQueriesAndActionsReachTheDefaultMethodUnchanged) {
    FrameDefaultMethodSet([](void*, uint16_t q, uint32_t a, void* p) {
        g_forwarded = Forwarded{q, a, p};
        return static_cast<int32_t>(77);
    });
    int marker = 0;
    EXPECT_EQ(FrameMethod(nullptr, kFrameQueryMenuAction, 0x1234, &marker), 77);
    EXPECT_EQ(g_forwarded.query, kFrameQueryMenuAction);
    EXPECT_EQ(g_forwarded.argument, 0x1234u);
    EXPECT_EQ(g_forwarded.pointer, &marker);
    EXPECT_EQ(FrameMethod(nullptr, 250, 5, nullptr), 77);
    EXPECT_EQ(g_forwarded.query, 250);
    // Answered by the frame itself.
    g_forwarded = Forwarded{};
    EXPECT_EQ(FrameMethod(nullptr, kFrameQueryUsesIcons, 0, nullptr), 1);
    EXPECT_EQ(FrameMethod(nullptr, kFrameQueryPopupUpdate, 504, nullptr), 0);
    EXPECT_EQ(FrameMethod(nullptr, kFrameQueryIdleAfterDialog, 0, nullptr), 0);
    EXPECT_EQ(g_forwarded.query, 0);
    FrameDefaultMethodSet(nullptr);
}

TEST(FrameTextServicesTest, CharactersAreCountedAndCopiedWhole) {
    // "a", a two-byte internal character, "b".
    const char text[] = {'a', 0x01, static_cast<char>(0xE5), 'b', 0};
    const char* cursor = text;
    EXPECT_EQ(TextSkipChars(&cursor, 0), 0);
    EXPECT_EQ(cursor, text);
    EXPECT_EQ(TextSkipChars(&cursor, 2), 3);
    char out[8];
    struct Case {
        int skip, count, limit;
        int length;
    };
    const Case cases[] = {
        {0, 3, 0, 4},   // no limit: everything
        {1, 1, 0, 2},   // the two-byte character alone
        {0, 3, 1, 0},   // a limit of 1 leaves room for the zero only
        {0, 3, 3, 1},   // the two-byte character does not fit in two bytes after "a"
        {2, 5, 0, 1},   // a count past the end stops there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCharsCopy(text, c.skip, c.count, out, c.limit), c.length) << c.skip << "," << c.count << "," << c.limit;
        EXPECT_EQ(static_cast<int>(std::strlen(out)), c.length);
    }
}

}  // namespace
