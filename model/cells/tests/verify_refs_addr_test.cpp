// Reference text: offsets from a base cell and sheets beyond the file.
#include <gtest/gtest.h>

#include "core/files/openfiles.h"
#include "base/addr.h"

namespace {

class RefTextOffsets : public ::testing::Test {
protected:
    void SetUp() override {
        FileListReset();
        ArgSeparatorSet(',');
    }
};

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

}  // namespace
