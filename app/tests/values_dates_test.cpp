// Date and time @functions typed as a user types them, against serials
// worked out from the civil calendar here (day 60 is the extra 29 February
// 1900 that the serials count, so dates from 1 March 1900 on agree with it).
#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Checks date and time formulas by pairing each typed formula with a serial, number, text test or
// error that the test expects. Expected serials come mostly from DaySerial, so the formulas are
// measured against a separate calendar calculation instead of their own output. The cases lean on
// the edges: both ends of the 1 to 73050 serial range, leap days, month ends, weekends and
// malformed input. Only the holiday test fills cells first; the others pass all their input inside
// the formula. The suite is run for both values of one boolean parameter.
class ValuesDates : public ValuesTest {};

// Each month is tried at its last day, which must give the right serial, and at the day after,
// which must be an error and not roll over into the next month.
TEST_P(ValuesDates, SerialsAgreeWithTheCalendar) {
    // Every month end of a leap and a common year, and the century ends.
    for (int y : {1900, 1901, 1904, 1999, 2000, 2001, 2024, 2099}) {
        for (int m = 1; m <= 12; ++m) {
            static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // Testing y % 4 alone is enough for these years: 2000 is a leap year, and 1900 has to
            // count as one because the serials include 29 February 1900. It would be wrong for
            // 2100, which lies outside the accepted range.
            int last = kDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
            char typed[64];
            std::snprintf(typed, sizeof typed, "@DATE(%d,%d,%d)", y, m, last);
            // DaySerial agrees with the formulas only from 1 March 1900, so the first two month
            // ends are written out: 31 for January and 31 + 29 = 60 for February.
            long serial = (y == 1900 && m <= 2) ? (m == 1 ? 31 : 60) : DaySerial(y, m, last);
            Check({typed, Num(serial)});
            std::snprintf(typed, sizeof typed, "@DATE(%d,%d,%d)", y, m, last + 1);
            Check({typed, kErr});
        }
    }
}

// Years come back counted from 1900, so 2001 gives 101, while @DATE takes either 100 or 2000 for
// the same year. Fractions are cut off before the range check: 1.99 is day 1, but 0.99 becomes 0
// and is an error. The last serial accepted is 73050, 31 December 2099.
TEST_P(ValuesDates, SerialsSplitIntoDayMonthAndYear) {
    const Case cases[] = {
        {"@DAY(60)", Num(29)},        {"@MONTH(60)", Num(2)},       {"@DAY(61)", Num(1)},
        {"@MONTH(61)", Num(3)},       {"@YEAR(73050)", Num(199)},   {"@DAY(73050)", Num(31)},
        {"@DAY(73051)", kErr},        {"@DAY(0)", kErr},            {"@DAY(0.99)", kErr},
        {"@DAY(1.99)", Num(1)},       {"@DAY(-1)", kErr},           {"@YEAR(@DATE(2001,7,4))", Num(101)},
        {"@DATE(100,2,29)", Num(DaySerial(2000, 2, 29))},
        {"@DATE(2000,2,29)", Num(DaySerial(2000, 2, 29))},
        {"@DATE(1899,1,1)", kErr},    {"@DATE(2100,1,1)", kErr},    {"@DATE(2001,0,1)", kErr},
        {"@DATE(2001,13,1)", kErr},   {"@DATE(2001,1,0)", kErr},    {"@DATE(1901,2,29)", kErr},
        {"@DATE(2000.9,2.9,29.9)", Num(DaySerial(2000, 2, 29))},
        {"@MONTH(@DATE(2024,12,31)+1)", Num(1)},
        {"@DAY(@NA)", kNa},
    };
    CheckAll(cases);
}

