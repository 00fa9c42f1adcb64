// Dates, times, percents, negative numbers, thousands separators and
// scientific notation as a user types them with the country settings the
// program ships (month first, a point for decimals, a comma between
// thousands), each in a narrow column (the default nine characters) and in
// a wide one; the test reads what the model keeps and the text each
// column's width in characters gives, and a screenshot shows both columns.
#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"

namespace {

struct TypedEntry {
    const char* typed;
    const char* kept;     // as the model keeps it
    const char* narrow;   // shown nine characters wide
    const char* wide;     // shown twenty characters wide
};

struct ValuesTyped : SessionSteps {
    static std::string Shown(const std::string& cell, int width) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell.c_str()), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
};

TEST_F(ValuesTyped, EachEntryIsKeptAsItsKindAndShownInItsFormat) {
    const TypedEntry cases[] = {
        // Dates and times take a format of their own as they are typed.
        {"3/15/2024", "N45366", "*********", "03/15/2024"},
        {"15-Mar-2024", "N45366", "*********", "15-Mar-2024"},
        {"Mar-2024", "N45352", "Mar-2024", "Mar-2024"},
        {"13:45", "N0.572916666666666667", "13:45", "13:45"},
        {"1:45 PM", "N0.572916666666666667", "01:45 PM", "01:45 PM"},
        {"13:45:30", "N0.573263888888888889", "13:45:30", "13:45:30"},
        // Percents keep the hundredth part.
        {"50%", "N0.5", "50%", "50%"},
        {"-12.5%", "N-0.125", "-12.5%", "-12.5%"},
        // Signs, parentheses (a formula) and thousands.
        {"-5", "N-5", "-5", "-5"},
        {"(5)", "F(5)=5", "5", "5"},
        {"-1,234", "N-1234", "-1,234", "-1,234"},
        {"1,000", "N1000", "1,000", "1,000"},
        {"12 ", "N12", "12", "12"},
        // Scientific notation, and numbers too long for the narrow column.
        {"1.5E10", "N15000000000", "1.5E+10", "1.5E+10"},
        {"-2.5e3", "N-2500", "-2.5E+03", "-2.5E+03"},
        {"1e-20", "N1e-20", "1E-20", "1E-20"},
        {"123456789012", "N123456789012", "1.2E+11", "123456789012"},
        {"-12345678", "N-12345678", "-1.2E+07", "-12345678"},
        {"0.1234567", "N0.1234567", "0.123457", "0.1234567"},
        // Numbers the typed-entry parser does not read stay labels.
        {"1.5.2", "L'1.5.2", "1.5.2", "1.5.2"},
        {"15.03.2024", "L'15.03.2024", "15.03.2024", "15.03.2024"},
        {"1E300", "L'1E300", "1E300", "1E300"},
        // A year-month-day text is a subtraction.
        {"2024-03-15", "F2024-3-15=2006", "2006", "2006"},
    };
    ColumnWidth(20, "B1");
    int row = 1;
    for (const TypedEntry& c : cases) {
        GoTo("A" + std::to_string(row));
        Entry(c.typed, VK_RIGHT);
        Entry(c.typed);
        ++row;
    }
    row = 1;
    for (const TypedEntry& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string a = "A" + std::to_string(row);
        const std::string b = "B" + std::to_string(row);
        EXPECT_EQ(At(a.c_str()), c.kept);
        EXPECT_EQ(At(b.c_str()), c.kept);
        EXPECT_EQ(Shown(a, 9), c.narrow);
        EXPECT_EQ(Shown(b, 20), c.wide);
        ++row;
    }
    GoTo("A1");
    Shot("s2_values_typed.png");
}

}  // namespace
