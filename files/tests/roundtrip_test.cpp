// Workbooks saved and opened again give the same model, in every format the
// extension asks for; a small workbook's file holds exactly the records the
// format gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/files/links.h"
#include "files/documents/docprops.h"
#include "files/records/held.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"

namespace {

using wstest::At;

struct Book {
    const char* what;
    void (*fill)();
};

void Numbers() {
    wstest::Enter(At(0, 0), "1");
    wstest::Enter(At(0, 1), "-32768");
    wstest::Enter(At(0, 2), "0.125");
    wstest::Enter(At(0, 3), "3.14159265358979");
    wstest::Enter(At(1, 0), "1E+300");
    wstest::Enter(At(255, 8191), "-7.5");
    ASSERT_EQ(CellStoreNumberValue(At(2, 2), 1.0L / 3.0L), 0);
    ASSERT_EQ(CellStoreSpecial(At(3, 0), kSpecialErr), 0);
    ASSERT_EQ(CellStoreSpecial(At(3, 1), kSpecialNa), 0);
}

void Labels() {
    ASSERT_EQ(CellStoreText(At(0, 0), "left", '\''), 0);
    ASSERT_EQ(CellStoreText(At(0, 1), "right", '"'), 0);
    ASSERT_EQ(CellStoreText(At(0, 2), "centre", '^'), 0);
    ASSERT_EQ(CellStoreText(At(0, 3), "-", '\\'), 0);
    ASSERT_EQ(CellStoreText(At(0, 4), "Bl\xE5" "b\xE6r \x81\x40\x93\xFA", '\''), 0);   // high and lead bytes
    ASSERT_EQ(CellStoreText(At(0, 5), std::string(500, 'x').c_str(), '\''), 0);
    ASSERT_EQ(CellStoreText(At(0, 6), "", '\''), 0);
}

void Formulas() {
    wstest::Enter(At(0, 0), "10");
    wstest::Enter(At(0, 1), "20");
    wstest::Enter(At(1, 0), "+A1*2+1");
    wstest::Enter(At(1, 1), "+$A$1+A$2-$A2/4^2");
    wstest::Enter(At(1, 2), "@SUM(A1..A2)");
    wstest::Enter(At(1, 3), "@IF(A1>5#AND#A2<>3,1,0)");
    wstest::Enter(At(1, 4), "\"ab\"&\"cd\"");
    wstest::Enter(At(1, 5), "@ERR");
    wstest::Enter(At(1, 6), "@NA");
    wstest::Enter(At(1, 7), "@ROUND(@PI,3)");
    wstest::Enter(At(1, 8), "-(A1)");
    wstest::Enter(At(1, 9), "@STRING(A1,2)");
    wstest::Enter(At(1, 10), "@MAX(A1..A2,5,@MIN(A1,A2))");
    wstest::Enter(At(1, 11), "#NOT#(A1=A2)");
    wstest::Enter(At(1, 12), "@CHOOSE(1,A1,A2)");
    wstest::Enter(At(1, 13), "+\"ab\"&\"cd\"");   // a string result
    RecalcIfNeeded(true);
}

void SeveralSheets() {
    ASSERT_EQ(FileSheetsInsert(FileNumberAt(0), 2), 0);
    wstest::Enter(At(0, 0, 0), "5");
    wstest::Enter(At(0, 0, 1), "+A:A1*3");
    wstest::Enter(At(4, 9, 2), "@SUM(A:A1..B:A1)");
    ASSERT_EQ(CellStoreText(At(1, 1, 2), "third", '\''), 0);
    ASSERT_EQ(SheetNameSet(1, "Salg"), 0);
    ASSERT_EQ(SheetTabColorSet(2, 5), 0);
    ASSERT_EQ(SheetTabColorSet(1, 1), 0);   // colour index 0
    RecalcIfNeeded(true);
}

// Names formulas use, one with a memo, and an undefined one with a memo
// that a formula already uses.
void Names() {
    wstest::Enter(At(0, 0), "10");
    wstest::Enter(At(0, 1), "20");
    FarAddr total = 0;
    ASSERT_EQ(RangeNameAssign("TOTAL", At(0, 0), At(0, 1), 0, &total), 0);
    ASSERT_EQ(RangeNameSetNote(total, "the sum"), 0);
    ASSERT_EQ(RangeNameAssign("RATE", At(1, 4), At(1, 4), 0), 0);
    FarAddr later = RangeNameDeclare("LATER", FileNumberAt(0));
    ASSERT_NE(later, 0u);
    ASSERT_EQ(RangeNameSetNote(later, "to come"), 0);
    wstest::Enter(At(1, 4), "3");
    wstest::Enter(At(2, 0), "@SUM(TOTAL)");
    wstest::Enter(At(2, 1), "+RATE*2");
    wstest::Enter(At(2, 2), "+LATER+1");
    RecalcIfNeeded(true);
}

// Names the file keeps for itself: a hidden range on the second sheet and
// a reference kept as text, each used by a formula; neither shows in the
// name lists.
void HiddenNames() {
    ASSERT_EQ(FileSheetsInsert(FileNumberAt(0), 1), 0);
    wstest::Enter(At(0, 0), "1");
    FileId n = FileNumberAt(0);
    ASSERT_EQ(RangeNameAssign("SHOWN", At(0, 0), At(0, 0), 0), 0);
    ASSERT_EQ(RangeNameHiddenAssign("KEPT", At(1, 2, 1), At(3, 4, 1), n), 0);
    ASSERT_EQ(RangeNameExternalNew("FAR", "<<OTHER.CW4>>A:B2..A:C9", n), 0);
    wstest::Enter(At(1, 0), "+FAR");
    wstest::Enter(At(1, 1), "@SUM(KEPT)");
    RecalcIfNeeded(true);
}

// A default width, set widths, a hidden column and one both set and hidden.
void Layout() {
    wstest::Enter(At(0, 0), "1");
    ASSERT_EQ(ColDefaultWidthSet(0, 12), 0);
    ASSERT_EQ(ColWidthSet(0, 0, 1, 1, 20), 0);
    ASSERT_EQ(ColWidthSet(0, 0, 5, 5, 4), 0);
    ASSERT_EQ(ColHide(0, 0, 3, 3), 0);
    ASSERT_EQ(ColHide(0, 0, 5, 5), 0);
}

void Widths() {
    SheetView* v = SheetViewOf(0, 0);
    ASSERT_NE(v, nullptr);
    v->widths[1] = 20;
    BitSet256Put(v->explicitWidths, 1, true);
    v->widths[255] = 3;
    BitSet256Put(v->explicitWidths, 255, true);
    wstest::Enter(At(0, 0), "1");
}

void Attributes() {
    wstest::Enter(At(0, 0), "1234.5");
    ASSERT_EQ(CellAttrSet(At(0, 0), 0x42), 0);
    ASSERT_EQ(CellAttrSet(At(3, 7), 0x71), 0);
}

const Book kBooks[] = {
    {"numbers, ERR and NA", Numbers},
    {"labels with prefixes and multi-byte text", Labels},
    {"formulas of many opcodes", Formulas},
    {"several sheets with references between them", SeveralSheets},
    {"column widths", Widths},
    {"attributes", Attributes},
    {"range names", Names},
    {"hidden and external names", HiddenNames},
    {"column layout", Layout},
};

class RoundTrip : public wstest::WorkbookTest {};

// Whether a file's bytes hold the record whole.
bool HasRecord(const std::vector<uint8_t>& file, uint16_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> rec;
    wstest::Record(rec, type, data);
    return std::search(file.begin(), file.end(), rec.begin(), rec.end()) != file.end();
}

TEST_F(RoundTrip, EveryBookComesBackInBothCurrentVersions) {
    for (const char* name : {"D:\\BOOK.CW3", "D:\\BOOK.CW4"}) {
        for (const Book& book : kBooks) {
            SCOPED_TRACE(std::string(book.what) + " as " + name);
            ASSERT_EQ(WorksheetEraseAll(), 0);
            book.fill();
            auto before = wstest::Cells(OnlyFile());
            auto names = wstest::Names(OnlyFile());
            auto sheets = wstest::Sheets(OnlyFile());
            ASSERT_FALSE(before.empty());
            FileId n = SaveAndReopen(name);
            ASSERT_GE(n, 0);
            EXPECT_EQ(wstest::Cells(n), before);
            EXPECT_EQ(wstest::Names(n), names);
            EXPECT_EQ(wstest::Sheets(n), sheets);
            EXPECT_FALSE(FileIsModified(n));
        }
    }
}

TEST_F(RoundTrip, OneSheetBooksComeBackInTheOlderFamily) {
    // The family keeps numbers in 8 bytes (read back to 14 digits) and labels of at
    // most 240 bytes; the books fit in it but for that.
    for (const Book& book : kBooks) {
        // The family holds one sheet, and no names a file keeps for itself.
        if (book.fill == SeveralSheets || book.fill == HiddenNames) continue;
        SCOPED_TRACE(book.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        book.fill();
        if (book.fill == Labels) {
            ASSERT_EQ(CellStoreText(At(0, 5), std::string(200, 'x').c_str(), '\''), 0);
            // The family keeps its texts in the DOS set: letters it has come
            // back, characters it lacks could not.
            ASSERT_EQ(CellStoreText(At(0, 4), "Bl\x01\x86" "b\x01\x91r \x01\x92", '\''), 0);
        }
        if (book.fill == Names) {
            // The family has no undefined names: such a formula cannot be saved
            // in it (the save says so) and stays out of this book.
            ASSERT_EQ(CellErase(At(2, 2)), 0);
        }
        auto before = wstest::Cells(OnlyFile(), 13);
        // The family keeps no memos.
        auto names = wstest::Names(OnlyFile(), false);
        auto sheets = wstest::Sheets(OnlyFile());
        FileId n = SaveAndReopen("D:\\OLDER.CW1");
        ASSERT_GE(n, 0);
        EXPECT_EQ(wstest::Cells(n, 13), before);
        EXPECT_EQ(wstest::Names(n, false), names);
        EXPECT_EQ(wstest::Sheets(n), sheets);
    }
}

// A formula may use a name nothing defines yet: the name goes to the file
// as text, comes back undefined, and takes the range when it is defined.
TEST_F(RoundTrip, AFormulaKeepsTheUndefinedNameItUses) {
    Enter(At(0, 0), "4");
    Enter(At(1, 0), "+NEVER*2");
    RecalcIfNeeded(true);
    auto before = wstest::Cells(OnlyFile());
    FileId n = SaveAndReopen("D:\\UNDEF.CW3");
    ASSERT_GE(n, 0);
    EXPECT_EQ(wstest::Cells(n), before);
    EXPECT_EQ(wstest::Names(n), (std::map<std::string, std::string>{{"NEVER", "undefined"}}));
    ASSERT_EQ(RangeNameAssign("NEVER", At(0, 0, FileFirstSheet(n)), At(0, 0, FileFirstSheet(n)), 0), 0);
    RecalcIfNeeded(true);
    EXPECT_EQ(wstest::CellText(At(1, 0, FileFirstSheet(n))), "F+NEVER*2=8");
}

TEST_F(RoundTrip, WidthsAndAttributesComeBack) {
    Widths();
    Attributes();
    FileId n = SaveAndReopen("D:\\LOOK.CW4");
    ASSERT_GE(n, 0);
    const SheetView* v = SheetViewOf(0, FileFirstSheet(n));
    EXPECT_EQ(v->widths[1], 20);
    EXPECT_EQ(v->widths[255], 3);
    EXPECT_TRUE(BitSet256Test(v->explicitWidths, 1));
    EXPECT_FALSE(BitSet256Test(v->explicitWidths, 2));
    EXPECT_EQ(CellAttrWordGet(At(0, 0, FileFirstSheet(n))), 0x42u);
    EXPECT_EQ(CellAttrWordGet(At(3, 7, FileFirstSheet(n))), 0x71u);
}

TEST_F(RoundTrip, DocumentPropertiesNeedTheContainerVersion) {
    Enter(At(0, 0), "1");
    DocPropSetText(OnlyFile(), 1, "Budget");
    DocPropSetText(OnlyFile(), 3, "money, plans");
    DocPropSetText(OnlyFile(), 9, "Kari");
    FileId n = SaveAndReopen("D:\\PROPS.CW4");
    ASSERT_GE(n, 0);
    DocPropsBlock* p = FileGetDocProps(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text[DocPropTextIndex(1)], "Budget");
    EXPECT_EQ(p->text[DocPropTextIndex(3)], "money, plans");
    EXPECT_EQ(p->text[DocPropTextIndex(9)], "Kari");
    EXPECT_EQ(p->revisionsCount, 1);

    // The version without the container cannot hold them: the save says so.
    uint16_t warning = 0;
    DocSaveOptions options;
    options.warning = &warning;
    EXPECT_EQ(DocSaveFile(n, "D:\\PROPS.CW3", options), 0);
    EXPECT_EQ(warning, kErrSaveDropped);
    EXPECT_TRUE(Exists("PROPS.CW3"));
}

// The first record counts the saves in the current family; the revisions
// count of the properties starts from it.
TEST_F(RoundTrip, TheFirstRecordCountsTheSaves) {
    Enter(At(0, 0), "1");
    auto counter = [&](const char* rel) {
        auto b = Bytes(rel);
        return b.size() > 17 ? b[16] | b[17] << 8 : -1;
    };
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\COUNT.CW3", {}), 0);
    EXPECT_EQ(counter("COUNT.CW3"), 1);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\COUNT.CW3", {}), 0);
    EXPECT_EQ(counter("COUNT.CW3"), 2);
    // An extract writes another file and leaves the count of this one.
    ASSERT_EQ(DocExtractRange(At(0, 0), At(0, 0), "D:\\PART.CW3", {}), 0);
    EXPECT_EQ(counter("PART.CW3"), 3);
    FileId n = SaveAndReopen("D:\\COUNT.CW3");
    ASSERT_GE(n, 0);
    EXPECT_EQ(counter("COUNT.CW3"), 3);
    EXPECT_EQ(FileGetDocProps(n)->revisionsCount, 3);
    ASSERT_EQ(DocSaveFile(n, nullptr, {}), 0);
    EXPECT_EQ(counter("COUNT.CW3"), 4) << "the count read goes on";
    // A save in the older family has no counter and leaves it.
    ASSERT_EQ(DocSaveFile(n, "D:\\COUNT.CW1", {}), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\COUNT.CW3", {}), 0);
    EXPECT_EQ(counter("COUNT.CW3"), 5);
}

// The saving user becomes the author at the first save with properties
// and the last revisor at every save; without a name both stay.
TEST_F(RoundTrip, TheSavingUserIsAuthorOnceAndRevisorEachTime) {
    static const char* user = "Kari Nordmann";
    DocPropsHooks hooks;
    hooks.userName = [](char* buffer, size_t size) -> ErrCode {
        std::snprintf(buffer, size, "%s", user);
        return kErrOk;
    };
    DocPropsSetHooks(hooks);
    Enter(At(0, 0), "1");
    auto texts = [](FileId n) {
        DocPropsBlock* p = FileGetDocProps(n);
        return p->text[DocPropTextIndex(9)] + " / " + p->text[DocPropTextIndex(5)];
    };
    FileId n = SaveAndReopen("D:\\USER.CW4");
    ASSERT_GE(n, 0);
    EXPECT_EQ(texts(n), "Kari Nordmann / Kari Nordmann");
    user = "Ola";
    // An extract writes another file: this one's properties stay.
    ASSERT_EQ(DocExtractRange(At(0, 0, FileFirstSheet(n)), At(0, 0, FileFirstSheet(n)), "D:\\PART.CW4", {}), 0);
    EXPECT_EQ(texts(n), "Kari Nordmann / Kari Nordmann");
    EXPECT_EQ(FileGetDocProps(n)->revisionsCount, 1);
    n = SaveAndReopen("D:\\USER.CW4");
    ASSERT_GE(n, 0);
    EXPECT_EQ(texts(n), "Kari Nordmann / Ola");
    user = "";
    n = SaveAndReopen("D:\\USER.CW4");
    ASSERT_GE(n, 0);
    EXPECT_EQ(texts(n), "Kari Nordmann / Ola");
    DocPropsSetHooks({});
}

TEST_F(RoundTrip, APasswordProtectedFileOpensOnlyWithItsPassword) {
    struct Case {
        const char* name;
        const char* rel;
        uint16_t passwordType;
        uint16_t passwordLength;
    };
    const Case cases[] = {{"D:\\SECRET.CW4", "SECRET.CW4", 2, 16}, {"D:\\SECRET.CW1", "SECRET.CW1", 75, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Formulas();
        auto before = wstest::Cells(OnlyFile());
        char pw[] = "Hemmelig1";
        DocSaveOptions options;
        options.newPassword = pw;
        ASSERT_EQ(DocSaveFile(OnlyFile(), c.name, options), 0);
        EXPECT_EQ(std::count(std::begin(pw), std::end(pw), '\0'), static_cast<long>(sizeof pw))
            << "the typed password is wiped";
        // The password record follows the first record; the records after
        // it are scrambled: the formula's string result is not in the file.
        auto bytes = Bytes(c.rel);
        size_t second = 4u + (bytes[2] | bytes[3] << 8);
        ASSERT_GT(bytes.size(), second + 4);
        EXPECT_EQ(bytes[second] | bytes[second + 1] << 8, c.passwordType);
        EXPECT_EQ(bytes[second + 2] | bytes[second + 3] << 8, c.passwordLength);
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("abcd"), std::begin("abcd") + 4), bytes.end());
        ASSERT_EQ(WorksheetEraseAll(), 0);

        FileId n = -1;
        EXPECT_EQ(DocOpenFile(c.name, nullptr, &n), kErrNeedsPassword);
        char wrong[] = "hemmelig1";
        EXPECT_EQ(DocOpenFile(c.name, wrong, &n), kErrWrongPassword);
        EXPECT_EQ(FileCount(), 1);
        char right[] = "Hemmelig1";
        ASSERT_EQ(DocOpenFile(c.name, right, &n), 0);
        EXPECT_EQ(wstest::Cells(n), before);

        // Saved again without a new password, it keeps the one it had.
        ASSERT_EQ(DocSaveFile(n, nullptr, {}), 0);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        EXPECT_EQ(DocOpenFile(c.name, nullptr, &n), kErrNeedsPassword);
        char again[] = "Hemmelig1";
        ASSERT_EQ(DocOpenFile(c.name, again, &n), 0);
        EXPECT_EQ(wstest::Cells(n), before);
    }
    // A key belongs to its family: saved in the other one without the typed
    // password, the file goes unprotected and the save says so.
    uint16_t warning = 0;
    DocSaveOptions options;
    options.warning = &warning;
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\OPEN.CW4", options), 0);
    EXPECT_EQ(warning, kErrSaveDropped);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    EXPECT_EQ(DocOpenFile("D:\\OPEN.CW4", nullptr, &n), 0);
}

TEST_F(RoundTrip, AClosedFileLendsItsSheetNamesToReferences) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), 0);
    ASSERT_EQ(SheetNameSet(1, "Salg"), 0);
    wstest::Enter(At(1, 1, 1), "7");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\OTHER.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "D:\\OTHER.CW4"), 0);
    FileId link = 0;
    ASSERT_EQ(LinkFindOrAdd(&link, &spec), 0);
    EXPECT_EQ(SheetFindByName("salg", link), 1);
    EXPECT_EQ(SheetFindByName("Costs", link), -1);
    // A reference typed with the closed file's sheet name reads it.
    const char* p = "Salg:B2";
    RangeRecord r;
    EXPECT_EQ(RangeParseText(&p, -1, &r, link), kParseCell);
    EXPECT_EQ(r.start, AddrMake(1, 1, 1));
}

