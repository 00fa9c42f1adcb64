// A user types formulas that name another file's range by that file's name,
// with and without "$", saves the book with Fil > Lagre som and opens it
// again with Fil > Åpne: each formula reads as it was typed and computes
// from the other file's cells.
#include <gtest/gtest.h>

#include "commands/glue/tests/session_fixture.h"
#include "files/documents/document.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"

namespace {

struct LinkedNamesSaved : Session {
    // The formula of a cell of the current file, as the edit line shows it.
    static std::string Formula(int column, int row) {
        char buf[512];
        CellFormulaText(wstest::At(column, row, FileFirstSheet(FileCurrent())), buf, sizeof buf);
        return buf;
    }
    static std::string Cell(int column, int row) {
        return wstest::CellText(wstest::At(column, row, FileFirstSheet(FileCurrent())));
    }
};

TEST_F(LinkedNamesSaved, DollarNamesOfALinkedFileComeBackAsTyped) {
    // KILDE.CW4 holds 100 and 200 and names them SALG, 200 alone TOPP.
    Entry("100");
    Press(VK_DOWN);
    Entry("200");
    const uint32_t first = static_cast<uint32_t>(FileFirstSheet(FileCurrent()));
    ASSERT_EQ(RangeNameAssign("SALG", AddrMake(0, 0, first), AddrMake(0, 1, first), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("TOPP", AddrMake(0, 1, first), AddrMake(0, 1, first), 0), kErrOk);
    SaveAs("KILDE.CW4");
    ASSERT_TRUE(std::filesystem::exists(root / "KILDE.CW4"));
    ASSERT_EQ(WorksheetEraseAll(), 0);
    main.RunUntilIdle();

    const char* const typed[] = {
        "@SUM(<<D:\\KILDE.CW4>>$SALG)",
        "+<<D:\\KILDE.CW4>>$TOPP*2",
        "@SUM(<<D:\\KILDE.CW4>>SALG)",
        "@SUM(<<D:\\KILDE.CW4>>$A$1..$A$2)",
    };
    GoTo("A1");
    for (const char* t : typed) {
        Entry(t);
        Press(VK_DOWN);
    }
    EXPECT_EQ(Formula(0, 0), "@SUM(<<D:\\KILDE.CW4>>$SALG)");
    EXPECT_EQ(Formula(0, 1), "+<<D:\\KILDE.CW4>>$TOPP*2");
    EXPECT_EQ(Formula(0, 2), "@SUM(<<D:\\KILDE.CW4>>SALG)");
    // An absolute range the file names shows as the name with "$".
    EXPECT_EQ(Formula(0, 3), "@SUM(<<D:\\KILDE.CW4>>$SALG)");
    EXPECT_EQ(Cell(0, 0), "F@SUM(<<D:\\KILDE.CW4>>$SALG)=300");
    EXPECT_EQ(Cell(0, 1), "F+<<D:\\KILDE.CW4>>$TOPP*2=400");
    Shot("linkednames_typed.png");

    SaveAs("BRUK.CW4");
    ASSERT_TRUE(std::filesystem::exists(root / "BRUK.CW4"));
    ASSERT_EQ(WorksheetEraseAll(), 0);
    main.RunUntilIdle();
    OpenTyped("bruk.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Formula(0, 0), "@SUM(<<D:\\KILDE.CW4>>$SALG)");
    EXPECT_EQ(Formula(0, 1), "+<<D:\\KILDE.CW4>>$TOPP*2");
    EXPECT_EQ(Formula(0, 2), "@SUM(<<D:\\KILDE.CW4>>SALG)");
    EXPECT_EQ(Formula(0, 3), "@SUM(<<D:\\KILDE.CW4>>$SALG)");
    FormulaMarkAllDirty();
    RecalcIfNeeded(true);
    EXPECT_EQ(Cell(0, 0), "F@SUM(<<D:\\KILDE.CW4>>$SALG)=300");
    EXPECT_EQ(Cell(0, 1), "F+<<D:\\KILDE.CW4>>$TOPP*2=400");
    EXPECT_EQ(Cell(0, 2), "F@SUM(<<D:\\KILDE.CW4>>SALG)=300");
    GoTo("A2");
    Shot("linkednames_reopened.png");
}

}  // namespace