// The parts of a time are read back after rounding to a whole second, since most times have no
// exact binary fraction. 0.99999999 of a day is 86399.999 seconds, which rounds to 86400 and wraps
// to hour 0. Negative values wrap the other way: -1/1440 is one minute before midnight, 23:59, so
// its minute is 59.
TEST_P(ValuesDates, TimesAreFractionsOfADay) {
    const Case cases[] = {
        {"@TIME(12,0,0)", Num(0.5L)},
        {"@TIME(23,59,59)", Num((23 * 3600 + 59 * 60 + 59) / 86400.0L)},
        {"@TIME(0,0,1)", Num(1 / 86400.0L)},
        {"@TIME(24,0,0)", kErr},
        {"@TIME(0,60,0)", kErr},
        {"@TIME(0,0,60)", kErr},
        {"@TIME(-1,0,0)", kErr},
        {"@HOUR(0.75)", Num(18)},
        {"@HOUR(36525.75)", Num(18)},
        {"@MINUTE(@TIME(13,47,12))", Num(47)},
        {"@SECOND(@TIME(13,47,12))", Num(12)},
        {"@SECOND(@TIME(13,47,59))", Num(59)},
        {"@HOUR(@TIME(23,59,59))", Num(23)},
        {"@HOUR(0.99999999)", Num(0)},  // rounds to the whole second: 24 is 0
        {"@HOUR(-0.25)", Num(18)},      // counted from the day before
        {"@MINUTE(-1/1440)", Num(59)},
    };
    CheckAll(cases);
}

// Blanks around the text are accepted, but other trailing characters and impossible dates are
// errors, and a plain number passes through unchanged. On the 12-hour clock 12 AM is hour 0 and 12
// PM is hour 12, so 12:30 PM is 12 * 60 + 30 = 750 minutes and 1:47 PM is 827.
TEST_P(ValuesDates, DatesAndTimesReadFromText) {
    const Case cases[] = {
        {"@DATEVALUE(\"5-Mar-2024\")", Num(DaySerial(2024, 3, 5))},
        {"@DATEVALUE(\" 5-Mar-2024  \")", Num(DaySerial(2024, 3, 5))},
        {"@DATEVALUE(\"05-Mar-24\")", Num(DaySerial(1924, 3, 5))},     // two-digit years are the 1900s
        {"@DATEVALUE(\"3/12/2024\")", Num(DaySerial(2024, 3, 12))},    // month first, as the settings say
        {"@DATEVALUE(\"31-Feb-2024\")", kErr},
        {"@DATEVALUE(\"5-Mar-2024 x\")", kErr},
        {"@DATEVALUE(\"\")", kErr},
        {"@DATEVALUE(5)", Num(5)},
        {"@TIMEVALUE(\"13:47:12\")", Num((13 * 3600 + 47 * 60 + 12) / 86400.0L)},
        {"@TIMEVALUE(\"12:30 AM\")", Num(30 / 1440.0L)},
        {"@TIMEVALUE(\"12:30 PM\")", Num(750 / 1440.0L)},
        {"@TIMEVALUE(\"1:47 PM\")", Num(827 / 1440.0L)},
        {"@TIMEVALUE(\"24:00\")", kErr},
        {"@TIMEVALUE(\"13:60\")", kErr},
    };
    CheckAll(cases);
}

// The two functions differ at month ends. @DAYS360 treats a start on the last day of February as
// day 30, and shortens an end on the 31st only when the start counts as 30. From 15 January to 31
// March it gives 60 + 31 - 15 = 76. @D360 leaves 28 February alone and takes the end as 30 in both
// cases, giving 75 here and 30 + 30 - 28 = 32 for the February pair.
TEST_P(ValuesDates, DayCountsOnA360DayYear) {
    const Case cases[] = {
        {"@DAYS360(@DATE(2001,2,28),@DATE(2001,3,31))", Num(30)},
        {"@D360(@DATE(2001,2,28),@DATE(2001,3,31))", Num(32)},
        {"@DAYS360(@DATE(2000,2,29),@DATE(2000,3,31))", Num(30)},
        {"@DAYS360(@DATE(2000,2,28),@DATE(2000,3,31))", Num(33)},
        {"@DAYS360(@DATE(2001,1,31),@DATE(2001,3,31))", Num(60)},
        {"@DAYS360(@DATE(2001,1,15),@DATE(2001,3,31))", Num(76)},
        {"@D360(@DATE(2001,1,15),@DATE(2001,3,31))", Num(75)},
        {"@DAYS360(@DATE(2002,1,1),@DATE(2001,1,1))", Num(-360)},
        {"@D360(1,73051)", kErr},
    };
    CheckAll(cases);
}

