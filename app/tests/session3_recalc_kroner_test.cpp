// Kroner typed before an amount by a user whose Windows names another
// country: the amount keeps the currency that was typed.
#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"

namespace {

struct Kroner : SessionSteps {
    static std::string Shown(const char* cell, int width) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), width, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length))
                                                                    : "";
    }
};

// The country's own currency string, typed before an amount, is read as
// the currency whose symbol it is, and the cell shows that symbol.
TEST_F(Kroner, KronerTypedWithTheAmountShowAsKroner) {
    Entry("kr1,234.50", VK_DOWN);
    Entry("-kr5");
    EXPECT_EQ(At("A1"), "N1234.5");
    EXPECT_EQ(At("A2"), "N-5");
    EXPECT_EQ(Shown("A1", 14), "kr1,234.50");
    EXPECT_EQ(Shown("A2", 14), "-kr5");
    Shot("session3_recalc_kroner.png");
}

}  // namespace
