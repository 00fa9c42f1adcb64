// The indicators follow the program's state as the user works: in manual
// recalculation a change leaves the CALC indicator on until F9, a formula
// that refers to itself turns on CIRC, and END shows while an END move
// waits for its arrow. The status bar hears each change through the
// display's hook.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/files/openfiles.h"
#include "display/display.h"
#include "display/nav/pointer.h"
#include "display/state/hooks.h"
#include "display/state/updates.h"
#include "model/recalc/recalc.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

std::vector<std::pair<int, bool>> g_told;

class IndicatorsTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        saved_ = DisplayHooksGet();
        DisplayHooks hooks = saved_;
        hooks.statusIndicatorSet = [](int id, bool on, int, int) { g_told.push_back({id, on}); };
        DisplayHooksSet(hooks);
        g_told.clear();
    }
    void TearDown() override {
        DisplayHooksSet(saved_);
        RecalcSetAutomatic(true);
        SheetWindowTest::TearDown();
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) HeadlessPressKey(0, static_cast<uint8_t>(*c));
        HeadlessPressKey(VK_RETURN);
        Settle();
    }
    bool Told(int id, bool on) {
        for (const auto& t : g_told)
            if (t.first == id && t.second == on) return true;
        return false;
    }
    DisplayHooks saved_;
};

TEST_F(IndicatorsTest, ManualRecalculationShowsCalcUntilF9) {
    Type("5");
    HeadlessPressKey(VK_DOWN);
    Type("+A1*2");
    Settle();
    EXPECT_EQ(IndicatorsShown() & kIndCalc, 0) << "automatic: nothing waits";

    RecalcSetAutomatic(false);
    HeadlessPressKey(VK_UP);
    Type("7");
    EXPECT_TRUE(IndicatorsWanted() & kIndCalc);
    EXPECT_TRUE(IndicatorsShown() & kIndCalc);
    EXPECT_TRUE(Told(610, true)) << "the status bar shows CALC";

    g_told.clear();
    HeadlessPressKey(VK_F9);
    Settle();
    EXPECT_EQ(IndicatorsWanted() & kIndCalc, 0);
    EXPECT_TRUE(Told(610, false));
}

TEST_F(IndicatorsTest, AFormulaReferringToItselfShowsCirc) {
    Type("+A1+1");
    EXPECT_TRUE(IndicatorsWanted() & kIndCirc);
    EXPECT_TRUE(Told(617, true));
    // Replaced by a formula without the circle, the indicator goes.
    g_told.clear();
    Type("+B1+1");
    EXPECT_EQ(IndicatorsWanted() & kIndCirc, 0);
    EXPECT_TRUE(Told(617, false));
}

TEST_F(IndicatorsTest, EndShowsWhileAnEndMoveWaits) {
    HeadlessPressKey(VK_END);
    Settle();
    EXPECT_TRUE(EndModeOn());
    EXPECT_TRUE(Told(611, true));
    HeadlessPressKey(VK_DOWN);
    Settle();
    EXPECT_FALSE(EndModeOn());
    EXPECT_TRUE(Told(611, false));
}

TEST_F(IndicatorsTest, GroupModeOfTheFileShowsGroup) {
    ASSERT_EQ(FileSetWord8(0, 1), kErrOk);
    ViewUpdateNow();
    EXPECT_TRUE(IndicatorsShown() & kIndGroup);
    EXPECT_TRUE(Told(613, true));
    ASSERT_EQ(FileSetWord8(0, 0), kErrOk);
    ViewUpdateNow();
    EXPECT_EQ(IndicatorsShown() & kIndGroup, 0);
    EXPECT_TRUE(Told(613, false));
}

}  // namespace
