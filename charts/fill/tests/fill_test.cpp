// Ranges filled by example: what the first cells begin is written into
// the rest, the examples themselves stay, formats follow the first cell,
// and what begins no sequence is copied.
#include "charts/fill/tests/fill_fixture.h"

#include "model/structure/structure.h"

namespace fill_test {
namespace {

// Each case starts from an emptied model, types its example cells, fills the range and compares
// all of it, so an example that got changed would fail too. Where a second cell continues the
// first, their difference is the step: Jan and Mar give 2, hence Mai and Jul. Rom 2 and Rom 1 give
// -1, and past 0 the numbers are written without a sign, so 2, 1, 0 is followed by 1, 2, 3.
TEST_F(FillTest, RangesContinueWhatTheirFirstCellsBegin) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* range;
        // Cells reads down column A before column B, so 1|2|3|4|5|6 over A1..B3 means that B1 goes
        // on with 4. A label is shown with its prefix character in front, which makes the prefix
        // part of the comparison.
        const char* expected;   // the range in fill order
    } cases[] = {
        {"one number, two columns", {{"A1", "1"}}, "A1..B3", "1|2|3|4|5|6"},
        {"a step from the second cell", {{"A1", "1"}, {"A2", "3"}}, "A1..A5", "1|3|5|7|9"},
        {"a step down", {{"A1", "10"}, {"A2", "7.5"}}, "A1..A4", "10|7.5|5|2.5"},
        {"one row, the second cell on its right", {{"A1", "5"}, {"B1", "10"}}, "A1..D1", "5|10|15|20"},
        {"months", {{"A1", "Jan"}}, "A1..A4", "'Jan|'Feb|'Mar|'Apr"},
        {"every second month", {{"A1", "Jan"}, {"A2", "Mar"}}, "A1..A4", "'Jan|'Mar|'Mai|'Jul"},
        {"a centred label keeps its prefix", {{"A1", "^Q3"}}, "A1..A4", "^Q3|^Q4|^Q1|^Q2"},
        {"text numbers", {{"A1", "Item 1"}}, "A1..A3", "'Item 1|'Item 2|'Item 3"},
        {"text numbers counting down turn at 0", {{"A1", "Rom 2"}, {"A2", "Rom 1"}}, "A1..A6",
         "'Rom 2|'Rom 1|'Rom 0|'Rom 1|'Rom 2|'Rom 3"},
        {"letters", {{"A1", "b"}}, "A1..A4", "'b|'c|'d|'e"},
        {"weekdays backwards", {{"A1", "tirsdag"}, {"A2", "mandag"}}, "A1..A4", "'tirsdag|'mandag|'søndag|'lørdag"},
        {"a second cell that does not continue is written over", {{"A1", "Jan"}, {"A2", "Hallo"}}, "A1..A3",
         "'Jan|'Feb|'Mar"},
        {"a plain label is copied", {{"A1", "Hallo"}, {"A2", "x"}}, "A1..A3", "'Hallo|'Hallo|'Hallo"},
        {"a fraction typed as a label counts on", {{"A1", "'1/3"}}, "A1..A3", "'1/3|'1/4|'1/5"},
    };
    for (const auto& c : cases) {
        ModelReset();
        FileSheetsInsert(0, 3);
        for (const auto& [cell, text] : c.typed) Enter(cell, text);
        ASSERT_EQ(FillCommand(nullptr), kErrOk);   // nothing selected: nothing to do
        RangeRecord r = R(c.range);
        EXPECT_EQ(FillCommand(&r), kErrOk) << c.what;
        EXPECT_EQ(Cells(c.range), c.expected) << c.what;
    }
}

