/*
 * Builds the first record of a worksheet file in memory and checks what WsFileBofVersion reads
 * from it. The byte helpers feed two record builders, one for each family, and the tests hand the
 * bytes and their count to the reader. The info it fills then goes to WsFileBofSheets, so the
 * sheet count depends on the version call having run first.
 */
#include "files/identify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Low byte first: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A current-family first record: type 0, 26 data bytes.
std::vector<uint8_t> CurrentBof(uint16_t version, uint16_t kind, CellAddr start, CellAddr end) {
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, 26);
    Put16(b, version);
    Put16(b, kind);
    Put32(b, start);
    Put32(b, end);
    Put16(b, 0x1234);   // kept word
    Put16(b, 0);        // format stamp
    b.push_back(7);     // character set
    b.push_back(0x08);  // flags
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(i + 1));
    return b;
}

// This form has no kind or area, so the kind and the single sheet expected of it follow from the
// version word alone.
std::vector<uint8_t> OlderBof(uint16_t version) {
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, 2);
    Put16(b, version);
    return b;
}

TEST(WsFileBof, FamiliesAndTheirSheets) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t version;
        uint16_t kind;
        uint16_t sheets;
    };
    // Sheets are counted from the area's corners, both included: sheets 0 to 2 give 3. Kind 1 in a
    // current record still yields its version and sheet count, while an unknown version is
    // returned as it stands with 0 sheets.
    const Case cases[] = {
        {"older 0x404", OlderBof(0x404), 0x404, kWsKindWorksheet, 1},
        {"older 0x406", OlderBof(0x406), 0x406, kWsKindWorksheet, 1},
        {"current, three sheets", CurrentBof(0x1000, 4, AddrMake(0, 0, 0), AddrMake(5, 99, 2)), 0x1000,
         kWsKindWorksheet, 3},
        {"current with container", CurrentBof(0x1002, 4, AddrMake(0, 0, 0), AddrMake(0, 0, 0)), 0x1002,
         kWsKindWorksheet, 1},
        {"current, not a worksheet kind", CurrentBof(0x1000, 1, AddrMake(0, 0, 0), AddrMake(0, 0, 0)), 0x1000,
         kWsKindOther, 1},
        {"another version word", OlderBof(0x2000), 0x2000, kWsKindOther, 0},
    };
    for (const Case& c : cases) {
        WsFileBofInfo info;
        // A start value outside the expected results, so a call that leaves kind unwritten fails
        // the check.
        uint16_t kind = 99;
        EXPECT_EQ(WsFileBofVersion(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &info, &kind), c.version)
            << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(WsFileBofSheets(info), c.sheets) << c.what;
    }
}

TEST(WsFileBof, CurrentFamilyFieldsAreKept) {
    std::vector<uint8_t> b = CurrentBof(0x1000, 4, AddrMake(1, 2, 0), AddrMake(3, 4, 1));
    WsFileBofInfo info;
    ASSERT_EQ(WsFileBofVersion(b.data(), static_cast<uint32_t>(b.size()), &info, nullptr), 0x1000);
    EXPECT_EQ(info.areaStart, AddrMake(1, 2, 0));
    EXPECT_EQ(info.areaEnd, AddrMake(3, 4, 1));
    EXPECT_EQ(info.extra, 0x1234);
    EXPECT_EQ(info.charSet, 7);
    EXPECT_EQ(info.flags, 0x08);
    // The converter bytes run from 1 to 8, so the last one shows that the block is read to its
    // end.
    EXPECT_EQ(info.converter[7], 8);
}

// Short or damaged starts never read past the bytes given and are not
// worksheets.
TEST(WsFileBof, ShortOrDamagedStartsAreNotWorksheets) {
    // The area ends on sheet 3, so a reader that wrongly accepted a damaged copy could report 4
    // sheets instead of 0.
    std::vector<uint8_t> current = CurrentBof(0x1000, 4, AddrMake(0, 0, 0), AddrMake(0, 0, 3));
    std::vector<uint8_t> wrongType = OlderBof(0x406);
    wrongType[0] = 1;
    std::vector<uint8_t> lengthTooShort = current;
    // Changes the low byte of the length from 26 to 10; all 30 bytes are still there, so only the
    // stated length is wrong.
    lengthTooShort[2] = 10;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"header only", {0, 0, 2, 0}},
        {"first record of another type", wrongType},
        {"current record cut short", std::vector<uint8_t>(current.begin(), current.begin() + 12)},
        {"current record that says it is short", lengthTooShort},
    };
    for (const Case& c : cases) {
        WsFileBofInfo info;
        uint16_t kind = 99;
        // The empty case passes a null pointer explicitly, with size 0.
        const uint8_t* data = c.bytes.empty() ? nullptr : c.bytes.data();
        EXPECT_EQ(WsFileBofVersion(data, static_cast<uint32_t>(c.bytes.size()), &info, &kind), 0) << c.what;
        EXPECT_EQ(kind, kWsKindOther) << c.what;
        EXPECT_EQ(WsFileBofSheets(info), 0) << c.what;
    }
}

}  // namespace
