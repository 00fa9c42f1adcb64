// The companion files a worksheet's presentation is kept in: their names,
// their bytes, where each family keeps them, and what becomes of them when
// a save fails, a backup is asked for or the worksheet goes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "core/addin/host.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/props/setter.h"
#include "display/views/windowview.h"
#include "files/companion/companion.h"
#include "files/companion/layerrecs.h"
#include "files/companion/records.h"
#include "files/companion/tests/companion_records.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "platform/kernel/memory.h"
#include "print/fmtfile.h"
#include "model/structure/structure.h"

namespace {

using wstest::At;
using wstest::Put16;
using companiontest::CompanionReaderVerdict;

// The helpers below build the expected companion bytes by hand, so a test compares what the
// program saved with a separate description of the format. Present sets the state, FontRecords and
// PageBlock describe that same state as bytes; change a value in one and the others must follow.
class CompanionFiles : public wstest::WorkbookTest {
protected:
    // A known presentation in the layer of file n: eight fonts, a page
    // layout with a print range and a border row range, header and footer,
    // the global settings.
    static void Present(FileId n, const char* header = "Side #") {
        // The ASSERT checks in here leave just this function, not the test that called it; a
        // failure is recorded and the caller runs on.
        int first = FileFirstSheet(n);
        FmtSheetSelect(first);
        FmtLayerRecord* layer = FmtLayerOfFile(n);
        ASSERT_NE(layer, nullptr);
        static const char* kFaces[8] = {"Arial", "Times New Roman", "Symbol", "Courier New", "", "", "", ""};
        // The numbers differ per kind so that swapped records show: sizes run 10 to 17, line sizes
        // 12 to 19, and j & 3 gives the styles 0, 1, 2, 3, 0, 1, 2, 3. FontRecords holds the same
        // rows as records 177, 175 and 176.
        for (int j = 0; j < 8; ++j) {
            FmtFontDesc* d = FmtFontEntryOf(layer, j);
            ASSERT_NE(d, nullptr);
            d->size = static_cast<int16_t>(10 + j);
            d->lineSize = static_cast<int16_t>(12 + j);
            d->styleFlags = static_cast<uint8_t>(j & 3);
            // Clears the whole field first, so that no tail of a longer earlier name stays behind
            // the new terminator.
            std::memset(d->face, 0, sizeof d->face);
            std::strcpy(d->face, kFaces[j]);
        }
        FmtPageLayoutDefault(&layer->page);
        FmtPageWordPut(&layer->page, FmtPage::kMarginLeft, 750);
        // Columns 0 to 3 and rows 0 to 9 on the file's own first sheet. In a file whose first
        // sheet is number 0 this becomes the bytes 0, 0, 0, 0, 3, 0, 9, 0 that PageBlock begins
        // with: column, sheet, then the row as two bytes, for start and end.
        RangeRect print;
        print.startColumn = 0;
        print.startSheet = static_cast<uint8_t>(first);
        print.startRow = 0;
        print.endColumn = 3;
        print.endSheet = static_cast<uint8_t>(first);
        print.endRow = 9;
        FmtPageRangePut(&layer->page, FmtPage::kPrintRange, print);
        // The list of print ranges stands apart from the range in the layout block. Emptying it
        // first leaves exactly one range however often Present runs, which the test of records out
        // of bounds needs for its counts.
        FmtPrintRangesClear();
        FmtPrintRangeAdd(print);
        std::strcpy(layer->header, header);
        std::strcpy(layer->footer, "Budsjett");
        // These three bytes are expected in the records 150, 153 and 163, and the two bytes of the
        // setting word in record 184, in the order they are stored here.
        FmtDisplayOptionByte(1) = 'a';
        FmtDisplayOptionByte(2) = 2;
        FmtDisplayOptionByte(3) = 3;
        FmtGlobalSettingWord()[0] = 0x34;
        FmtGlobalSettingWord()[1] = 0x12;
    }

    // The records of a companion after its header, without those of the
    // cell attributes (their own tests keep them).
    static std::vector<uint8_t> WithoutCellRecords(const std::vector<uint8_t>& file, size_t from) {
        // The first `from` bytes are copied unexamined; the minimum keeps the copy inside a file
        // shorter than that, and the loop then finds nothing to do.
        std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(std::min(from, file.size())));
        size_t at = from;
        while (at + 4 <= file.size()) {
            int type = file[at] | file[at + 1] << 8;
            int length = file[at + 2] | file[at + 3] << 8;
            // A record is a type word and a length word, low byte first, then the body. A length
            // that points past the end of the file is cut to what is left, so the remains still
            // reach the comparison and the loop ends there.
            size_t end = std::min(file.size(), at + 4 + static_cast<size_t>(length));
            // Types outside these two spans are kept, unknown ones too, so a record the test did
            // not expect makes the comparison fail instead of vanishing.
            bool cells = (type >= 178 && type <= 181) || (type >= 195 && type <= 197);
            if (!cells) out.insert(out.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
            at = end;
        }
        return out;
    }

