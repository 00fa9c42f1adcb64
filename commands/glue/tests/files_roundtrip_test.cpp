// Workbooks of every kind, saved in each family and opened again as a user
// opens them (Fil > Åpne, the name typed): the cells, names and sheets come
// back and the screen shows them.
#include <gtest/gtest.h>

#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "files/documents/document.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"

namespace {

using wstest::At;

// Each row of the table names a file and a function that fills an empty worksheet; one loop fills
// it, copies its cells, names and sheets, saves, erases, opens the file by its typed name and
// compares the copies with what came back. Only the file name tells the save which kind is wanted,
// as the options are left empty. The fill functions write into the current file and recalculate
// last, so the copies hold settled values and not formulas still waiting.
struct Book {
    const char* what;
    const char* file;
    void (*fill)();
};

void Mixed() {
    wstest::Enter(At(0, 0), "12");
    wstest::Enter(At(0, 1), "+A1*2");
    wstest::Enter(At(0, 2), "@SUM(A1..A2)");
    wstest::Enter(At(1, 0), "@DATE(2026,12,18)");
    wstest::Enter(At(1, 1), "@IF(A1>10,\"stor\",\"liten\")");
    // The literal is split after \xE5 because the b that follows is a hexadecimal digit and would
    // be read as part of the escape.
    ASSERT_EQ(CellStoreText(At(2, 0), "Bl\xE5" "b\xE6r og tytteb\xE6r", '\''), 0);
    ASSERT_EQ(RangeNameAssign("TOPP", At(0, 0), At(0, 1), 0), 0);
    wstest::Enter(At(0, 3), "@AVG(TOPP)");
    RecalcIfNeeded(true);
}

void Sheets() {
    ASSERT_EQ(FileSheetsInsert(FileNumberAt(0), 2), 0);
    for (int s = 0; s < 3; ++s) wstest::Enter(At(0, 0, s), std::to_string(10 * (s + 1)).c_str());
    // The three sheets hold 10, 20 and 30 in their own A1, so the sum through them is 60.
    wstest::Enter(At(1, 0, 0), "@SUM(A:A1..C:A1)");
    ASSERT_EQ(RangeNameCollectionCreate("ALLE", "A1,B1", FileNumberAt(0)), 0);
    RecalcIfNeeded(true);
}

void Older() {
    wstest::Enter(At(0, 0), "3.25");
    wstest::Enter(At(0, 1), "@ROUND(A1*4,0)");
    ASSERT_EQ(CellStoreText(At(1, 0), "eldre", '^'), 0);
    ASSERT_EQ(RangeNameAssign("SATS", At(0, 0), At(0, 0), 0), 0);
    wstest::Enter(At(0, 2), "+SATS*2");
    RecalcIfNeeded(true);
}

struct FilesRoundTrip : FileMenu {};

TEST_F(FilesRoundTrip, EverySavedBookOpensFromTheMenuAsItWas) {
    const Book books[] = {
        {"numbers, labels, formulas and a name", "BLANDET.CW4", Mixed},
        {"the same without the properties part", "BLANDET.CW3", Mixed},
        {"several sheets and a collection", "ARK.CW4", Sheets},
        {"the older family", "ELDRE.CW1", Older},
    };
    for (const Book& b : books) {
        SCOPED_TRACE(b.what);
        ASSERT_EQ(WorksheetEraseAll(), kErrOk);
        b.fill();
        const auto cells = Current();
        const auto names = wstest::Names(FileCurrent());
        const auto sheets = wstest::Sheets(FileCurrent());
        ASSERT_EQ(DocSaveFile(FileCurrent(), (std::string("D:\\") + b.file).c_str(), {}), kErrOk);
        ASSERT_EQ(WorksheetEraseAll(), kErrOk);
        ASSERT_TRUE(Current().empty());

        std::string typed = b.file;
        // Typed in small letters, while the path is later searched for the name in capitals:
        // blandet.cw4 must end up as BLANDET.CW4.
        for (char& c : typed) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        OpenTyped(typed);
        EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
        EXPECT_NE(std::string(FileGetPath(FileCurrent())).find(b.file), std::string::npos) << FileGetPath(FileCurrent());
        EXPECT_EQ(Current(), cells);
        EXPECT_EQ(wstest::Names(FileCurrent()), names);
        EXPECT_EQ(wstest::Sheets(FileCurrent()), sheets);
        EXPECT_FALSE(FileIsModified(FileCurrent()));
        Screenshot((std::string("files_roundtrip_") + b.file + ".png").c_str());
    }
}

}  // namespace
