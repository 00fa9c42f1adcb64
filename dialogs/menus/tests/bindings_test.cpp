// Binding tables against small menus: which condition decides, removal and
// restoring at the same place, swaps, separators, malformed tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/menus/menus.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

namespace {

// The three words of a condition in the order the table stores them; for a swap, source carries
// the id of the alternative item instead.
struct Cond {
    uint16_t mask, action, source;
};
struct BItem {
    uint16_t id;
    uint16_t flags;
    std::vector<Cond> conds;
};

// A table of two entries (the bar, one popup) whose popup carries the items.
MenuBindings Table(const std::vector<BItem>& items) {
    // Thirteen words cover the 24-byte header and the entry count behind it, so word 12 lands at
    // byte 24 and the entries begin at byte 26. Word 5, at byte 10, is the resource kind, which
    // the loader insists on.
    std::vector<uint16_t> w(13, 0);
    w[5] = 9;
    w[7] = 999;
    w[12] = 2;
    uint16_t itemsAt = 26 + 16;
    // Items follow the two 8-byte entries at 42, and the conditions follow the items: with two
    // items condAt is 42 + 20 = 62. As conds holds words, its size is doubled to get bytes, so if
    // the first item has two conditions the second item's begin at 62 + 2 * 6 = 74.
    uint16_t condAt = static_cast<uint16_t>(itemsAt + 10 * items.size());
    w.insert(w.end(), {1, 0, 0, 0, 2, 0, static_cast<uint16_t>(items.size()), itemsAt});
    std::vector<uint16_t> conds;
    for (const BItem& i : items) {
        w.insert(w.end(), {i.id, 0, i.flags, static_cast<uint16_t>(i.conds.size()),
                           static_cast<uint16_t>(condAt + 2 * conds.size())});
        for (const Cond& c : i.conds) {
            conds.insert(conds.end(), {c.mask, c.action, c.source});
        }
    }
    w.insert(w.end(), conds.begin(), conds.end());
    std::vector<uint8_t> bytes;
    // The table is little-endian, low byte first.
    for (uint16_t v : w) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    MenuBindings t;
    EXPECT_EQ(MenuBindingsFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &t), 0);
    return t;
}

// Gives each test a bar with one popup, the same tree that Table describes. The removed list is
// shared by the whole process, so it is emptied on both sides of a test; a leftover entry could
// otherwise match a later menu that gets the same handle.
struct Menus : ::testing::Test {
    HMENU bar = 0, popup = 0;
    void SetUp() override {
        MenuRemovedClear();
        bar = CreateMenu();
        popup = CreatePopupMenu();
        AppendMenu(bar, MF_POPUP, static_cast<UINT>(popup), "&Popup");
    }
    void TearDown() override {
        // Destroying the bar destroys the popup with it.
        DestroyMenu(bar);
        MenuRemovedClear();
    }
    // An id of 0 stands for a separator; the others get a text made from their id, so a restored
    // item can be recognised by it.
    void Add(std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0) {
                AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenu(popup, MF_STRING, id, ("item " + std::to_string(id)).c_str());
            }
        }
    }
    // Ids in menu order, with 0 for a separator, so one comparison checks both presence and place.
    std::vector<int> Ids() {
        std::vector<int> out;
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            out.push_back(static_cast<int>(GetMenuItemID(popup, i)));
        }
        return out;
    }
    // Binding has to come first, because the popup is looked up by its handle. The pre-order walk
    // gives the bar entry 0 and the popup entry 1, which is why Table writes them in that order.
    void Apply(MenuBindings& t, MenuWords words) {
        MenuBindHandles(&t, bar, 0);
        MenuBindingsApply(t, MenuBindingsFind(t, popup), words);
    }
    // Ask only about an item that is present: for an absent id GetMenuState answers -1, which has
    // every bit set.
    bool Grayed(int id) { return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
};

TEST_F(Menus, TheFirstMatchingConditionDecidesBySourceAndMask) {
    struct Case {
        Cond cond;
        MenuWords words;
        bool grayed;
    } cases[] = {
        {{0x0003, 1, 0}, {0x0003, 0, 0}, true},    // selection: all bits
        {{0x0003, 1, 0}, {0x0001, 0, 0}, false},   // ... one missing
        {{0xFF80, 1, 0}, {0x0100, 0, 0}, true},    // any of bits 7-15
        {{0xFF80, 1, 0}, {0x0040, 0, 0}, false},
        {{0x0201, 1, 1}, {0, 0x0200, 0}, true},    // object: any bit
        {{0x0201, 1, 1}, {0x0201, 0, 0}, false},
        {{0x0006, 1, 3}, {0, 0, 0x0004}, true},    // state: any bit
        {{0x9000, 1, 0}, {0x1000, 0, 0}, false},   // S 0x9000 needs both
    };
    for (const Case& c : cases) {
        // A fresh menu for each case (the fixture made the first one).
        TearDown();
        // On the old popup Add would append a second item 10. The fixture's own TearDown later
        // frees the menus of the last case.
        SetUp();
        Add({10});
        // The second condition has an empty mask and so holds for any words; it decides whenever
        // the case's condition does not.
        MenuBindings t = Table({{10, 0, {c.cond, {0, kMenuActEnable, 0}}}});
        Apply(t, c.words);
        EXPECT_EQ(Grayed(10), c.grayed) << c.cond.mask << "/" << c.cond.source;
    }
}