TEST_F(RoundTrip, WhatAFormatCannotHoldIsLeftOutWithAWarning) {
    // Each file also has the name KEPT, which every format holds.
    struct Case {
        const char* what;
        const char* file;
        void (*fill)();
        bool dropped;
        size_t names;   // after reopening
    } cases[] = {
        {"a name longer than a name record holds", "D:\\LONG.CW4",
         [] { ASSERT_EQ(RangeNameAssign("SIXTEENLETTERSXX", At(0, 0), At(0, 0), 0), 0); }, true, 1},
        {"the same in the older family", "D:\\LONG.CW1",
         [] { ASSERT_EQ(RangeNameAssign("SIXTEENLETTERSXX", At(0, 0), At(0, 0), 0), 0); }, true, 1},
        {"a sheet name in the older family", "D:\\NAMED.CW1", [] { ASSERT_EQ(SheetNameSet(0, "Salg"), 0); }, true, 1},
        {"a tab colour in the older family", "D:\\COLOUR.CW1", [] { ASSERT_EQ(SheetTabColorSet(0, 3), 0); }, true, 1},
        {"a collection in the older family", "D:\\GROUP.CW1",
         [] { ASSERT_EQ(RangeNameCollectionCreate("GROUP", "A1,B2", FileNumberAt(0)), 0); }, true, 1},
        {"a hidden name in the older family", "D:\\HIDDEN.CW1",
         [] { ASSERT_EQ(RangeNameHiddenAssign("KEEPS", At(1, 1), At(1, 1), FileNumberAt(0)), 0); }, true, 1},
        {"a collection in the current family", "D:\\GROUP.CW4",
         [] { ASSERT_EQ(RangeNameCollectionCreate("GROUP", "A1,B2", FileNumberAt(0)), 0); }, false, 2},
        {"a name of fifteen bytes in the older family", "D:\\FITS.CW1",
         [] { ASSERT_EQ(RangeNameAssign("FIFTEENLETTERSX", At(0, 0), At(0, 0), 0), 0); }, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        wstest::Enter(At(0, 0), "1");
        ASSERT_EQ(RangeNameAssign("KEPT", At(0, 0), At(0, 0), 0), 0);
        c.fill();
        uint16_t warning = 0;
        DocSaveOptions options;
        options.warning = &warning;
        ASSERT_EQ(DocSaveFile(OnlyFile(), c.file, options), 0);
        EXPECT_EQ(warning, c.dropped ? kErrSaveDropped : 0);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile(c.file, nullptr, &n), 0);
        auto names = wstest::Names(n);
        EXPECT_EQ(names.count("KEPT"), 1u);
        EXPECT_EQ(names.size(), c.names);
    }
}

