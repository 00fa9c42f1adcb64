/*
 * Fills ranges of the fixture's worksheet with number and date series and reads the cells back as
 * text, as dates or as the display shows them. A fill goes either straight through FillRange with
 * start, step, stop and unit, or through FillSetSettings, which keeps the values and fills at once
 * when its last argument is true. FillRun is given no unit, so unit and start format come from the
 * kept settings. These outlast a single fill, so loops over several cases clear them first. What
 * undo is to take back runs inside Command, which makes it one unit for UndoCommand.
 */
#include <gtest/gtest.h>

#include <string>

#include "calc/analysis/fill.h"
#include "calc/functions/date_serial.h"
#include "model/analysis/fillcmd.h"
#include "model/analysis/tests/analysis_fixture.h"
#include "model/numbers/numfmt.h"
#include "calc/engine/valstack.h"

namespace analysis_test {
namespace {

class FillTest : public AnalysisTest {
protected:
    // DateParts counts years from 1900, so 2001 goes in as 101. The check is EXPECT_TRUE because
    // ASSERT_TRUE cannot be used in a function that returns a value.
    static long double Serial(int year, int month, int day) {
        DateParts d;
        d.year = year - 1900;
        d.month = month;
        d.day = day;
        int32_t s = 0;
        EXPECT_TRUE(DateSerialOf(d, &s));
        return s;
    }
    // Gives month and day only, 02-28 for example, and the cast drops any time of day. A cell
    // without a number falls back to Show, so a blank one gives an empty string.
    static std::string DateAt(const char* cell) {
        long double v;
        if (!CellNumberAt(CellAt(cell), &v)) return Show(cell);
        DateParts d;
        if (!DateSplit(static_cast<int32_t>(v), &d)) return "?";
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d-%02d", d.month, d.day);
        return buf;
    }
};

TEST_F(FillTest, ValuesGoDownThenAcrossThenThroughTheSheetsUntilTheStop) {
    Enter("B3", "'untouched");
    // The range has twelve cells: two columns by three rows on two sheets. The eighth value, 1 + 7
    // * 2 = 15, equals the stop and is still written, so the fill ends at B:A2 and four cells stay
    // blank.
    ASSERT_EQ(FillRange(R("A:A1..B:B3"), 1, 2, 15, kFillPlain), 0);
    EXPECT_EQ(Column("A:A1", 3), "1|3|5");
    EXPECT_EQ(Column("A:B1", 3), "7|9|11");
    EXPECT_EQ(Column("B:A1", 3), "13|15|");
    EXPECT_EQ(Column("B:B1", 3), "||");
    // The label typed into B3 lies inside the range on sheet A, so the sixth value replaces it.
    EXPECT_EQ(Show("A:B3"), "11");
}

TEST_F(FillTest, MonthlyDatesAcrossMonthEndsInCells) {
    ASSERT_EQ(FillRange(R("A1..A6"), Serial(2001, 1, 31), 1, Serial(2001, 6, 1), kFillMonths), 0);
    std::string got;
    for (const char* c : {"A1", "A2", "A3", "A4", "A5", "A6"}) got += DateAt(c) + " ";
    // The day of the start comes back after a short month: 02-28 is followed by 03-31, not 03-28.
    // A sixth date would lie past the stop of 06-01, so A6 is blank and adds only its space.
    EXPECT_EQ(got, "01-31 02-28 03-31 04-30 05-31  ");
}

TEST_F(FillTest, ProtectedRangeIsRefusedAndUndoTakesTheFillBack) {
    Enter("A2", "'was here");
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    EXPECT_EQ(FillRange(R("A1..A3"), 1, 1, 10, kFillPlain), kErrProtectedCell);
    ASSERT_EQ(SheetProtectSet(0, false), 0);
    ASSERT_EQ(Command([] { return FillRun(R("A1..A3"), 5, 5, 100); }), 0);
    EXPECT_EQ(Column("A1", 3), "5|10|15");
    ASSERT_EQ(UndoCommand(), 0);
    // Undo returns to the state just before the command, so the label in A2 also shows that the
    // refused fill wrote nothing there.
    EXPECT_EQ(Column("A1", 3), "|'was here|");
}

TEST_F(FillTest, SettingsChangeIsUndoable) {
    long double start = 3, step = 2, stop = 9;
    uint16_t unit = kFillDays;
    RangeRecord range = R("C1..C9");
    // Settings and fill are one command here, so the single undo below has to restore both.
    ASSERT_EQ(Command([&] { return FillSetSettings(&range, &start, &step, &unit, &stop, true); }), 0);
    EXPECT_EQ(Column("C1", 5), "3|5|7|9|");
    FillSettings st = FillGetSettings();
    EXPECT_EQ(st.step, 2);
    EXPECT_EQ(st.unit, kFillDays);
    ASSERT_EQ(UndoCommand(), 0);
    st = FillGetSettings();
    EXPECT_EQ(st.start, 0);
    EXPECT_EQ(st.step, 1);
    EXPECT_EQ(st.stop, 8191);
    EXPECT_EQ(st.unit, kFillPlain);
    EXPECT_EQ(Column("C1", 2), "|");
}

// The number format of a cell and its value as a sheet shows it.
uint8_t FormatAt(const char* cell) { return static_cast<uint8_t>(CellAttrWordGet(CellAt(cell)) & kAttrFormatMask); }
// ValueToDisplayText gets the number through the value stack, not the request, so the push must
// come before the call. The buffer has one character more than kNumTextMax for the end of the
// string.
std::string ShownAt(const char* cell) {
    long double v = 0;
    if (!CellNumberAt(CellAt(cell), &v)) return Show(cell);
    char buf[kNumTextMax + 1];
    NumDisplayRequest r;
    r.buffer = buf;
    r.cellWidth = r.labelWidth = 12;
    r.word = CellAttrWordGet(CellAt(cell));
    ValPushLongDouble(v);
    ValueToDisplayText(&r);
    return buf;
}

TEST_F(FillTest, DatesFilledByMonthShowAsDates) {
    long double start = Serial(2001, 1, 31), step = 1, stop = Serial(2001, 12, 31);
    uint16_t unit = kFillMonths;
    RangeRecord range = R("A1..A3");
    ASSERT_EQ(Command([&] { return FillSetSettings(&range, &start, &step, &unit, &stop, true); }), 0);
    // No format was set for the start, so the month unit alone brings the date format.
    EXPECT_EQ(FormatAt("A3"), kFmtDayMonthYear);
    std::string shown = ShownAt("A2");
    EXPECT_NE(shown.find("28"), std::string::npos) << shown;
    // 36950 is the serial number of 28 February 2001; it would show if A2 were still displayed as
    // a plain number.
    EXPECT_EQ(shown.find("36950"), std::string::npos) << shown;
    // Undo takes the formats back with the values.
    ASSERT_EQ(UndoCommand(), 0);
    // B2 lies outside the filled range and serves as the sample of an untouched format.
    EXPECT_EQ(FormatAt("A2"), FormatAt("B2"));
}

TEST_F(FillTest, FilledCellsTakeTheFormatTheStartCarries) {
    constexpr uint8_t kFixed2 = kFmtFixed | 2;
    struct Case {
        const char* what;
        uint16_t unit;
        uint8_t startFormat;
        uint8_t expected;
    };
    // A format carried by the start wins over the unit, as weeks from a month-year start show.
    // With a default start the unit decides, and the plain unit leaves the cell's own format.
    const Case cases[] = {
        {"plain start, plain step", kFillPlain, kFmtDefault, kFixed2},
        {"percent start", kFillPlain, kFmtPercent | 1, kFmtPercent | 1},
        {"days", kFillDays, kFmtDefault, kFmtDayMonthYear},
        {"weeks from a month-year start", kFillWeeks, kFmtMonthYear, kFmtMonthYear},
        {"hours", kFillHours, kFmtDefault, kFmtTimeIntlShort},
        {"seconds", kFillSeconds, kFmtDefault, kFmtTimeIntlLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing comes first, or the unit and start format of the previous case would carry
        // over.
        FillSettingsClear();
        ASSERT_EQ(RangeSetAttr(R("A1..A4"), kAttrFormatMask, kFixed2), 0);
        long double start = 1, step = 1, stop = 1000;
        uint16_t unit = c.unit;
        FillSetStartFormat(c.startFormat);
        ASSERT_EQ(FillSetSettings(nullptr, &start, &step, &unit, &stop, false), 0);
        ASSERT_EQ(FillRun(R("A1..A2"), start, step, stop), 0);
        EXPECT_EQ(FormatAt("A1"), c.expected);
        EXPECT_EQ(FormatAt("A2"), c.expected);
        EXPECT_EQ(FormatAt("A3"), kFixed2) << "a cell outside the range keeps its format";
    }
    // A cell of the range past the stop is not written and keeps its format.
    FillSettingsClear();
    FillSetStartFormat(kFmtPercent);
    // Only 1 and 2 fit under the stop, so A3 still has the format from the last turn of the loop.
    ASSERT_EQ(FillRun(R("A1..A4"), 1, 1, 2), 0);
    EXPECT_EQ(FormatAt("A2"), kFmtPercent);
    EXPECT_EQ(FormatAt("A3"), kFixed2);
}

TEST_F(FillTest, StepTypedWithAUnitWord) {
    struct Case {
        const char* typed;
        int result;
        long double step;
        uint16_t unit;
    };
    // A unit word cuts the step to a whole number, 2.7 to 2, while 1.5 without a word keeps its
    // fraction. An unknown word or a word without a number is refused.
    const Case cases[] = {
        {"2.7 week", 0, 2, kFillWeeks},
        {"-3   MONTH", 0, -3, kFillMonths},
        {"1.5", 0, 1.5L, kFillPlain},
        {"4 fortnight", -1, 0, 0},
        {"week", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FillSettingsClear();
        ASSERT_EQ(FillStepFromText(c.typed), c.result);
        FillSettings st = FillGetSettings();
        if (c.result == 0) {
            EXPECT_EQ(st.step, c.step);
            EXPECT_EQ(st.unit, c.unit);
            char buf[64];
            FillStepToText(buf);
            // Reading the written text sets the step again, so the unit checked next comes from
            // that text.
            EXPECT_EQ(FillStepFromText(buf), 0) << buf << " reads back";
            EXPECT_EQ(FillGetSettings().unit, c.unit);
        } else {
            // 1 is the step that FillSettingsClear leaves.
            EXPECT_EQ(st.step, 1) << "a refused step changes nothing";
        }
    }
}

}  // namespace
}  // namespace analysis_test