    static void Rec(std::vector<uint8_t>& b, int type, std::vector<uint8_t> body) {
        wstest::Record(b, static_cast<uint16_t>(type), body);
    }
    static std::vector<uint8_t> Text(const char* t) {
        // The terminating zero belongs to the body: "Side #" has six characters and makes a record
        // of seven bytes.
        std::vector<uint8_t> v(t, t + std::strlen(t));
        v.push_back(0);
        return v;
    }
    static std::vector<uint8_t> Words(std::initializer_list<int> words) {
        std::vector<uint8_t> v;
        for (int w : words) Put16(v, static_cast<uint16_t>(w));
        return v;
    }
    // The page layout block Present gives, made by hand.
    static std::vector<uint8_t> PageBlock(const uint8_t breaks[32] = nullptr) {
        // The block is 79 bytes: three ranges of eight bytes at 0, 8 and 16, words from 24 to 35,
        // 32 bytes of breaks from 37 to 68, a byte at 73 and a word at 76. Present sets the print
        // range and the left margin itself; the other values are what FmtPageLayoutDefault is
        // expected to leave.
        std::vector<uint8_t> b(79, 0);
        const uint8_t print[8] = {0, 0, 0, 0, 3, 0, 9, 0};
        // An unset range starts at column 255 and row 0xFFFF and ends at zero, so its start lies
        // behind its end and it covers no cell.
        const uint8_t none[8] = {255, 0, 0xFF, 0xFF, 0, 0, 0, 0};
        std::memcpy(&b[0], print, 8);
        std::memcpy(&b[8], none, 8);
        std::memcpy(&b[16], none, 8);
        // Low byte first: 8500 is 0x2134 and is stored as 0x34, 0x21.
        auto word = [&](int at, int v) {
            b[at] = static_cast<uint8_t>(v);
            b[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        word(24, 8500);
        word(26, 11000);
        // The 750 Present gives as the left margin. The classic test further down reads it back,
        // together with the 550 of the bottom margin.
        word(28, 750);
        word(30, 500);
        word(32, 500);
        word(34, 550);
        if (breaks != nullptr) std::memcpy(&b[37], breaks, 32);
        b[69 + 4] = 1;
        word(76, 100);
        return b;
    }
    static std::vector<uint8_t> FontRecords(const char* const faces[8]) {
        std::vector<uint8_t> b;
        // An empty face still gets its record, of two bytes: the font's index and the terminator.
        // So there are eight face records whatever the names are, followed by one record each for
        // line sizes, styles and sizes.
        for (int j = 0; j < 8; ++j) {
            std::vector<uint8_t> body{static_cast<uint8_t>(j)};
            auto t = Text(faces[j]);
            body.insert(body.end(), t.begin(), t.end());
            Rec(b, 174, body);
        }
        Rec(b, 175, Words({12, 13, 14, 15, 16, 17, 18, 19}));
        Rec(b, 176, Words({0, 1, 2, 3, 0, 1, 2, 3}));
        Rec(b, 177, Words({10, 11, 12, 13, 14, 15, 16, 17}));
        return b;
    }
};

// ---- names ----

TEST(CompanionNames, EachWorksheetNameHasItsCompanion) {
    // The cases that are easy to break: a name without an extension is treated like CW3, the dot
    // in the directory A.B is not taken for an extension, and a name in small letters keeps its
    // stem while the new extension is in capitals.
    struct Case {
        const char* worksheet;
        const char* companion;
    } cases[] = {
        {"D:\\BUDGET.CW1", "D:\\BUDGET.FMT"}, {"D:\\BUDGET.BAK", "D:\\BUDGET.FMB"},
        {"D:\\BUDGET.CS1", "D:\\BUDGET.FMS"}, {"D:\\BUDGET.CW3", "D:\\BUDGET.FC3"},
        {"D:\\BUDGET.CW4", "D:\\BUDGET.FC3"}, {"D:\\BUDGET", "D:\\BUDGET.FC3"},
        {"D:\\BUDGET.CWS", "D:\\BUDGET.FMT"}, {"D:\\budget.cw1", "D:\\budget.FMT"}, {"D:\\A.B\\BUDGET", "D:\\A.B\\BUDGET.FC3"},
    };
    for (const Case& c : cases) {
        char out[kFmtNameBytes];
        ASSERT_TRUE(FmtCompanionName(c.worksheet, out, sizeof out)) << c.worksheet;
        EXPECT_STREQ(out, c.companion) << c.worksheet;
    }
    char out[kFmtNameBytes];
    EXPECT_FALSE(FmtCompanionName("", out, sizeof out));
    std::string longName = "D:\\" + std::string(160, 'A') + ".CW1";
    EXPECT_FALSE(FmtCompanionName(longName.c_str(), out, sizeof out)) << "a name too long is refused, never cut";
}

// ---- bytes ----

TEST_F(CompanionFiles, AWorkbooksCompanionIsTheBytesOfItsLayer) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "Budsjett");
    Present(n);
    uint16_t warning = 0;
    DocSaveOptions o;
    o.warning = &warning;
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", o), 0);
    // A save can answer 0 and still report through the warning word that something was dropped, so
    // both are checked.
    EXPECT_EQ(warning, 0);
    ASSERT_TRUE(Exists("BUDGET.FC3"));

    std::vector<uint8_t> want;
    // The header body is 26 bytes and opens with the version 0x8007, low byte first. The tenth
    // byte is the last sheet, 0 here for a worksheet of one sheet; the damaged header in a later
    // test puts 3 there.
    Rec(want, 0, {0x07, 0x80, 1, 0, 0, 0, 0, 0, 255, 0, 0xFF, 0x1F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Rec(want, 150, {'a'});
    Rec(want, 153, {2});
    Rec(want, 163, {3});
    static const char* const kFaces[8] = {"Arial", "Times New Roman", "Symbol", "Courier New", "", "", "", ""};
    auto fonts = FontRecords(kFaces);
    want.insert(want.end(), fonts.begin(), fonts.end());
    Rec(want, 184, {0x34, 0x12});
    Rec(want, 185, PageBlock());
    Rec(want, 186, Text("Side #"));
    Rec(want, 187, Text("Budsjett"));
    Rec(want, 188, std::vector<uint8_t>(32, 0));
    Rec(want, 1, {});
    // 30 is the header record, four bytes of type and length and 26 of body. The vectors are
    // compared whole, so the order of the records counts as well as their contents.
    EXPECT_EQ(WithoutCellRecords(Bytes("BUDGET.FC3"), 30), want);
    EXPECT_EQ(CompanionReaderVerdict((root / "BUDGET.FC3").string()), "");

    // Read back, the layer is as it was.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    // The worksheet was erased before this, so what the layer holds from here on comes from the
    // disk and not from Present.
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW3", nullptr, &m), 0);
    FmtLayerRecord* layer = FmtLayerOfFile(m);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->header, "Side #");
    EXPECT_STREQ(layer->footer, "Budsjett");
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kMarginLeft), 750);
    EXPECT_EQ(std::vector<uint8_t>(layer->page.bytes, layer->page.bytes + 79), PageBlock());
    // The expected bytes above have no record 198 for a further print range, yet one range is in
    // the list after opening.
    ASSERT_EQ(FmtPrintRangeCount(layer), 1);
    for (int j = 0; j < 8; ++j) {
        const FmtFontDesc* d = FmtFontEntryOf(layer, j);
        EXPECT_EQ(d->size, 10 + j);
        EXPECT_EQ(d->lineSize, 12 + j);
        // Present used the two low bits alone, so the others are masked off before the comparison.
        EXPECT_EQ(d->styleFlags & 3, j & 3);
        EXPECT_STREQ(d->face, kFaces[j]);
    }
}

