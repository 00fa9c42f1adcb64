// The edit, style and range pages on the running program: opened from
// their menus, typed into, moved through with Tab and the underlined
// letters, clicked, and ended with Enter or Escape, and what their commands
// did to the worksheet. The worksheet kind hands a page's command entry to
// the frame's dialog actions with the controls the entry lists, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/menus/menus.h"
#include "commands/glue/tests/page_fixture.h"
#include "dialogs/menus/tests/running_program.h"
#include "dialogs/object/object.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/names/rangenames.h"
#include "model/views/collayout.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

using pagetest::g_commands;

// The commands a page sends to the frame are collected in g_commands, so a test can check both
// what happened to the worksheet and which command did it.
struct RangePages : pagetest::PageTest {
    using PageTest::Open;
    // A page from its menu item by the popup's and the item's letters; with
    // no item letter the page's menu command runs.
    HWND Open(uint16_t page, char popup, char item) {
        // The braces make a string of the two letters. With round brackets the first letter would
        // be taken as a count of copies of the second.
        return PageTest::Open(page, item != 0 ? std::string{popup, item} : std::string());
    }
    // Both ends of the sheet range belong to the file, so a file with one sheet gives 1.
    static int Sheets() {
        int first = 0, last = 0;
        FileSheetRange(FileCurrent(), &first, &last);
        return last - first + 1;
    }
};

TEST_F(RangePages, InsertPutsRowsAtTheTypedRangeOrSheetsBehindIt) {
    // The label is the marker for both halves of the test: two rows put in at A1..A2 push it from
    // B2 to B4, and new sheets behind it must leave it there.
    testsupport::Enter("B2", "'maal");
    HWND dialog = Open(560, 'R', 'S');
    EXPECT_EQ(Text(dialog), "Sett inn");
    // The range field proposes the cell pointer's cell and the page steps
    // on from it to the choice.
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "A1");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 111)) << "on from the proposed range";
    EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 1) << "rows are chosen to start with";
    Screenshot("range_insert_page.png");
    // The focus has already moved on, so the letter goes back to the range field, where the typing
    // replaces the proposed cell.
    Alt('O');
    Type("a1..a2");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(At("B4"), "L'maal");

    // Sheets by the mouse, a count, and "&Etter" by its letter.
    dialog = Open(560, 'R', 'S');
    Click(dialog, 112);
    EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 0) << "one choice of the three";
    Alt('N');
    Type("2");
    Click(dialog, 113);
    EXPECT_EQ(SendDlgItemMessage(dialog, 113, BM_GETCHECK, 0, 0), 1);
    Click(dialog, IDOK);
    EXPECT_TRUE(Closed());
    // Two sheets added to the one the file started with.
    EXPECT_EQ(Sheets(), 3);
    EXPECT_EQ(At("A:B4"), "L'maal") << "the new sheets went behind";
    // Rows and sheets are the same command twice; the difference lies in the controls handed over
    // with it.
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1737, 1737}));
}

TEST_F(RangePages, DeleteTakesTheChosenColumnsAndEscapeChangesNothing) {
    testsupport::Enter("C1", "5");
    // An item letter of 0 opens the page by its menu command instead of by keys in the menu.
    HWND dialog = Open(561, 'R', 0);
    EXPECT_EQ(Text(dialog), "Slett");
    Screenshot("range_delete_page.png");
    Type("a1");
    // The first Escape empties the range typed, the second cancels.
    Press(VK_ESCAPE, 2);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(At("C1"), "N5");
    // A page that is cancelled sends no command at all.
    EXPECT_TRUE(g_commands.empty());

    dialog = Open(561, 'R', 0);
    Type("a1..b1");
    // The letter goes to the choice, Space takes it.
    Alt('K');
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 110));
    Type(" ");
    EXPECT_EQ(SendDlgItemMessage(dialog, 110, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 0);
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // Columns A and B are gone, so the number from C1 now stands in A1.
    EXPECT_EQ(At("A1"), "N5");
}