TEST_F(RoundTrip, RecordsOfSubsystemsNotBuiltComeBackUnchanged) {
    // A hand-made file with a range name, a setting-slots record and the one
    // after it, a sheet name, an extension record no subsystem reads and an
    // unknown future record type: the name and the sheet name pass through
    // the model, the rest is held.
    std::vector<uint8_t> f;
    wstest::Record(f, 0, wstest::Bof(0x1000, 2, 2, 1));
    std::vector<uint8_t> name = {0, 0, 'T', 'O', 'T', 'A', 'L', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    wstest::Put32(name, AddrMake(0, 0, 0));
    wstest::Put32(name, AddrMake(1, 1, 0));
    wstest::Record(f, 9, name);
    wstest::Record(f, 12, {1, 2, 3, 4, 5});
    wstest::Record(f, 12, {9, 8, 7});
    std::vector<uint8_t> sheetName;
    wstest::Put16(sheetName, 14000);
    wstest::Put16(sheetName, 0);
    for (char c : std::string("Sales")) sheetName.push_back(static_cast<uint8_t>(c));
    sheetName.push_back(0);
    wstest::Record(f, 27, sheetName);
    std::vector<uint8_t> print;
    wstest::Put16(print, 10808);
    for (int i = 0; i < 16; ++i) print.push_back(static_cast<uint8_t>(i));
    wstest::Record(f, 27, print);
    std::vector<uint8_t> cell;
    wstest::Put32(cell, AddrMake(1, 1, 0));
    wstest::Put16(cell, 14);   // packed 7
    wstest::Record(f, 24, cell);
    wstest::Record(f, 1, {});
    Write("HELD.CW3", f);

    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\HELD.CW3", nullptr, &n), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\HELD2.CW3", {}), 0);
    auto out = Bytes("HELD2.CW3");
    auto has = [&](uint16_t type, const std::vector<uint8_t>& data) { return HasRecord(out, type, data); };
    EXPECT_TRUE(has(9, name));
    EXPECT_TRUE(has(27, sheetName));
    EXPECT_TRUE(has(27, print));
    std::vector<uint8_t> heldPair;
    wstest::Record(heldPair, 12, {1, 2, 3, 4, 5});
    wstest::Record(heldPair, 12, {9, 8, 7});
    EXPECT_NE(std::search(out.begin(), out.end(), heldPair.begin(), heldPair.end()), out.end())
        << "held records keep their order";
}