// This kind differs from the one above in four ways: a two byte header of version 0x8006 followed
// by the records 2 and 131 to 137, short names for standard faces, and a header text held to 100
// characters. A text that is too long does not fail the save; it is cut and reported as a warning.
TEST_F(CompanionFiles, AOneSheetOlderFilesCompanionNamesTheStandardFacesShortAndCarriesItsPageBreaks) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "Budsjett");
    // A header longer than the sheet kind holds.
    std::string header(120, 'x');
    Present(n, header.c_str());
    // Break 3 is bit 3 of the first of the 32 break bytes, 1 << 3 = 0x08, which is the value the
    // expected block gets below.
    ASSERT_EQ(FmtPageBreakSet(FileFirstSheet(n), 3, true), 0);
    uint16_t warning = 0;
    DocSaveOptions o;
    o.warning = &warning;
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW1", o), 0);
    EXPECT_EQ(warning, kErrSaveDropped) << "the header was cut";
    ASSERT_TRUE(Exists("BUDGET.FMT"));
    EXPECT_FALSE(Exists("BUDGET.FC3"));

    std::vector<uint8_t> want;
    Rec(want, 0, {0x06, 0x80});
    Rec(want, 2, {0x10, 0x03});
    for (int t = 131; t <= 134; ++t) Rec(want, t, {0});
    Rec(want, 135, {0, 0});
    Rec(want, 136, {0, 0});
    Rec(want, 137, {0});
    // Where the fixed records end: 6 + 6 + 4 * 5 + 6 + 6 + 5 = 49 bytes. Taking it from the bytes
    // built so far keeps it right when a record above changes.
    const size_t header0 = want.size();
    Rec(want, 150, {'a'});
    Rec(want, 153, {2});
    Rec(want, 163, {3});
    static const char* const kShort[8] = {"HLV", "TMS", "SYMB", "Courier New", "", "", "", ""};
    auto fonts = FontRecords(kShort);
    want.insert(want.end(), fonts.begin(), fonts.end());
    Rec(want, 184, {0x34, 0x12});
    uint8_t breaks[32] = {0x08};
    Rec(want, 185, PageBlock(breaks));
    // 100 of the 120 characters stay, and with the terminator the record body is 101 bytes.
    Rec(want, 186, Text(std::string(100, 'x').c_str()));
    Rec(want, 187, Text("Budsjett"));
    Rec(want, 188, std::vector<uint8_t>(32, 0));
    Rec(want, 1, {});
    EXPECT_EQ(WithoutCellRecords(Bytes("BUDGET.FMT"), header0), want);
    EXPECT_EQ(CompanionReaderVerdict((root / "BUDGET.FMT").string()), "");

    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW1", nullptr, &m), 0);
    FmtLayerRecord* layer = FmtLayerOfFile(m);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(FmtFontEntryOf(layer, 0)->face, "Arial") << "HLV is the module's sans-serif face";
    EXPECT_STREQ(FmtFontEntryOf(layer, 1)->face, "Times New Roman");
    EXPECT_STREQ(FmtFontEntryOf(layer, 2)->face, "Symbol");
    EXPECT_EQ(std::string(layer->header), std::string(100, 'x'));
    // Position 4 is asked for as well, so that a break which slipped by one bit or spread to its
    // neighbour is noticed.
    EXPECT_TRUE(FmtPageBreakAt(FileFirstSheet(m), 3));
    EXPECT_FALSE(FmtPageBreakAt(FileFirstSheet(m), 4));
}

