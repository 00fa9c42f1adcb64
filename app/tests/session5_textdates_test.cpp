// Text and dates as a Norwegian user types them: the text @functions over
// labels and quoted texts with æ, ø and å (length, case, trimming, finding,
// repeating, character codes, numbers to text and back); date arithmetic
// that does not depend on today (a date built from its parts, typed texts
// read in the shipped month-first form, both 30/360 day counts, weekdays,
// whole months added); dates typed straight into cells and then shown in
// the date formats of Stil > Numerisk format. Every expected value is
// worked out by the test, dates from the civil calendar.
#include <cstdint>
#include <string>
#include <vector>

#include "app/tests/calendar.h"
#include "app/tests/session_steps.h"
#include "core/text/tmbcs.h"
#include "display/paint/celltext.h"

namespace {

using calendar::CivilDays;

int64_t Serial(int y, int m, int d) { return calendar::SheetDay(y, m, d); }

// Monday 0 .. Sunday 6, from a known Monday (1 January 2024).
int64_t WeekdayOf(int y, int m, int d) {
    int64_t delta = CivilDays(y, m, d) - CivilDays(2024, 1, 1);
    return ((delta % 7) + 7) % 7;
}

struct TextAndDates : SessionSteps {
    static std::string Shown(const std::string& cell, int width) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell.c_str()), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    // A text as a formula's value spells it: the label prefix, and each
    // Norwegian letter in the program's two-byte form.
    static std::string Text(const std::string& host) {
        char internal[600];
        EXPECT_EQ(TmbcsFromHost(host.c_str(), internal, sizeof internal), 1);
        return std::string("'") + internal;
    }
};

TEST_F(TextAndDates, TextFunctionsTreatEachNorwegianLetterAsOneLetter) {
    // Typed labels: a word, one with blanks kept by the apostrophe, one
    // in capitals.
    Entry("bl\xE5" "b\xE6rsyltet\xF8y", VK_DOWN);
    Entry("'  \xC6RLIG   talt  ", VK_DOWN);
    Entry("\xD8l", VK_DOWN);
    Entry("\xE6rlig \xC5SE \xF8yvind", VK_DOWN);
    EXPECT_EQ(At("A1"), "L'bl\x01\x86" "b\x01\x91rsyltet\x01\x9By");

    struct Case {
        const char* formula;
        std::string value;   // the value as the fixtures spell it
    };
    const std::vector<Case> cases = {
        {"@LENGTH(A1)", "14"},
        {"@UPPER(A1)", Text("BL\xC5" "B\xC6RSYLTET\xD8Y")},
        {"@LOWER(\"\xC6\xD8\xC5 OK\")", Text("\xE6\xF8\xE5 ok")},
        {"@PROPER(A4)", Text("\xC6rlig \xC5se \xD8yvind")},
        {"@TRIM(A2)", Text("\xC6RLIG talt")},
        {"@LENGTH(@TRIM(A2))", "10"},
        {"@EXACT(A3,\"\xD8l\")", "1"},
        {"@EXACT(A3,\"\xF8l\")", "0"},
        {"@FIND(\"\xF8\",A1,0)", "12"},
        {"@FIND(\"b\",A1,1)", "3"},
        {"@FIND(\"B\",A1,0)", "ERR"},
        {"@REPEAT(\"\xE6\xF8\",3)", Text("\xE6\xF8\xE6\xF8\xE6\xF8")},
        {"@LENGTH(@REPEAT(\"\xE5\",5))", "5"},
        {"@CHAR(@CODE(A3))", Text("\xD8")},
        {"@EXACT(@CHAR(@CODE(\"\xE5\")),\"\xE5\")", "1"},
        {"@CODE(\"\xC5\")=@CODE(\"\xE5\")", "0"},
        {"@CHAR(0)", "ERR"},
        {"@STRING(1234.567,2)", Text("1234.57")},
        {"@STRING(-0.5,0)", Text("-1")},
        {"@STRING(1234.5,-3)", Text("1.23E+03")},
        {"@STRING(5,117)", "ERR"},
        {"@VALUE(\" 12.5  \")", "12.5"},
        {"@VALUE(\"12,5\")", "ERR"},
        {"@VALUE(\"\")", "0"},
        {"@VALUE(@STRING(2/3,4))", "0.6667"},
        {"@LENGTH(A3&A1)", "16"},
    };
    int row = 1;
    for (const Case& c : cases) {
        GoTo("C" + std::to_string(row++));
        Entry(c.formula);
    }
    row = 1;
    for (const Case& c : cases) {
        const std::string cell = "C" + std::to_string(row++);
        EXPECT_EQ(Value(cell.c_str()), c.value) << c.formula << " gives " << At(cell.c_str());
    }
    GoTo("A1");
    Shot("session5_text.png");
}

