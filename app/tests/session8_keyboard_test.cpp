// Pages with a range field, driven by a user who never touches the mouse:
// a block selected with Shift and the arrows, the page opened with Alt and
// the underlined letters, the range field reached by its own letter. A
// field that proposes the selection (Område > Navn, Stil > Numerisk format,
// and Område > Sorter with the range it sorted last) is emptied by Escape
// with the page left up, and a second Escape brings the proposal back; on
// Rediger > Finn og bytt ut an empty field stands for the selection. Tab and Shift+Tab step out of the field and back; Enter
// (or the page's letter for its button) does the work on the block only.
#include "app/tests/session_steps.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"

namespace {

struct KeyboardPages : SessionSteps {
    static std::string FieldText(HWND page, int id) {
        char text[128] = {};
        GetDlgItemText(page, id, text, sizeof text);
        return text;
    }
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    static std::string Shown(const char* cell) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), 9, kAlignRight, &t)
                   ? std::string(t.text, static_cast<size_t>(t.length))
                   : "";
    }
    // The people and their hours; a last row below the block that no page
    // may touch.
    struct Row {
        const char* who;
        int hours;
    };
    static constexpr Row kRows[] = {{"Per", 30}, {"Kari", 12}, {"Ola", 25}, {"Anne", 7}};
    void TypeAndSelect() {
        int r = 1;
        for (const Row& row : kRows) {
            GoTo("A" + std::to_string(r++));
            Entry(row.who, VK_RIGHT);
            Entry(std::to_string(row.hours));
        }
        GoTo("A5");
        Entry("Kari", VK_RIGHT);
        Entry("1");
        GoTo("A1");
        Shift(VK_RIGHT);
        for (int i = 0; i < 3; ++i) Shift(VK_DOWN);
    }
};

TEST_F(KeyboardPages, RangeFieldsByTheirLettersEscapeTwiceTabAndEnter) {
    struct Page_ {
        const char* caption;
        char popup;
        UINT item;
        char fieldLetter;
        int field;
        bool proposes;   // the field names the selection; else it stays empty, which stands for it
        std::function<void(KeyboardPages*)> prepare;   // a first use the page remembers
        std::function<void(KeyboardPages*)> work;      // with the proposal in the field
        std::function<void(KeyboardPages*)> check;   // after the page closed
    };
    const Page_ pages[] = {
        {"Navn", 'O', 641, 'O', 103, true, nullptr,
         [](KeyboardPages* t) {
             t->Alt('N');
             t->Type("timer");
             t->Press(VK_RETURN);
         },
         [](KeyboardPages*) {
             auto names = wstest::Names(FileCurrent());
             ASSERT_EQ(names.count("TIMER") + names.count("timer"), 1u);
             EXPECT_EQ(names.count("TIMER") ? names["TIMER"] : names["timer"], "0:0:0..0:1:3");
         }},
        // The sort page proposes the data range and keys it sorted last.
        {"Sorter", 'O', 638, 'D', 101, true,
         [](KeyboardPages* t) {
             t->PickById('O', 638);
             t->Alt('D');
             t->Type("a1..b4");
             t->Alt('O');   // Nøkkelområde: the names, falling
             t->Type("a1");
             t->Alt('F');
             t->Press(VK_RETURN);
         },
         [](KeyboardPages* t) { t->Press(VK_RETURN); },
         [](KeyboardPages*) {
             std::vector<Row> want(std::begin(kRows), std::end(kRows));
             std::sort(want.begin(), want.end(),
                       [](const Row& a, const Row& b) { return std::string(a.who) > std::string(b.who); });
             for (size_t i = 0; i < want.size(); ++i) {
                 std::string r = std::to_string(i + 1);
                 EXPECT_EQ(At(("A" + r).c_str()), std::string("L'") + want[i].who) << r;
                 EXPECT_EQ(At(("B" + r).c_str()), "N" + std::to_string(want[i].hours)) << r;
             }
             EXPECT_EQ(At("A5"), "L'Kari") << "the row below the block stays";
         }},
        {"Numerisk format", 'S', 585, 'O', 105, true, nullptr,
         [](KeyboardPages* t) {
             t->Alt('F');   // the list: Fast
             t->Press(VK_HOME);
             t->Press(VK_DOWN, 2);
             t->Alt('D');
             t->Press(VK_BACK);
             t->Type("1");
             t->Press(VK_RETURN);
         },
         [](KeyboardPages*) {
             EXPECT_EQ(Shown("B1"), "30.0");
             EXPECT_EQ(Shown("B4"), "7.0");
             EXPECT_EQ(Shown("B5"), "1") << "below the block";
         }},
        {"Finn og bytt ut", 'R', 562, 'O', 105, false, nullptr,
         [](KeyboardPages* t) {
             HWND page = t->Page();
             t->Alt('S');
             t->Type("Kari");
             t->Alt('M');
             t->Type("Karin");
             if (SendDlgItemMessage(page, 112, BM_GETCHECK, 0, 0) != 1) t->Alt('T');
             if (SendDlgItemMessage(page, 113, BM_GETCHECK, 0, 0) != 1) t->Alt('L');
             t->Alt('B');
         },
         [](KeyboardPages*) {
             EXPECT_EQ(At("A2"), "L'Karin");
             EXPECT_EQ(At("A5"), "L'Kari") << "outside the range";
         }},
    };
    for (const Page_& p : pages) {
        SCOPED_TRACE(p.caption);
        if (p.prepare) {
            TypeAndSelect();
            p.prepare(this);
            ASSERT_EQ(Page(), 0) << ErrorBoxText();
        }
        TypeAndSelect();
        PickById(p.popup, p.item);
        HWND page = Page();
        ASSERT_NE(page, 0);
        ASSERT_EQ(Text(page), p.caption);
        HWND field = GetDlgItem(page, p.field);
        Alt(p.fieldLetter);
        EXPECT_EQ(GetFocus(), field) << "the field's letter";
        const std::string proposal = FieldText(page, p.field);
        if (p.proposes) {
            EXPECT_NE(Lower(proposal).find("a1"), std::string::npos) << proposal;
            EXPECT_NE(Lower(proposal).find("b4"), std::string::npos) << proposal;
            Press(VK_ESCAPE);
            ASSERT_EQ(Page(), page) << "the first Escape stays in the page";
            EXPECT_EQ(FieldText(page, p.field), "");
            Press(VK_ESCAPE);
            ASSERT_EQ(Page(), page) << "the second Escape too";
            EXPECT_EQ(FieldText(page, p.field), proposal);
        } else {
            EXPECT_EQ(proposal, "") << "an empty field stands for the selection";
        }

        // Tab leaves the field with its proposal, Shift+Tab comes back.
        Press(VK_TAB);
        EXPECT_NE(GetFocus(), field);
        EXPECT_EQ(Page(), page);
        Shift(VK_TAB);
        EXPECT_EQ(GetFocus(), field);
        EXPECT_EQ(FieldText(page, p.field), proposal);
        if (p.item == 562) Shot("session8_keyboard_find.png");

        p.work(this);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        p.check(this);
        if (HasFatalFailure()) return;
        // A clean sheet for the next page.
        GoTo("A1");
        for (int i = 0; i < 5; ++i) {
            Press(VK_DELETE);
            Press(VK_RIGHT);
            Press(VK_DELETE);
            Press(VK_LEFT);
            Press(VK_DOWN);
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
}

}  // namespace
