// A shift planner's sheet: night shifts typed as times of day that run
// past midnight, their hours worked out with @MODULO and @IF and shown as
// times; every second of a day (a stride through it made with Område >
// Fyll ut) built with @TIME and taken apart again with @HOUR, @MINUTE and
// @SECOND, on its own and added to a date. Then the calendar of a rota:
// weekdays, month ends and leap years from @DATEINFO and @ADDMONTHS, the
// differences of @DATEDIF in each unit, both directions, and the working
// days of a Christmas fortnight with a list of holidays typed under a
// heading. Days are counted by the test's own civil calendar.
#include <cstdint>
#include <string>
#include <vector>

#include "app/tests/calendar.h"
#include "app/tests/session21_steps.h"

namespace {

using calendar::CivilDays;

int64_t Serial(int y, int m, int d) { return calendar::SheetDay(y, m, d); }

// Monday 0 .. Sunday 6.
int64_t WeekdayOf(int64_t serial) {
    const int64_t delta = serial - Serial(2024, 1, 1);   // a Monday
    return ((delta % 7) + 7) % 7;
}

struct Shifts : FormulaSteps {};

TEST_F(Shifts, NightShiftsAndEverySecondOfADayTakenApart) {
    struct Duty {
        const char* in;
        const char* out;
        int minutes;   // worked, reckoned by hand
    };
    const Duty shifts[] = {
        {"22:00", "6:30", 8 * 60 + 30},
        {"23:45", "7:15", 7 * 60 + 30},
        {"18:00", "2:00", 8 * 60},
        {"6:00", "14:00", 8 * 60},
        {"0:00", "0:00", 0},
        {"23:59", "0:01", 2},
    };
    GoTo("H1");
    Entry("Inn", VK_RIGHT);
    Entry("Ut", VK_RIGHT);
    Entry("Timer", VK_RIGHT);
    Entry("Varighet");
    int row = 2;
    for (const Duty& s : shifts) {
        const std::string r = std::to_string(row++);
        GoTo("H" + r);
        Entry(s.in, VK_RIGHT);
        Entry(s.out, VK_RIGHT);
        // The remainder with the divisor's sign: a shift past midnight
        // is not negative.
        Entry("@MODULO(I" + r + "-H" + r + ",1)*24", VK_RIGHT);
        Entry("@IF(I" + r + "<H" + r + ",I" + r + "+1-H" + r + ",I" + r + "-H" + r + ")");
    }
    row = 2;
    for (const Duty& s : shifts) {
        const std::string r = std::to_string(row++);
        SCOPED_TRACE(std::string(s.in) + " to " + s.out);
        Near("J" + r, s.minutes / 60.0L, 1e-12);
        Near("K" + r, s.minutes / 1440.0L, 1e-15);
    }
    const int clock = FormatItem("Kort internasjonalt klokkeslett");
    ASSERT_GE(clock, 0);
    NumberFormat(clock, -1, nullptr, "k2..k7");
    EXPECT_EQ(Shown("K2"), "08:30");
    EXPECT_EQ(Shown("K3"), "07:30");
    EXPECT_EQ(Shown("K7"), "00:02");
    EXPECT_EQ(Shown("H3"), "23:45") << "a typed time shows as typed";

    // A stride of seconds through the day, from 0 to 86 399.
    GoTo("A1");
    Entry("Sekund", VK_RIGHT);
    Entry("Tid", VK_RIGHT);
    Entry("Tilbake", VK_RIGHT);
    Entry("Med dato", VK_RIGHT);
    Entry("Tilbake");
    GoTo("G1");
    Entry("@DATE(2024,2,29)");
    const int kStride = 997;
    Fill("a2..a95", "0", std::to_string(kStride), "86399");
    const int count = 86399 / kStride + 1;
    EXPECT_EQ(At(("A" + std::to_string(count + 1)).c_str()), "N" + std::to_string((count - 1) * kStride));
    EXPECT_EQ(At(("A" + std::to_string(count + 2)).c_str()), "") << "the fill stops before the end of the day";
    GoTo("B2");
    Entry("@TIME(@INT(A2/3600),@INT(@MOD(A2,3600)/60),@MOD(A2,60))", VK_RIGHT);
    Entry("@HOUR(B2)*3600+@MINUTE(B2)*60+@SECOND(B2)", VK_RIGHT);
    Entry("+$G$1+B2", VK_RIGHT);
    Entry("@HOUR(D2)*3600+@MINUTE(D2)*60+@SECOND(D2)");
    GoTo("B2");
    for (int i = 0; i < 3; ++i) Shift(VK_RIGHT);
    Ctrl('C');
    GoTo("B3");
    for (int i = 0; i < count - 2; ++i) Shift(VK_DOWN);
    for (int i = 0; i < 3; ++i) Shift(VK_RIGHT);
    Ctrl('V');
    for (int k = 0; k < count; ++k) {
        const std::string r = std::to_string(k + 2);
        const int64_t second = static_cast<int64_t>(k) * kStride;
        SCOPED_TRACE("second " + std::to_string(second));
        Near("B" + r, second / 86400.0L, 1e-15);
        EXPECT_EQ(Number("C" + r), second) << "the time taken apart again";
        EXPECT_EQ(Number("E" + r), second) << "the same time on 29 February";
        if (HasFailure()) break;
    }
    // The last second of the day and the next.
    GoTo("G2");
    Entry("@SECOND(@TIME(23,59,59))", VK_DOWN);
    Entry("@HOUR(@TIME(23,59,59)+@TIME(0,0,1))", VK_DOWN);
    Entry("@TIME(24,0,0)", VK_DOWN);
    Entry("@TIME(12,60,0)");
    EXPECT_EQ(Number("G2"), 59);
    EXPECT_EQ(Number("G3"), 0) << "a whole day has no hours left over";
    EXPECT_EQ(Value("G4"), "ERR");
    EXPECT_EQ(Value("G5"), "ERR");
    GoTo("A1");
    Shot("session21_shifts.png");
}

TEST_F(Shifts, ARotaCalendarOverMonthEndsLeapYearsAndHolidays) {
    struct Case {
        std::string formula;
        long double value;   // NAN: ERR
    };
    const auto D = [](int y, int m, int d) {
        return "@DATE(" + std::to_string(y) + "," + std::to_string(m) + "," + std::to_string(d) + ")";
    };
    std::vector<Case> cases = {
        // Weekdays, Monday 0.
        {"@WEEKDAY(" + D(2024, 2, 29) + ")", static_cast<long double>(WeekdayOf(Serial(2024, 2, 29)))},
        {"@WEEKDAY(" + D(2099, 12, 31) + ")", static_cast<long double>(WeekdayOf(Serial(2099, 12, 31)))},
        {"@WEEKDAY(61)", static_cast<long double>(WeekdayOf(61))},
        {"@WEEKDAY(73051)", NAN},
        // Days in the month, the month's last day, the day of the year.
        {"@DATEINFO(" + D(2024, 2, 10) + ",7)", 29},
        {"@DATEINFO(" + D(2023, 2, 10) + ",7)", 28},
        {"@DATEINFO(" + D(2000, 2, 10) + ",7)", 29},
        {"@DATEINFO(" + D(2024, 4, 10) + ",9)", static_cast<long double>(Serial(2024, 4, 30))},
        {"@DATEINFO(" + D(2024, 12, 31) + ",12)", 366},
        {"@DATEINFO(" + D(2023, 12, 31) + ",12)", 365},
        {"@DATEINFO(" + D(2024, 3, 1) + ",13)", static_cast<long double>(Serial(2024, 12, 31) - Serial(2024, 3, 1))},
        {"@DATEINFO(" + D(2024, 11, 15) + ",10)", 4},
        {"@DATEINFO(" + D(2024, 3, 1) + ",11)", 1},
        // Weeks begin on Mondays; the week of 1 January is the first.
        {"@DATEINFO(" + D(2023, 1, 1) + ",4)", 1},
        {"@DATEINFO(" + D(2023, 1, 2) + ",4)", 2},
        {"@DATEINFO(" + D(2024, 12, 31) + ",4)", 53},
        {"@DATEINFO(" + D(2100, 1, 1) + ",11)", NAN},
        {"@DATEINFO(" + D(2024, 3, 1) + ",14)", NAN},
        // Months added at month ends.
        {"@ADDMONTHS(" + D(2024, 1, 31) + ",1)", static_cast<long double>(Serial(2024, 2, 29))},
        {"@ADDMONTHS(" + D(2023, 1, 31) + ",1)", static_cast<long double>(Serial(2023, 2, 28))},
        {"@ADDMONTHS(" + D(2024, 3, 31) + ",1)", static_cast<long double>(Serial(2024, 4, 30))},
        {"@ADDMONTHS(" + D(2024, 3, 31) + ",-1)", static_cast<long double>(Serial(2024, 2, 29))},
        {"@ADDMONTHS(" + D(2024, 1, 15) + ",-1)", static_cast<long double>(Serial(2023, 12, 15))},
        {"@ADDMONTHS(" + D(2024, 3, 31) + ",2,0,0)", static_cast<long double>(Serial(2024, 5, 30))},
        {"@ADDMONTHS(" + D(2024, 3, 31) + ",2)", static_cast<long double>(Serial(2024, 5, 31))},
        {"@ADDMONTHS(" + D(2024, 5, 17) + ",-14,1)", static_cast<long double>(Serial(2023, 3, 1))},
        {"@ADDMONTHS(" + D(2099, 12, 1) + ",1)", NAN},
        // Differences, both ways.
        {"@DATEDIF(" + D(2023, 1, 31) + "," + D(2023, 2, 28) + ",\"m\")", 1},
        {"@DATEDIF(" + D(2023, 1, 31) + "," + D(2023, 2, 27) + ",\"m\")", 0},
        {"@DATEDIF(" + D(1904, 2, 29) + "," + D(1905, 2, 28) + ",\"y\")", 1},
        {"@DATEDIF(" + D(1905, 2, 28) + "," + D(1904, 2, 29) + ",\"y\")", -1},
        {"@DATEDIF(" + D(2020, 6, 15) + "," + D(2024, 6, 14) + ",\"y\")", 3},
        {"@DATEDIF(" + D(2020, 6, 15) + "," + D(2024, 6, 14) + ",\"d\")",
         static_cast<long double>(Serial(2024, 6, 14) - Serial(2020, 6, 15))},
        {"@DATEDIF(" + D(2024, 1, 31) + "," + D(2024, 3, 1) + ",\"md\")", 1},
        {"@DATEDIF(" + D(2023, 5, 10) + "," + D(2024, 3, 1) + ",\"yd\")",
         static_cast<long double>(Serial(2024, 3, 1) - Serial(2023, 5, 10))},
        {"@DATEDIF(" + D(2023, 5, 10) + "," + D(2024, 3, 1) + ",\"ym\")", 9},
        {"@DATEDIF(" + D(2024, 1, 31) + "," + D(2024, 4, 30) + ",\"md\")", 0},   // to a month's end
        {"@DATEDIF(" + D(2023, 5, 10) + "," + D(2024, 3, 1) + ",\"uker\")", NAN},
        // The 30/360 counts from the end of a common February.
        {"@DAYS360(" + D(2023, 2, 28) + "," + D(2023, 3, 31) + ")", 30},
        {"@D360(" + D(2023, 2, 28) + "," + D(2023, 3, 31) + ")", 32},
    };
    WorkedDown("A", cases, false, [](const std::string&) { return 0.0L; });

    // The working days of a Christmas fortnight, with the holidays typed
    // under a heading (the heading is no holiday).
    const int64_t first = Serial(2024, 12, 20);   // a Friday
    const int64_t last = Serial(2025, 1, 3);
    const std::vector<int64_t> holidays = {Serial(2024, 12, 24), Serial(2024, 12, 25), Serial(2024, 12, 26),
                                           Serial(2025, 1, 1), Serial(2024, 12, 28)};   // the last a Saturday
    GoTo("D1");
    Entry("Fridager", VK_DOWN);
    Entry("24-Des-2024", VK_DOWN);
    Entry("25-Des-2024", VK_DOWN);
    Entry("26-Des-2024", VK_DOWN);
    Entry("1-Jan-2025", VK_DOWN);
    Entry("28-Des-2024", VK_DOWN);
    Entry("25-Des-2024");   // written twice by mistake: counts once
    EXPECT_EQ(At("D3"), "N" + std::to_string(Serial(2024, 12, 25)));
    auto working = [&](int64_t s) {
        if (WeekdayOf(s) >= 5) return false;
        for (int64_t h : holidays) {
            if (h == s) return false;
        }
        return true;
    };
    int64_t counted = 0;
    for (int64_t s = first; s <= last; ++s) counted += working(s) ? 1 : 0;
    auto after = [&](int64_t from, int days) {
        int64_t s = from;
        while (days > 0) {
            s += 1;
            if (working(s)) --days;
        }
        return s;
    };
    auto before = [&](int64_t from, int days) {
        int64_t s = from;
        while (days > 0) {
            s -= 1;
            if (working(s)) --days;
        }
        return s;
    };
    int64_t plain = 0;
    for (int64_t s = first; s <= last; ++s) plain += WeekdayOf(s) < 5 ? 1 : 0;
    GoTo("F1");
    Entry("@WORKDAYS(" + D(2024, 12, 20) + "," + D(2025, 1, 3) + ",D1..D7)", VK_DOWN);
    Entry("@WORKDAYS(" + D(2025, 1, 3) + "," + D(2024, 12, 20) + ",D1..D7)", VK_DOWN);
    Entry("@WORKDAYS(" + D(2024, 12, 20) + "," + D(2025, 1, 3) + ")", VK_DOWN);
    Entry("@WORKDAY(" + D(2024, 12, 20) + ",5,D1..D7)", VK_DOWN);
    Entry("@WORKDAY(" + D(2024, 12, 21) + ",0,D1..D7)", VK_DOWN);
    Entry("@WORKDAY(" + D(2025, 1, 3) + ",-5,D1..D7)", VK_DOWN);
    Entry("@WORKDAYS(" + D(2024, 12, 20) + "," + D(2025, 1, 3) + ",D1..D7,\"7\")", VK_DOWN);
    Entry("@WORKDAYS(" + D(2024, 12, 20) + "," + D(2025, 1, 3) + ",D1..D7,\"0123456\")");
    EXPECT_EQ(Number("F1"), counted);
    EXPECT_EQ(Number("F2"), -counted);
    EXPECT_EQ(Number("F3"), plain);
    EXPECT_EQ(Number("F4"), after(first, 5));
    EXPECT_EQ(Number("F5"), Serial(2024, 12, 21)) << "no days from a Saturday is that Saturday";
    EXPECT_EQ(Number("F6"), before(last, 5)) << "back over the holidays";
    EXPECT_EQ(Number("F7"), (last - first + 1) - 5) << "no weekend: every day but the five holidays";
    EXPECT_EQ(Value("F8"), "ERR") << "a week of weekend days";

    // The day found shown as a date.
    const int date = FormatItem("Dag, m\xE5ned og \xE5r");
    ASSERT_GE(date, 0);
    ColumnWidth(12, "f1");
    NumberFormat(date, -1, nullptr, "f4..f5");
    EXPECT_EQ(Shown("F4", 12), "02-Jan-2025");
    EXPECT_EQ(Shown("F5", 12), "21-Des-2024");
    GoTo("A1");
    Shot("session21_rota.png");
}

}  // namespace
