// An error the display leaves for the panel (a move or a repaint cannot
// stop to show one) comes up when the dialog toolkit's loop next idles, in
// an error box that waits for the user, and only once.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/runtime/runtime.h"
#include "display/state/panelerr.h"
#include "platform/user/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

class DisplayPanelTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        testsupport::SheetWindowTest::SetUp();
        boxes.clear();
        UserSetModalIdleHook(Answer);
    }
    void TearDown() override {
        UserSetModalIdleHook(nullptr);
        testsupport::SheetWindowTest::TearDown();
    }
    // Each box that waits is read and answered with Enter.
    static void Answer(HWND box) {
        char text[300] = {};
        GetDlgItemText(box, 101, text, sizeof text);
        // The box breaks its lines where they fill it.
        std::string line = text;
        for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
        boxes += line + "|";
        PostMessage(box, WM_KEYDOWN, VK_RETURN, 0);
    }
    static inline std::string boxes;
};

TEST_F(DisplayPanelTest, AnErrorLeftForThePanelShowsWhenTheToolkitLoopIdles) {
    ASSERT_EQ(PanelErrorPost(kErrFileSealed), kErrFileSealed);
    DlgIdlePass();
    DlgIdlePass();
    EXPECT_EQ(PanelErrorPending(), 0);
    EXPECT_EQ(boxes, "Filen er forseglet. Formater og objekter kan ikke endres.|");
    // Taken back before the loop idles, nothing shows.
    PanelErrorPost(kErrFileSealed);
    PanelErrorPost(0);
    DlgIdlePass();
    EXPECT_EQ(boxes, "Filen er forseglet. Formater og objekter kan ikke endres.|");
}

}  // namespace
