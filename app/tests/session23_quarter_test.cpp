// A quarter's workbook of three sheets reshaped by a user: each month's
// figures on a sheet of its own, a summary sheet whose formulas read the
// months through relative sheet references, a sum through the sheets and a
// named month; the summary spread with Kopier ned, each of its formulas
// entered again with F2 as shown and keeping its meaning; a sheet put in between
// the months and a month's sheet deleted (the name left undefined, the sum
// through the sheets shrinking, the references into the deleted sheet
// showing ERR); figures cut to another place and a cell cut onto one that
// formulas read; the summary copied into a new file, where the month read
// by its "$" name stays the quarter's, by its file's name, through an edit
// and the quarter's close. Every value is worked out here, and every step
// is taken back by Ctrl+Z to exactly the sheets before it.
#include <map>
#include <string>

#include "app/tests/session23_steps.h"

namespace {

using namespace editsteps;

const double kJan[3] = {10, 20, 30};
const double kFeb[3] = {1, 2, 3};

struct QuarterSession : EditingSession {
    void TypeQuarter() {
        for (int r = 0; r < 3; ++r) {
            const std::string row = std::to_string(r + 1);
            GoTo("A:A" + row);
            Entry(std::to_string(static_cast<int>(kJan[r])));
        }
        InsertSheetsAfter(2);
        ASSERT_EQ(SheetCount(), 3);
        for (int r = 0; r < 3; ++r) {
            const std::string row = std::to_string(r + 1);
            GoTo("B:A" + row);
            Entry(std::to_string(static_cast<int>(kFeb[r])));
        }
        NameRange("jan", "a:a1..a:a3");
        GoTo("C:A1");
        Entry("+A:A1+B:A1");
        GoTo("C:B1");
        Entry("@SUM(A:A1..B:A3)", VK_DOWN);
        Entry("@SUM($JAN)", VK_DOWN);
        Entry("+$A:$A$1*10");
    }
};

TEST_F(QuarterSession, MonthsOnSheetsReshapedAndEveryStepTakenBack) {
    TypeQuarter();
    double all = 0;
    double jan = 0;
    for (int r = 0; r < 3; ++r) {
        all += kJan[r] + kFeb[r];
        jan += kJan[r];
    }
    EXPECT_EQ(Formula("C:A1"), "+A:A1+B:A1");
    EXPECT_EQ(Formula("C:B1"), "@SUM(A:A1..B:A3)");
    EXPECT_EQ(Formula("C:B3"), "+$A:$A$1*10");
    EXPECT_DOUBLE_EQ(Num("C:B1"), all);
    EXPECT_DOUBLE_EQ(Num("C:B2"), jan);
    EXPECT_DOUBLE_EQ(Num("C:B3"), kJan[0] * 10);

    // Each month's line summed down the summary.
    ModelText before = ModelText::Now();
    Select("C:A1", 0, 2);
    PickById('R', kCopyDown);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (int r = 0; r < 3; ++r) {
        const std::string row = std::to_string(r + 1);
        EXPECT_EQ(Formula("C:A" + row), "+A:A" + row + "+B:A" + row);
        EXPECT_DOUBLE_EQ(Num("C:A" + row), kJan[r] + kFeb[r]) << row;
    }
    UndoTo(before, "Kopier ned through sheets");
    Select("C:A1", 0, 2);
    PickById('R', kCopyDown);
    const ModelText spread = ModelText::Now();
    EditEveryFormula();

    // A sheet put in between the months: the references into February
    // follow it, the sum through the sheets takes the new sheet in.
    GoTo("A:A1");
    InsertSheetsAfter(1);
    ASSERT_EQ(SheetCount(), 4);
    EXPECT_EQ(Formula("D:A1"), "+A:A1+C:A1");
    EXPECT_EQ(Formula("D:B1"), "@SUM(A:A1..C:A3)");
    EXPECT_DOUBLE_EQ(Num("D:B1"), all);
    UndoTo(spread, "the sheet put in between");

    // January's sheet deleted.
    StructureTried(kDelete, 'A', "A:A1");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(SheetCount(), 2);
    EXPECT_EQ(Formula("B:A1"), "+ERR+A:A1");
    EXPECT_EQ(Value("B:A1"), "ERR");
    EXPECT_EQ(Formula("B:B1"), "@SUM(A:A1..A:A3)") << "the sum shrinks to the sheet that is left";
    EXPECT_EQ(Num("B:B1"), kFeb[0] + kFeb[1] + kFeb[2]);
    EXPECT_EQ(Formula("B:B2"), "@SUM(ERR)");
    EXPECT_EQ(Value("B:B2"), "ERR");
    EXPECT_EQ(Formula("B:B3"), "+ERR*10");
    EXPECT_EQ(ModelText::Now().names.at("JAN"), "undefined");
    Shot("session23_quarter_no_january.png");
    UndoTo(spread, "the delete of January's sheet");

    // February's figures cut two columns right: the summary follows them.
    Select("B:A1", 0, 2);
    Ctrl('X');
    GoTo("B:C1");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B:A1"), "");
    EXPECT_EQ(Formula("C:A2"), "+A:A2+B:C2");
    EXPECT_DOUBLE_EQ(Num("C:A2"), kJan[1] + kFeb[1]);
    // The sum through the sheets keeps its first corner and stretches its
    // last to where February's figures went, so it still holds them all.
    EXPECT_EQ(Formula("C:B1"), "@SUM(A:A1..B:C3)");
    EXPECT_DOUBLE_EQ(Num("C:B1"), all);
    UndoTo(spread, "the cut of February's figures");

    // January's first figure cut onto its second: what read the second
    // reads an error, what read the first follows it down.
    GoTo("A:A1");
    Ctrl('X');
    GoTo("A:A2");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A:A2"), "N10");
    EXPECT_EQ(Formula("C:A1"), "+A:A2+B:A1");
    EXPECT_DOUBLE_EQ(Num("C:A1"), kJan[0] + kFeb[0]);
    EXPECT_EQ(Formula("C:A2"), "+ERR+B:A2");
    EXPECT_EQ(Value("C:A2"), "ERR");
    EXPECT_EQ(Formula("C:B3"), "+$A:$A$2*10");
    EXPECT_DOUBLE_EQ(Num("C:B3"), kJan[0] * 10);
    UndoTo(spread, "the cut onto a cell that is read");

    // The summary copied into a new file of one sheet. The references to
    // the months land on the new file's only sheet; the "$" name keeps
    // reading the quarter's January, and says so with the quarter's file
    // name, so that the formula typed back means the same.
    Select("C:A1", 1, 2);
    Ctrl('C');
    const FileId quarter = FileCurrent();
    SaveAs("kvartal");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    NewFile();
    const FileId copy = FileCurrent();
    ASSERT_NE(copy, quarter);
    GoTo("A1");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const std::string janInQuarter = "F@SUM(<<D:\\KVARTAL.CW4>>$JAN)=" + std::to_string(static_cast<int>(jan));
    Ctrl('Z');
    EXPECT_TRUE(wstest::Cells(copy).empty()) << "the paste taken back";
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    std::map<std::string, std::string> copied = wstest::Cells(copy);
    EXPECT_EQ(copied["0:0:1"], "F+A2+A2=0");
    EXPECT_EQ(copied["0:1:0"], "F@SUM(A1..A3)=0");
    EXPECT_EQ(copied["0:1:1"], janInQuarter);
    EXPECT_EQ(copied["0:1:2"], "F+$A$1*10=0");
    GoTo("B2");
    Press(VK_F2);
    Press(VK_RETURN);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(wstest::Cells(copy)["0:1:1"], janInQuarter) << "the formula typed back";
    Shot("session23_quarter_other_file.png");

    // The quarter closed: the copy keeps its file and its value.
    Ctrl(VK_F6);
    ASSERT_EQ(FileCurrent(), quarter);
    FileMenuPick('K');
    EXPECT_EQ(TakeError(), "");
    ASSERT_EQ(FileCurrent(), copy);
    Press(VK_F9);
    EXPECT_EQ(wstest::Cells(copy)["0:1:1"], janInQuarter) << "with its file closed";
    GoTo("B2");
    Press(VK_F2);
    Press(VK_RETURN);
    EXPECT_EQ(wstest::Cells(copy)["0:1:1"], janInQuarter) << "typed back with its file closed";
}

// Changes that would push cells off the sheet's edges are refused whole
// with a message, and the sheet is left as it was; a copied reference that
// runs off the right edge comes in again from the left, as relative parts
// of a copy wrap round the sheet.
TEST_F(QuarterSession, ChangesThatWouldPushCellsOffTheSheetAreRefusedWhole) {
    GoTo("IV1");
    Entry("kant");
    GoTo("A1");
    Entry("+IV1");
    GoTo("A8191");
    Entry("1", VK_DOWN);
    Entry("2");
    const ModelText before = ModelText::Now();
    const std::string pastTheEdge = "Filen ville g\xE5 forbi kolonne IV eller rad 8192.";

    StructureTried(kInsert, 'K', "A1");
    EXPECT_EQ(TakeError(), pastTheEdge) << "a column put in before the last column's cell";
    EXPECT_EQ(ModelText::Now(), before);

    StructureTried(kInsert, 'R', "A1");
    EXPECT_NE(TakeError(), "") << "a row put in above the last row's cell";
    EXPECT_EQ(ModelText::Now(), before);

    Select("A8191", 0, 1);
    Ctrl('C');
    GoTo("C8192");
    Ctrl('V');
    EXPECT_EQ(TakeError(), pastTheEdge) << "two rows pasted into the last";
    EXPECT_EQ(ModelText::Now(), before);

    GoTo("A1");
    Ctrl('C');
    GoTo("B1");
    Ctrl('V');
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(At("B1"), "F+A1='kant") << "IV1 one column to the right is A1";
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), before);
}

}  // namespace
