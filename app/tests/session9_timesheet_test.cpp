// A timesheet kept by a user over two weeks: the hours typed as times of
// day (8:30, 16:45), each day's worked time a difference less a lunch
// break made with @TIME, the hours in decimals from @HOUR and @MINUTE,
// and each week's sum of the differences shown as a time. Rows inserted
// and deleted inside the summed weeks with Rediger > Sett inn and Slett,
// sheets inserted before and after the timesheet; each step taken back
// with Ctrl+Z, and a second Ctrl+Z, with nothing left to take back, leaves
// the sheet alone. Every value is checked against the test's own sums.
#include <cmath>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"

namespace {

struct Day {
    int inH, inM, outH, outM;
};
// Two weeks of five days; the lunch break is half an hour.
const Day kWeeks[2][5] = {
    {{8, 30, 16, 45}, {7, 15, 15, 0}, {9, 0, 17, 30}, {8, 0, 12, 10}, {6, 45, 18, 5}},
    {{8, 5, 16, 20}, {10, 0, 14, 30}, {7, 50, 16, 40}, {8, 30, 17, 0}, {9, 15, 15, 55}},
};
constexpr double kLunch = 0.5;  // hours

struct Timesheet : SessionSteps {
    static std::string Shown(const std::string& cell, int width) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell.c_str()), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    static std::string Clock(int h, int m) { return std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m); }
    // Worked hours of a day, in hours.
    static double Worked(const Day& d) { return (d.outH * 60 + d.outM - d.inH * 60 - d.inM) / 60.0 - kLunch; }
    static double Hours(const std::string& cell) { return static_cast<double>(Number(cell)); }
    // The week's row of a day (week 0 rows 2-6, total in 7; week 1 rows
    // 9-13, total in 14).
    static int Row(int week, int day) { return 2 + week * 7 + day; }
    void TypeDay(int row, const char* name, const Day& d) {
        const std::string r = std::to_string(row);
        GoTo("A" + r);
        Entry(name, VK_RIGHT);
        Entry(Clock(d.inH, d.inM), VK_RIGHT);
        Entry(Clock(d.outH, d.outM), VK_RIGHT);
        Entry("+C" + r + "-B" + r + "-@TIME(0,30,0)", VK_RIGHT);
        Entry("@HOUR(D" + r + ")+@MINUTE(D" + r + ")/60");
    }
};

const char* kDays[5] = {"Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag"};