TEST_F(Menus, ARemovedItemComesBackAtItsPlaceAndAnAbsentBindingIsSkipped) {
    Add({10, 11, 12, 13});
    // 99 is not in the popup: 12 is still found after it.
    MenuBindings t = Table({{11, kMenuItemMayBeAbsent, {{0x0001, kMenuActRemove, 0}, {0, kMenuActRestore, 0}}},
                            {99, 0, {{0, kMenuActGray, 0}}},
                            {12, kMenuItemMayBeAbsent, {{0x0001, kMenuActRemove, 0}, {0, kMenuActRestore, 0}}}});
    // Both items end up listed with position 1, since each closes the gap left by the other.
    // Restoring 11 first raises the stored position of 12 to 2, which brings back the old order.
    Apply(t, {0x0001, 0, 0});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 13}));
    Apply(t, {0, 0, 0});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 11, 12, 13}));
    char text[20] = {};
    // The text comes from the copy in the removed list, as the menu itself dropped the item.
    GetMenuString(popup, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "item 11");
}

// A table lists its items in any order: an item the menu shows after a
// later-listed one is still found.
TEST_F(Menus, ItemsListedOutOfTheMenusOrderAreEachApplied) {
    Add({10, 11, 12, 13});
    // 13 is last in the menu, so a search that only went forward from it would miss the other
    // three.
    MenuBindings t = Table({{13, 0, {{0, kMenuActGray, 0}}},
                            {11, 0, {{0, kMenuActGray, 0}}},
                            {12, 0, {{0, kMenuActGray, 0}}},
                            {10, 0, {{0, kMenuActGray, 0}}}});
    Apply(t, {0, 0, 0});
    for (int id : {10, 11, 12, 13}) EXPECT_TRUE(Grayed(id)) << id;
}

TEST_F(Menus, TheKthSeparatorIsBoundByIdKAndComesBackInTheSecondPass) {
    Add({10, 0, 11, 0, 12});
    // The 2 is a count, not a command id: it means the second separator, at position 3. Once that
    // is gone the menu has only one separator left, so the item must be brought back from the
    // removed list.
    MenuBindings t = Table({{2, kMenuItemMayBeAbsent, {{0x0001, kMenuActRestore, 0}, {0, kMenuActRemove, 0}}}});
    Apply(t, {0, 0, 0});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 0, 11, 12}));
    Apply(t, {0x0001, 0, 0});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 0, 11, 0, 12}));
}

TEST_F(Menus, ASwapPairKeepsExactlyOneOfItsItemsAtOnePlace) {
    Add({10, 572, 573, 14});
    MenuBindings t = Table({{572, kMenuItemMayBeAbsent, {{0x8000, kMenuActSwap, 573}}}});
    // Both twins are present at first; MenuItemSwap looks for the one to hide at the given
    // position or just after it. In the later swaps the shown item is inserted exactly where the
    // hidden one was deleted.
    Apply(t, {0, 0, 0});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 572, 14}));
    Apply(t, {0, 0x8000, 0x8000});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 573, 14}));
    Apply(t, {0, 0, 0});
    EXPECT_EQ(Ids(), (std::vector<int>{10, 572, 14}));
}