// A third argument of 0 keeps the day, 1 moves to the first of the month and 2 to its last day; 3
// is an error. With a fourth argument of 0, 31 March plus two months lands on 30 May instead of 31
// May. Negative counts cross year ends, and a result after 2099 is an error.
TEST_P(ValuesDates, MonthsAddedKeepTheDayWhereTheMonthHasIt) {
    const Case cases[] = {
        {"@ADDMONTHS(@DATE(2001,1,31),1)", Num(DaySerial(2001, 2, 28))},
        {"@ADDMONTHS(@DATE(2000,1,31),1)", Num(DaySerial(2000, 2, 29))},
        {"@ADDMONTHS(@DATE(2001,3,31),1)", Num(DaySerial(2001, 4, 30))},
        {"@ADDMONTHS(@DATE(2001,3,31),2)", Num(DaySerial(2001, 5, 31))},
        {"@ADDMONTHS(@DATE(2001,3,31),2,0,0)", Num(DaySerial(2001, 5, 30))},
        {"@ADDMONTHS(@DATE(2001,3,15),-3)", Num(DaySerial(2000, 12, 15))},
        {"@ADDMONTHS(@DATE(2001,3,15),-15)", Num(DaySerial(1999, 12, 15))},
        {"@ADDMONTHS(@DATE(2001,3,15),24,1)", Num(DaySerial(2003, 3, 1))},
        {"@ADDMONTHS(@DATE(2001,3,15),1,2)", Num(DaySerial(2001, 4, 30))},
        {"@ADDMONTHS(@DATE(2099,12,1),1)", kErr},
        {"@ADDMONTHS(@DATE(2001,3,15),1,3)", kErr},
        {"@ADDMONTHS(@DATE(2001,3,15),1,0,4)", kErr},
    };
    CheckAll(cases);
}

// Weekdays run from Monday as 0 to Sunday as 6. Serial 1 gives 6 although 1 January 1900 was a
// Monday, because the extra 29 February shifts the dates before it by one day. @WORKDAYS counts
// both end dates and turns negative when they are reversed.
TEST_P(ValuesDates, WeekdaysAndWorkingDays) {
    // 5 January 2024 is a Friday; 6 January a Saturday.
    const long fri = DaySerial(2024, 1, 5);
    char typed[6][80];
    std::snprintf(typed[0], 80, "@WORKDAY(%ld,1)", fri);
    // Zero working days from a Saturday stays on that Saturday; it does not move on to Monday.
    std::snprintf(typed[1], 80, "@WORKDAY(%ld,0)", fri + 1);
    std::snprintf(typed[2], 80, "@WORKDAY(%ld,-1)", fri + 3);
    std::snprintf(typed[3], 80, "@WORKDAY(%ld,1,%ld)", fri, fri + 3);
    // With Saturday a holiday and no weekend, the five days counted are Sunday to Thursday, ending
    // at fri + 6.
    std::snprintf(typed[4], 80, "@WORKDAY(%ld,5,%ld,\"7\")", fri, fri + 1);
    // All seven days are named as weekend, so no working day could ever be reached and the result
    // is an error.
    std::snprintf(typed[5], 80, "@WORKDAY(%ld,1,%ld,\"0123456\")", fri, fri + 1);
    const Case cases[] = {
        {"@WEEKDAY(1)", Num(6)},
        {"@WEEKDAY(61)", Num(3)},
        {"@WEEKDAY(73050.9)", Num(3)},
        {"@WEEKDAY(73051)", kErr},
        {"@WEEKDAY(0.5)", kErr},
        {"@WEEKDAY(@DATE(2024,1,1))", Num(0)},  // a Monday
        {"@WEEKDAY(@DATE(2024,3,3))", Num(6)},  // a Sunday
        {typed[0], Num(fri + 3)},
        {typed[1], Num(fri + 1)},
        {typed[2], Num(fri)},
        {typed[3], Num(fri + 4)},               // the holiday on Monday
        {typed[4], Num(fri + 6)},               // no weekend: every day counts, bar the holiday
        {typed[5], kErr},
        {"@WORKDAYS(@DATE(2024,1,1),@DATE(2024,1,31))", Num(23)},
        {"@WORKDAYS(@DATE(2024,1,31),@DATE(2024,1,1))", Num(-23)},
        {"@WORKDAYS(@DATE(2024,1,6),@DATE(2024,1,6))", Num(0)},
        {"@WORKDAYS(@DATE(2024,1,8),@DATE(2024,1,8))", Num(1)},
    };
    CheckAll(cases);
}

