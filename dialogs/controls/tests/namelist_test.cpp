// The name list on a page of its partners: a double-click on a name moves
// the focus to OK, on a file entry it opens that file's names, with no
// item it only beeps; accepting is a double-click; and in the list that
// fills its partners, every change of the selection writes the item's
// prefixed name into the name field and its range text into the range
// field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/controls/tests/page_fixture.h"
#include "dialogs/hooks.h"

namespace {

using pagefixture::Control;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
enum : uint16_t { kNames, kName, kRange, kOk };

int g_beeps = 0;
int g_opened = -1;
std::vector<std::string> g_names;

std::vector<Control> Controls(uint32_t behaviour) {
    return {
        {kSlotNameList, 101, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 8, 100, 60,
         0x5, behaviour},
        {kSlotEdit, 102, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 120, 8, 80, 12, 0x0F12},
        {kSlotEdit, 103, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 120, 24, 80, 12, 0x10},
        {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 44, 40, 14},
    };
}

struct NameList : pagefixture::Page {
    virtual uint32_t Behaviour() { return 0; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(Controls(Behaviour()), kNames, 210, 80));
        // The list's siblings are the two fields; OK is its default button.
        DlgWr16(Object(kNames), kObjSiblings, pagefixture::ObjectAt(kName));
        DlgWr8(Object(kNames), kObjSiblingCount, 2);
        DlgWr16(Object(kNames), kObjDefaultLink, pagefixture::ObjectAt(kOk));
        DlgHooks hooks{};
        hooks.beep = [] { ++g_beeps; };
        DlgHooksSet(hooks);
        g_beeps = 0;
        g_opened = -1;
        g_names = {"INNTEKT", "KOSTNAD", "<<BUDSJETT.WK>>"};
        NameListServices s;
        // Item 2 is a file entry; the others name ranges of another file.
        s.itemRecord = [](DlgFar, uint16_t index, uint16_t, NameListItem* out) -> int16_t {
            if (index >= g_names.size()) return -1;
            std::snprintf(out->name, sizeof out->name, "%s", g_names[index].c_str());
            out->kind = index == 2 ? kNameListFileEntry : 0;
            std::snprintf(out->prefix, sizeof out->prefix, "<<ARKIV.WK>>");
            std::snprintf(out->range, sizeof out->range, "A:B%u..A:C%u", index + 1u, index + 5u);
            return 0;
        };
        s.openEntry = [](DlgFar, uint16_t index) -> int16_t {
            g_opened = index;
            return 0;
        };
        NameListServicesSet(s);
        for (const std::string& n : g_names) Add(n.c_str());
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    void TearDown() override {
        NameListServicesSet(NameListServices{});
        pagefixture::Page::TearDown();
    }
    void Add(const char* t) { DlgSend(Object(kNames), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText(t)); }
    void Choose(int16_t i) { DlgSend(Object(kNames), 0, LB_SETCURSEL, 0, static_cast<uint16_t>(i), 0); }
    int16_t Notice(uint16_t n) { return DlgSend(Object(kNames), 0, kDlgMsgNotify, 0, n, 0); }
    std::string Field(uint16_t i) {
        char text[200] = {};
        UserRunUntilIdle();
        GetWindowText(pagefixture::Page::Item(i), text, sizeof text);
        return text;
    }
};

TEST_F(NameList, ADoubleClickOnANameMovesTheFocusToOk) {
    SetFocus(Item(kNames));
    Choose(1);
    EXPECT_EQ(Notice(2), 0);
    UserRunUntilIdle();
    EXPECT_EQ(GetFocus(), Item(kOk));
    EXPECT_EQ(g_opened, -1);
}

TEST_F(NameList, ADoubleClickWithNoItemOnlyBeeps) {
    SetFocus(Item(kNames));
    Choose(-1);
    EXPECT_EQ(Notice(2), 0);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(GetFocus(), Item(kNames)) << "the focus stays";
    DlgSend(Object(kNames), 0, LB_RESETCONTENT, 0, 0, 0);
    EXPECT_EQ(Notice(2), 0);
    EXPECT_EQ(g_beeps, 2) << "an empty list beeps too";
}

TEST_F(NameList, ADoubleClickOnAFileEntryOpensThatFilesNames) {
    SetFocus(Item(kNames));
    Choose(2);
    EXPECT_EQ(Notice(2), 0);
    EXPECT_EQ(g_opened, 2);
    EXPECT_EQ(GetFocus(), Item(kNames)) << "the list stays to choose from";
}

TEST_F(NameList, AcceptingChoosesAsADoubleClickDoes) {
    SetFocus(Item(kNames));
    Choose(0);
    EXPECT_EQ(DlgSend(Object(kNames), 0, 2065, 0, 0, 0), 0);
    UserRunUntilIdle();
    EXPECT_EQ(GetFocus(), Item(kOk));
}

struct FillingNameList : NameList {
    uint32_t Behaviour() override { return 0x04; }
};

TEST_F(FillingNameList, EveryChangeOfTheSelectionWritesThePrefixedNameIntoTheNameField) {
    Choose(1);
    Notice(7);
    EXPECT_EQ(Field(kName), "<<ARKIV.WK>>KOSTNAD");
    EXPECT_EQ(Field(kRange), "<<ARKIV.WK>>KOSTNAD") << "0x10 is one of the name fields' bits";
    Choose(2);
    Notice(7);
    EXPECT_EQ(Field(kName), "<<BUDSJETT.WK>>") << "a file entry is its name alone";
    // A double-click in this list chooses nothing by itself.
    SetFocus(Item(kNames));
    Notice(2);
    EXPECT_EQ(g_opened, -1);
}

}  // namespace
