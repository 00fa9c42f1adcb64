// What users' workbooks hold comes back from both families: formulas of
// every kind of @function, long labels and long formulas, names of linked
// files, collections, ranges through several sheets, date and time formats
// and protected cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/names/rangenames.h"
#include "model/numbers/numfmt.h"
#include "model/recalc/recalc.h"

namespace {

using wstest::At;

// One formula of each kind of @function: arithmetic, statistics over
// ranges and lists, text, dates and times, logic and information, lookups,
// money and the database functions.
const char* const kFunctionFormulas[] = {
    "@ABS(-A1)",
    "@INT(A2/3)",
    "@MOD(A2,7)",
    "@ROUND(@SQRT(A2),4)",
    "@EXP(1)+@LN(A1)+@LOG(A2)",
    "@SIN(@PI/2)+@COS(0)+@TAN(0)+@ATAN2(1,1)",
    "@SUM(A1..A4)",
    "@AVG(A1..A4)",
    "@COUNT(A1..A5)",
    "@MIN(A1..A4)+@MAX(A1..A4)",
    "@STD(A1..A4)",
    "@VAR(A1..A4)",
    "@LEFT(A5,2)&@RIGHT(A5,2)",
    "@MID(A5,1,3)",
    "@LENGTH(A5)",
    "@UPPER(A5)&@LOWER(A5)&@PROPER(A5)",
    "@TRIM(\"  a b  \")",
    "@REPEAT(\"-\",5)",
    "@FIND(\"r\",A5,0)",
    "@VALUE(\"12.5\")",
    "@STRING(A2,3)",
    "@DATE(2026,12,18)",
    "@TIME(13,45,30)",
    "@YEAR(@DATE(2026,12,18))+@MONTH(45000)+@DAY(45000)",
    "@HOUR(0.5)+@MINUTE(0.5)+@SECOND(0.5)",
    "@DATEVALUE(\"18-Dec-26\")",
    "@IF(A1>A2,\"stor\",\"liten\")",
    "@ISNUMBER(A1)+@ISSTRING(A5)+@ISERR(@ERR)+@ISNA(@NA)",
    "@TRUE+@FALSE",
    "@CHOOSE(2,A1,A2,A3)",
    "@VLOOKUP(2,A1..B4,1)",
    "@HLOOKUP(1,A1..B4,1)",
    "@INDEX(A1..B4,1,2)",
    "@PMT(10000,0.01,12)",
    "@NPV(0.1,A1..A4)",
    "@FV(100,0.05,10)+@PV(100,0.05,10)",
    "@DSUM(D1..E4,1,D1..D2)",
    "@DCOUNT(D1..E4,1,D1..D2)",
    "@CELL(\"address\",A1..A1)",
    "@ROWS(A1..B4)+@COLS(A1..B4)",
};

void Functions() {
    wstest::Enter(At(0, 0), "4");
    wstest::Enter(At(0, 1), "20");
    wstest::Enter(At(0, 2), "7");
    wstest::Enter(At(0, 3), "1");
    ASSERT_EQ(CellStoreText(At(0, 4), "ordet", '\''), 0);
    wstest::Enter(At(1, 0), "1");
    wstest::Enter(At(1, 1), "2");
    // A small database with its criterion.
    ASSERT_EQ(CellStoreText(At(3, 0), "ANT", '\''), 0);
    wstest::Enter(At(3, 1), "3");
    wstest::Enter(At(3, 2), "3");
    wstest::Enter(At(3, 3), "5");
    int row = 0;
    for (const char* f : kFunctionFormulas) wstest::Enter(At(6, row++), f);
    RecalcIfNeeded(true);
}

// A label as long as the cell takes, and a formula whose text is long.
void LongTexts() {
    ASSERT_EQ(CellStoreText(At(0, 0), std::string(510, 'y').c_str(), '\''), 0);
    std::string f = "+\"" + std::string(200, 'a') + "\"&\"" + std::string(200, 'b') + "\"";
    wstest::Enter(At(0, 1), f.c_str());
    std::string sum = "@SUM(A3";
    for (int i = 0; i < 30; ++i) sum += ",A3";
    sum += ")";
    wstest::Enter(At(0, 2), sum.c_str());
    RecalcIfNeeded(true);
}

// A linked file, saved beside the book: its names and cells come through
// the link, by name and by address.
void LinkedNames() {
    wstest::Enter(At(0, 0), "100");
    wstest::Enter(At(0, 1), "200");
    ASSERT_EQ(RangeNameAssign("SALG", At(0, 0), At(0, 1), 0), 0);
    ASSERT_EQ(DocSaveFile(FileNumberAt(0), "D:\\KILDE.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    wstest::Enter(At(0, 0), "@SUM(<<D:\\KILDE.CW4>>SALG)");
    wstest::Enter(At(0, 1), "+<<D:\\KILDE.CW4>>A2*2");
    wstest::Enter(At(0, 2), "@SUM(<<D:\\KILDE.CW4>>A1..A2)");
    wstest::Enter(At(0, 3), "+<<D:\\KILDE.CW4>>MANGLER");
    RecalcIfNeeded(true);
}

// One name over several ranges, and a formula that uses it.
void Collections() {
    wstest::Enter(At(0, 0), "1");
    wstest::Enter(At(1, 1), "2");
    wstest::Enter(At(3, 3), "4");
    ASSERT_EQ(RangeNameCollectionCreate("GRUPPE", "A1..B2,D4", FileNumberAt(0)), 0);
    wstest::Enter(At(5, 0), "@SUM(GRUPPE)");
    RecalcIfNeeded(true);
}

// Ranges through three sheets, in formulas and in a name.
void ThreeDRanges() {
    ASSERT_EQ(FileSheetsInsert(FileNumberAt(0), 2), 0);
    for (int s = 0; s < 3; ++s) {
        wstest::Enter(At(0, 0, s), std::to_string(s + 1).c_str());
        wstest::Enter(At(1, 1, s), std::to_string(10 * (s + 1)).c_str());
    }
    ASSERT_EQ(RangeNameAssign("KUBE", At(0, 0, 0), At(1, 1, 2), 0), 0);
    wstest::Enter(At(4, 0, 0), "@SUM(A:A1..C:B2)");
    wstest::Enter(At(4, 1, 0), "@AVG(A:A1..C:A1)");
    wstest::Enter(At(4, 2, 0), "@SUM(KUBE)");
    wstest::Enter(At(4, 3, 0), "@SUM($A:$A$1..$C:$B$2)");
    RecalcIfNeeded(true);
}

struct Book {
    const char* what;
    void (*fill)();
    bool oneSheet;   // fits the older family
};

const Book kBooks[] = {
    {"@functions of every kind", Functions, true},
    {"long labels and formulas", LongTexts, false},
    // The older family has no references to other files.
    {"names of linked files", LinkedNames, false},
    {"collections", Collections, false},
    {"ranges through several sheets", ThreeDRanges, false},
};

class RoundTripKinds : public wstest::WorkbookTest {
protected:
    // Collections show as names without a range; their ranges are told.
    static std::map<std::string, std::string> NamesAndCollections(FileId n) {
        auto names = wstest::Names(n);
        RangeNameWalk(n, [](FarAddr name, void* ctx) {
            std::string list = RangeNameCollectionText(name);
            if (!list.empty()) (*static_cast<std::map<std::string, std::string>*>(ctx))[RangeNameText(name)] = list;
            return 0;
        }, &names);
        return names;
    }
};

TEST_F(RoundTripKinds, EveryBookComesBackFromEveryFamilyThatHoldsIt) {
    for (const char* name : {"D:\\BOK.CW3", "D:\\BOK.CW4", "D:\\BOK.CW1"}) {
        const bool older = std::string(name).ends_with("CW1");
        for (const Book& book : kBooks) {
            if (older && !book.oneSheet) continue;
            SCOPED_TRACE(std::string(book.what) + " as " + name);
            ASSERT_EQ(WorksheetEraseAll(), 0);
            book.fill();
            // The older family keeps numbers to 14 digits.
            const int digits = older ? 13 : 18;
            auto before = wstest::Cells(OnlyFile(), digits);
            auto names = NamesAndCollections(OnlyFile());
            auto sheets = wstest::Sheets(OnlyFile());
            ASSERT_FALSE(before.empty());
            FileId n = SaveAndReopen(name);
            ASSERT_GE(n, 0);
            EXPECT_EQ(wstest::Cells(n, digits), before);
            EXPECT_EQ(NamesAndCollections(n), names);
            EXPECT_EQ(wstest::Sheets(n), sheets);
            // Computed again, the formulas give what they gave.
            FormulaMarkAllDirty();
            RecalcIfNeeded(true);
            EXPECT_EQ(wstest::Cells(n, digits), before);
        }
    }
}

// Formats of dates and times and the protection of cells, sheets and the
// file come back with the cells they belong to.
TEST_F(RoundTripKinds, DateAndTimeFormatsAndProtectionComeBack) {
    struct Cell {
        const char* typed;
        AttrWord word;
    } cells[] = {
        {"@DATE(2026,12,18)", kFmtDayMonthYear},
        {"@DATE(2026,12,18)", kFmtDayMonth},
        {"@DATE(2026,12,18)", kFmtMonthYear},
        {"@DATE(2026,12,18)", kFmtDateIntlLong},
        {"@DATE(2026,12,18)", kFmtDateIntlShort},
        {"@TIME(13,45,30)", kFmtTime12Sec},
        {"@TIME(13,45,30)", kFmtTime12},
        {"@TIME(13,45,30)", kFmtTimeIntlLong},
        {"@TIME(13,45,30)", kFmtTimeIntlShort},
        {"46009.25", kFmtDayMonthYear | kAttrProtected},
        {"1234.5", kFmtCurrency | 2},
        {"7", kFmtHidden | kAttrProtected},
        {"8", kFmtGeneral},   // unprotected: the one cell a user may change
    };
    for (const char* name : {"D:\\DATO.CW3", "D:\\DATO.CW4", "D:\\DATO.CW1"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        int row = 0;
        for (const Cell& c : cells) {
            wstest::Enter(At(0, row), c.typed);
            ASSERT_EQ(CellAttrSet(At(0, row), c.word), 0);
            ++row;
        }
        ASSERT_EQ(SheetProtectSet(0, true), 0);
        RecalcIfNeeded(true);
        auto before = wstest::Cells(OnlyFile(), 13);
        const AttrWord sheetDefault = SheetAttrDefault(0);
        FileId n = SaveAndReopen(name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(wstest::Cells(n, 13), before);
        const int first = FileFirstSheet(n);
        row = 0;
        for (const Cell& c : cells) {
            SCOPED_TRACE(row);
            EXPECT_EQ(CellAttrWordGet(At(0, row, first)) & (kAttrFormatMask | kAttrProtected), c.word);
            ++row;
        }
        // The sheet is protected again: the protected cells refuse a change,
        // the one left open takes it.
        EXPECT_EQ(SheetAttrDefault(first), sheetDefault);
        EXPECT_EQ(CellCheckProtected(At(0, 9, first)), kErrProtectedCell);
        EXPECT_EQ(CellCheckProtected(At(0, 12, first)), kErrOk);
    }
}

}  // namespace

namespace {

// Another file saved under the name a link reads: the link reads that open
// file from then on, not what it had read of the file it replaced.
TEST_F(RoundTripKinds, AFileSavedUnderTheNameALinkReadsIsReadByTheLink) {
    wstest::Enter(At(0, 0), "100");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\KILDE.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    wstest::Enter(At(0, 0), "5");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\ANNEN.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);

    wstest::Enter(At(0, 0), "+<<D:\\KILDE.CW4>>A1*2");
    RecalcIfNeeded(true);
    ASSERT_EQ(wstest::CellText(At(0, 0)), "F+<<D:\\KILDE.CW4>>A:A1..A:A1*2=200");
    FileId other = -1;
    ASSERT_EQ(DocOpenFile("D:\\ANNEN.CW4", nullptr, &other), 0);
    ASSERT_EQ(DocSaveFile(other, "D:\\KILDE.CW4", {}), 0);
    RecalcIfNeeded(true);
    EXPECT_EQ(wstest::CellText(At(0, 0)), "F+<<D:\\KILDE.CW4>>A:A1..A:A1*2=10");
    // The open file's changes reach the formula.
    wstest::Enter(At(0, 0, FileFirstSheet(other)), "7");
    RecalcIfNeeded(true);
    EXPECT_EQ(wstest::CellText(At(0, 0)), "F+<<D:\\KILDE.CW4>>A:A1..A:A1*2=14");
}

}  // namespace