// Which long name counts as standard depends on the mode: in mode 0 Arial becomes HLV, in mode 1
// Helv does. A face that belongs to the other mode is written in full, so Arial in mode 1 stays
// Arial.
TEST_F(CompanionFiles, TheShortFaceNamesFollowTheFontMappingOfTheStartUp) {
    struct Case {
        int mode;
        const char* face;
        const char* written;
    } cases[] = {
        {0, "Arial", "HLV"}, {0, "Times New Roman", "TMS"}, {0, "Helv", "Helv"},
        {1, "Helv", "HLV"},  {1, "Tms Rmn", "TMS"},         {1, "Arial", "Arial"},
        {1, "Symbol", "SYMB"},
    };
    // The face of font 0 as the companion names it.
    auto writtenFace = [&](const std::vector<uint8_t>& file) {
        for (size_t at = 0; at + 4 <= file.size();) {
            const int type = file[at] | file[at + 1] << 8;
            const size_t length = file[at + 2] | file[at + 3] << 8;
            // The body starts with the font's index, so the name begins one byte later, at + 5.
            // The text is read up to its terminator, which the writer puts inside the record.
            if (type == 174 && length >= 2 && file[at + 4] == 0) return std::string(reinterpret_cast<const char*>(&file[at + 5]));
            at += 4 + length;
        }
        return std::string("(none)");
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WorksheetEraseAll(), 0);
        // Set before the sheet is filled, saved and opened again, so one round runs in one mode
        // throughout. Reading HLV gives Arial in mode 0 and Helv in mode 1; changing the mode
        // between save and open would bring back another face.
        FontMapModeSet(c.mode);
        FileId n = OnlyFile();
        Enter(At(0, 0), "a");
        FmtSheetSelect(FileFirstSheet(n));
        FmtFontDesc* d = FmtFontEntryOf(FmtLayerOfFile(n), 0);
        std::memset(d->face, 0, sizeof d->face);
        std::strcpy(d->face, c.face);
        ASSERT_EQ(DocSaveFile(n, "D:\\FACES.CW1", {}), 0);
        EXPECT_EQ(writtenFace(Bytes("FACES.FMT")), c.written) << c.mode << " " << c.face;
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId m = -1;
        ASSERT_EQ(DocOpenFile("D:\\FACES.CW1", nullptr, &m), 0);
        EXPECT_STREQ(FmtFontEntryOf(FmtLayerOfFile(m), 0)->face, c.face) << c.mode << " " << c.written;
    }
    // The mode outlasts this test, and the tests that expect HLV for Arial count on mode 0.
    FontMapModeSet(0);
}

// In the file a sheet is counted from the worksheet's own first sheet, in memory from the
// program's. Loading adds the offset and saving takes it off again.
TEST_F(CompanionFiles, SheetsInACompanionAreTheWorksheetsOwnWhereverItOpens) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const std::vector<uint8_t> saved = Bytes("BUDGET.FC3");
    ASSERT_EQ(WorksheetEraseAll(), 0);
    // Another file first: the budget opens on the program's second sheet.
    Enter(At(0, 0), "first");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\FIRST.CW3", {}), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW3", nullptr, &m), 0);
    // FIRST has taken sheet 0, so the print range stored for sheet 0 has to arrive on sheet 1.
    ASSERT_EQ(FileFirstSheet(m), 1);
    const RangeRect print = FmtPageRangeGet(FmtLayerOfFile(m)->page, FmtPage::kPrintRange);
    EXPECT_EQ(print.startSheet, 1);
    EXPECT_EQ(print.endSheet, 1);
    ASSERT_EQ(DocSaveFile(m, "D:\\BUDGET.CW3", {}), 0);
    // The whole file is compared, cell records included, since both copies were written by the
    // program. A sheet number left at 1 would show here.
    EXPECT_EQ(Bytes("BUDGET.FC3"), saved);
    EXPECT_EQ(CompanionReaderVerdict((root / "BUDGET.FC3").string()), "");
}

// ---- the edge cases of loading and saving ----

TEST_F(CompanionFiles, AKindOfOneSheetIsRefusedForAWorksheetOfMore) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    ASSERT_EQ(FileSheetsInsert(n, 1), 0);
    ASSERT_EQ(FileSheetSpan(n), 2);
    // Both one-sheet kinds are tried, and the refusal has to come before a file is made: the
    // checks after the loop find neither name on the disk.
    for (const char* name : {"D:\\TWO.FMT", "D:\\TWO.FMC"}) {
        EXPECT_EQ(FmtCompanionSaveFile(n, nullptr, name), -1) << name;
    }
    EXPECT_FALSE(Exists("TWO.FMT"));
    EXPECT_FALSE(Exists("TWO.FMC"));
}

