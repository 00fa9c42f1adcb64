// Working days over long spans, across month ends and a leap day, with a
// holiday range that holds repeats, a weekend holiday, a label and a blank:
// the program's answers against walking the calendar day by day in the
// test, the weekday taken from Zeller's congruence.
#include <set>
#include <string>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Checks @WORKDAYS and @WORKDAY against a plain model that walks the days one at a time. The test
// puts the same holidays into cells of column H and into the Calendar's set, then compares each
// formula's answer with Count or Add. WeekdayOf fixes the weekday of one base date, and the
// Calendar works out other weekdays from their distance to it.
class ValuesWorkdays : public ValuesTest {};

struct Ymd {
    int y, m, d;
};

// 0 Monday .. 6 Sunday.
int WeekdayOf(Ymd t) {
    int m = t.m, y = t.y;
    // January and February count as months 13 and 14 of the year before, so a leap day ends the
    // counted year. 1 January 2020 gives 1 + 36 + 2019 + 504 - 20 + 5 = 2545, remainder 4, and (4
    // + 5) % 7 = 2, Wednesday.
    if (m < 3) {
        m += 12;
        --y;
    }
    int h = (t.d + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;   // 0 Saturday
    return (h + 5) % 7;
}

struct Calendar {
    std::set<long> holidays;
    std::set<int> weekend{5, 6};
    long base = DaySerial(2020, 1, 1);
    int baseWeekday = WeekdayOf({2020, 1, 1});
    bool Working(long serial) const {
        // Adding 7 keeps the index in 0 to 6 for serials before the base, where % gives a negative
        // remainder.
        int w = static_cast<int>(((serial - base) % 7 + 7 + baseWeekday) % 7);
        return !weekend.count(w) && !holidays.count(serial);
    }
    // Both ends count, and a span given backwards yields the negative count.
    long Count(long a, long b) const {
        long sign = 1;
        if (a > b) {
            std::swap(a, b);
            sign = -1;
        }
        long n = 0;
        for (long s = a; s <= b; ++s) n += Working(s);
        return sign * n;
    }
    // The start is not counted, and 0 days returns it unchanged. One day from 28 February 2024
    // skips the holiday on the 29th and stops at 1 March.
    long Add(long start, long days) const {
        long step = days < 0 ? -1 : 1, s = start;
        for (long left = days < 0 ? -days : days; left > 0;) {
            s += step;
            if (Working(s)) --left;
        }
        return s;
    }
};

TEST_P(ValuesWorkdays, LongSpansAgreeWithTheCalendar) {
    const Ymd holidays[] = {{2024, 1, 1},  {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 1},  {2024, 5, 17},
                            {2024, 12, 25}, {2024, 12, 26}, {2024, 2, 29}, {2023, 12, 29}, {2025, 1, 1}};
    Calendar cal;
    int row = 1;
    for (const Ymd& h : holidays) {
        long s = DaySerial(h.y, h.m, h.d);
        cal.holidays.insert(s);
        Put(("H" + std::to_string(row++)).c_str(), std::to_string(s).c_str());
    }
    Put(("H" + std::to_string(row++)).c_str(), "'closed");
    // H12 stays empty and 1 July goes into H13, behind the label and the blank. Were it missed,
    // the move of one day from Friday 28 June would end on 1 July instead of 2 July.
    row++;   // a blank
    Put(("H" + std::to_string(row)).c_str(), std::to_string(DaySerial(2024, 7, 1)).c_str());
    cal.holidays.insert(DaySerial(2024, 7, 1));
    const std::string hol = ",H1..H" + std::to_string(row);

    struct Span {
        Ymd a, b;
    };
    const Span spans[] = {
        {{2024, 1, 1}, {2024, 12, 31}}, {{2023, 12, 15}, {2024, 3, 15}}, {{2024, 2, 28}, {2024, 3, 1}},
        {{2024, 12, 31}, {2024, 1, 1}}, {{2025, 1, 1}, {2025, 1, 1}},   {{2024, 2, 29}, {2024, 2, 29}},
    };
    for (const Span& s : spans) {
        long a = DaySerial(s.a.y, s.a.m, s.a.d), b = DaySerial(s.b.y, s.b.m, s.b.d);
        std::string f = "@WORKDAYS(" + std::to_string(a) + "," + std::to_string(b) + hol + ")";
        Check({f.c_str(), Num(cal.Count(a, b))});
    }
    struct Move {
        Ymd start;
        long days;
    };
    const Move moves[] = {
        {{2024, 2, 28}, 1},   {{2024, 1, 31}, 20},  {{2024, 12, 31}, -250}, {{2023, 12, 28}, 3},
        {{2024, 3, 29}, 1},   {{2024, 3, 1}, -1},   {{2024, 6, 28}, 1},     {{2024, 1, 1}, 300},
    };
    for (const Move& m : moves) {
        long start = DaySerial(m.start.y, m.start.m, m.start.d);
        std::string f = "@WORKDAY(" + std::to_string(start) + "," + std::to_string(m.days) + hol + ")";
        Check({f.c_str(), Num(cal.Add(start, m.days))});
    }
    // A Friday and Saturday weekend ("45").
    cal.weekend = {4, 5};
    // Sunday 31 March is no longer a weekend day here, so only its holiday entry keeps it out of
    // the count.
    long a = DaySerial(2024, 2, 1), b = DaySerial(2024, 3, 31);
    std::string count = "@WORKDAYS(" + std::to_string(a) + "," + std::to_string(b) + hol + ",\"45\")";
    Check({count.c_str(), Num(cal.Count(a, b))});
    std::string add = "@WORKDAY(" + std::to_string(a) + ",30" + hol + ",\"45\")";
    Check({add.c_str(), Num(cal.Add(a, 30))});
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesWorkdays, ::testing::Bool(), EngineName);

}  // namespace