TEST_F(Timesheet, HoursTypedAsTimesSummedPerWeekThroughInsertsDeletesAndUndo) {
    GoTo("A1");
    Entry("Dag", VK_RIGHT);
    Entry("Inn", VK_RIGHT);
    Entry("Ut", VK_RIGHT);
    Entry("Arbeid", VK_RIGHT);
    Entry("Timer");
    double week[2] = {0, 0};
    for (int w = 0; w < 2; ++w) {
        for (int d = 0; d < 5; ++d) {
            TypeDay(Row(w, d), kDays[d], kWeeks[w][d]);
            week[w] += Worked(kWeeks[w][d]);
        }
        const std::string total = std::to_string(Row(w, 5));
        GoTo("A" + total);
        Entry("Sum uke " + std::to_string(w + 1), VK_RIGHT);
        Press(VK_RIGHT, 2);
        Entry("@SUM(D" + std::to_string(Row(w, 0)) + "..D" + std::to_string(Row(w, 4)) + ")", VK_RIGHT);
        Entry("@SUM(E" + std::to_string(Row(w, 0)) + "..E" + std::to_string(Row(w, 4)) + ")");
    }
    GoTo("D16");
    Entry("+D7+D14", VK_RIGHT);
    Entry("@HOUR(D16)+@MINUTE(D16)/60+@INT(D16)*24");

    // A typed time is a fraction of a day, and shows as it was typed.
    EXPECT_NEAR(Hours("B2"), (8 + 30 / 60.0) / 24, 1e-15);
    EXPECT_NEAR(Hours("C2"), (16 + 45 / 60.0) / 24, 1e-15);
    EXPECT_EQ(Shown("C2", 9), "16:45");
    for (int w = 0; w < 2; ++w) {
        for (int d = 0; d < 5; ++d) {
            const std::string r = std::to_string(Row(w, d));
            SCOPED_TRACE(r);
            EXPECT_NEAR(Hours("D" + r) * 24, Worked(kWeeks[w][d]), 1e-9);
            EXPECT_NEAR(Hours("E" + r), Worked(kWeeks[w][d]), 1e-9) << At(("E" + r).c_str());
        }
        const std::string total = std::to_string(Row(w, 5));
        EXPECT_NEAR(Hours("D" + total) * 24, week[w], 1e-9);
        EXPECT_NEAR(Hours("E" + total), week[w], 1e-9);
    }
    EXPECT_NEAR(Hours("D16") * 24, week[0] + week[1], 1e-9);
    EXPECT_NEAR(Hours("E16"), week[0] + week[1], 1e-9) << "whole days count as 24 hours each";

    // The worked times shown as times of day.
    const int timeItem = FormatItem("Kort internasjonalt klokkeslett");
    ASSERT_GE(timeItem, 0);
    NumberFormat(timeItem, -1, nullptr, "d2..d16");
    {
        const Day& d = kWeeks[0][0];
        const int minutes = d.outH * 60 + d.outM - d.inH * 60 - d.inM - 30;
        EXPECT_EQ(Shown("D2", 9), (minutes / 60 < 10 ? "0" : "") + Clock(minutes / 60, minutes % 60));
    }
    GoTo("A1");
    Shot("session9_timesheet.png");

    // A row inserted inside the first week: the week's sums reach over it,
    // and the day typed there counts.
    Structure(560, 'R', "a4");
    EXPECT_EQ(At("A4"), "");
    EXPECT_EQ(At("A5"), "L'Onsdag");
    EXPECT_NE(At("D8").find("D2..D7"), std::string::npos) << At("D8");
    EXPECT_NEAR(Hours("D8") * 24, week[0], 1e-9);
    const Day extra{12, 0, 20, 15};
    TypeDay(4, "Ekstra", extra);
    EXPECT_NEAR(Hours("D8") * 24, week[0] + Worked(extra), 1e-9);
    EXPECT_NEAR(Hours("E8"), week[0] + Worked(extra), 1e-9);
    EXPECT_NEAR(Hours("E17"), week[0] + week[1] + Worked(extra), 1e-9);
    EXPECT_NEAR(Hours("E15"), week[1], 1e-9) << "the second week moved down whole";

    // Ctrl+Z takes the last entry back (the day's last cell), not the
    // insert; the insert is an earlier command.
    Ctrl('Z');
    EXPECT_EQ(At("E4"), "");
    EXPECT_NEAR(Hours("E8"), week[0] + 0, 1e-9);

    // A fresh insert, taken back whole.
    const ModelText beforeSecond = ModelText::Now();
    Structure(560, 'R', "a3..a4");
    EXPECT_EQ(At("A4"), "");
    EXPECT_EQ(At("A5"), "L'Tirsdag");
    EXPECT_NE(At("D10").find("D2..D9"), std::string::npos) << At("D10");
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), beforeSecond) << "the insert taken back";
    // Nothing left to take back: a second Ctrl+Z changes nothing.
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), beforeSecond) << "a second undo redoes nothing";

    // A day deleted inside the second week (now rows 10-14): its sum and
    // the grand total lose that day.
    const ModelText beforeDelete = ModelText::Now();
    Structure(561, 'R', "a12");
    EXPECT_EQ(At("A12"), "L'Torsdag");
    EXPECT_NE(At("D14").find("D10..D13"), std::string::npos) << At("D14");
    EXPECT_NEAR(Hours("D14") * 24, week[1] - Worked(kWeeks[1][2]), 1e-9);
    EXPECT_NEAR(Hours("E16"), week[0] + Worked(extra) + week[1] - Worked(kWeeks[1][2]), 1e-9);
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), beforeDelete) << "the delete taken back";
    EXPECT_NEAR(Hours("E15"), week[1], 1e-9);

    // The first day of a week deleted: the sum starts at the next day.
    Structure(561, 'R', "a10");
    EXPECT_NE(At("D14").find("D10..D13"), std::string::npos) << At("D14");
    EXPECT_NEAR(Hours("E14"), week[1] - Worked(kWeeks[1][0]), 1e-9);
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), beforeDelete);

    // A sheet put before the timesheet: the sheet moves to B and every
    // formula goes with it; taken back, it is sheet A again.
    const ModelText beforeSheet = ModelText::Now();
    Structure(560, 'A', "a1");
    ASSERT_EQ(SheetCount(), 2);
    EXPECT_EQ(At("A:A2"), "");
    EXPECT_EQ(At("B:A2"), "L'Mandag");
    EXPECT_NEAR(Hours("B:E17"), week[0] + Worked(extra) + week[1], 1e-9);
    Ctrl('Z');
    EXPECT_EQ(SheetCount(), 1);
    EXPECT_EQ(ModelText::Now(), beforeSheet);

    // A sheet put after it, with a summary that reads the timesheet.
    Structure(560, 'A', "a1", true);
    ASSERT_EQ(SheetCount(), 2);
    EXPECT_EQ(At("A:A2"), "L'Mandag");
    GoTo("B:A1");
    Entry("+A:E8*150");
    EXPECT_NEAR(Hours("B:A1"), week[0] * 150, 1e-6);
    // A row inserted on the timesheet moves what the summary reads.
    GoTo("A:A1");
    Structure(560, 'R', "a:a3");
    EXPECT_NE(At("B:A1").find("A:E9"), std::string::npos) << At("B:A1");
    EXPECT_NEAR(Hours("B:A1"), week[0] * 150, 1e-6);
    Ctrl('Z');
    EXPECT_NE(At("B:A1").find("A:E8"), std::string::npos) << At("B:A1");
    EXPECT_NEAR(Hours("B:A1"), week[0] * 150, 1e-6);
    GoTo("A:A1");
    Shot("session9_timesheet_end.png");
}

}  // namespace
