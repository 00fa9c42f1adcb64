// Sheet letters after a file prefix count within the named file: sheet A of
// another open file is that file's first sheet, whatever the sheets of the
// file the text is typed in.
#include <gtest/gtest.h>

#include <string>

#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/files/tests/access_fixture.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

// The formulas' file holds workspace sheet 0 and ANDRE.CW4 takes sheets 1 to 3, so a letter read
// in the wrong file lands on a different sheet number. Tests reach ANDRE through two ids: other is
// its entry in the open-file list, link its entry in the link table.
class LinkedLetters : public FilesTest {
protected:
    FileId other = -1;
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        testsupport::StartModel();
        LinkTableReset();
        LinkCacheFreeAll();
        // The formulas' file has one sheet; ANDRE.CW4, open beside it, three.
        MakeFile("ANDRE.CW4", "worksheet");
        ASSERT_EQ(FileListAppend(3, "D:\\ANDRE.CW4", &other), 0);
        ASSERT_EQ(FileFirstSheet(other), 1);
        // A1 of the three sheets gets 41, 141 and 241, so a formula's result shows which sheet it
        // read.
        for (uint32_t s = 0; s < 3; ++s) {
            ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 1 + s), 41 + 100 * s), 0);
        }
        FileSpec spec = Spec("D:\\ANDRE.CW4");
        // The link is added by path after the file is open; the state update then has to match the
        // two before LinkIdIsOpen holds.
        ASSERT_EQ(LinkFindOrAdd(&link, &spec), 0);
        ASSERT_EQ(LinkUpdateOpenState(), 0);
        ASSERT_TRUE(LinkIdIsOpen(link));
    }
    void TearDown() override {
        LinkCacheFreeAll();
        LinkTableReset();
        ModelReset();
        FilesTest::TearDown();
    }
};

// While the file is open, the sheet is its first sheet plus the letter's index: C gives 1 + 2 = 3,
// and D would give 4, past the last sheet.
TEST_F(LinkedLetters, AnOpenLinkedFileParsesInItsOwnSheets) {
    struct Case {
        const char* text;
        int status;
        int startSheet;
        int endSheet;
    };
    const Case cases[] = {
        {"A:A1", kParseCell, 1, 1},
        {"B:A1", kParseCell, 2, 2},
        {"C:A1", kParseCell, 3, 3},
        {"A1", kParseCell, 1, 1},              // no sheet part: the file's first sheet
        {"A:A1..C:B2", kParseRange, 1, 3},
        {"D:A1", kParseSheetOverflow, -1, -1},  // past the file's last sheet
        {"A:A1..D:A1", kParseSheetOverflow, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        RangeRecord r;
        ASSERT_EQ(RangeParseText(&p, 0, &r, static_cast<int16_t>(link)), c.status);
        // Rows with -1 expect a refusal, so the range record is not looked at.
        if (c.startSheet < 0) continue;
        EXPECT_EQ(AddrSheet(r.start), c.startSheet);
        EXPECT_EQ(AddrSheet(r.end), c.endSheet);
    }
    CellAddr a = kAddrNone;
    uint8_t rel = 0;
    // B is sheet 1 + 1 = 2; C3 is column 2, row 2, counted from zero.
    const char* p = "B:C3";
    ASSERT_EQ(AddrParseText(0, static_cast<int16_t>(link), &a, &rel, &p), kParseCell);
    EXPECT_EQ(a, AddrMake(2, 2, 2));
}

// Once the file is detached and removed, the link stays usable but letters count from 0. D,
// refused while the file was open, now parses as sheet 3.
TEST_F(LinkedLetters, AClosedLinkedFileParsesInTheLinksOwnNumbering) {
    ASSERT_EQ(LinkDetachFile(other), 0);
    ASSERT_EQ(FileListRemove(other), 0);
    ASSERT_FALSE(LinkIdIsOpen(link));
    struct Case {
        const char* text;
        int status;
        int sheet;
    };
    const Case cases[] = {{"A:A1", kParseCell, 0}, {"C:A1", kParseCell, 2}, {"D:A1", kParseCell, 3}, {"A1", kParseCell, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        RangeRecord r;
        ASSERT_EQ(RangeParseText(&p, 0, &r, static_cast<int16_t>(link)), c.status);
        EXPECT_EQ(AddrSheet(r.start), c.sheet);
    }
}

TEST_F(LinkedLetters, AFormulaReadsTheSheetItsLetterNamesInTheOtherFile) {
    struct Case {
        const char* cell;
        const char* typed;
        long double value;
    };
    const Case cases[] = {
        {"A1", "+<<ANDRE.CW4>>A:A1+1", 42},
        {"A2", "+<<ANDRE.CW4>>C:A1+1", 242},
        {"A3", "@SUM(<<ANDRE.CW4>>A:A1..B:A1)", 41 + 141},
    };
    // All three cells are entered before the one recalculation, and results are read only after
    // it.
    for (const Case& c : cases) testsupport::Enter(c.cell, c.typed);
    RecalcIfNeeded(true);
    for (const Case& c : cases) EXPECT_EQ(testsupport::Num(c.cell), c.value) << c.typed;
    size_t pos = 0;
    // The missing sheet is refused on entry, not at recalculation.
    EXPECT_NE(CellEnterTyped(testsupport::CellAt("A4"), "+<<ANDRE.CW4>>D:A1", &pos), 0) << "a sheet ANDRE lacks";
}

}  // namespace