// The second date decides the unit, and whether month ends are kept. 31.1 and 29.2.2020 are both
// last days, so 31.3 and 30.4 follow; 30.1 is not one, so 30.1 and 30.4 go on to 30.7 and not
// 31.7. From 29.2.2020 by years, the 28th is used until 2024 has a 29th again.
TEST_F(FillTest, DatesStepByDaysMonthsOrYearsAndKeepMonthEnds) {
    const struct {
        const char* what;
        int first[3];
        int second[3];   // year 0: none
        // Bars with nothing between them are blank cells: a fill that reaches the end of 2099
        // leaves the rest of the range empty and still returns kErrOk.
        const char* expected;
    } cases[] = {
        {"days", {2020, 2, 27}, {0, 0, 0}, "27.2.2020|28.2.2020|29.2.2020|1.3.2020|2.3.2020"},
        {"weeks", {2020, 1, 1}, {2020, 1, 8}, "1.1.2020|8.1.2020|15.1.2020|22.1.2020|29.1.2020"},
        {"months from the 31st", {2020, 1, 31}, {2020, 2, 29}, "31.1.2020|29.2.2020|31.3.2020|30.4.2020|31.5.2020"},
        {"month ends from February", {2021, 2, 28}, {2021, 3, 31}, "28.2.2021|31.3.2021|30.4.2021|31.5.2021|30.6.2021"},
        {"the same day each month", {2020, 11, 15}, {2020, 12, 15}, "15.11.2020|15.12.2020|15.1.2021|15.2.2021|15.3.2021"},
        {"a quarter", {2020, 1, 30}, {2020, 4, 30}, "30.1.2020|30.4.2020|30.7.2020|30.10.2020|30.1.2021"},
        {"years", {2020, 2, 29}, {2021, 2, 28}, "29.2.2020|28.2.2021|28.2.2022|28.2.2023|29.2.2024"},
        {"years on a day", {2019, 6, 1}, {2021, 6, 1}, "1.6.2019|1.6.2021|1.6.2023|1.6.2025|1.6.2027"},
        // The calendar ends with 2099; the fill stops there.
        {"days past 2099", {2099, 12, 30}, {0, 0, 0}, "30.12.2099|31.12.2099|||"},
        {"months past 2099", {2099, 10, 1}, {2099, 11, 1}, "1.10.2099|1.11.2099|1.12.2099||"},
        {"years past 2099", {2097, 5, 5}, {2098, 5, 5}, "5.5.2097|5.5.2098|5.5.2099||"},
    };
    for (const auto& c : cases) {
        ModelReset();
        FileSheetsInsert(0, 3);
        Date("A1", c.first[0], c.first[1], c.first[2]);
        // Without a second date A2 stays blank and the fill steps by one day.
        if (c.second[0]) Date("A2", c.second[0], c.second[1], c.second[2]);
        RangeRecord r = R("A1..A5");
        EXPECT_EQ(FillCommand(&r), kErrOk) << c.what;
        // Show writes a date only for a cell in the day-month-year format, so a filled cell that
        // missed the format would appear as a bare serial number and fail here.
        EXPECT_EQ(Cells("A1..A5"), c.expected) << c.what;
    }
}

TEST_F(FillTest, TimesStepByTheHourAndNumbersOfTheLabelFormatAsNumbers) {
    Enter("A1", "0.25");
    // Only the format bits are replaced; the cell's other attribute bits are kept.
    ASSERT_EQ(CellAttrSet(CellAt("A1"), (CellAttrRawGet(CellAt("A1")) & ~kAttrFormatMask) | kFmtTimeIntlShort), kErrOk);
    Enter("B1", "5");
    ASSERT_EQ(CellAttrSet(CellAt("B1"), (CellAttrRawGet(CellAt("B1")) & ~kAttrFormatMask) | kFmtLabel), kErrOk);
    RangeRecord r = R("A1..A3");
    ASSERT_EQ(FillCommand(&r), kErrOk);
    // A day counts as 1, so an hour is 1/24 and A3 lies two steps after 0.25. That fraction has no
    // exact binary form, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(testsupport::Num("A3")), 0.25 + 2.0 / 24, 1e-12) << "hours";
    r = R("B1..B3");
    ASSERT_EQ(FillCommand(&r), kErrOk);
    EXPECT_EQ(Cells("B1..B3"), "5|6|7");
}

TEST_F(FillTest, FilledCellsTakeTheFirstCellsFormat) {
    Enter("A1", "1");
    constexpr uint8_t kFixed2 = kFmtFixed | 2;
    ASSERT_EQ(CellAttrSet(CellAt("A1"), (CellAttrRawGet(CellAt("A1")) & ~kAttrFormatMask) | kFixed2), kErrOk);
    RangeRecord r = R("A1..B2");
    ASSERT_EQ(FillCommand(&r), kErrOk);
    // A1 is left out because its format was set by hand; these three can only have it from the
    // fill.
    for (const char* cell : {"A2", "B1", "B2"})
        EXPECT_EQ(CellAttrRawGet(CellAt(cell)) & kAttrFormatMask, kFixed2) << cell;
}

TEST_F(FillTest, ACustomListFillsCyclicallyAndItsItemsPrefixIsTheirs) {
    // The quote that opens the third item is a label prefix, so Trondheim is filled with it while
    // the other items get the apostrophe.
    List(1, {"Oslo", "Bergen", "\"Trondheim"});
    Enter("A1", "Bergen");
    RangeRecord r = R("A1..A4");
    ASSERT_EQ(FillCommand(&r), kErrOk);
    // Bergen is the second of three items, so the fill takes the third, wraps to the first and
    // comes back to Bergen.
    EXPECT_EQ(Cells("A1..A4"), "'Bergen|\"Trondheim|'Oslo|'Bergen");
}

TEST_F(FillTest, AProtectedRangeIsRefusedBeforeAnythingIsWrittenAndUndoTakesAFillBack) {
    Enter("A1", "Jan");
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    RangeRecord r = R("A1..A3");
    EXPECT_EQ(FillCommand(&r), kErrProtectedCell);
    EXPECT_EQ(Cells("A1..A3"), "'Jan||");
    ASSERT_EQ(SheetProtectSet(0, false), kErrOk);
    // Run as one command, the whole fill is a single undo unit, so one UndoCommand clears A2 and
    // A3 together. Jan was typed outside it and stays.
    ASSERT_EQ(Command([&] { return FillCommand(&r); }), kErrOk);
    EXPECT_EQ(Cells("A1..A3"), "'Jan|'Feb|'Mar");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Cells("A1..A3"), "'Jan||");
}

}  // namespace
}  // namespace fill_test
