// Hiding and showing the control panel on the running program: the panel
// and its edit line leave the frame, the sheets move up into the room they
// held, and showing it again puts everything back where it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/frame.h"
#include "frame/panel/panel.h"
#include "testsupport/sheet_fixture.h"

namespace {

class PanelShow : public testsupport::SheetWindowTest {
protected:
    void TearDown() override {
        if (ControlPanelWindow() != 0) ControlPanelShow(1);
        SheetWindowTest::TearDown();
    }
    static void Shot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name).c_str());
    }
    int AreaTop() {
        POINT o{0, 0};
        ClientToScreen(area_, &o);
        return o.y;
    }
    static bool Seen(HWND w) { return w != 0 && IsWindowVisible(w); }
};

TEST_F(PanelShow, HidingThePanelGivesItsRoomToTheSheets) {
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(ControlPanelWindow(), 0);
    const int top = AreaTop();
    ASSERT_TRUE(Seen(ControlPanelWindow()));
    ASSERT_TRUE(Seen(PanelEditWindow()));
    ASSERT_EQ(ControlPanelShown(), 1);

    EXPECT_EQ(ControlPanelShow(0), 1) << "it was shown";
    Settle();
    Shot("frame_panel_hidden.png");
    EXPECT_EQ(ControlPanelShown(), 0);
    EXPECT_FALSE(Seen(ControlPanelWindow())) << "the panel leaves the frame";
    EXPECT_FALSE(Seen(PanelEditWindow())) << "and its edit line with it";
    EXPECT_LT(AreaTop(), top) << "the sheets move up into its room";

    EXPECT_EQ(ControlPanelShow(0), 0) << "hiding it again changes nothing";
    EXPECT_EQ(ControlPanelShow(1), 0) << "it was hidden";
    Settle();
    Shot("frame_panel_shown.png");
    EXPECT_EQ(ControlPanelShown(), 1);
    EXPECT_TRUE(Seen(ControlPanelWindow()));
    EXPECT_TRUE(Seen(PanelEditWindow()));
    EXPECT_EQ(AreaTop(), top);
}

}  // namespace