TEST_F(CompanionFiles, HandMadeCompanionsLoadAsTheirHeadersSay) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    // Saving gives the file its name. The loads below pass no name of their own and so read the
    // BUDGET.FC3 that belongs to it.
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    auto header = [](uint16_t version, const char* text) {
        std::vector<uint8_t> b;
        Rec(b, 0, Words({version}));
        Rec(b, 186, Text(text));
        Rec(b, 1, {});
        return b;
    };
    std::vector<uint8_t> tooMany;
    // A valid long header but for the last sheet, 3: it speaks of sheets 0 to 3, four of them, for
    // a worksheet that has one.
    Rec(tooMany, 0, {0x07, 0x80, 1, 0, 0, 0, 0, 0, 255, 3, 0xFF, 0x1F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Rec(tooMany, 1, {});
    // The record announces 26 bytes and only two follow.
    std::vector<uint8_t> shortHeader{0, 0, 26, 0, 7, 0x80};
    std::vector<uint8_t> typeZeroMissing;
    Rec(typeZeroMissing, 186, Text("x"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int answer;
        const char* header;   // null: the header is not asked for
    } cases[] = {
        {"0x8004 is read as 0x8006", header(0x8004, "Side 4"), 0, "Side 4"},
        {"0x8006", header(0x8006, "Side 6"), 0, "Side 6"},
        {"0x8005 is refused", header(0x8005, "Side 5"), kErrCompanionDamaged, nullptr},
        {"more sheets than the worksheet", tooMany, kErrCompanionSheets, nullptr},
        {"a header cut short", shortHeader, kErrCompanionDamaged, nullptr},
        {"no header", typeZeroMissing, kErrCompanionDamaged, nullptr},
    };
    // 0x8004 and 0x8006 are accepted while 0x8005 between them is refused, so the version has to
    // be matched by value and not by a lower or upper bound. Damage and too many sheets have error
    // codes of their own.
    for (const Case& c : cases) {
        Write("BUDGET.FC3", c.bytes);
        EXPECT_EQ(FmtCompanionLoadFile(n, nullptr, kFmtLoadAll), c.answer) << c.what;
        if (c.header) {
            EXPECT_STREQ(FmtLayerOfFile(n)->header, c.header) << c.what;
        }
    }
    std::filesystem::remove(root / "BUDGET.FC3");
    // 1 stands apart from the error codes, so a caller can tell a worksheet that has no companion
    // from one whose companion is damaged. It holds for the name found from the worksheet and for
    // a name given outright.
    EXPECT_EQ(FmtCompanionLoadFile(n, nullptr, kFmtLoadAll), 1) << "no companion is no error to report";
    EXPECT_EQ(FmtCompanionLoadFile(n, "D:\\NONE.FC3", kFmtLoadAll), 1);
}

// A bad record costs just itself: its length still leads to the next one, the load answers 0 and
// the value already in the layer stays.
TEST_F(CompanionFiles, RecordsOutOfTheirBoundsArePassedOverAndTheRestIsRead) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const FmtLayerRecord* layer = FmtLayerOfFile(n);
    // A copy, because `layer` points at the live layer that the loads below write into.
    const std::vector<uint8_t> page(layer->page.bytes, layer->page.bytes + 79);
    auto file = [](std::initializer_list<std::pair<int, std::vector<uint8_t>>> records) {
        // The two byte header of version 0x8006 gives no range of sheets, so these small files are
        // not measured against the worksheet's size.
        std::vector<uint8_t> b;
        Rec(b, 0, Words({0x8006}));
        for (const auto& [type, body] : records) Rec(b, type, body);
        Rec(b, 1, {});
        return b;
    };
    // Font index 1, forty letters and a terminator, 42 bytes. Font 1 is expected to keep "Times
    // New Roman" and not the first part of the letters.
    std::vector<uint8_t> longFace{1};
    for (int i = 0; i < 40; ++i) longFace.push_back('Q');
    longFace.push_back(0);
    // Columns 1 to 2 and rows 4 to 7 on sheet 0, a range other than the one Present adds, so the
    // count goes from 1 to 2.
    std::vector<uint8_t> range{1, 0, 4, 0, 2, 0, 7, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string face0, face1;
        bool pageKept;
        int ranges;
    } cases[] = {
        {"a layout block of 78 bytes", file({{185, std::vector<uint8_t>(78, 0)}}), "Arial", "Times New Roman", true, 1},
        {"a face longer than its record holds", file({{174, longFace}}), "Arial", "Times New Roman", true, 1},
        {"a font index past the eighth", file({{174, {8, 'Q', 0}}}), "Arial", "Times New Roman", true, 1},
        {"the short face names", file({{174, {0, 'T', 'M', 'S', 0}}, {174, {1, 'H', 'L', 'V', 0}}}), "Times New Roman",
         "Arial", true, 1},
        {"a type without a row", file({{999, {1, 2, 3}}, {140, {1}}}), "Arial", "Times New Roman", true, 1},
        {"a further print range", file({{198, range}}), "Arial", "Times New Roman", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Presents the layer anew for each case, since the case before may have changed it: the
        // short names swap the faces of fonts 0 and 1, and the further range would otherwise be
        // counted again.
        Present(n);
        Write("BUDGET.FC3", c.bytes);
        EXPECT_EQ(FmtCompanionLoadFile(n, nullptr, kFmtLoadAll), 0);
        EXPECT_STREQ(FmtFontEntryOf(FmtLayerOfFile(n), 0)->face, c.face0.c_str());
        EXPECT_STREQ(FmtFontEntryOf(FmtLayerOfFile(n), 1)->face, c.face1.c_str());
        EXPECT_EQ(std::vector<uint8_t>(layer->page.bytes, layer->page.bytes + 79) == page, c.pageKept);
        EXPECT_EQ(FmtPrintRangeCount(layer), c.ranges);
    }
}

TEST_F(CompanionFiles, AnAddInReadsTheOpenCompanionOneRecordAtATime) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    FmtSheetSelect(FileFirstSheet(n));
    // No header record stands in front: reading record by record begins at the first one, whatever
    // its type.
    std::vector<uint8_t> b;
    Rec(b, 186, Text("Side 9"));
    Rec(b, 999, {1, 2, 3});
    Rec(b, 1, {});
    Write("RECORDS.FC3", b);
    // The service is handed no file. It reads from the one opened here, so kind, sink and open
    // have to come before the first dispatch.
    FmtIo().kind = kFmtKindCurrent;
    FmtFileUse(FmtFileSink::kFile);
    ASSERT_EQ(FmtFileOpen("D:\\RECORDS.FC3", kFmtOpenRead), 0);
    // Host service 1115: a far answer word, then the groups.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2);
    ASSERT_NE(h, 0);
    const FARADDR far = GlobalLockFar(h);
    // The far address goes over as two words, offset before selector, and the third word chooses
    // the groups to apply. Record 186 belongs to the page group.
    const uint16_t words[3] = {FarOffset(far), FarSelector(far), kFmtGroupPage};
    // One call takes one record. The first applies the header text, the second steps over the
    // unknown type 999 and still answers 0, the third meets the end record and answers 1.
    EXPECT_EQ(HostDispatch(1115, 3, words), 0u);
    EXPECT_STREQ(FmtLayerOfFile(n)->header, "Side 9");
    EXPECT_EQ(HostDispatch(1115, 3, words), 0u) << "passed over";
    EXPECT_EQ(HostDispatch(1115, 3, words), 1u) << "the end";
    FmtFileClose();
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(CompanionFiles, AnOlderFileWithoutItsCompanionReadsTheClassicOne) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW1", {}), 0);
    // The newer FMT has to go, or the open would find it and the classic file would not be asked
    // for.
    std::filesystem::remove(root / "BUDGET.FMT");
    // A classic font record: font 0 a serif of 14 points.
    std::vector<uint8_t> fmc{2, 8, 0, 0, 0, 0, 0, 0, 3, 56, 30, 0, 0, 0};
    Write("BUDGET.FMC", fmc);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW1", nullptr, &m), 0);
    const FmtFontDesc* d = FmtFontEntryOf(FmtLayerOfFile(m), 0);
    ASSERT_NE(d, nullptr);
    // The size is kept in quarter points: the seventh byte of the record's body is 56, and 56 / 4
    // = 14.
    EXPECT_EQ(d->size, 14);
    EXPECT_EQ(d->familyCode, 1);
}

TEST_F(CompanionFiles, ACompanionReadAgainKeepsOneCopyOfWhatItHolds) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    // A printer font record the program keeps unread, added by hand.
    std::vector<uint8_t> file = Bytes("BUDGET.FC3");
    ASSERT_GE(file.size(), 4u);
    // The end record has no body, so it is exactly the last four bytes. The new record has to
    // stand in front of it, and the end record is put back after it.
    file.resize(file.size() - 4);   // the end record
    std::vector<uint8_t> font{2, 0, 'P', 'C', 'L', '0', '0', '1'};
    auto face = Text("Skriver");
    font.insert(font.end(), face.begin(), face.end());
    Rec(file, 182, font);
    Rec(file, 1, {});
    Write("BUDGET.FC3", file);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW3", nullptr, &m), 0);
    // Opening the worksheet has read the companion once already; this second reading, of all
    // groups, meets the same font record again.
    ASSERT_EQ(FmtCompanionLoadFile(m, nullptr, 0xFFFF), 0) << "read a second time";
    ASSERT_EQ(DocSaveFile(m, "D:\\BUDGET.CW3", {}), 0);
    std::vector<uint8_t> saved = Bytes("BUDGET.FC3");
    int fonts = 0;
    for (size_t at = 30; at + 4 <= saved.size();) {
        int type = saved[at] | saved[at + 1] << 8;
        size_t length = saved[at + 2] | saved[at + 3] << 8;
        if (type == 182) ++fonts;
        at += 4 + length;
    }
    // 0 would mean that the record was lost because the program does not use it, 2 that the second
    // reading was added to the first.
    EXPECT_EQ(fonts, 1);
}

