// Date serials and the date and time @functions on both numeric engines:
// the split of every serial against the civil calendar, the 30/360 counts,
// month arithmetic, text values through the model's parsers (a stand-in
// here), weekdays, date differences in every unit, date information and the
// work-day functions with weekends and holiday lists.
#include <cstring>

#include "calc/functions/date_serial.h"
#include "calc/functions/tests/math_fixture.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"

namespace {

using namespace fntest;

// Days from 1 January 1970 in the proleptic Gregorian calendar.
long Civil(int y, int m, int d) {
    // January and February are counted as months of the year before, so a leap day is the last day
    // of its counting year and no later month depends on whether the year is a leap year.
    y -= m <= 2;
    // Integer division rounds towards zero, so a negative year is moved down by 399 first to land
    // in the right 400-year block; year -1 gives block -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the year counted from 1 March as 0. The fraction 153/5 reproduces the run of 31- and
    // 30-day months: April gives (153 + 2) / 5 = 31 and May (306 + 2) / 5 = 61.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // No term for the 400-year leap day is needed, because it falls at the very end of the block,
    // after every other day of it.
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block holds 146097 days, and 719468 moves the origin from 1 March of year 0 to 1970. For 1
    // January 1970 the block is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}
// The serial of a date from 1 March 1900 on (earlier serials count the
// 29 February that 1900 is taken to have).
int32_t Serial(int y, int m, int d) { return static_cast<int32_t>(Civil(y, m, d) - Civil(1899, 12, 30)); }

// A stand-in for the model's parsers: leading digits are a serial, a
// leading "t" and digits are that many hours.
int FakeParseDate(int length, const char* text) {
    int i = 0;
    long v = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
    // Zero means that no date was recognised, and nothing has been pushed then, so the value stack
    // is as the caller left it.
    if (i == 0) return 0;
    ValPushLong(static_cast<int32_t>(v));
    // The count tells the caller how much text was used. For "123 x" it is 3, and judging the
    // remaining " x" is left to the function under test.
    return i;
}
// The parameters come in the opposite order to FakeParseDate: text first, then length.
int FakeParseTime(const char* text, int length) {
    if (length < 2 || text[0] != 't') return 0;
    int used = FakeParseDate(length - 1, text + 1);
    if (!used) return 0;
    // The hours are already on the stack, so pushing 24 and dividing turns them into a fraction of
    // a day: "t6" becomes 6 / 24 = 0.25. The returned count adds the "t" back, giving 2.
    ValPushLong(24);
    ValDiv();
    return used + 1;
}
// The year arrives as an offset from 1900, so 124 prints as 2024. The limit of 32 presumes that
// the caller's buffer has at least that many bytes.
int FakeDateText(int year, int month, int day, char* buffer) {
    return std::snprintf(buffer, 32, "%02d.%02d.%04d", day, month, year + 1900);
}

class DateFnTest : public FnTest {
protected:
    void SetUp() override {
        FnTest::SetUp();
        // Starting from default hooks means that only the three set below can differ from the
        // defaults, whatever ran before.
        g_dateFnHooks = DateFnHooks{};
        g_dateFnHooks.parseDate = FakeParseDate;
        g_dateFnHooks.parseTime = FakeParseTime;
        g_dateFnHooks.dateToText = FakeDateText;
        // A fatal failure here keeps the test body from running, though TearDown still does.
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk) << "QZWTXT1.RI is built into the program directory";
    }
    void TearDown() override {
        g_dateFnHooks = DateFnHooks{};
        // The clock source is cleared for every test, so a test that fixes the clock need not
        // restore it, even when an assertion ends it early.
        ClockSetSource(nullptr, nullptr);
        ResTextFreeMain();
        FnTest::TearDown();
    }
};

// Checks both conversions against Civil, which is worked out independently of them. The limits
// come first: serials 1 to 73050 are valid, from 1 January 1900 to 31 December 2099, and the
// neighbours 0 and 73051 must be refused.
TEST(DateSerialTest, EverySerialSplitsAsTheCalendarAndBack) {
    DateParts d;
    ASSERT_TRUE(DateSplit(60, &d));
    // Packing year, month and day into one number compares all three at once. The year is an
    // offset from 1900, so serial 60, 29 February 1900, gives 0 + 200 + 29 = 229.
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 229);
    ASSERT_TRUE(DateSplit(1, &d));
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 101);
    EXPECT_FALSE(DateSplit(0, &d));
    EXPECT_FALSE(DateSplit(73051, &d));
    for (int y = 1900; y <= 2099; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int day = 1; day <= 31; ++day) {
                DateParts want{y - 1900, m, day};
                int32_t s = 0;
                // Every month has at least 28 days, so only days 29 to 31 need the comparison with
                // the first of the next month: 30 April lies before 1 May and exists, while 31
                // April equals 1 May and does not. December compares with January of the next
                // year.
                bool exists = Civil(y, m, day) != Civil(y, m, 1) + day - 1 ? false : true;
                // a day beyond its month spills into the next month
                if (day > 28) exists = Civil(y, m, day) < Civil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1);
                // Civil follows the real calendar, where this day falls on 1 March, so the extra
                // day of the serial calendar has to be allowed by hand.
                if (y == 1900 && m == 2 && day == 29) exists = true;
                ASSERT_EQ(DateSerialOf(want, &s), exists) << y << "-" << m << "-" << day;
                // A refused date has no serial to compare or split.
                if (!exists) continue;
                // Before March 1900 Serial runs one too high, giving 2 for 1 January 1900 where
                // the serial is 1. Those two months are checked by the round trip below alone.
                if (y > 1900 || m > 2) {
                    ASSERT_EQ(s, Serial(y, m, day)) << y << "-" << m << "-" << day;
                }
                ASSERT_TRUE(DateSplit(s, &d));
                ASSERT_EQ(d.year * 10000 + d.month * 100 + d.day, want.year * 10000 + m * 100 + day) << s;
            }
        }
    }
}

