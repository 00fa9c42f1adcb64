// Del at ready in manual recalculation: the clear runs in the clip queue's
// task after the screen update; the cleared cell must go blank on screen
// and the status bar say the sheet waits, without another key.
#include "app/tests/session10_steps.h"
#include "commands/props/recalc.h"
#include "display/state/updates.h"

namespace {

struct ClearInManual : FreshRecalc<SheetSteps> {
};

TEST_F(ClearInManual, ACellClearedWithDelIsBlankOnTheScreenAndCalcShows) {
    Entry("45.5", VK_RIGHT);
    Entry("+A1*2");
    ASSERT_EQ(RecalcSettingsApply(true, 0, "1"), 0);
    GoTo("A1");
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(InkOf("A1").to, 0) << "the cleared cell still shows its number";
    EXPECT_NE(IndicatorsShown() & kIndCalc, 0) << "the status bar does not say the sheet waits";
}

}  // namespace
