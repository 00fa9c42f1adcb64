// What the pages with a range field propose as they open from the menus:
// the block the user selected, or the cell pointer's cell when nothing is
// selected; and Stil > Kolonnebredde proposes the width the columns have.
#include <string>

#include "app/tests/session23_steps.h"

namespace {

struct Proposals : EditingSession {
    static std::string Field(HWND page, int id) {
        char text[128] = {};
        GetDlgItemText(page, id, text, sizeof text);
        std::string s = text;
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Opens a page from its menu and reads a field, then leaves it.
    std::string Proposed(char popup, UINT item, const char* caption, int field) {
        PickById(popup, item);
        HWND page = Page();
        EXPECT_NE(page, 0) << caption;
        if (page == 0) return "(no page)";
        EXPECT_EQ(Text(page), caption);
        std::string text = Field(page, field);
        ClickControl(IDCANCEL);
        EXPECT_EQ(Page(), 0) << caption;
        return text;
    }
};

struct RangePage {
    const char* caption;
    char popup;
    UINT item;
    int field;
};

const RangePage kRangePages[] = {
    {"Navn", 'O', 641, 103},
    {"Sorter", 'O', 638, 101},
    {"Fyll ut", 'O', 636, 101},
    {"Numerisk format", 'S', 585, 105},
    {"Sett inn", 'R', 560, 103},
};

TEST_F(Proposals, RangeFieldsOpenOnTheSelectionOrElseThePointersCell) {
    for (const RangePage& p : kRangePages) {
        SCOPED_TRACE(p.caption);
        Select("B2", 1, 2);
        const std::string block = Proposed(p.popup, p.item, p.caption, p.field);
        EXPECT_NE(block.find("b2"), std::string::npos) << block;
        EXPECT_NE(block.find("c4"), std::string::npos) << block;

        GoTo("D7");   // moving on drops the selection
        const std::string cell = Proposed(p.popup, p.item, p.caption, p.field);
        EXPECT_NE(cell.find("d7"), std::string::npos) << cell;
        EXPECT_EQ(cell.find(".."), std::string::npos) << cell;
    }
}

// Sorter proposes the data range it sorted last over the selection.
TEST_F(Proposals, SorterProposesTheRangeItSortedLast) {
    const char* rows[][2] = {{"Per", "3"}, {"Kari", "1"}, {"Ola", "2"}};
    for (int r = 0; r < 3; ++r) {
        GoTo("A" + std::to_string(r + 1));
        Entry(rows[r][0], VK_RIGHT);
        Entry(rows[r][1]);
    }
    PickById('O', 638);
    ASSERT_NE(Page(), 0);
    Alt('D');
    Type("a1..b3");
    Alt('O');
    Type("b1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(At("A1"), "L'Kari");

    Select("D5", 1, 1);
    const std::string kept = Proposed('O', 638, "Sorter", 101);
    EXPECT_NE(kept.find("a1"), std::string::npos) << kept;
    EXPECT_NE(kept.find("b3"), std::string::npos) << kept;
}

TEST_F(Proposals, KolonnebreddeProposesTheWidthOfTheColumns) {
    ColumnWidth(14, "C1");
    ColumnWidth(14, "D1");
    struct Case {
        const char* first;
        int right;
        const char* width;   // "" where the columns differ
    } cases[] = {
        {"A3", 0, "9"},     // the default width
        {"C3", 0, "14"},
        {"C3", 1, "14"},    // both set alike
        {"B3", 1, ""},      // 9 and 14
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " and " + std::to_string(c.right) + " right");
        Select(c.first, c.right, 0);
        EXPECT_EQ(Proposed('S', 595, "Kolonnebredde", 101), c.width);
    }
    // The proposal is the field's text: Enter keeps it, and with another
    // range typed that range takes the proposed width.
    GoTo("C3");
    PickById('S', 595);
    ASSERT_NE(Page(), 0);
    Alt('O');
    Type("f1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    GoTo("F3");
    EXPECT_EQ(Proposed('S', 595, "Kolonnebredde", 101), "14");
}

}  // namespace