TEST_F(CompanionFiles, AContainerWithoutItsFormatValueOpensWithoutFormats) {
    Enter(At(0, 0), "a");
    Enter(At(1, 1), "b");
    // An extract writes the cells and properties only.
    ASSERT_EQ(DocExtractRange(At(0, 0), At(1, 1), "D:\\PLAIN.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\PLAIN.CW4", nullptr, &m), 0);
    // The answer is 0 here, unlike the 1 for a loose companion that is not there: the container
    // exists and merely holds no formats.
    EXPECT_EQ(FmtCompanionLoadFile(m, nullptr, kFmtLoadAll), 0);
    EXPECT_STREQ(FmtLayerOfFile(m)->header, "");
}

// A CW4 file carries the presentation within itself, so no FC3 may appear beside it. The second
// round, saved under a new name, checks that a worksheet which came from a container passes its
// presentation on.
TEST_F(CompanionFiles, AContainerWorksheetKeepsItsCompanionInside) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW4", {}), 0);
    EXPECT_FALSE(Exists("BUDGET.FC3"));
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW4", nullptr, &m), 0);
    EXPECT_STREQ(FmtLayerOfFile(m)->header, "Side #");
    EXPECT_EQ(FmtPageWord(FmtLayerOfFile(m)->page, FmtPage::kMarginLeft), 750);
    // Saved again, the value is not lost.
    ASSERT_EQ(DocSaveFile(m, "D:\\AGAIN.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ASSERT_EQ(DocOpenFile("D:\\AGAIN.CW4", nullptr, &m), 0);
    EXPECT_STREQ(FmtLayerOfFile(m)->header, "Side #");
}

// ---- what a save, a backup and an erase do to the companion ----

TEST_F(CompanionFiles, ACompanionThatCannotBeWrittenWholeLeavesTheOldOneAsItWas) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    // The long header brings the companion above 500 bytes, so the limit of 100 set below is
    // reached in the middle of writing it.
    Present(n, std::string(240, 'h').c_str());
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const std::vector<uint8_t> old = Bytes("BUDGET.FC3");
    ASSERT_GT(old.size(), 500u);
    // Makes the new companion differ from the old one, so a replaced file cannot pass for an
    // untouched one.
    std::strcpy(FmtLayerOfFile(n)->header, "new");
    // The disk takes only the first bytes of any file now.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into a failed write that the program can answer.
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "D:\\BUDGET.CW3"), 0);
    // Saves the companion by itself, since under this limit a full save could fail at the
    // worksheet before the companion is reached.
    const int answer = FmtCompanionSaveFile(n, &spec, nullptr);
    // Limit and signal are put back before the checks, so that a failing check can report freely
    // and later tests can write.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(answer, kErrCompanionWrite);
    EXPECT_EQ(Bytes("BUDGET.FC3"), old);
    EXPECT_FALSE(Exists("BUDGET.$FC"));
}

TEST_F(CompanionFiles, AFailedWorksheetSaveLeavesTheOldCompanion) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const std::vector<uint8_t> old = Bytes("BUDGET.FC3");
    std::strcpy(FmtLayerOfFile(n)->header, "new");
    // The worksheet's temporary file cannot be made.
    std::filesystem::create_directory(root / "BUDGET.$$$");
    // The companion may be replaced only once the worksheet is written; otherwise the old cells
    // would stand beside the new presentation.
    EXPECT_NE(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    EXPECT_EQ(Bytes("BUDGET.FC3"), old);
}