// An older-family file's print and command settings come back with
// a save in its family; a save in the current family, whose record types
// mean other things, leaves them out and says so.
TEST_F(RoundTrip, SettingsOfTheOlderFamilyComeBackInTheirFamilyOnly) {
    std::vector<uint8_t> f;
    wstest::Record(f, 0, {0x06, 0x04});
    std::vector<uint8_t> printRange;
    for (uint16_t w : {0, 0, 3, 9}) wstest::Put16(printRange, w);
    std::vector<uint8_t> footer = {'S', 'i', 'd', 'e', ' ', '#', 0};
    std::vector<uint8_t> parse(40, 0x21);
    wstest::Record(f, 26, printRange);
    wstest::Record(f, 38, footer);
    wstest::Record(f, 105, parse);
    wstest::Record(f, 107, {1, 0});
    std::vector<uint8_t> query(25, 0xFF);
    query[24] = 3;
    std::vector<uint8_t> regression(25, 0xFF);
    regression[24] = 5;
    wstest::Record(f, 25, query);
    wstest::Record(f, 103, regression);
    std::vector<uint8_t> cell = {0xFF, 0, 0, 0, 0};
    wstest::Put16(cell, 5);
    wstest::Record(f, 13, cell);
    wstest::Record(f, 1, {});
    Write("SETTINGS.CW1", f);

    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\SETTINGS.CW1", nullptr, &n), 0);
    // The query and regression words have their place in the file's record.
    EXPECT_EQ(FileGetWord78(n), 3);
    EXPECT_EQ(FileGetWord80(n), 1);
    ASSERT_EQ(DocSaveFile(n, "D:\\AGAIN.CW1", {}), 0);
    auto out = Bytes("AGAIN.CW1");
    auto has = HasRecord;
    EXPECT_TRUE(has(out, 26, printRange));
    EXPECT_TRUE(has(out, 38, footer));
    EXPECT_TRUE(has(out, 105, parse));
    EXPECT_TRUE(has(out, 107, {1, 0}));
    EXPECT_TRUE(has(out, 25, query));

    uint16_t warning = 0;
    DocSaveOptions options;
    options.warning = &warning;
    ASSERT_EQ(DocSaveFile(n, "D:\\AGAIN.CW3", options), 0);
    EXPECT_EQ(warning, kErrSaveDropped);
    out = Bytes("AGAIN.CW3");
    EXPECT_FALSE(has(out, 26, printRange)) << "type 26 is a string result here";
    EXPECT_FALSE(has(out, 105, parse));
    EXPECT_TRUE(has(out, 33, {3})) << "the query word goes on in its own record";
    // Saved in its family again, the file still has them.
    ASSERT_EQ(DocSaveFile(n, "D:\\AGAIN.CW1", {}), 0);
    EXPECT_TRUE(has(Bytes("AGAIN.CW1"), 38, footer));
}

}  // namespace
