// Cell addresses: packing, range records, reference text read and written
// (corners, sheets counted within their file, offsets from a base cell, the
// prefix of a linked file).
#include <gtest/gtest.h>

#include <string>

#include "base/addr.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/files/tests/access_fixture.h"

namespace {

class AddrTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileListReset();
        ArgSeparatorSet(',');
    }
    void TearDown() override { ArgSeparatorSet(','); }
};

TEST_F(AddrTest, PackingMovesByRowSheetColumn) {
    CellAddr a = AddrMake(3, 10, 2);
    EXPECT_EQ(a, 0x0302000Au);
    EXPECT_EQ(AddrRow(a + 1), 11);
    EXPECT_EQ(AddrSheet(a + 0x10000), 3);
    EXPECT_EQ(AddrColumn(a + 0x1000000), 4);
    AddrUnpacked u = AddrUnpack(a);
    EXPECT_EQ(u.row, 10);
    EXPECT_EQ(u.column, 3);
    EXPECT_EQ(u.sheet, 2);
    EXPECT_EQ(AddrPack(u), a);
    EXPECT_TRUE(AddrValid(255, 8191, 255));
    EXPECT_FALSE(AddrValid(256, 0, 0));
    EXPECT_FALSE(AddrValid(0, 8192, 0));
    EXPECT_FALSE(AddrValid(0, 0, 256));
    uint8_t bytes[10];
    RangeRecord r = RangeMake(AddrMake(1, 2, 3), AddrMake(4, 5, 6));
    RangeRecordWrite(r, bytes);
    EXPECT_EQ(bytes[0], 15);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 2);   // row low byte of the start
    EXPECT_EQ(bytes[4], 3);   // sheet
    EXPECT_EQ(bytes[5], 1);   // column
    RangeRecord back = RangeRecordRead(bytes);
    EXPECT_EQ(back.start, r.start);
    EXPECT_EQ(back.end, r.end);
    EXPECT_TRUE(RangeRectIsNone(RangeRectFromRecord(RangeEmpty())));
    EXPECT_EQ(RangeRecordFromRect(RangeRectFromRecord(r)).end, r.end);
}

struct ParseCase {
    const char* text;
    int status;
    uint32_t column, row, sheet;     // start
    uint32_t ecolumn, erow, esheet;  // end
    uint8_t flags;                   // -1 not checked when 0xEE
    const char* rest;                // text left unread
};