TEST_F(DateFnTest, DatesFromPartsAndBack) {
    // One expected serial serves both spellings of the year: 2000 is taken as a full year and 100
    // as an offset from 1900. YEAR gives back the offset, so 2001 reads as 101.
    const int32_t y2k = Serial(2000, 2, 29);
    // Each program is in postfix order: the arguments, then the function code with its argument
    // count. Fractions of date parts are dropped, so 2099.9 and 31.9 still give 73050, while the
    // clock functions ignore whole days and round to the second: 0.4 seconds before midnight reads
    // as second 0.
    const Row rows[] = {
        {"DATE(2000,2,29)", Code().Num(2000).Num(2).Num(29).Fn(54, 3).End(), Exact(y2k)},
        {"DATE(100,2,29)", Code().Num(100).Num(2).Num(29).Fn(54, 3).End(), Exact(y2k)},
        {"DATE(1899,1,1)", Code().Num(1899).Num(1).Num(1).Fn(54, 3).End(), kErr},
        {"DATE(2001,2,29)", Code().Num(2001).Num(2).Num(29).Fn(54, 3).End(), kErr},
        {"DATE(0,2,29)", Code().Num(0).Num(2).Num(29).Fn(54, 3).End(), Exact(60)},
        {"DATE(2099.9,12,31.9)", Code().Num(2099.9L).Num(12).Num(31.9L).Fn(54, 3).End(), Exact(73050)},
        {"DATE(99999,1,1)", Code().Num(99999).Num(1).Num(1).Fn(54, 3).End(), kErr},
        {"DAY(60)", Code().Num(60).Fn(60, 1).End(), Exact(29)},
        {"MONTH(61)", Code().Num(61).Fn(61, 1).End(), Exact(3)},
        {"DAY(73050)", Code().Num(73050).Fn(60, 1).End(), Exact(31)},
        {"DAY past the last whole day", Code().Num(73050.5L).Fn(60, 1).End(), kErr},
        {"YEAR(73050)", Code().Num(73050).Fn(62, 1).End(), Exact(199)},
        {"YEAR of 2001", Code().Num(Serial(2001, 7, 4)).Fn(62, 1).End(), Exact(101)},
        {"YEAR(73051)", Code().Num(73051).Fn(62, 1).End(), kErr},
        {"DAY(0.5)", Code().Num(0.5L).Fn(60, 1).End(), kErr},
        {"DAY of NA", Code().Fn(31, 0).Fn(60, 1).End(), kNa},
        {"TIME(12,30,0)", Code().Num(12).Num(30).Num(0).Fn(64, 3).End(), Near(45000.0L / 86400, 1e-18L)},
        {"TIME(24,0,0)", Code().Num(24).Num(0).Num(0).Fn(64, 3).End(), kErr},
        {"TIME(1,60,0)", Code().Num(1).Num(60).Num(0).Fn(64, 3).End(), kErr},
        {"HOUR(TIME(13,45,30))", Code().Num(13).Num(45).Num(30).Fn(64, 3).Fn(65, 1).End(), Exact(13)},
        {"MINUTE(TIME(13,45,30))", Code().Num(13).Num(45).Num(30).Fn(64, 3).Fn(66, 1).End(), Exact(45)},
        {"SECOND(TIME(13,45,30)+5)", Code().Num(13).Num(45).Num(30).Fn(64, 3).Num(5).Op(kOpAdd).Fn(67, 1).End(),
         Exact(30)},
        {"HOUR(0.75)", Code().Num(0.75L).Fn(65, 1).End(), Exact(18)},
        {"SECOND of a second short of midnight", Code().Num(1 - 0.4L / 86400).Fn(67, 1).End(), Exact(0)},
    };
    RunRows(rows);
}