TEST_F(CompanionFiles, ASaveWithBackupBacksTheCompanionUpToo) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const std::vector<uint8_t> old = Bytes("BUDGET.FC3");
    std::strcpy(FmtLayerOfFile(n)->header, "new");
    DocSaveOptions o;
    o.backup = true;
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", o), 0);
    // The backup holds the bytes from before the edit, so it is taken before the new companion
    // goes into place.
    EXPECT_EQ(Bytes("BUDGET.FMB"), old);
    EXPECT_NE(Bytes("BUDGET.FC3"), old);
    // No companion, no backup and no error.
    EXPECT_EQ(FmtCompanionBackup("D:\\NONE.FC3"), 0);
    EXPECT_FALSE(Exists("NONE.FMB"));
}

TEST_F(CompanionFiles, TheBackupSettingBacksTheCompanionUpWhoeverSavesIt) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const std::vector<uint8_t> old = Bytes("BUDGET.FC3");
    std::strcpy(FmtLayerOfFile(n)->header, "new");
    // The format layer's own save of the companion.
    FmtCompanionBackupSettingSet(kFmtSaveBackup);
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "D:\\BUDGET.CW3"), 0);
    FmtFileRequestBlock b;
    // Kind 1 is the request to save. It has no backup option of its own here, so the backup has to
    // come from the setting.
    b.kind = 1;
    b.spec = &spec;
    const int answer = FmtFileRequest(b);
    // The setting would outlast this test, so it is taken back before the checks, and the answer
    // is kept aside until then.
    FmtCompanionBackupSettingSet(0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Bytes("BUDGET.FMB"), old);
    EXPECT_NE(Bytes("BUDGET.FC3"), old);
}

TEST_F(CompanionFiles, ACompanionWhoseBackupFailsIsNotReplaced) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", {}), 0);
    const std::vector<uint8_t> old = Bytes("BUDGET.FC3");
    std::strcpy(FmtLayerOfFile(n)->header, "new");
    // A directory under the backup's name makes the backup impossible to write.
    std::filesystem::create_directory(root / "BUDGET.FMB");
    uint16_t warning = 0;
    DocSaveOptions o;
    o.backup = true;
    o.warning = &warning;
    // A trouble with the companion does not fail the save of the cells; it arrives as the warning.
    // Keeping the old companion is what guards its contents when no backup could be made.
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW3", o), 0) << "the cells are saved";
    EXPECT_EQ(warning, kErrCompanionWrite);
    EXPECT_EQ(Bytes("BUDGET.FC3"), old);
    EXPECT_EQ(FmtCompanionBackupSetting(), 0) << "the setting lasts as long as the save";
}

TEST_F(CompanionFiles, ErasingAWorksheetErasesItsCompanion) {
    Write("BUDGET.FC3", {1});
    Write("OLD.FMT", {1});
    Write("OLD.FMC", {1});
    Write("KEEP.FC3", {1});
    // The kind of worksheet decides what goes: CW3 takes its FC3, CW1 both the FMT and the classic
    // FMC, and CW4 touches no loose file, since its companion is inside. The one byte files show
    // that the contents need not be valid.
    FmtCompanionDelete("D:\\BUDGET.CW3");
    FmtCompanionDelete("D:\\OLD.CW1");
    FmtCompanionDelete("D:\\KEEP.CW4");
    EXPECT_FALSE(Exists("BUDGET.FC3"));
    EXPECT_FALSE(Exists("OLD.FMT"));
    EXPECT_FALSE(Exists("OLD.FMC"));
    EXPECT_TRUE(Exists("KEEP.FC3"));
    // The display's companion request reaches the same deletion.
    Write("BUDGET.FC3", {1});
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "D:\\BUDGET.CW3"), 0);
    FmtFileRequestBlock b;
    // Kind 5 asks for the deletion, where kind 1 in the test above asks for a save.
    b.kind = 5;
    b.spec = &spec;
    b.flag = 1;
    FmtFileRequest(b);
    EXPECT_FALSE(Exists("BUDGET.FC3"));
}

// ---- the classic format file ----

TEST_F(CompanionFiles, AClassicCompanionKeepsTheLayoutTheBreaksAndTheWidthsOfItsSheet) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    Present(n);
    const int sheet = FileFirstSheet(n);
    ASSERT_EQ(FmtPageBreakSet(sheet, 5, true), 0);
    ColumnLayout v;
    ASSERT_TRUE(ColumnLayoutOf(0, sheet, &v));
    ASSERT_EQ(ColWidthSet(sheet, sheet, 2, 2, 17), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\BUDGET.CW1", {}), 0);
    // With the FMT gone the open falls back on the FMC written next, which then has to supply the
    // layout and the breaks.
    std::filesystem::remove(root / "BUDGET.FMT");
    ASSERT_EQ(FmtCompanionSaveFile(n, nullptr, "D:\\BUDGET.FMC"), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\BUDGET.CW1", nullptr, &m), 0);
    const FmtLayerRecord* layer = FmtLayerOfFile(m);
    EXPECT_STREQ(layer->header, "Side #");
    EXPECT_STREQ(layer->footer, "Budsjett");
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kMarginLeft), 750);
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kMarginBottom), 550);
    EXPECT_TRUE(FmtPageBreakAt(FileFirstSheet(m), 5));
    ASSERT_TRUE(ColumnLayoutOf(0, FileFirstSheet(m), &v));
    EXPECT_EQ(v.widths[2], 17);
    // The entry function wants a layer it may change, though it is only read here. Font 3 had 10 +
    // 3 = 13 points.
    EXPECT_EQ(FmtFontEntryOf(const_cast<FmtLayerRecord*>(layer), 3)->size, 13);
}

