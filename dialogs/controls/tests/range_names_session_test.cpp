// A user puts a range name into a range field with the name key: Område >
// Navn, F3 in the range field brings up the file's range names over the
// page, the name picked there with OK goes into the field and the page
// makes the new name for that range. Cancel or Escape in the names page
// leaves the field as it was. In a field of several ranges the name takes
// the place of the range under the caret only. When the focus leaves a
// field its text is committed: a range of whole columns is written back in
// its own form, any other text stays as typed, and a range of another file
// has the page's other fields write theirs out in full. Sorter takes both
// its ranges from the names page with the mouse alone.
#include <map>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "dialogs/controls/controls.h"

namespace {

constexpr int kNameField = 101;
constexpr int kRangeField = 103;
constexpr int kNamesList = 101;
// The names page's title as the window holds it (Windows set).
constexpr const char* kNamesTitle = "Omr\xE5" "denavn";

struct RangeNames : SessionSteps {
    static std::string NameRangeNow(const char* name) {
        std::map<std::string, std::string> names = ModelText::Now().names;
        return names.count(name) != 0 ? names[name] : "";
    }
    std::string Field() { return Text(GetDlgItem(navn, kRangeField)); }
    // Område > Navn with a typed name, the focus in the range field.
    void OpenNaming(const std::string& name) {
        Pick('O', 'N');
        navn = Page();
        ASSERT_NE(navn, 0);
        ASSERT_EQ(Text(navn), "Navn");
        Type(name);
        Alt('O');
    }
    // The items of the names page's list.
    std::vector<std::string> Listed() {
        std::vector<std::string> items;
        HWND list = GetDlgItem(Page(), kNamesList);
        LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char item[64] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            items.push_back(item);
        }
        return items;
    }
    // A click on an item of the names page's list.
    void ClickItem(int index) {
        HWND list = GetDlgItem(Page(), kNamesList);
        RECT r{};
        ASSERT_NE(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)), LB_ERR);
        POINT p{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
        ClientToScreen(list, &p);
        main.Click(p.x, p.y);
    }
    // The toolkit's object of Navn's range field.
    DlgFar FieldObject() {
        return static_cast<DlgFar>(SendMessage(GetDlgItem(navn, kRangeField), kDlgMsgButtonObject, 0, 0));
    }
    HWND navn = 0;
};

TEST_F(RangeNames, TheNameKeyShowsTheFilesNamesAndThePickedOneGoesIntoTheField) {
    NameRange("inntekt", "b2..b4");
    NameRange("utgift", "c2..c4");

    OpenNaming("sum");
    EXPECT_EQ(Field(), "A1") << "the page proposes the cell pointer's cell";
    Press(VK_F3);
    HWND names = Page();
    ASSERT_NE(names, navn) << "the names page comes up over Navn";
    ASSERT_EQ(Text(names), kNamesTitle);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"INNTEKT", "UTGIFT"}));
    EXPECT_FALSE(IsWindowEnabled(navn)) << "Navn waits under it";
    Press(VK_DOWN, 2);
    Shot("pages_range_names.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), navn) << "back on Navn";
    EXPECT_TRUE(IsWindowEnabled(navn));
    EXPECT_EQ(Field(), "UTGIFT") << "the name picked in place of the proposal";
    Shot("pages_range_names_picked.png");

    // Tab away and OK: the new name stands for the range of the one picked.
    Press(VK_TAB);
    EXPECT_EQ(Field(), "UTGIFT") << "a name stays a name as the focus leaves";
    ClickControl(IDOK);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRangeNow("SUM"), "0:2:1..0:2:3") << "C2..C4";
}

TEST_F(RangeNames, CancelOrEscapeInTheNamesPageLeavesTheFieldAsItWas) {
    NameRange("inntekt", "b2..b4");
    OpenNaming("del");
    Type("d1..d3");
    ASSERT_EQ(Field(), "d1..d3");
    for (int how : {0, 1}) {
        Press(VK_F3);
        ASSERT_EQ(Text(Page()), kNamesTitle) << how;
        Press(VK_DOWN);
        if (how == 0) {
            Press(VK_ESCAPE);
        } else {
            ClickControl(IDCANCEL);
        }
        ASSERT_EQ(Page(), navn) << how << ": only the names page went";
        EXPECT_EQ(Field(), "d1..d3") << how;
    }
    // OK with no name picked changes nothing either.
    Press(VK_F3);
    ASSERT_EQ(Text(Page()), kNamesTitle);
    ClickControl(IDOK);
    ASSERT_EQ(Page(), navn);
    EXPECT_EQ(Field(), "d1..d3");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRangeNow("DEL"), "0:3:0..0:3:2") << "D1..D3";
}