TEST_F(DateFnTest, TodayAndNowReadTheClock) {
    // A fixed clock makes the results exact. The year is again an offset from 1900, and 18:00 is
    // 18 / 24 = 0.75 of a day, which separates the function with the time from the one with the
    // date alone.
    ClockSetSource([](DosDateRecord* r) { *r = DosDateRecord{124, 1, 5}; },
                   [](DosTimeRecord* r) { *r = DosTimeRecord{18, 0, 0}; });
    Check(Both(Code().Fn(131, 0).End()), Exact(Serial(2024, 1, 5)));
    Check(Both(Code().Fn(55, 0).End()), Exact(Serial(2024, 1, 5) + 0.75L));
}

TEST_F(DateFnTest, TextValuesTakeAParsedPrefixAndBlanks) {
    const Row rows[] = {
        {"DATEVALUE(5)", Code().Num(5).Fn(77, 1).End(), Exact(5)},
        {"DATEVALUE(\"  123  \")", Code().Str("  123  ").Fn(77, 1).End(), Exact(123)},
        {"DATEVALUE with a trailing word", Code().Str("123 x").Fn(77, 1).End(), kErr},
        {"DATEVALUE of blanks only", Code().Str("   ").Fn(77, 1).End(), kErr},
        {"DATEVALUE of no date", Code().Str("x").Fn(77, 1).End(), kErr},
        {"TIMEVALUE(\"t6\")", Code().Str("t6").Fn(78, 1).End(), Exact(0.25L)},
        {"TIMEVALUE(\"t6x\")", Code().Str("t6x").Fn(78, 1).End(), kErr},
        {"TIMEVALUE of NA", Code().Fn(31, 0).Fn(78, 1).End(), kNa},
    };
    RunRows(rows);
    // Taking the parsers away must come after the rows, which need them. The text "123", a valid
    // serial a moment ago, now has to give an error.
    g_dateFnHooks = DateFnHooks{};
    Check(Both(Code().Str("123").Fn(77, 1).End()), kErr);
}

