// Recalculation turned to manual on Verktøy > Brukeroppsett > Omberegning,
// inputs typed and changed, F9, then back to automatic on the same page:
// the formulas left stale are brought up to date when automatic is chosen
// again, and the file saved and opened again shows the new values.
#include "app/tests/session_steps.h"
#include "commands/props/recalc.h"
#include "model/recalc/settings.h"

namespace {

struct ManualSession : FreshRecalc<SessionSteps> {
    // Verktøy > Brukeroppsett > Omberegning, a mode by its letter, OK.
    void RecalcMode(char letter) {
        Pick('E', 'B');
        ASSERT_NE(Page(), 0);
        Alt('B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Omberegning");
        Choose(letter);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(ManualSession, ManualThenF9ThenAutomaticAgainAndASave) {
    Entry("100", VK_DOWN);
    Entry("25", VK_DOWN);
    Entry("+A1-A2");
    ASSERT_EQ(Value("A3"), "75");

    RecalcMode('M');
    ASSERT_EQ(RecalcSettingsGet().automatic, 0);
    GoTo("A1");
    Entry("200");
    EXPECT_EQ(Value("A3"), "75") << "manual: the difference waits";
    Press(VK_F9);
    EXPECT_EQ(Value("A3"), "175");
    GoTo("A2");
    Entry("50");
    EXPECT_EQ(Value("A3"), "175");
    Shot("session4_manual_stale.png");

    RecalcMode('A');
    EXPECT_EQ(RecalcSettingsGet().automatic, 1);
    EXPECT_EQ(Value("A3"), "150") << "automatic again: the stale formula is brought up to date";
    GoTo("A1");
    Entry("10");
    EXPECT_EQ(Value("A3"), "-40");

    SaveCloseAndOpen("manuell");
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(Value("A3"), "-40");
    EXPECT_EQ(RecalcSettingsGet().automatic, 1);
    Shot("session4_manual_reopened.png");
}

}  // namespace