// No page of the program lists ranges in one field yet, nor takes the name
// key as Tab; Navn's range field is switched into each while it is up.
TEST_F(RangeNames, InAFieldOfSeveralRangesTheNameReplacesTheRangeUnderTheCaret) {
    NameRange("inntekt", "b2..b4");
    OpenNaming("liste");
    DlgFar field = FieldObject();
    ASSERT_NE(field, 0u);
    uint32_t behaviour = DlgRd32(field, kObjBehaviour);
    DlgWr32(field, kObjBehaviour, behaviour | 0x02);
    Press(VK_DELETE);
    Type("a1..a2;c5;e7");
    Press(VK_HOME);
    Ctrl(VK_RIGHT);
    Press(VK_F3);
    ASSERT_EQ(Text(Page()), kNamesTitle);
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(Page(), navn);
    EXPECT_EQ(Field(), "a1..a2;INNTEKT;e7") << "only the range under the caret";
    DlgWr32(field, kObjBehaviour, behaviour);
    ClickControl(IDCANCEL);
    EXPECT_EQ(Page(), 0);
}

TEST_F(RangeNames, AFieldThatTakesTheNameKeyAsTabMovesOn) {
    NameRange("inntekt", "b2..b4");
    OpenNaming("neste");
    DlgFar field = FieldObject();
    ASSERT_NE(field, 0u);
    uint32_t behaviour = DlgRd32(field, kObjBehaviour);
    DlgWr32(field, kObjBehaviour, behaviour | 0x04);
    Press(VK_F3);
    EXPECT_EQ(Page(), navn) << "no names page";
    EXPECT_NE(GetFocus(), GetDlgItem(navn, kRangeField)) << "the focus moved on";
    Type("x");
    EXPECT_EQ(Field(), "A1");
    DlgWr32(field, kObjBehaviour, behaviour);
    ClickControl(IDCANCEL);
    EXPECT_EQ(Page(), 0);
}

// Whole columns typed in any form are written back in the field's own form
// as the focus leaves; other texts stay as typed.
TEST_F(RangeNames, LeavingTheFieldCommitsItsText) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"c1..c8192", "C1..C8192"},
        {"c8192..c1", "C1..C8192"},
        {"b2..c3", "b2..c3"},
        {"ikke noe", "ikke noe"},
    };
    for (const Case& c : cases) {
        OpenNaming("kol");
        Press(VK_DELETE);
        Type(c.typed);
        Press(VK_TAB);
        EXPECT_EQ(Field(), c.shown) << c.typed;
        EXPECT_TRUE(Pointer("A1")) << c.typed;
        ClickControl(IDCANCEL);
        ASSERT_EQ(Page(), 0);
    }

    // A click on another control commits too; the name made is the column's.
    OpenNaming("kol");
    Type("c8192..c1");
    ClickControl(kNameField);
    EXPECT_EQ(Field(), "C1..C8192");
    Shot("pages_name_committed.png");
    ClickControl(IDOK);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRangeNow("KOL"), "0:2:0..0:2:8191");

    // Pointing ends as the click takes the focus: the range pointed stays,
    // the cell pointer is back where it was.
    OpenNaming("pekt");
    ClickControl(kRangeField + 50);
    Press(VK_DOWN, 2);
    EXPECT_TRUE(Pointer("A3"));
    ClickControl(kNameField);
    EXPECT_EQ(Field(), "A1..A3");
    EXPECT_TRUE(Pointer("A1"));
    ClickControl(IDOK);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRangeNow("PEKT"), "0:0:0..0:0:2");
}

// Område > Sorter driven with the mouse: each range field takes a name
// picked from the names page by a click and OK, and the sort goes by them.
TEST_F(RangeNames, TheSortPageTakesItsRangesFromTheNamesPage) {
    Entry("3", VK_DOWN);
    Entry("1", VK_DOWN);
    Entry("2", VK_DOWN);
    NameRange("tall", "a1..a3");
    Pick('O', 'O');
    HWND sorter = Page();
    ASSERT_NE(sorter, 0);
    ASSERT_EQ(Text(sorter), "Sorter");
    for (int field : {101, 102}) {
        ClickControl(field);
        Press(VK_F3);
        ASSERT_EQ(Text(Page()), kNamesTitle) << field;
        ClickItem(0);
        ClickControl(IDOK);
        ASSERT_EQ(Page(), sorter) << field;
        EXPECT_EQ(Text(GetDlgItem(sorter, field)), "TALL") << field;
    }
    Shot("pages_sort_names.png");
    ClickControl(IDOK);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Value("A1"), "N1");
    EXPECT_EQ(Value("A2"), "N2");
    EXPECT_EQ(Value("A3"), "N3");
}

// A range of another file in one field of a page makes the page's other
// single-range fields commit theirs again, written out in full.
TEST_F(RangeNames, ARangeInAnotherFileHasTheOtherFieldsWriteTheirsOut) {
    SaveAs("kilde");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    NewFile();
    Pick('O', 'T');
    HWND page = Page();
    ASSERT_NE(page, 0);
    Alt('T');
    Type("b2");
    Alt('F');
    Type("<<KILDE.CW4>>a1..a2");
    Press(VK_TAB);
    EXPECT_EQ(Text(GetDlgItem(page, 101)), "<<D:\\KILDE.CW4>>A:A1..A:A2");
    EXPECT_EQ(Text(GetDlgItem(page, 103)), "A:B2") << "the sheet written out";
    Shot("pages_transpose_other_file.png");
    ClickControl(IDCANCEL);
    EXPECT_EQ(Page(), 0);
}

}  // namespace
