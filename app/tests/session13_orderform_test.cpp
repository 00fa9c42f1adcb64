// An order form filled by a macro the user wrote into cells: it clears the
// quantities, shows its own word where KLAR stands, asks for each line's
// quantity with {?} in a counted {FOR} loop over a named subroutine, leaves
// the loop early ({FORBRUDD}) when a quantity of 0 is typed, totals the
// form with a typed formula and, through {HVIS} and {GRENT}, gives a tenth
// off a large order. Run again and again with Ctrl+K as a user fills one
// order after another.
#include <string>
#include <vector>

#include "app/tests/session13_steps.h"
#include "core/app/restext.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"
#include "platform/screen/testapi.h"

namespace {

struct OrderForm : MacroSteps<SessionSteps> {
    static std::string ModePanel() { return BarPanelTextGet(StatusPanelIdOf(kStatusPanelMode)); }
    static std::string Ready() { return ResTextById(4880 + kModeIndReady); }
    // A pause plays on from a timer once Enter ended it.
    void PlayOn() {
        for (int i = 0; i < 20 && g_macroState.running != 0 && Page() == 0; ++i) {
            HeadlessAdvanceTime(10);
            main.RunUntilIdle();
        }
    }
    void Lines(const std::string& first, const std::vector<std::string>& lines) {
        GoTo(first);
        for (const std::string& line : lines) Entry(line, VK_DOWN);
    }
};

TEST_F(OrderForm, AMacroAsksForEachQuantityAndTotalsTheOrder) {
    const int price[3] = {12, 20, 42};
    Lines("A1", {"Vare", "Epler", "Plommer", "Druer", "Totalt"});
    Lines("B1", {"Antall"});
    Lines("C1", {"Pris", std::to_string(price[0]), std::to_string(price[1]), std::to_string(price[2])});
    Lines("D1", {"Sum", "+B2*C2", "+B3*C3", "+B4*C4"});
    Lines("H1", {"{VISK B2..B5}{VISK D5..E5}{INDIKATOR \"ANTALL\"}{VELG B2}",
                 "{FOR I1;2;4;1;LINJE}",
                 "{INDIKATOR}{VELG D5}@SUM(D2..D4)~",
                 "{HVIS D5>200}{GRENT RABATT}",
                 "{LA E5;0}{AVSLUTT}"});
    Lines("H10", {"{?}~{HVIS @CHOOSE(I1-2;B2;B3;B4)=0}{FORBRUDD}", "{NED}{RETUR}"});
    Lines("H20", {"{LA E5;D5/10}", "{AVSLUTT}"});
    NameRange("\\k", "h1");
    NameRange("LINJE", "h10");
    NameRange("RABATT", "h20");
    GoTo("A1");

    struct Order {
        std::vector<int> typed;   // the quantities the user types, in turn
    };
    const Order orders[] = {{{2, 3, 1}}, {{4, 0}}, {{4, 5, 2}}, {{0}}};
    for (const Order& order : orders) {
        SCOPED_TRACE(order.typed.size());
        Ctrl('K');
        Settle();
        int quantity[3] = {0, 0, 0};
        bool stopped = false;
        for (size_t line = 0; line < order.typed.size(); ++line) {
            ASSERT_EQ(g_macroState.running, 1) << "the macro waits for line " << line + 1 << ": " << ErrorBoxText();
            EXPECT_EQ(ModePanel(), "ANTALL") << "the macro's own word stands where KLAR stood";
            EXPECT_TRUE(Pointer(("B" + std::to_string(line + 2)).c_str())) << "the pointer on the line asked for";
            if (line == 1 && order.typed.size() == 3) Shot("session13_order_asking.png");
            Type(std::to_string(order.typed[line]));
            Press(VK_RETURN);
            PlayOn();
            quantity[line] = order.typed[line];
            stopped = order.typed[line] == 0;
        }
        ASSERT_EQ(g_macroState.running, 0) << (stopped ? "a 0 ends the questions" : "three lines asked");
        EXPECT_EQ(ErrorBoxText(), "");
        EXPECT_EQ(ModePanel(), Ready()) << "the macro took its word away";
        EXPECT_FALSE(EditLineActive());
        int total = 0;
        for (int line = 0; line < 3; ++line) {
            const std::string cell = "B" + std::to_string(line + 2);
            if (line < static_cast<int>(order.typed.size())) {
                EXPECT_EQ(Number(cell), quantity[line]) << cell;
            } else {
                EXPECT_EQ(At(cell.c_str()), "") << cell << " was not asked for, and was cleared";
            }
            total += quantity[line] * price[line];
        }
        EXPECT_EQ(Number("D5"), total);
        EXPECT_EQ(At("D5").substr(0, 14), "F@SUM(D2..D4)=") << "the total is a formula the macro typed";
        EXPECT_TRUE(Pointer("D5"));
        EXPECT_EQ(Number("E5"), total > 200 ? total / 10.0L : 0) << "a tenth off above 200";
    }
    Shot("session13_order_done.png");
    // The user goes on by hand.
    GoTo("B2");
    Entry("10");
    EXPECT_EQ(Number("D2"), 10 * price[0]);
}

}  // namespace