TEST_F(DateFnTest, ThirtyDayMonthCountsAndMonthArithmetic) {
    const int32_t feb28 = Serial(2001, 2, 28), mar31 = Serial(2001, 3, 31);
    const int32_t jan31 = Serial(2001, 1, 31);
    // Function 214 treats a start on the last day of February as day 30, so 28 February to 31
    // March is 30; 137 keeps the 28 and gives 30 + 30 - 28 = 32. From 28 February 2004, not a
    // month end, 214 also keeps the end day 31: 30 + 31 - 28 = 33. ADDMONTHS cuts a day the target
    // month lacks to its last day.
    const Row rows[] = {
        {"DAYS360 from 28 Feb to 31 Mar", Code().Num(feb28).Num(mar31).Fn(214, 2).End(), Exact(30)},
        {"D360 from 28 Feb to 31 Mar", Code().Num(feb28).Num(mar31).Fn(137, 2).End(), Exact(32)},
        {"DAYS360 from 29 Feb 2004", Code().Num(Serial(2004, 2, 29)).Num(Serial(2004, 3, 31)).Fn(214, 2).End(),
         Exact(30)},
        {"DAYS360 from 28 Feb 2004 (no month end)",
         Code().Num(Serial(2004, 2, 28)).Num(Serial(2004, 3, 31)).Fn(214, 2).End(), Exact(33)},
        {"DAYS360 from 30 Jan to 31 Mar", Code().Num(Serial(2001, 1, 30)).Num(mar31).Fn(214, 2).End(),
         Exact(60)},
        {"DAYS360 backwards", Code().Num(mar31).Num(jan31).Fn(214, 2).End(), Exact(-60)},
        {"extended DAYS360", Code().Num(feb28).Num(mar31).Ext(214, 2).End(), Exact(30)},
        {"DAYS360 of a bad end", Code().Num(feb28).Num(80000).Fn(214, 2).End(), kErr},
        {"ADDMONTHS 31 Jan + 1", Code().Num(jan31).Num(1).Ext(286, 2).End(), Exact(feb28)},
        {"ADDMONTHS 31 Mar + 1", Code().Num(mar31).Num(1).Ext(286, 2).End(), Exact(Serial(2001, 4, 30))},
        {"ADDMONTHS 31 Mar + 2", Code().Num(mar31).Num(2).Ext(286, 2).End(), Exact(Serial(2001, 5, 31))},
        {"ADDMONTHS 31 Mar + 2, keep-31st 0", Code().Num(mar31).Num(2).Num(0).Num(0).Ext(286, 4).End(),
         Exact(Serial(2001, 5, 30))},
        {"ADDMONTHS 31 Jan 2004 + 1", Code().Num(Serial(2004, 1, 31)).Num(1).Ext(286, 2).End(),
         Exact(Serial(2004, 2, 29))},
        {"ADDMONTHS 15 Mar - 15", Code().Num(Serial(2001, 3, 15)).Num(-15).Ext(286, 2).End(),
         Exact(Serial(1999, 12, 15))},
        {"ADDMONTHS first of the month", Code().Num(Serial(2001, 3, 15)).Num(1).Num(1).Ext(286, 3).End(),
         Exact(Serial(2001, 4, 1))},
        {"ADDMONTHS last of the month", Code().Num(Serial(2001, 3, 15)).Num(1).Num(2).Ext(286, 3).End(),
         Exact(Serial(2001, 4, 30))},
        {"ADDMONTHS beyond 2099", Code().Num(73050).Num(1).Ext(286, 2).End(), kErr},
        {"ADDMONTHS day rule 3", Code().Num(jan31).Num(1).Num(3).Ext(286, 3).End(), kErr},
        {"ADDMONTHS keep-31st 4", Code().Num(jan31).Num(1).Num(0).Num(4).Ext(286, 4).End(), kErr},
        {"ADDMONTHS of a text", Code().Str("x").Num(1).Ext(286, 2).End(), kErr},
        {"ADDMONTHS of one argument", Code().Num(jan31).Ext(286, 1).End(), kErr},
    };
    RunRows(rows);
}

