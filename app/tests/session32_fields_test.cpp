// A user sizing a small price list mistypes the number fields of the
// Stil, Rediger and Område pages the way people do: a width with a
// decimal, a point size in words, decimals with a letter after them, a
// count of sheets or a fill's start left as text. Each page refuses what
// it cannot take with a box that says what is wrong with the typed text
// (not that it is below the lowest allowed number when it is no number at
// all), changes nothing, and takes the value once it is typed right;
// Ctrl+Z then gives the sheet back as it was.
#include <string>

#include "app/tests/session23_steps.h"

namespace {

using namespace editsteps;

const char kNotWhole[] = "Verdien er ikke et helt tall.";
const char kBelow[] = "Verdien er mindre enn det laveste tillatte tallet.";
const char kNotNumber[] = "Verdien er verken et tall eller en dato.";
const char kNoNumber[] = "Verdien er ikke et tall.";
const char kAbove[] = "Verdien er st\xF8rre enn det h\xF8yeste tillatte tallet.";

struct FieldsSession : EditingSession {
    void SetUp() override {
        EditingSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TypeRows({{"Vare", "Pris", "Antall"}, {"Epler", "12.5", "40"}, {"P\xE6rer", "7", "25"}});
    }
    // The page of a menu item with a field reached by its letter, the typed
    // text, the range and OK; the box that answers, "" when none. The page
    // is left as the user leaves it after reading a box (Avbryt when it is
    // still up).
    std::string Typed(char popup, char item, UINT id, char field, const std::string& text, const char* range) {
        if (id != 0) {
            PickById(popup, id);
        } else {
            Pick(popup, item);
        }
        HWND page = Page();
        EXPECT_NE(page, 0);
        if (page == 0) return "(no page)";
        if (id == kInsert) Choose('A');
        Alt(field);
        Press(VK_END);
        Press(VK_BACK, 8);
        Type(text);
        if (range != nullptr) {
            Alt('O');
            Type(range);
        }
        Press(VK_RETURN);
        if (Page() == 0) return "";
        std::string told = ErrorBoxText();
        for (int i = 0; i < 3 && Page() != 0; ++i) {
            if (ErrorBoxText().empty()) {
                ClickControl(IDCANCEL);
            } else {
                Press(VK_RETURN);
            }
        }
        EXPECT_EQ(Page(), 0);
        return told;
    }
};

TEST_F(FieldsSession, AWholeNumberFieldGivenTextOrAFractionSaysSoAndChangesNothing) {
    struct Case {
        const char* what;
        char popup, item;
        UINT id;
        char field;
        const char* typed;
        const char* range;
        const char* told;
    };
    const Case cases[] = {
        {"Kolonnebredde, a fraction", 'S', 'K', 0, 'B', "12.5", "b1", kNotWhole},
        {"Kolonnebredde, words", 'S', 'K', 0, 'B', "bred", "b1", kNotWhole},
        {"Kolonnebredde, left empty", 'S', 'K', 0, 'B', "", "b1", kNotWhole},
        {"Kolonnebredde, zero", 'S', 'K', 0, 'B', "0", "b1", kBelow},
        {"Kolonnebredde, too wide", 'S', 'K', 0, 'B', "300", "b1", kAbove},
        {"Skrift, size in words", 'S', 'S', 0, 'T', "tolv", "a1", kNotWhole},
        {"Skrift, a fraction", 'S', 'S', 0, 'T', "10.5", "a1", kNotWhole},
        {"Skrift, zero", 'S', 'S', 0, 'T', "0", "a1", kBelow},
        {"Numerisk format, a letter after", 'S', 'N', 0, 'D', "2x", "b2..b3", kNotWhole},
        {"Numerisk format, negative", 'S', 'N', 0, 'D', "-1", "b2..b3", kBelow},
        {"Numerisk format, too many", 'S', 'N', 0, 'D', "16", "b2..b3", kAbove},
        {"Sett inn ark, words", 'R', 0, kInsert, 'N', "to", nullptr, kNotWhole},
        {"Sett inn ark, none", 'R', 0, kInsert, 'N', "0", nullptr, kBelow},
        {"Fyll ut, start in words", 'O', 'F', 0, 'S', "fem", "d1..d3", kNotNumber},
        {"Fyll ut, a letter after the start", 'O', 'F', 0, 'S', "5x", "d1..d3", kNotNumber},
        {"Fyll ut, a step that is no number", 'O', 'F', 0, 'T', "x", "d1..d3", kNoNumber},
    };
    const ModelText before = ModelText::Now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Typed(c.popup, c.item, c.id, c.field, c.typed, c.range), c.told) << c.typed;
        EXPECT_EQ(ModelText::Now(), before) << "nothing changed";
    }

    // Typed right, each page does its work and Ctrl+Z takes it back.
    const Case right[] = {
        {"Kolonnebredde", 'S', 'K', 0, 'B', "14", "b1", ""},
        {"Numerisk format", 'S', 'N', 0, 'D', "1", "b2..b3", ""},
        {"Sett inn ark", 'R', 0, kInsert, 'N', "2", nullptr, ""},
        {"Fyll ut", 'O', 'F', 0, 'S', "5", "d1..d3", ""},
    };
    for (const Case& c : right) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Typed(c.popup, c.item, c.id, c.field, c.typed, c.range), "");
        EXPECT_FALSE(ModelText::Now() == before) << "the page did its work";
        UndoTo(before, c.what);
    }
    EXPECT_EQ(SheetCount(), 1);
}

}  // namespace

namespace {

// Numerisk format opened on a cell shows that cell's format family chosen
// in the list: typing only the decimals and the range, OK puts that format
// there (it did nothing and said nothing while no family was chosen).
TEST_F(FieldsSession, NumberFormatOpensOnTheCellsFormatAndOkPutsIt) {
    NumberFormat(1, 0, "2", "b2");   // Valuta, the first country's currency
    const uint32_t currency = CellAttrWordGet(testsupport::CellAt("B2"));
    GoTo("b2");
    Pick('S', 'N');
    ASSERT_NE(Page(), 0);
    EXPECT_EQ(SendDlgItemMessage(Page(), 101, LB_GETCURSEL, 0, 0), 1) << "Valuta is chosen";
    Alt('O');
    Type("b3");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(CellAttrWordGet(testsupport::CellAt("B3")) & kAttrFormatMask, currency & kAttrFormatMask)
        << "a currency with two decimals";

    // On a cell that keeps the sheet's format, the family that shows as
    // many decimals as needed is chosen; OK with one decimal typed puts it.
    const ModelText before = ModelText::Now();
    GoTo("c2");
    Pick('S', 'N');
    ASSERT_NE(Page(), 0);
    EXPECT_EQ(SendDlgItemMessage(Page(), 101, LB_GETCURSEL, 0, 0), 5);
    Alt('D');
    Press(VK_BACK, 3);
    Type("1");
    Alt('O');
    Type("c2..c3");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_FALSE(ModelText::Now() == before) << "the format was put";
    EXPECT_EQ(CellAttrWordGet(testsupport::CellAt("C2")), CellAttrWordGet(testsupport::CellAt("C3")));
    UndoTo(before, "Numerisk format");
}

}  // namespace
