// Sheets inserted and deleted among named sheets with widths of their own:
// every sheet keeps its tab name and its column widths, before, after and
// between the others, and each step taken back puts them where they were.
#include <string>

#include "app/tests/session13_steps.h"
#include "model/names/sheetnames.h"
#include "model/views/collayout.h"

namespace {

struct SheetsKeepTheirOwn : MacroSteps<SessionSteps> {
    // "name:width" of the first five sheets ("-" for no name).
    static std::string Sheets() {
        std::string out;
        for (int s = 0; s < 5; ++s) {
            ColumnLayout v;
            const int w = ColumnLayoutOf(0, s, &v) && v.widths != nullptr ? v.widths[0] : -1;
            const char* n = SheetNameGet(s);
            out += std::string(n != nullptr && *n ? n : "-") + ":" + std::to_string(w) + " ";
        }
        return out;
    }
    // Rediger > Sett inn > Ark, one sheet, before (F) or after (E) the
    // pointer's sheet.
    void InsertOne(const char* at, char where) {
        GoTo(at);
        Pick('R', 'S');
        ASSERT_NE(Page(), 0);
        Choose('A');
        Alt('N');
        Type("1");
        Choose(where);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(SheetsKeepTheirOwn, InsertedAndDeletedSheetsLeaveTheOthersTheirNamesAndWidths) {
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetNameSet(0, "Inn"), 0);
    ASSERT_EQ(SheetNameSet(1, "Salg"), 0);
    ASSERT_EQ(SheetNameSet(2, "Kost"), 0);
    ColumnWidth(11, "a:a1");
    ColumnWidth(14, "b:a1");
    ColumnWidth(12, "c:a1");
    const std::string start = Sheets();
    ASSERT_EQ(start, "Inn:11 Salg:14 Kost:12 -:9 -:9 ");

    InsertOne("B:A1", 'F');
    EXPECT_EQ(Sheets(), "Inn:11 -:9 Salg:14 Kost:12 -:9 ") << "a plain sheet before Salg";
    Ctrl('Z');
    EXPECT_EQ(Sheets(), start);

    InsertOne("C:A1", 'E');
    EXPECT_EQ(Sheets(), "Inn:11 Salg:14 Kost:12 -:9 -:9 ") << "a plain sheet after the last";
    Ctrl('Z');
    EXPECT_EQ(Sheets(), start);

    InsertOne("A:A1", 'F');
    EXPECT_EQ(Sheets(), "-:9 Inn:11 Salg:14 Kost:12 -:9 ") << "a plain sheet before the first";
    Ctrl('Z');
    EXPECT_EQ(Sheets(), start);

    // Rediger > Slett > Ark on Salg.
    GoTo("B:A1");
    PickById('R', 561);
    ASSERT_NE(Page(), 0);
    Choose('A');
    Alt('O');
    Type("B:A1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Sheets(), "Inn:11 Kost:12 -:9 -:9 -:9 ");
    Ctrl('Z');
    EXPECT_EQ(Sheets(), start);
}

}  // namespace