TEST_F(DateFnTest, WeekdaysAndDateDifferences) {
    // A pair of month ends: 28 February completes the month begun on 31 January, as February has
    // no later day, while 27 February does not.
    const int32_t jan31 = Serial(2001, 1, 31), feb28 = Serial(2001, 2, 28);
    // From 15 March 2000 to 10 February 2002 there are 22 full months, so "ym" leaves 10 after
    // whole years. For "yd" the start moves to 15 March 2001, the last anniversary not after the
    // end, which leaves 332 days.
    const int32_t mar15 = Serial(2000, 3, 15), feb10 = Serial(2002, 2, 10);
    // Weekdays run from 0 for Monday to 6 for Sunday, which fits (serial + 5) modulo 7: serial 61
    // gives 66 modulo 7 = 3, a Thursday. Reversed dates give the negated difference, and the unit
    // must match as a whole, in either letter case.
    const Row rows[] = {
        {"WEEKDAY(1)", Code().Num(1).Fn(141, 1).End(), Exact(6)},
        {"WEEKDAY(61)", Code().Num(61).Fn(141, 1).End(), Exact(3)},
        {"WEEKDAY(73050.9)", Code().Num(73050.9L).Fn(141, 1).End(), Exact(3)},
        {"WEEKDAY of a Friday", Code().Num(Serial(2024, 1, 5)).Fn(141, 1).End(), Exact(4)},
        {"WEEKDAY(73051)", Code().Num(73051).Fn(141, 1).End(), kErr},
        {"WEEKDAY(0.5)", Code().Num(0.5L).Fn(141, 1).End(), kErr},
        {"months 31 Jan to 28 Feb", Code().Num(jan31).Num(feb28).Str("m").Fn(142, 3).End(), Exact(1)},
        {"months 31 Jan to 27 Feb", Code().Num(jan31).Num(feb28 - 1).Str("m").Fn(142, 3).End(), Exact(0)},
        {"years 29 Feb 1904 to 28 Feb 1905",
         Code().Num(Serial(1904, 2, 29)).Num(Serial(1905, 2, 28)).Str("y").Fn(142, 3).End(), Exact(1)},
        {"years reversed", Code().Num(Serial(1905, 2, 28)).Num(Serial(1904, 2, 29)).Str("y").Fn(142, 3).End(),
         Exact(-1)},
        {"days", Code().Num(jan31).Num(feb28).Str("d").Fn(142, 3).End(), Exact(28)},
        {"days reversed", Code().Num(feb28).Num(jan31).Str("d").Fn(142, 3).End(), Exact(-28)},
        {"months ignoring years", Code().Num(mar15).Num(feb10).Str("ym").Fn(142, 3).End(), Exact(10)},
        {"days ignoring years", Code().Num(mar15).Num(feb10).Str("yd").Fn(142, 3).End(),
         Exact(feb10 - Serial(2001, 3, 15))},
        {"days ignoring months", Code().Num(jan31).Num(Serial(2001, 3, 1)).Str("md").Fn(142, 3).End(),
         Exact(1)},
        {"days ignoring months to a month end", Code().Num(jan31).Num(Serial(2001, 4, 30)).Str("MD").Fn(142, 3).End(),
         Exact(0)},
        {"unknown unit", Code().Num(jan31).Num(feb28).Str("w").Fn(142, 3).End(), kErr},
        {"unit with more after it", Code().Num(jan31).Num(feb28).Str("dx").Fn(142, 3).End(), kErr},
        {"unit as a number", Code().Num(jan31).Num(feb28).Num(1).Fn(142, 3).End(), kErr},
        {"start outside the calendar", Code().Num(0).Num(feb28).Str("d").Fn(142, 3).End(), kErr},
    };
    RunRows(rows);
}

