// Recalculation as a user sets it: Verktøy > Brukeroppsett > Omberegning
// shows automatic or manual, the order and the iteration count in force;
// in manual mode a changed input leaves its dependents as they were and
// the status bar says BEREGN until F9; the order and the count take
// effect, and the settings travel with the file.
#include "app/tests/session_steps.h"
#include "commands/props/recalc.h"
#include "core/app/restext.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"
#include "model/recalc/settings.h"

namespace {

using namespace recalcpage;

struct Recalculation : FreshRecalc<SessionSteps> {
    static std::string Indicators() {
        return BarPanelTextGet(StatusPanelIdOf(kStatusPanelIndicators));
    }
    // Verktøy > Brukeroppsett, then its Omberegning button.
    void OpenRecalcPage() {
        Pick('E', 'B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Brukeroppsett");
        Shot("session3_recalc_setup.png");
        Alt('B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Omberegning");
    }
    int Checked(int id) { return static_cast<int>(SendDlgItemMessage(Page(), id, BM_GETCHECK, 0, 0)); }
    std::string Field(int id) {
        char text[32] = {};
        GetDlgItemText(Page(), id, text, sizeof text);
        return text;
    }
};

TEST_F(Recalculation, ThePageShowsTheSettingsInForceAndCancelKeepsThem) {
    ASSERT_EQ(RecalcSettingsApply(false, 2, "3"), 0);
    OpenRecalcPage();
    EXPECT_EQ(Checked(kAutomatic), 1);
    EXPECT_EQ(Checked(kManual), 0);
    EXPECT_EQ(Checked(kNatural), 0);
    EXPECT_EQ(Checked(kByColumns), 0);
    EXPECT_EQ(Checked(kByRows), 1);
    EXPECT_EQ(Field(kIterations), "3");
    Shot("session3_recalc_page.png");
    Choose('M');
    Choose('K');
    EXPECT_EQ(Checked(kManual), 1);
    EXPECT_EQ(Checked(kAutomatic), 0);
    EXPECT_EQ(Checked(kByColumns), 1);
    EXPECT_EQ(Checked(kByRows), 0);
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
    RecalcSettingsBlock b = RecalcSettingsGet();
    EXPECT_EQ(b.automatic, 1);
    EXPECT_EQ(b.order, 2);
    EXPECT_EQ(b.iterations, 3);
}

// What OK on the page hands over (the page's own test is beside the
// frame's dialog actions): manual recalculation, the order, the count.
TEST_F(Recalculation, ManualModeLeavesDependentsStaleAndShowsCalcUntilF9) {
    const std::string calc = ResTextById(25);
    ASSERT_FALSE(calc.empty());
    Entry("2", VK_DOWN);
    Entry("+A1*10");
    ASSERT_EQ(RecalcSettingsApply(true, 0, "1"), 0);
    EXPECT_EQ(Indicators().find(calc), std::string::npos) << "'" << Indicators() << "'";
    GoTo("A1");
    Entry("3");
    EXPECT_EQ(Value("A2"), "20") << "manual: the dependent waits";
    EXPECT_NE(Indicators().find(calc), std::string::npos) << "'" << Indicators() << "'";
    Shot("session3_recalc_manual_calc.png");
    Press(VK_F9);
    EXPECT_EQ(Value("A2"), "30");
    EXPECT_EQ(Indicators().find(calc), std::string::npos) << "'" << Indicators() << "'";
}

// A2 reads B1, which reads A1: by columns A2 comes before B1 and needs a
// second pass; by rows B1 comes first.
TEST_F(Recalculation, TheOrderAndTheIterationCountDecideWhatOnePassReaches) {
    Entry("1", VK_RIGHT);
    Entry("+A1");
    GoTo("A2");
    Entry("+B1");
    struct Case {
        int order;
        const char* count;
        const char* a1;
        const char* a2;
    };
    const Case cases[] = {
        {1, "1", "5", "1"},   // by columns: A2 still reads the old B1
        {2, "1", "6", "6"},   // by rows: B1 first
        {1, "2", "7", "7"},   // by columns, two passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a1);
        ASSERT_EQ(RecalcSettingsApply(true, c.order, c.count), 0);
        GoTo("A1");
        Entry(c.a1);
        Press(VK_F9);
        EXPECT_EQ(Value("B1"), c.a1);
        EXPECT_EQ(Value("A2"), c.a2);
        // Another pass settles the sheet for the next case.
        Press(VK_F9);
        ASSERT_EQ(Value("A2"), c.a1);
    }
}

// The settings are the file's: saved with it and in force again when it
// is opened.
TEST_F(Recalculation, TheSettingsAreSavedWithTheFile) {
    Entry("4");
    ASSERT_EQ(RecalcSettingsApply(true, 2, "9"), 0);
    SaveCloseAndOpen("beregn");
    ASSERT_EQ(RecalcSettingsApply(false, 0, "1"), 0) << "the program's own state changed meanwhile";
    FileMenuPick('K');
    OpenTyped("beregn.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(At("A1"), "N4");
    RecalcSettingsBlock b = RecalcSettingsGet();
    EXPECT_EQ(b.automatic, 0);
    EXPECT_EQ(b.order, 2);
    EXPECT_EQ(b.iterations, 9);
}

TEST_F(Recalculation, OkOnThePageSetsTheModeTheOrderAndTheCount) {
    OpenRecalcPage();
    Choose('M');
    Choose('R');
    Alt('I');
    Press(VK_END);
    Press(VK_BACK, 3);
    Type("4");
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    RecalcSettingsBlock b = RecalcSettingsGet();
    EXPECT_EQ(b.automatic, 0);
    EXPECT_EQ(b.order, 2);
    EXPECT_EQ(b.iterations, 4);
    // A count out of range is told, and nothing changes.
    OpenRecalcPage();
    Choose('A');
    Alt('I');
    Press(VK_END);
    Press(VK_BACK, 3);
    Type("99");
    Press(VK_RETURN);
    EXPECT_NE(ErrorBoxText(), "");
    for (int i = 0; i < 3 && Page() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(RecalcSettingsGet().automatic, 0);
    EXPECT_EQ(RecalcSettingsGet().iterations, 4);
}

}  // namespace