TEST_F(TextAndDates, DateArithmeticAgreesWithTheCalendar) {
    struct Case {
        const char* formula;
        int64_t value;   // -1: ERR
    };
    const Case cases[] = {
        {"@DATE(2024,2,29)", Serial(2024, 2, 29)},
        {"@DATE(124,2,29)", Serial(2024, 2, 29)},
        {"@DATE(2023,2,29)", -1},
        {"@DATE(1899,12,31)", -1},
        {"@DATEVALUE(\"3/15/2024\")", Serial(2024, 3, 15)},
        {"@DATEVALUE(\"15-Mar-2024\")", Serial(2024, 3, 15)},
        {"@DATEVALUE(\"12/31/2099\")", Serial(2099, 12, 31)},
        {"@DATEVALUE(\"2/30/2024\")", -1},
        {"@DATEVALUE(\"3/15/2024 tirsdag\")", -1},
        {"@DATE(2024,3,1)-@DATE(2024,2,1)", 29},
        {"@DATE(2100,1,1)-@DATE(2000,1,1)", -1},
        {"@DATE(2000,3,1)-@DATE(2000,2,28)", 2},
        {"@DATE(1900,3,1)-@DATE(1900,2,28)", 2},
        {"@DAYS360(@DATE(2023,2,28),@DATE(2023,3,31))", 30},
        {"@D360(@DATE(2023,2,28),@DATE(2023,3,31))", 32},
        {"@DAYS360(@DATE(2024,1,31),@DATE(2024,12,31))", 330},
        {"@WEEKDAY(@DATE(2024,5,17))", WeekdayOf(2024, 5, 17)},
        {"@WEEKDAY(@DATE(2000,2,29))", WeekdayOf(2000, 2, 29)},
        {"@WEEKDAY(@DATEVALUE(\"12/24/2026\"))", WeekdayOf(2026, 12, 24)},
        {"@ADDMONTHS(@DATE(2024,1,31),1)", Serial(2024, 2, 29)},
        {"@ADDMONTHS(@DATE(2023,1,31),13)", Serial(2024, 2, 29)},
        {"@ADDMONTHS(@DATE(2024,3,31),-1)", Serial(2024, 2, 29)},
        {"@DAY(@DATE(2024,12,31)+1)", 1},
        {"@MONTH(@DATE(2024,12,31)+1)", 1},
        {"@YEAR(@DATE(2024,12,31)+1)", 125},
        {"@YEAR(@DATE(2099,12,31)+1)", -1},
    };
    int row = 1;
    for (const Case& c : cases) {
        GoTo("A" + std::to_string(row++));
        Entry(c.formula);
    }
    row = 1;
    for (const Case& c : cases) {
        const std::string cell = "A" + std::to_string(row++);
        if (c.value < 0) {
            EXPECT_EQ(Value(cell.c_str()), "ERR") << c.formula << " gives " << At(cell.c_str());
        } else {
            EXPECT_EQ(Value(cell.c_str()), std::to_string(c.value)) << c.formula << " gives " << At(cell.c_str());
        }
    }
}

// Dates typed into cells keep their day numbers (a day that does not exist
// is read as the division it also is); the date formats of the Stil menu
// show them in their forms, and what a form shows can be typed back.
TEST_F(TextAndDates, TypedDatesShowInTheFormatsOfTheStilMenu) {
    Entry("5/17/2024", VK_DOWN);
    Entry("2/29/2024", VK_DOWN);
    Entry("12/31/1999", VK_DOWN);
    Entry("2/29/2023", VK_DOWN);
    EXPECT_EQ(At("A1"), "N" + std::to_string(Serial(2024, 5, 17)));
    EXPECT_EQ(At("A2"), "N" + std::to_string(Serial(2024, 2, 29)));
    EXPECT_EQ(At("A3"), "N" + std::to_string(Serial(1999, 12, 31)));
    EXPECT_EQ(At("A4").rfind("F2/29/2023=", 0), 0u) << At("A4");
    GoTo("B1");
    Entry("+A1-A2");
    EXPECT_EQ(Value("B1"), std::to_string(Serial(2024, 5, 17) - Serial(2024, 2, 29)));

    // The date forms of the format page, each given to the three dates in
    // turn; the page names them in words. Months go by their Norwegian
    // names; a year from 2000 on is written with all four digits.
    struct Form {
        const char* listed;   // the list item
        const char* may, *leap, *eve;
    };
    const Form forms[] = {
        {"Dag, m\xE5ned og \xE5r", "17-Mai-2024", "29-Feb-2024", "31-Des-99"},
        {"Dag og m\xE5ned", "17-Mai", "29-Feb", "31-Des"},
        {"M\xE5ned og \xE5r", "Mai-2024", "Feb-2024", "Des-99"},
        {"Lang internasjonal dato", "05/17/2024", "02/29/2024", "12/31/99"},
        {"Kort internasjonal dato", "05/17", "02/29", "12/31"},
    };
    Pick('S', 'N');
    HWND page = Page();
    ASSERT_NE(page, 0);
    HWND list = GetDlgItem(page, 101);
    std::vector<std::string> items;
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        char item[80] = {};
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
        items.push_back(item);
    }
    Shot("session5_dates_page.png");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0);
    ColumnWidth(14, "A1");
    for (const Form& f : forms) {
        SCOPED_TRACE(f.listed);
        int at = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == f.listed) at = static_cast<int>(i);
        }
        if (at < 0) {
            ADD_FAILURE() << "no such form on the page";
            continue;
        }
        NumberFormat(at, -1, nullptr, "a1..a3");
        EXPECT_EQ(Shown("A1", 14), f.may);
        EXPECT_EQ(Shown("A2", 14), f.leap);
        EXPECT_EQ(Shown("A3", 14), f.eve);
        EXPECT_EQ(At("A1"), "N" + std::to_string(Serial(2024, 5, 17))) << "the number stays";
    }
    GoTo("A1");
    Shot("session5_dates_shown.png");

    // The shown forms typed back give the same days.
    GoTo("C1");
    Entry("17-Mai-2024", VK_DOWN);
    Entry("31-Des-99", VK_DOWN);
    Entry("29-Feb-2024", VK_DOWN);
    EXPECT_EQ(At("C1"), "N" + std::to_string(Serial(2024, 5, 17)));
    EXPECT_EQ(At("C2"), "N" + std::to_string(Serial(1999, 12, 31)));
    EXPECT_EQ(At("C3"), "N" + std::to_string(Serial(2024, 2, 29)));
}

}  // namespace