TEST_F(RangePages, FindShowsTheMatchAndReplaceChangesEveryOne) {
    testsupport::Enter("A1", "'eple");
    testsupport::Enter("A3", "'eple og eple");
    HWND dialog = Open(562, 'R', 0);
    EXPECT_EQ(Text(dialog), "Finn og bytt ut");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
    Type("og");
    Screenshot("range_find_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // "og" is found in A3 alone, and finding it moves the cell pointer there.
    EXPECT_EQ(CellPointerGet(), CellAt("A3"));

    dialog = Open(562, 'R', 0);
    Type("eple");
    Press(VK_TAB);
    Type("plomme");
    Alt('O');
    Type("a1..a5");
    Click(dialog, 113);
    Click(dialog, 106);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(At("A1"), "L'plomme");
    // Both matches in the same cell are replaced, not just the first.
    EXPECT_EQ(At("A3"), "L'plomme og plomme");
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1618, 1619}));
}

TEST_F(RangePages, ColumnWidthIsTypedOrFittedByItsButtons) {
    // Read before anything is changed, to compare with when the last button puts the width back.
    int standard = Width("B1");
    HWND dialog = Open(595, 'S', 'K');
    EXPECT_EQ(Text(dialog), "Kolonnebredde");
    Screenshot("range_width_page.png");
    Type("15");
    Press(VK_TAB);
    Type("b1..c1");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Width("B1"), 15);
    EXPECT_EQ(Width("C1"), 15);

    testsupport::Enter("B3", "'tolv tegn her");
    dialog = Open(595, 'S', 'K');
    Alt('O');
    Type("b1..b9");
    // This button runs its own command and closes the page, with the range field already filled
    // in.
    Click(dialog, 105);
    EXPECT_TRUE(Closed());
    // The text has 13 characters without its label prefix, and the fitted width is one more.
    EXPECT_EQ(Width("B1"), 14);

    dialog = Open(595, 'S', 'K');
    Alt('O');
    Type("c1");
    Alt('S');   // the button's letter presses it
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Width("C1"), standard);
}

TEST_F(RangePages, ProtectionAndRowHeightPagesWorkOnTheirRange) {
    HWND dialog = Open(597, 'S', 'B');
    EXPECT_EQ(Text(dialog), "Beskyttelse");
    Screenshot("range_protection_page.png");
    Type("b2..b3");
    Click(dialog, 102);
    EXPECT_TRUE(Closed());
    // Cells start out protected. B3 lies in the typed range and loses the bit, while B4 just below
    // it must keep it.
    EXPECT_EQ(CellAttrWordGet(CellAt("B3")) & kAttrProtected, 0u);
    EXPECT_NE(CellAttrWordGet(CellAt("B4")) & kAttrProtected, 0u);

    dialog = Open(596, 'S', 0);
    EXPECT_EQ(Text(dialog), "Radh\xF8yde");
    Screenshot("range_rowheight_page.png");
    Type("a1..a4");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // For the row height this is the check: its command was sent after the one for protection.
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1734, 1696}));
}

