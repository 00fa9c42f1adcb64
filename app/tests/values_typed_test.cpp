// Values typed with the keyboard, read as the country settings say, and
// shown in the form they were typed in: percent, thousands, exponent,
// currency, dates and times keep their look in the cell.
#include "commands/glue/tests/session_fixture.h"

#include <string>

#include "display/paint/celltext.h"

namespace {

struct TypedValues : Session {
    static std::string Shown(const char* cell) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell), 12, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
};

TEST_F(TypedValues, EntriesKeepTheFormTheyWereTypedIn) {
    struct Case {
        const char* typed;
        const char* kept;    // what the model holds
        const char* shown;   // what the cell shows in a 12-character column
    };
    const Case cases[] = {
        {"50%", "N0.5", "50%"},
        {"12.5%", "N0.125", "12.5%"},
        {"1,234", "N1234", "1,234"},
        {"4,567.5", "N4567.5", "4,567.5"},
        {"1.5E3", "N1500", "1.5E+03"},
        {"3 1/2", "N3.5", "3.5"},
        {"12.50", "N12.5", "12.5"},
        {"-5", "N-5", "-5"},
        {"1:47 PM", "N0.5743", "01:47 PM"},
        {"13:47", "N0.5743", "13:47"},
        {"13:47:12", "N0.5744", "13:47:12"},
        {"5-Mar-2024", "N45356", "05-Mar-2024"},
        {"3/12/2024", "N45363", "03/12/2024"},
    };
    for (const Case& c : cases) Entry(c.typed, VK_DOWN);
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string cell = "A" + std::to_string(i + 1);
        EXPECT_EQ(At(cell.c_str()).substr(0, std::string(cases[i].kept).size()), cases[i].kept) << cases[i].typed;
        EXPECT_EQ(Shown(cell.c_str()), cases[i].shown) << cases[i].typed;
    }
}

}  // namespace