TEST_F(Menus, ChecksAndRestoreDisabledFollowTheirConditions) {
    Add({628, 20});
    MenuBindings t = Table({{628, 0, {{0x0008, kMenuActCheck, 3}, {0, kMenuActUncheck, 0}}},
                            {20, kMenuItemMayBeAbsent, {{0, kMenuActRestoreDisabled, 0}}}});
    Apply(t, {0, 0, 0x0008});
    EXPECT_NE(GetMenuState(popup, 628, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Item 20 was never taken out, so the action must also disable an item that is already there.
    EXPECT_NE(GetMenuState(popup, 20, MF_BYCOMMAND) & MF_DISABLED, 0u);
    Apply(t, {0, 0, 0});
    EXPECT_EQ(GetMenuState(popup, 628, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(Menus, ATableWhoseOffsetsLeaveItIsRefused) {
    MenuBindings good = Table({{10, 0, {{0, kMenuActGray, 0}}}});
    std::vector<uint8_t> bytes = good.bytes;
    struct Case {
        uint32_t offset;
        uint16_t value;
    } cases[] = {{24, 200}, {26 + 8 + 6, 0x4000}, {26 + 16 + 8, 0x7000}, {26 + 16 + 2, 30}, {10, 8}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        bad[c.offset] = static_cast<uint8_t>(c.value);
        bad[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        MenuBindings t;
        EXPECT_NE(MenuBindingsFromBytes(bad.data(), static_cast<uint32_t>(bad.size()), &t), 0) << c.offset;
        EXPECT_FALSE(t.Loaded());
    }
}

TEST(MenuTables, EveryTableOfTheResourceLibraryLoadsAndTheFrameMenuBindsAllItsPopups) {
    HINSTANCE lib = LoadLibrary("QZWHEAP.DLL");
    // LoadLibrary reports errors as values below 32.
    ASSERT_GE(lib, 32u);
    for (uint16_t id : {420, 421, 422, 423, 424, 425, 440, 441, 442, 443, 444}) {
        MenuBindings t;
        EXPECT_EQ(MenuBindingsLoad(lib, id, &t), 0) << id;
        EXPECT_EQ(t.id, id);
    }
    MenuBindings base;
    ASSERT_EQ(MenuBindingsLoad(lib, 420, &base), 0);
    HMENU frame = LoadMenu(lib, MAKEINTRESOURCE(406));
    ASSERT_NE(frame, 0);
    // The bar and its 18 popups; the accelerator popup is not in the menu.
    EXPECT_EQ(MenuBindHandles(&base, frame, 0), 19);
    EXPECT_EQ(MenuBindingsLabel(base, GetSubMenu(frame, 0)), 500);
    EXPECT_EQ(MenuBindingsLabel(base, GetSubMenu(frame, 9)), 509);
    HMENU quick = LoadMenu(lib, MAKEINTRESOURCE(430));
    ASSERT_NE(quick, 0);
    MenuBindings common;
    ASSERT_EQ(MenuBindingsLoad(lib, 440, &common), 0);
    // The count includes the menu itself, so 6 means the root and five popups.
    EXPECT_EQ(MenuBindHandles(&common, quick, 0), 6);
    DestroyMenu(frame);
    DestroyMenu(quick);
    FreeLibrary(lib);
}

// Pinned positions are bits of a 32-bit mask, so 31 gives 0x80000000 and is the last one that
// fits.
TEST(MenuBar, PinningIgnoresPositionsFrom32Up) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MenuPinTest";
    RegisterClass(&wc);
    HMENU bar = CreateMenu();
    HWND frame = CreateWindow("MenuPinTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, bar, 0, nullptr);
    ASSERT_NE(frame, 0);
    MenuFrameSetup(frame, 0, bar, 0);   // no tables: the bar is still the frame's
    MenuBarPinItem(bar, 31, 1);
    MenuBarPinItem(bar, 32, 1);
    MenuBarPinItem(bar, 40, 1);
    EXPECT_EQ(MenuBarPinMask(), 0x80000000u);
    MenuBarPinItem(bar, 31, 0);
    EXPECT_EQ(MenuBarPinMask(), 0u);
    MenuFrameReset();
    // The bar goes with the window it is attached to, so it is not destroyed separately.
    DestroyWindow(frame);
}

// Disabling twice and enabling once leaves the bar disabled; the second enable releases it. The
// extra enable at the start must not count, or one enable too few would be needed later.
TEST(MenuBar, NestedDisablingNeedsAsManyEnables) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MenuNestTest";
    RegisterClass(&wc);
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_STRING, 1, "&A");
    AppendMenu(bar, MF_STRING, 2, "&B");
    HWND frame = CreateWindow("MenuNestTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, bar, 0, nullptr);
    MenuFrameSetup(frame, 0, bar, 0);
    EXPECT_EQ(MenuBarEnable(0, 0), 0);   // count 0: nothing
    EXPECT_EQ(MenuBarEnable(2, 0), 0);
    EXPECT_EQ(MenuBarEnable(2, 0), 0);
    EXPECT_EQ(MenuBarEnable(0, 0), 0);
    EXPECT_NE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_DISABLED, 0u);
    EXPECT_EQ(MenuBarEnable(0, 0), 0);
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_DISABLED, 0u);
    MenuFrameReset();
    DestroyWindow(frame);
}

}  // namespace