TEST_F(CompanionFiles, AClassicCompanionKeepsTheHeightOfARowWithoutFormats) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    // The worksheet goes first: its companion alone holds the height.
    ASSERT_EQ(DocSaveFile(n, "D:\\TALL.CW1", {}), 0);
    std::filesystem::remove(root / "TALL.FMT");
    const int sheet = FileFirstSheet(n);
    const uint16_t standard = RowHeightGet(sheet, 4);
    ASSERT_EQ(RowHeightSet(sheet, 4, 30, 0), 0);
    // The low byte of the word is the height, hence the mask; the standard height is compared
    // further down as the whole word.
    ASSERT_EQ(RowHeightGet(sheet, 4) & 0xFF, 30);
    FmtSheetSelect(sheet);
    ASSERT_EQ(FmtCompanionSaveFile(n, nullptr, "D:\\TALL.FMC"), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\TALL.CW1", nullptr, &m), 0);
    EXPECT_EQ(RowHeightGet(FileFirstSheet(m), 4) & 0xFF, 30);
    EXPECT_EQ(RowHeightGet(FileFirstSheet(m), 5), standard) << "a row of the standard height stays so";
}

TEST_F(CompanionFiles, AnOlderFileKeepsTheHeightsOfItsRowsInItsCompanion) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    const int sheet = FileFirstSheet(n);
    // Row 40 lies away from the rows changed below, so it gives the standard height before and
    // after.
    const uint16_t standard = RowHeightGet(sheet, 40);
    ASSERT_EQ(RowHeightSet(sheet, 4, 30, 0), 0);    // no formats in its row
    // Two heights, 30 and 22, for a row without cells and for one with a label, so that a mix-up
    // between the two rows would show.
    ASSERT_EQ(RowHeightSet(sheet, 0, 22, 0), 0);    // the row of a label
    ASSERT_EQ(DocSaveFile(n, "D:\\TALL.CW1", {}), 0);
    ASSERT_TRUE(Exists("TALL.FMT"));
    EXPECT_EQ(CompanionReaderVerdict((root / "TALL.FMT").string()), "");
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId m = -1;
    ASSERT_EQ(DocOpenFile("D:\\TALL.CW1", nullptr, &m), 0);
    EXPECT_EQ(RowHeightGet(FileFirstSheet(m), 4) & 0xFF, 30);
    EXPECT_EQ(RowHeightGet(FileFirstSheet(m), 0) & 0xFF, 22);
    EXPECT_EQ(RowHeightGet(FileFirstSheet(m), 40), standard) << "a row of the standard height stays so";
}

TEST_F(CompanionFiles, TheFormatFileCommandWritesOneGroupUnderItsDefaultName) {
    Enter(At(0, 0), "a");
    FmtSheetSelect(FileFirstSheet(OnlyFile()));
    // The record types of a classic file, in order.
    auto types = [&](const std::string& name) {
        std::vector<int> out;
        std::vector<uint8_t> b = Bytes(name);
        // A classic record has a head of three bytes, a type byte and a length word, where the
        // companions above have four. Type 0 ends the file and is listed too, so the lists close
        // with 0.
        for (size_t at = 0; at + 3 <= b.size();) {
            out.push_back(b[at]);
            if (b[at] == 0) break;
            at += 3 + static_cast<size_t>(b[at + 1] | b[at + 2] << 8);
        }
        return out;
    };
    // The third argument 2 only checks and 0 writes. The first chooses the group: false gives the
    // layout in STANDARD.AL3, true the fonts in STANDARD.AF3.
    EXPECT_EQ(FmtFormatFileCommand(false, 0, 2), 0);
    EXPECT_FALSE(Exists("STANDARD.AL3")) << "a check writes nothing";
    EXPECT_EQ(FmtFormatFileCommand(false, 0, 0), 0);
    EXPECT_EQ(types("STANDARD.AL3"), (std::vector<int>{10, 26, 27, 0}));
    EXPECT_EQ(FmtFormatFileCommand(true, 0, 0), 0);
    const std::vector<int> fonts = types("STANDARD.AF3");
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts.back(), 0);
    // The number and order of the font records are left open; what counts is that nothing of
    // another group is among them.
    for (size_t i = 0; i + 1 < fonts.size(); ++i) EXPECT_TRUE(fonts[i] == 2 || fonts[i] == 25 || fonts[i] == 28);
}

TEST_F(CompanionFiles, AClassicFontRecordOfNoSecondSizeTakesThePointSize) {
    FileId n = OnlyFile();
    Enter(At(0, 0), "a");
    FmtSheetSelect(FileFirstSheet(n));
    FmtLayerRecord* layer = FmtLayerOfFile(n);
    // Font 0 has a point size but no line size, font 1 has neither, which leaves nothing to divide
    // by for its second byte.
    FmtFontEntryOf(layer, 0)->size = 12;
    FmtFontEntryOf(layer, 0)->lineSize = 0;
    FmtFontEntryOf(layer, 1)->size = 0;
    FmtFontEntryOf(layer, 1)->lineSize = 0;
    ASSERT_EQ(FmtClassicWrite("D:\\FONTS.FMC", 1), 0);
    std::vector<uint8_t> b = Bytes("FONTS.FMC");
    // The bodies of the font records (type 2), in font order.
    std::vector<std::vector<uint8_t>> fonts;
    for (size_t at = 0; at + 3 <= b.size() && b[at] != 0;) {
        size_t length = b[at + 1] | b[at + 2] << 8;
        // The three head bytes are left out, so the indexes 6 and 7 below count from the start of
        // the body.
        if (b[at] == 2) fonts.emplace_back(b.begin() + static_cast<long>(at + 3), b.begin() + static_cast<long>(at + 3 + length));
        at += 3 + length;
    }
    ASSERT_EQ(fonts.size(), 8u);
    // Quarter points again: 12 * 4 = 48.
    EXPECT_EQ(fonts[0][6], 48) << "12 points";
    // The line size is 0, so the point size takes its place as the divisor: 480 / 12 = 40.
    EXPECT_EQ(fonts[0][7], 40) << "480 / 12";
    // With both sizes 0 there is no division, and the byte takes the fixed value 63.
    EXPECT_EQ(fonts[1][7], 63) << "no size at all";
}

}  // namespace
