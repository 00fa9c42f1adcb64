// A price list styled with the Stil pages over blocks the user selects
// with the mouse: a number format for the prices, a larger serif font for
// the headings, alignment (centred at the foot of the row, a label wrapped
// in its cell), lines round every cell, the inputs opened for entry, a wider
// column and the rows fitted to their fonts. Saved, closed and opened again,
// the attribute words, the widths and heights and the pixels of the block
// are what they were; through the previous family, all but the fonts.
#include "app/tests/session_files_steps.h"

#include "display/paint/celltext.h"
#include "display/select/selection.h"
#include "files/dialogs/filedlg.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "platform/screen/testapi.h"

namespace {

struct StylePages : FileSessionSteps {
    void Down(POINT p) {
        HeadlessPostMouseMove(p.x, p.y);
        HeadlessPostMouseButton(0, true, p.x, p.y);
        main.RunUntilIdle();
    }
    void MoveTo(POINT p) {
        HeadlessPostMouseMove(p.x, p.y);
        main.RunUntilIdle();
    }
    void Up(POINT p) {
        HeadlessPostMouseButton(0, false, p.x, p.y);
        main.RunUntilIdle();
    }
    // A block selected by a drag from one cell to another.
    void Select(const char* from, const char* to) {
        Down(CellMiddle(from));
        MoveTo(CellMiddle(to));
        Up(CellMiddle(to));
        RangeRecord sel{};
        ASSERT_NE(SelListCurrent(&sel), 0);
        ASSERT_EQ(sel.start, testsupport::CellAt(from));
        ASSERT_EQ(sel.end, testsupport::CellAt(to));
    }
    // A Stil item by its letter; the page it opens, whose range field
    // proposes the selected block or, left empty, stands for it.
    HWND Open(char item, const char* caption, int rangeId, const char* proposed = "") {
        Pick('S', item);
        HWND page = Page();
        EXPECT_NE(page, 0) << caption;
        if (page == 0) return 0;
        EXPECT_EQ(Text(page), caption);
        char text[80] = {};
        GetDlgItemText(page, rangeId, text, sizeof text);
        EXPECT_EQ(std::string(text), proposed) << caption;
        return page;
    }
    // The entry of a list of the page whose text holds a piece; -1 when none.
    static int ListIndex(HWND page, int id, const std::string& piece) {
        HWND list = GetDlgItem(page, id);
        std::string all;
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[80] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            if (std::string(item).find(piece) != std::string::npos) return i;
            all += std::string(item) + " | ";
        }
        ADD_FAILURE() << piece << " not among " << all;
        return -1;
    }
    // The pointer away from the block, with the keys (the pane keeps A1 at
    // its corner).
    void PointerToD8() {
        Press(VK_HOME);
        Press(VK_RIGHT, 3);
        Press(VK_DOWN, 7);
    }
    static std::string Shown(const char* cell) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), 14, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length))
                                                                  : "";
    }
    static int Width(int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, 0, &v) && v.widths != nullptr ? v.widths[column] : -1;
    }
    // What a save must keep besides the cells: widths and heights.
    static std::string Layout() {
        std::string s;
        for (int c = 0; c < 4; ++c) s += "w" + std::to_string(Width(c)) + " ";
        for (int r = 0; r < 6; ++r) s += "h" + std::to_string(RowHeightGet(0, r) & 0xFF) + " ";
        return s;
    }
};

TEST_F(StylePages, APriceListStyledFromTheStilPagesSurvivesBothFamilies) {
    Entry("Vare", VK_RIGHT);
    Entry("Pris", VK_RIGHT);
    Entry("Antall");
    GoTo("A2");
    for (const char* row : {"Br\xF8" "d", "Sm\xF8r", "K\xE5l"}) Entry(row, VK_DOWN);
    Entry("Prisene gjelder fra mandag");
    GoTo("B2");
    for (const char* v : {"32.5", "1249", "0.75"}) Entry(v, VK_DOWN);
    GoTo("C2");
    for (const char* v : {"2", "1", "10"}) Entry(v, VK_DOWN);

    Press(VK_HOME);
    // Prices in the comma form with two decimals.
    Select("B2", "B4");
    HWND page = Open('N', "Numerisk format", 105, "B2..B4");
    ASSERT_NE(page, 0);
    int comma = ListIndex(page, 101, "Tusenskille og");
    ASSERT_GE(comma, 0);
    Press(VK_HOME);
    Press(VK_DOWN, comma);
    Alt('D');
    Press(VK_BACK);
    Type("2");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Shown("B3"), "1,249.00");
    EXPECT_EQ(Shown("B4"), "0.75");

    // The headings in a 14-point serif, bold and italic.
    Select("A1", "C1");
    page = Open('S', "Skrift og attributter", 105);
    ASSERT_NE(page, 0);
    SetFocus(GetDlgItem(page, 101));
    SetDlgItemText(page, 101, "");
    Type("Times New Roman");
    Alt('T');
    SetDlgItemText(page, 103, "");
    Type("14");
    Choose('F');
    Choose('K');
    Shot("s6_style_font_page.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // Centred at the foot of their row; the note wrapped in its cell.
    page = Open('J', "Justering", 101);
    ASSERT_NE(page, 0);
    Choose('M');
    Choose('U');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ClickCell("A5");
    page = Open('J', "Justering", 101);
    ASSERT_NE(page, 0);
    // Only text placed left, right or centred wraps.
    Choose('V');
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // Lines round every cell of the list.
    Select("A1", "C4");
    page = Open('L', "Linjer og farger", 101);
    ASSERT_NE(page, 0);
    Choose('A');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // The counts opened for entry.
    Select("C2", "C4");
    PickById('S', 597);
    page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Beskyttelse");
    Alt('P');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // Column A wider; the rows fitted to their fonts and the wrapped note.
    ColumnWidth(16, "a1");
    Select("A1", "A5");
    PickById('S', 596);
    page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Radh\xF8yde");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    PointerToD8();
    const ModelText before = ModelText::Now();
    const std::string layout = Layout();
    const std::vector<uint32_t> pixels = BlockPixels(3, 5);
    Shot("s6_style_before.png");
    EXPECT_GT(RowHeightGet(0, 0) & 0xFF, RowHeightGet(0, 1) & 0xFF) << "the headings' row grew with their font";

    // The previous family keeps the cells' formats, lines, widths and
    // heights; its fonts would travel in a companion file, which is not
    // written, so only the current family is compared pixel for pixel.
    struct Case {
        const char* saveAs;
        const char* reopen;
        bool pixels;
    };
    for (const Case& c : {Case{"priser", "priser.cw4", true}, Case{"priser.cw3", "priser.cw3", false}}) {
        const char* name = c.saveAs;
        SCOPED_TRACE(name);
        SaveAs(name);
        ASSERT_EQ(Dialog(), 0) << Caption(Dialog()) << " " << ErrorBoxText();
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        OpenTyped(c.reopen);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        PointerToD8();
        Shot(std::string("s6_style_after_") + name + ".png");
        EXPECT_EQ(ModelText::Now(), before);
        EXPECT_EQ(Layout(), layout);
        if (c.pixels) {
            EXPECT_TRUE(BlockPixels(3, 5) == pixels) << "the block looks as it did";
        }
    }
}

}  // namespace
