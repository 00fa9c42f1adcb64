/*
 * Checks the byte forms of view records, window layouts, hidden-sheet lists and view options,
 * mostly by writing a value, looking at its bytes and reading it back. Rows and columns are stored
 * relative to an origin, which the reader adds again. Other tests change single bytes of a good
 * body to see which records are refused and which have their values brought into range. No state
 * is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/views/viewrecs.h"

namespace {

ViewRecordFields SomeView() {
    ViewRecordFields v;
    v.pointerRow = 120;
    v.pointerColumn = 7;
    v.leftColumn = 3;
    v.topRow = 100;
    v.firstTitleRow = 98;
    v.firstTitleColumn = 3;
    v.titleColumns = 2;
    v.titleRows = 2;
    return v;
}

// Compares field by field, so a field added to ViewRecordFields has to be added here, or a round
// trip that loses it would still pass.
bool Same(const ViewRecordFields& a, const ViewRecordFields& b) {
    return a.pointerRow == b.pointerRow && a.pointerColumn == b.pointerColumn && a.leftColumn == b.leftColumn &&
           a.topRow == b.topRow && a.firstTitleRow == b.firstTitleRow && a.firstTitleColumn == b.firstTitleColumn &&
           a.titleColumns == b.titleColumns && a.titleRows == b.titleRows && a.hidden == b.hidden;
}

// The body's bytes at their offsets, counted from the file's range start.
TEST(ViewRecords, AViewIsWrittenRelativeToTheFilesRangeAndReadBack) {
    ViewRecordFields v = SomeView();
    v.hidden = true;
    uint8_t body[kViewRecBytes];
    ASSERT_EQ(ViewRecWrite(2, 0, v, ViewRecordOrigin{10, 1}, body, sizeof body), kViewRecBytes);
    // Sheet 2 and table 0 come first. With origin row 10 and column 1, pointer row 120 becomes
    // 110, top row 100 becomes 90 and title row 98 becomes 88, low byte first; columns 7, 3 and 3
    // become 6, 2 and 2. The 0x80 is the top bit of the pointer row's word and carries the hidden
    // flag. Counts of titles are stored unshifted.
    const uint8_t expected[kViewRecBytes] = {2, 0, 0, 0, 110, 0x80, 6, 2, 90, 0, 88, 0, 2, 2, 2, 0};
    EXPECT_EQ(std::memcmp(body, expected, sizeof body), 0);
    int sheet = -1, table = -1;
    ViewRecordFields back;
    ASSERT_TRUE(ViewRecRead(body, sizeof body, ViewRecordOrigin{10, 1}, 3, false, &sheet, &table, &back));
    EXPECT_EQ(sheet, 2);
    EXPECT_EQ(table, 0);
    EXPECT_TRUE(Same(back, v));
    // A buffer one byte too small gets no partial record: the length returned is 0.
    EXPECT_EQ(ViewRecWrite(0, 0, v, ViewRecordOrigin{}, body, kViewRecBytes - 1), 0u);
}

TEST(ViewRecords, FieldsBeforeTheRangeStartAreWrittenAsItsStart) {
    ViewRecordFields v;   // everything at A1
    uint8_t body[kViewRecBytes];
    ASSERT_EQ(ViewRecWrite(0, 0, v, ViewRecordOrigin{5, 2}, body, sizeof body), kViewRecBytes);
    // 0 - 5 and 0 - 2 would be negative and are stored as 0. The loop starts at 4, the first byte
    // of the pointer row, behind the sheet and table numbers.
    for (size_t i = 4; i < kViewRecBytes; ++i) EXPECT_EQ(body[i], 0) << i;
}

// What a file may hold that the sheet cannot: the record is passed over or
// its fields are kept inside the sheet.
TEST(ViewRecords, ReadingKeepsEveryFieldInsideTheFileAndTheSheet) {
    uint8_t good[kViewRecBytes];
    ViewRecWrite(1, 1, SomeView(), ViewRecordOrigin{}, good, sizeof good);
    // Offset 0 is the sheet and offset 1 the table. The good body is already sheet 1 of table 1,
    // so the cases that store 1 at offset 0 change nothing there and differ only in the split flag
    // or the length.
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        size_t length;
        int sheets;
        bool split;
        bool read;
    } cases[] = {
        {"a second-table record while split", 0, 1, kViewRecBytes, 3, true, true},
        {"a second-table record while not split", 0, 1, kViewRecBytes, 3, false, false},
        {"a sheet past the file's last", 0, 3, kViewRecBytes, 3, true, false},
        {"a table that does not exist", 1, 2, kViewRecBytes, 3, true, false},
        {"a short body", 0, 1, kViewRecBytes - 1, 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t body[kViewRecBytes];
        std::memcpy(body, good, sizeof body);
        body[c.offset] = c.value;
        int sheet = -1, table = -1;
        ViewRecordFields v;
        EXPECT_EQ(ViewRecRead(body, c.length, ViewRecordOrigin{}, c.sheets, c.split, &sheet, &table, &v), c.read);
    }
    // Rows and columns near the edge stay on the sheet.
    uint8_t body[kViewRecBytes];
    std::memcpy(body, good, sizeof body);
    // 0x1FF0 is 8176, and with origin row 100 that makes 8276, past the last row 8191. The top bit
    // is clear, so the view is not hidden.
    body[4] = 0xF0, body[5] = 0x1F;   // pointer row 8176 ...
    body[13] = 200;                   // 200 title columns from D
    body[14] = 0xFF, body[15] = 0x1F;
    int sheet = -1, table = -1;
    ViewRecordFields v;
    ASSERT_TRUE(ViewRecRead(body, sizeof body, ViewRecordOrigin{100, 100}, 3, true, &sheet, &table, &v));
    EXPECT_EQ(v.pointerRow, 8191);   // ... from row 101 would pass the last row
    EXPECT_FALSE(v.hidden);
    // The titles start at column 3 + 100 = 103, and 200 more would reach 303; start and count
    // together are held to 255. Rows likewise: 198 + 8191 is held to 8191.
    EXPECT_EQ(v.firstTitleColumn + v.titleColumns, 255);
    EXPECT_EQ(v.firstTitleRow + v.titleRows, 8191);
}

TEST(ViewRecords, TheWindowLayoutKeepsItsThreePanes) {
    WindowLayoutRecord w;
    w.paneCount = 2;
    w.scrollTogether = true;
    // Panes are numbered from 1 here, so active pane 2 is panes[1].
    w.activePane = 2;
    w.panes[0] = WindowLayoutPane{0, 1, 20, 8, 0, 0};
    w.panes[1] = WindowLayoutPane{2, 0, 20, 7, 8, 0};
    uint8_t body[kWindowLayoutBytes];
    ASSERT_EQ(WindowLayoutWrite(w, body, sizeof body), kWindowLayoutBytes);
    EXPECT_EQ(body[0], 2);
    EXPECT_EQ(body[2], 2);
    EXPECT_EQ(body[12], 2);   // pane 2's sheet
    // The first pane is 8 columns wide, so the second starts at grid column 8.
    EXPECT_EQ(body[17], 8);   // its first column in the grid
    WindowLayoutRecord back;
    ASSERT_TRUE(WindowLayoutRead(body, sizeof body, 3, &back));
    EXPECT_EQ(back.paneCount, 2);
    EXPECT_TRUE(back.scrollTogether);
    EXPECT_EQ(back.activePane, 2);
    EXPECT_EQ(back.panes[1].sheet, 2);
    EXPECT_EQ(back.panes[1].columns, 7);

    // A file of two sheets cannot show its third; a pane count of 4 is no layout.
    ASSERT_TRUE(WindowLayoutRead(body, sizeof body, 2, &back));
    EXPECT_EQ(back.panes[1].sheet, 0);
    // Pane 3 cannot be active in a layout of two; the reader falls back to pane 1 and still
    // accepts the record.
    body[2] = 3;
    ASSERT_TRUE(WindowLayoutRead(body, sizeof body, 3, &back));
    EXPECT_EQ(back.activePane, 1);
    body[0] = 4;
    EXPECT_FALSE(WindowLayoutRead(body, sizeof body, 3, &back));
    EXPECT_FALSE(WindowLayoutRead(body, kWindowLayoutBytes - 1, 3, &back));
}

TEST(ViewRecords, HiddenSheetsAreListedAndComeBackHidden) {
    bool hidden[4] = {false, true, false, true};
    uint8_t body[8];
    // One byte per hidden sheet, holding its number, so the length is also the count.
    ASSERT_EQ(HiddenSheetsWrite(hidden, 4, body, sizeof body), 2u);
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(body[1], 3);
    bool none[4] = {};
    EXPECT_EQ(HiddenSheetsWrite(none, 4, body, sizeof body), 0u);   // no record
    bool back[4] = {};
    // The numbers need not be in order: 3 comes before 1.
    const uint8_t read[] = {3, 9, 1};   // sheet 9 is not in the file
    HiddenSheetsRead(read, sizeof read, 4, back);
    EXPECT_TRUE(back[1] && back[3]);
    EXPECT_FALSE(back[0] || back[2]);

    bool on = false;
    ASSERT_EQ(ViewOptionWrite(true, body, sizeof body), kViewOptionBytes);
    ASSERT_TRUE(ViewOptionRead(body, kViewOptionBytes, &on));
    EXPECT_TRUE(on);
    // The word 0xFFFE has all bits but the lowest set and must read as off, so a test for nonzero
    // would not do. Since on is still true from above, the reader has to write false.
    const uint8_t other[] = {0xFE, 0xFF};   // other bits are not this option
    ASSERT_TRUE(ViewOptionRead(other, sizeof other, &on));
    EXPECT_FALSE(on);
}

}  // namespace