TEST_F(AddrTest, RangeParseTable) {
    const ParseCase cases[] = {
        {"A1", 1, 0, 0, 0, 0, 0, 0, 0xBF, ""},
        {"a1", 1, 0, 0, 0, 0, 0, 0, 0xBF, ""},
        {"IV8192", 1, 255, 8191, 0, 255, 8191, 0, 0xBF, ""},
        {"$A$1", 1, 0, 0, 0, 0, 0, 0, 0x80, ""},
        {"$A1", 1, 0, 0, 0, 0, 0, 0, 0x80 | 0x36, ""},
        {"A$1", 1, 0, 0, 0, 0, 0, 0, 0x80 | 0x2D, ""},
        {"A1..B2", 0, 0, 0, 0, 1, 1, 0, 0xFF, ""},
        {"A1.B2", 0, 0, 0, 0, 1, 1, 0, 0xFF, ""},
        {"B2..A1", 0, 1, 1, 0, 0, 0, 0, 0x7F, ""},
        {"!A1", 0, 0, 0, 0, 0, 0, 0, 0xFF, ""},
        {"B:C3", 1, 2, 2, 1, 2, 2, 1, 0xBF, ""},
        {"$B:$C$3", 1, 2, 2, 1, 2, 2, 1, 0x80, ""},
        {"A:A1..B:C5", 0, 0, 0, 0, 2, 4, 1, 0xFF, ""},
        {"IV:A1", 1, 0, 0, 255, 0, 0, 255, 0xEE, ""},
        {"A1+2", 1, 0, 0, 0, 0, 0, 0, 0xBF, "+2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        RangeRecord r;
        int st = RangeParseText(&p, 0, &r, -1);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(r.start, AddrMake(c.column, c.row, c.sheet));
        EXPECT_EQ(r.end, AddrMake(c.ecolumn, c.erow, c.esheet));
        if (c.flags != 0xEE) {
            EXPECT_EQ(r.flags, c.flags);
        }
        EXPECT_STREQ(p, c.rest);
    }
}

TEST_F(AddrTest, RangeParseFailures) {
    struct Bad {
        const char* text;
        int status;
    } cases[] = {
        {"IW1", 3}, {"A8193", 3}, {"A0", 3}, {"A", 3}, {"1A", 3}, {"A1..", 5}, {"A1..B", 2}, {"B:", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        RangeRecord r;
        EXPECT_EQ(RangeParseText(&p, 0, &r, -1), c.status);
    }
    // Sheet only: column 0, row 0 of sheet B.
    const char* p = "B:";
    RangeRecord r;
    ASSERT_EQ(RangeParseText(&p, 0, &r, -1), 6);
    EXPECT_EQ(r.start, AddrMake(0, 0, 1));
}

TEST_F(AddrTest, DotSeparatorKeepsSingleDotUnread) {
    ArgSeparatorSet('.');
    const char* p = "A1.B2";
    RangeRecord r;
    EXPECT_EQ(RangeParseText(&p, 0, &r, -1), 1);
    EXPECT_STREQ(p, ".B2");
    p = "A1..B2";
    EXPECT_EQ(RangeParseText(&p, 0, &r, -1), 0);
    EXPECT_EQ(r.end, AddrMake(1, 1, 0));
}

TEST_F(AddrTest, SheetsCountWithinTheirFile) {
    // File 0 holds sheets 0-1 (one sheet added), file 1 holds sheets 2-4.
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);
    FileId f1 = -1;
    ASSERT_EQ(FileListAppend(3, "B.CW4", &f1), 0);
    const char* p = "C:A1";
    RangeRecord r;
    EXPECT_EQ(RangeParseText(&p, 2, &r, f1), 1);
    EXPECT_EQ(AddrSheet(r.start), 4);  // third sheet of file 1
    // A sheet letter beyond the file's last sheet: status 4, clipped sheet.
    p = "D:A1";
    EXPECT_EQ(RangeParseText(&p, 2, &r, f1), 4);
    // Writing back counts the sheet within the file again.
    char buf[64];
    RangeRecord w = RangeMake(AddrMake(0, 0, 4), AddrMake(1, 1, 4));
    RangeFormatText(w, AddrMake(0, 0, 2), f1, buf, sizeof buf, 0);
    EXPECT_STREQ(buf, "C:A1..C:B2");
}

struct FormatCase {
    CellAddr start, end;
    uint8_t flags;
    uint16_t options;
    const char* text;
};

TEST_F(AddrTest, FormatTable) {
    const CellAddr a1 = AddrMake(0, 0, 0);
    const FormatCase cases[] = {
        {a1, a1, 0xBF, 0, "A1"},
        {a1, a1, 0x80, 0, "$A$1"},
        {a1, a1, 0x80 | 0x36, 0, "$A1"},
        // Absolute sheet with a relative row must carry its sheet part.
        {a1, a1, 0x80 | 0x12, 0, "$A:$A1"},
        {a1, a1, 0xBF, kFmtAbsolute, "$A$1"},
        {a1, a1, 0xBF, kFmtSheet, "A:A1"},
        {a1, a1, 0xBF, kFmtBothCorners, "A1..A1"},
        {AddrMake(26, 0, 0), AddrMake(255, 8191, 0), 0xFF, 0, "AA1..IV8192"},
    };
    for (const auto& c : cases) {
        RangeRecord r;
        r.start = c.start;
        r.end = c.end;
        r.flags = c.flags;
        char buf[64];
        RangeFormatText(r, a1, 0, buf, sizeof buf, c.options);
        EXPECT_STREQ(buf, c.text);
    }
}

TEST_F(AddrTest, TextRoundTripsOverCorners) {
    // Every corner form written and parsed back gives the same range.
    ASSERT_EQ(FileSheetsInsert(0, 255), 0);
    const char* texts[] = {"A1", "$A$1", "$A1", "A$1", "IV8192", "A1..IV8192", "$A:$B$2..$IV:$C$3",
                           "C:D4..E:F6", "Z99", "AA100"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const char* p = t;
        RangeRecord r;
        int st = RangeParseText(&p, 0, &r, 0);
        ASSERT_TRUE(st == 0 || st == 1);
        char buf[64];
        RangeFormatText(r, AddrMake(0, 0, 0), 0, buf, sizeof buf, 0);
        const char* q = buf;
        RangeRecord back;
        ASSERT_EQ(RangeParseText(&q, 0, &back, 0), st);
        EXPECT_EQ(back.start, r.start);
        EXPECT_EQ(back.end, r.end);
        EXPECT_EQ(back.flags, r.flags) << buf;
    }
}

TEST_F(AddrTest, CornerOrderingSwapsFlags) {
    CellAddr s = AddrMake(5, 1, 3), e = AddrMake(2, 7, 1);
    uint8_t mask = AddrOrderCorners(&s, &e);
    EXPECT_EQ(mask, 0x09 | 0x24);
    EXPECT_EQ(s, AddrMake(2, 1, 1));
    EXPECT_EQ(e, AddrMake(5, 7, 3));
    // Start column relative only: after a column swap the end carries it.
    EXPECT_EQ(RangeFlagsSwap(0x01, 0x09), 0x08);
    RangeRecord r;
    r.start = AddrMake(1, 0, 0);
    r.end = AddrMake(0, 0, 0);
    r.flags = 0x40 | 0x01;
    RangeOrderCorners(&r);
    EXPECT_EQ(r.flags, 0x80 | 0x40 | 0x08);
    EXPECT_TRUE(AddrInRange(AddrMake(1, 1, 1), AddrMake(0, 0, 0), AddrMake(2, 2, 2)));
    EXPECT_FALSE(AddrInRange(AddrMake(3, 1, 1), AddrMake(0, 0, 0), AddrMake(2, 2, 2)));
}

TEST_F(AddrTest, TextPredicatesAndWriters) {
    EXPECT_TRUE(AddrTextIsCell("AB12"));
    EXPECT_FALSE(AddrTextIsCell("AB"));
    EXPECT_FALSE(AddrTextIsCell("A1B"));
    RangeRecord r;
    EXPECT_TRUE(RangeTextIsValid("A1..B2", &r));
    EXPECT_FALSE(RangeTextIsValid("A1..B2x", &r));
    char buf[16];
    *ColumnLettersPut(buf, 26) = 0;
    EXPECT_STREQ(buf, "AA");
    *ColumnLettersPut(buf, 255) = 0;
    EXPECT_STREQ(buf, "IV");
    *TextPutSigned(buf, -42) = 0;
    EXPECT_STREQ(buf, "-42");
    EXPECT_EQ(AddrToOffset(kRelRow | kRelColumn, AddrMake(1, 0, 0), AddrMake(3, 2, 0)),
              AddrMake(254, 8190, 0));
}

// Reference text: offsets from a base cell and sheets beyond the file.
using RefTextOffsets = AddrTest;

// Relative parts are written as their distance from the base cell (row
// modulo 8192, column modulo 256); absolute parts stay as they are.
TEST_F(RefTextOffsets, OffsetsFromTheBase) {
    const CellAddr base = AddrMake(1, 1, 0);  // B2
    const struct {
        CellAddr start, end;
        uint8_t flags;
        uint16_t options;
        const char* text;
    } cases[] = {
        {AddrMake(2, 2, 0), AddrMake(3, 3, 0), 0xFF, kFmtOffsets, "B2..C3"},
        {AddrMake(1, 1, 0), AddrMake(1, 1, 0), 0xBF, kFmtOffsets, "A1"},
        {AddrMake(0, 0, 0), AddrMake(0, 0, 0), 0xBF, kFmtOffsets, "IV8192"},
        {AddrMake(2, 2, 0), AddrMake(2, 2, 0), 0x80, kFmtOffsets, "$C$3"},
        {AddrMake(2, 2, 0), AddrMake(2, 2, 0), 0x80 | 0x36, kFmtOffsets, "$C2"},
        {AddrMake(2, 2, 0), AddrMake(2, 2, 0), 0xBF, kFmtOffsets | kFmtAbsolute, "$C$3"},
        // A single cell stays one corner.
        {AddrMake(2, 2, 0), AddrMake(2, 2, 0), 0x87, kFmtOffsets, "B2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RangeRecord r;
        r.start = c.start;
        r.end = c.end;
        r.flags = c.flags;
        char buf[64];
        RangeFormatText(r, base, 0, buf, sizeof buf, c.options);
        EXPECT_STREQ(buf, c.text);
    }
}

// A sheet part beyond the file's last sheet: the start is no address when
// the rest fails or is missing; a good rest answers 4 with the clipped sheet.
TEST_F(RefTextOffsets, SheetBeyondTheFile) {
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);  // file 0: sheets 0-1
    const struct {
        const char* text;
        int status;
        CellAddr start;
    } cases[] = {
        {"C:A1", 4, AddrMake(0, 0, 2)},
        {"IV:A1", 4, AddrMake(0, 0, 255)},
        {"C:", 6, kAddrNone},
        {"C:ZZ1", 3, kAddrNone},
        {"A1..C:B2", 4, AddrMake(0, 0, 0)},
        {"B:A1", 1, AddrMake(0, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        RangeRecord r;
        EXPECT_EQ(RangeParseText(&p, 0, &r, 0), c.status);
        EXPECT_EQ(r.start, c.start);
    }
}

// A linked range counts its sheets within the linked file and is written
// with the link's own path, whatever the program's sheets hold.
class LinkedRangeText : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        LinkTableReset();
        ArgSeparatorSet(',');
    }
    void TearDown() override {
        LinkTableReset();
        FilesTest::TearDown();
    }
};

TEST_F(LinkedRangeText, WrittenWithTheLinksPrefix) {
    MakeFile("SOURCE.CW4", "worksheet");
    FileSpec s = Spec("D:\\SOURCE.CW4");
    FileId link = -1;
    ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
    char path[200];
    ASSERT_GT(LinkPathText(LinkIndexOf(link), path, sizeof path), 0);
    char buf[300];
    RangeFormatText(RangeMake(AddrMake(0, 1, 0), AddrMake(0, 3, 0)), AddrMake(0, 0, 0), link, buf, sizeof buf, 0);
    EXPECT_EQ(std::string(buf), "<<" + std::string(path) + ">>A:A2..A:A4");
}

}  // namespace