TEST_F(DateFnTest, DateInformationAndDateText) {
    // 5 January 2024 is a Friday in a leap year, so 31 - 5 = 26 days remain in the month and 366 -
    // 5 = 361 in the year. 17 May is day 138, and as the year begins on a Monday its week is 137 /
    // 7 + 1 = 20.
    const int32_t fri = Serial(2024, 1, 5), may = Serial(2024, 5, 17);
    // The second argument chooses the information, and codes outside 1 to 13 are errors. The
    // DATETEXT row shows the day.month.year form of the FakeDateText hook.
    const Row rows[] = {
        {"weekday name", Code().Num(fri).Num(1).Ext(240, 2).End(), Text("fredag")},
        {"short weekday name", Code().Num(fri).Num(2).Ext(240, 2).End(), Text("fre")},
        {"weekday number", Code().Num(fri).Num(3).Ext(240, 2).End(), Exact(4)},
        {"week of the year", Code().Num(fri).Num(4).Ext(240, 2).End(), Exact(1)},
        {"week of the year in May", Code().Num(may).Num(4).Ext(240, 2).End(), Exact(20)},
        {"short month name", Code().Num(may).Num(6).Ext(240, 2).End(), Text("mai")},
        {"days in February 1900", Code().Num(32).Num(7).Ext(240, 2).End(), Exact(29)},
        {"days left in the month", Code().Num(fri).Num(8).Ext(240, 2).End(), Exact(26)},
        {"last day of the month", Code().Num(fri).Num(9).Ext(240, 2).End(), Exact(Serial(2024, 1, 31))},
        {"quarter", Code().Num(may).Num(10).Ext(240, 2).End(), Exact(2)},
        {"leap year 1900", Code().Num(1).Num(11).Ext(240, 2).End(), Exact(1)},
        {"leap year 2001", Code().Num(Serial(2001, 6, 1)).Num(11).Ext(240, 2).End(), Exact(0)},
        {"day of the year", Code().Num(fri).Num(12).Ext(240, 2).End(), Exact(5)},
        {"days left in the year", Code().Num(fri).Num(13).Ext(240, 2).End(), Exact(361)},
        {"code 14", Code().Num(fri).Num(14).Ext(240, 2).End(), kErr},
        {"code 0", Code().Num(fri).Num(0).Ext(240, 2).End(), kErr},
        {"date outside", Code().Num(80000).Num(3).Ext(240, 2).End(), kErr},
        {"DATETEXT", Code().Num(fri).Fn(145, 1).End(), Text("05.01.2024")},
        {"DATETEXT outside", Code().Num(0).Fn(145, 1).End(), kErr},
        {"NUMTEXT plain digits", Code().Num(1234.5L).Num(1).Fn(144, 2).End(), Text("1234.5")},
        {"NUMTEXT style 4", Code().Num(12).Num(4).Fn(144, 2).End(), kErr},
    };
    RunRows(rows);
}