TEST_F(RangePages, ANameIsMadeForTheTypedRangeAndDeletedAgain) {
    HWND dialog = Open(641, 'O', 'N');
    EXPECT_EQ(Text(dialog), "Navn");
    Type("salg");
    Press(VK_TAB);
    Type("c2..c4");
    Screenshot("range_name_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The name was typed in small letters and is found in capitals. An answer of 0 means there is
    // no such name.
    FarAddr name = RangeNameFind("SALG", FileCurrent());
    ASSERT_NE(name, 0u);
    RangeRecord r;
    ASSERT_EQ(RangeNameRange(name, &r), kErrOk);
    EXPECT_EQ(r.start, CellAt("C2"));
    EXPECT_EQ(r.end, CellAt("C4"));

    dialog = Open(641, 'O', 'N');
    Type("salg");
    // The delete button takes the name from the field, so no range has to be typed.
    Click(dialog, 104);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(RangeNameFind("SALG", FileCurrent()), 0u);
}

TEST_F(RangePages, TheNamesOfTheFileAreListedAndAPickedOneIsDeleted) {
    // KOSTNAD is made first but listed second, so the list does not follow the order in which the
    // names were made.
    ASSERT_EQ(RangeNameAssign("KOSTNAD", CellAt("B1"), CellAt("B3"), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("INNTEKT", CellAt("A1"), CellAt("A3"), 0), kErrOk);
    HWND dialog = Open(641, 'O', 'N');
    ASSERT_EQ(SendDlgItemMessage(dialog, 106, LB_GETCOUNT, 0, 0), 2);
    char first[32] = {};
    SendDlgItemMessage(dialog, 106, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "INNTEKT");
    Alt('E');
    // Home and one step down choose the second row, KOSTNAD. The delete button then works on the
    // picked name, and INNTEKT must still be there afterwards.
    Press(VK_HOME);
    Press(VK_DOWN);
    Click(dialog, 104);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(RangeNameFind("KOSTNAD", FileCurrent()), 0u);
    EXPECT_NE(RangeNameFind("INNTEKT", FileCurrent()), 0u);
}

TEST_F(RangePages, ANorwegianLetterInANameIsListedInTheWindowsSet) {
    char name[32] = {};
    // 0xD8 is the letter Ø in the Windows set. The name is converted to the internal set before it
    // is stored, so the list has to convert it back to show it.
    ASSERT_EQ(TmbcsFromHost("\xD8KONOMI", name, sizeof name), 1);
    ASSERT_EQ(RangeNameAssign(name, CellAt("B1"), CellAt("B3"), 0), kErrOk);
    HWND dialog = Open(641, 'O', 'N');
    ASSERT_EQ(SendDlgItemMessage(dialog, 106, LB_GETCOUNT, 0, 0), 1);
    char shown[32] = {};
    SendDlgItemMessage(dialog, 106, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(shown));
    EXPECT_STREQ(shown, "\xD8KONOMI") << "converted once, not twice nor left internal";
    Press(VK_ESCAPE);
}

TEST_F(RangePages, FillWritesTheSeriesTypedIntoItsFields) {
    HWND dialog = Open(636, 'O', 'F');
    EXPECT_EQ(Text(dialog), "Fyll ut");
    // On from the proposed range to the start; the range typed back there.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 103));
    Alt('O');
    Type("d1..d3");
    Press(VK_TAB);
    Type("100");
    Press(VK_TAB);
    Type("10");
    Screenshot("range_fill_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(At("D1"), "N100");
    // From 100 in steps of 10 the third cell gets 120.
    EXPECT_EQ(At("D3"), "N120");
}

TEST_F(RangePages, DocumentInformationShowsAndKeepsWhatWasTyped) {
    HWND dialog = Open(519, 'F', 'I');
    EXPECT_EQ(Text(dialog), "Dokumentinformasjon");
    EXPECT_EQ(Text(GetDlgItem(dialog, 101)), "") << "a new file has no title";
    // This command runs on opening and fills the fields from the file; nothing has been typed yet.
    EXPECT_EQ(g_commands, std::vector<uint16_t>{1814}) << "the page's texts are read as it opens";
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
    Type("Budsjett");
    Press(VK_TAB);
    Type("Drift");
    Alt('R');
    Type("Utkast");
    Screenshot("range_docinfo_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The block is looked up once and read again after the second edit, so the page is expected to
    // go on writing into the same block.
    DocPropsBlock* block = FileGetDocProps(FileCurrent());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->text[DocPropTextIndex(1)], "Budsjett");
    EXPECT_EQ(block->text[DocPropTextIndex(2)], "Drift");
    EXPECT_EQ(block->text[DocPropTextIndex(4)], "Utkast");

    EXPECT_NE(DlgModalActive(), 0) << "the worksheet rests on its key map again";
    // Opened again it shows them; what is changed is kept, the rest stays.
    dialog = Open(519, 'F', 'I');
    EXPECT_EQ(Text(GetDlgItem(dialog, 101)), "Budsjett");
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "Drift");
    EXPECT_EQ(Text(GetDlgItem(dialog, 109)), "Utkast");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101)) << "the page stands on its first field";
    // Goes to the third text, which was left empty the first time. The other fields are not
    // touched, and Enter must keep the texts they show.
    Alt('N');
    Type("lonn");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(block->text[DocPropTextIndex(1)], "Budsjett");
    EXPECT_EQ(block->text[DocPropTextIndex(3)], "lonn");
    EXPECT_EQ(block->text[DocPropTextIndex(4)], "Utkast");
}

}  // namespace