// Units "y" and "m" count only completed periods, and "md", "ym" and "yd" count what is left after
// removing larger units. For "md" from 15 January to 10 March, the count starts at 15 February: 13
// days to the month's end plus 10 makes 23. For "yd" from 29 February 2000, the anniversary falls
// on 28 February 2001, one day before 1 March.
TEST_P(ValuesDates, DifferencesInCalendarUnits) {
    const Case cases[] = {
        {"@DATEDIF(@DATE(2001,1,31),@DATE(2001,2,28),\"m\")", Num(1)},   // 28 February ends its month
        {"@DATEDIF(@DATE(2001,1,31),@DATE(2001,2,27),\"m\")", Num(0)},
        {"@DATEDIF(@DATE(1904,2,29),@DATE(1905,2,28),\"y\")", Num(1)},
        {"@DATEDIF(@DATE(1905,2,28),@DATE(1904,2,29),\"y\")", Num(-1)},
        {"@DATEDIF(@DATE(2000,3,1),@DATE(2001,2,28),\"y\")", Num(0)},
        {"@DATEDIF(@DATE(2001,1,15),@DATE(2001,3,10),\"md\")", Num(23)},
        {"@DATEDIF(@DATE(2001,1,31),@DATE(2001,3,1),\"md\")", Num(1)},   // 31 February becomes 28
        {"@DATEDIF(@DATE(2000,11,15),@DATE(2001,2,10),\"ym\")", Num(2)},
        {"@DATEDIF(@DATE(2000,11,15),@DATE(2001,2,10),\"yd\")", Num(87)},
        {"@DATEDIF(@DATE(2000,2,29),@DATE(2001,3,1),\"yd\")", Num(1)},
        {"@DATEDIF(1,73050,\"d\")", Num(73049)},
        {"@DATEDIF(@DATE(2001,1,1),@DATE(2001,2,1),\"dx\")", kErr},
        {"@DATEDIF(@DATE(2001,1,1),@DATE(2001,2,1),\"w\")", kErr},
    };
    CheckAll(cases);
}