TEST_F(DateFnTest, WorkDaysSkipWeekendsAndHolidays) {
    // The four dates lie around one weekend: Friday 5, Saturday 6, Monday 8 and Tuesday 9 January
    // 2024.
    const int32_t fri = Serial(2024, 1, 5), sat = fri + 1, mon = fri + 3, tue = fri + 4;
    cells.SetNumber(At(0, 0), mon);
    cells.SetNumber(At(0, 1), mon);
    // The label shares the range with the two Mondays to show that text among the holidays is
    // passed over and that a repeated date counts once: the result is Tuesday, neither an error
    // nor Wednesday.
    cells.SetLabel(At(0, 2), "'label");
    uint32_t twiceMonday = cells.Node(At(0, 0), At(0, 2));
    cells.SetNumber(At(1, 0), sat);
    uint32_t saturday = cells.Node(At(1, 0), At(1, 0));
    // Wednesday 10 January costs a work day, but Saturday 13 January on the next sheet is already
    // off, so two weeks drop from 10 days to 9, not 8.
    cells.SetNumber(At(2, 0), Serial(2024, 1, 10));
    cells.SetNumber(At(2, 0, 1), Serial(2024, 1, 13));
    uint32_t acrossSheets = cells.Node(At(2, 0, 0), At(2, 0, 1));
    cells.SetSpecial(At(3, 0), kSpecialNa);
    uint32_t naHoliday = cells.Node(At(3, 0), At(3, 0));
    cells.SetSpecial(At(3, 1), kSpecialErr);
    // This range takes in the NA cell as well as the ERR cell, so its row shows that ERR wins over
    // NA.
    uint32_t errHoliday = cells.Node(At(3, 0), At(3, 1));
    // Zero lies below the first valid serial, so it makes the whole call fail; unlike the label,
    // it is not passed over.
    cells.SetNumber(At(4, 0), 0);
    uint32_t badHoliday = cells.Node(At(4, 0), At(4, 0));
    // Digits in the fourth argument name the days off, 0 for Monday to 6 for Sunday, with Saturday
    // and Sunday as the default; "7" names no day. With all seven off no work day could be
    // reached, hence the error. Function 285 counts both ends: Monday to the Friday 11 days later
    // is 12 days, less two weekend days is 10, or 11 with only Sunday off.
    const Row rows[] = {
        {"0 days from a Saturday", Code().Num(sat).Num(0).Ext(254, 2).End(), Exact(sat)},
        {"1 day from a Friday", Code().Num(fri).Num(1).Ext(254, 2).End(), Exact(mon)},
        {"-1 day from a Monday", Code().Num(mon).Num(-1).Ext(254, 2).End(), Exact(fri)},
        {"a holiday on Monday", Code().Num(fri).Num(1).Num(mon).Ext(254, 3).End(), Exact(tue)},
        {"the same holiday twice", Code().Num(fri).Num(1).Range(twiceMonday).Ext(254, 3).End(), Exact(tue)},
        {"a holiday on the weekend", Code().Num(fri).Num(1).Range(saturday).Ext(254, 3).End(), Exact(mon)},
        {"a holiday backwards", Code().Num(mon).Num(-1).Num(fri).Ext(254, 3).End(), Exact(fri - 1)},
        {"no weekend", Code().Num(fri).Num(1).Str("").Str("7").Ext(254, 4).End(), Exact(sat)},
        {"an empty weekend text", Code().Num(fri).Num(1).Str("").Str("").Ext(254, 4).End(), Exact(sat)},
        {"Friday and Saturday off", Code().Num(Serial(2024, 1, 4)).Num(1).Str("").Str("45").Ext(254, 4).End(),
         Exact(Serial(2024, 1, 7))},
        {"all seven days off", Code().Num(fri).Num(1).Str("").Str("0123456").Ext(254, 4).End(), kErr},
        {"a letter in the weekend", Code().Num(fri).Num(1).Str("").Str("5x").Ext(254, 4).End(), kErr},
        {"an NA holiday", Code().Num(fri).Num(1).Range(naHoliday).Ext(254, 3).End(), kNa},
        {"an ERR holiday", Code().Num(fri).Num(1).Range(errHoliday).Ext(254, 3).End(), kErr},
        {"a holiday outside the calendar", Code().Num(fri).Num(1).Range(badHoliday).Ext(254, 3).End(), kErr},
        {"past the calendar", Code().Num(73050).Num(5).Ext(254, 2).End(), kErr},
        {"a start outside", Code().Num(0).Num(5).Ext(254, 2).End(), kErr},
        {"one working day", Code().Num(fri).Num(fri).Ext(285, 2).End(), Exact(1)},
        {"one weekend day", Code().Num(sat).Num(sat).Ext(285, 2).End(), Exact(0)},
        {"two weeks", Code().Num(mon).Num(mon + 11).Ext(285, 2).End(), Exact(10)},
        {"two weeks backwards", Code().Num(mon + 11).Num(mon).Ext(285, 2).End(), Exact(-10)},
        {"two weeks with holidays across sheets", Code().Num(mon).Num(mon + 11).Range(acrossSheets).Ext(285, 3).End(),
         Exact(9)},
        {"two weeks, Sunday off only", Code().Num(mon).Num(mon + 11).Str("").Str("6").Ext(285, 4).End(),
         Exact(11)},
        {"a text end", Code().Num(mon).Str("x").Ext(285, 2).End(), kErr},
    };
    RunRows(rows);
}

}  // namespace