// Labels and blanks in a holiday range are skipped. An NA cell makes the result NA, but ERR wins
// when both occur, even though NA comes first in J1..J2.
TEST_P(ValuesDates, HolidaysMoveTheWorkingDays) {
    // H1..H6: Friday 5 January 2024, a label, Monday 8 and Tuesday 9
    // January, a blank, Saturday 6 January. I1 a second copy of Monday.
    const long fri = DaySerial(2024, 1, 5);
    Put("H1", std::to_string(fri).c_str());
    Put("H2", "'holiday");
    Put("H3", std::to_string(fri + 3).c_str());
    Put("H4", std::to_string(fri + 4).c_str());
    Put("H6", std::to_string(fri + 1).c_str());
    Put("I1", std::to_string(fri + 3).c_str());
    Put("I2", std::to_string(fri + 3).c_str());
    Put("J1", "@NA");
    Put("J2", "@ERR");
    const std::string f = std::to_string(fri);
    // These bound one full week from Monday to Sunday, so the default count is 5, a Friday holiday
    // makes it 4, and weekend text "06" removes two days.
    const std::string mon1 = std::to_string(DaySerial(2024, 1, 1)), sun7 = std::to_string(DaySerial(2024, 1, 7));
    const std::string typed[] = {
        "@WORKDAY(" + std::to_string(fri + 3) + ",-1,H1)",   // back over Friday's holiday to Thursday
        "@WORKDAY(" + f + ",1,I1..I2)",                      // two copies of Monday move it once
        "@WORKDAY(" + f + ",1,H6)",                          // a Saturday holiday moves nothing
        "@WORKDAY(" + f + ",1,H3..H4)",                      // Monday, then Tuesday: Wednesday
        "@WORKDAY(" + f + ",1,H1..H6)",
        "@WORKDAY(" + f + ",1,J1)",
        "@WORKDAY(" + f + ",1,J1..J2)",
        "@WORKDAY(" + f + ",1,0)",
        "@WORKDAYS(" + mon1 + "," + sun7 + ",H1)",
        "@WORKDAYS(" + mon1 + "," + sun7 + ",H6)",
        "@WORKDAYS(" + mon1 + "," + sun7 + ",\"\",\"0\")",
        "@WORKDAYS(" + mon1 + "," + sun7 + ",\"\",\"\")",
        "@WORKDAYS(" + mon1 + "," + sun7 + ",\"\",\"06\")",
        "@WORKDAYS(" + mon1 + "," + sun7 + ",\"\",\"8\")",
    };
    // Entries pair with typed by position. The loop below takes its bound from typed, so a formula
    // added there needs its result added here at the same place.
    const Expect expected[] = {Num(fri - 1), Num(fri + 4), Num(fri + 3), Num(fri + 5), Num(fri + 5), kNa, kErr,
                               kErr, Num(4),  Num(5),      Num(6),      Num(7),      Num(5),      kErr};
    for (size_t i = 0; i < std::size(typed); ++i) Check({typed[i].c_str(), expected[i]});
}

// The second argument selects the answer, and 0 and 14 fall outside the accepted codes. Code 8
// counts the days left in the month (29 - 10 = 19), 12 the day of the year and 13 the days left in
// it. The length of a Sunday's name must be 6, so its ø counts as one character although it is
// typed as two bytes.
TEST_P(ValuesDates, DateInformation) {
    const Case cases[] = {
        {"@DATEINFO(@DATE(1900,2,1),7)", Num(29)},
        {"@DATEINFO(@DATE(1900,2,1),11)", Num(1)},
        {"@DATEINFO(@DATE(2001,2,1),7)", Num(28)},
        {"@DATEINFO(@DATE(2000,2,10),8)", Num(19)},
        {"@DATEINFO(@DATE(2000,2,10),9)", Num(DaySerial(2000, 2, 29))},
        {"@DATEINFO(@DATE(2000,8,10),10)", Num(3)},
        {"@DATEINFO(@DATE(2000,12,31),12)", Num(366)},
        {"@DATEINFO(@DATE(2001,12,31),12)", Num(365)},
        {"@DATEINFO(@DATE(2001,1,1),13)", Num(364)},
        {"@DATEINFO(@DATE(2001,1,1),14)", kErr},
        {"@DATEINFO(@DATE(2024,3,5),4)", Num(10)},
        // Names come in the form a user types them in: a Saturday's is lørdag.
        {"@EXACT(@DATEINFO(@DATE(2024,3,9),1),\"l\x01\x9Brdag\")", Num(1)},
        {"@LENGTH(@DATEINFO(@DATE(2024,3,10),1))", Num(6)},
        {"@DATEINFO(@DATE(2001,1,1),0)", kErr},
    };
    CheckAll(cases);
}

// Tests written with TEST_P run only through an instantiation; this one runs each of them with
// false and with true.
INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesDates, ::testing::Bool(), EngineName);

}  // namespace
