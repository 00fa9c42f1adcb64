// An error the display leaves for the panel (a move or a repaint cannot
// stop to show one) comes up when the dialog toolkit's loop next idles, in
// the panel's message line, and only once.
#include <gtest/gtest.h>

#include <string>

#include "core/text/tmbcs.h"
#include "dialogs/runtime/runtime.h"
#include "display/state/panelerr.h"
#include "frame/modes/status.h"
#include "testsupport/sheet_fixture.h"

namespace {

class DisplayPanelTest : public testsupport::SheetWindowTest {
protected:
    static std::string MessageLine() {
        char text[256];
        bool message = false;
        if (!StatusLineText(text, sizeof text, &message) || !message) return "";
        char host[512];
        TmbcsToHost(text, host, sizeof host);
        return host;
    }
};

TEST_F(DisplayPanelTest, AnErrorLeftForThePanelShowsWhenTheToolkitLoopIdles) {
    ASSERT_EQ(PanelErrorPost(kErrFileSealed), kErrFileSealed);
    DlgIdlePass();
    EXPECT_EQ(PanelErrorPending(), 0);
    EXPECT_EQ(MessageLine(), "Filen er forseglet. Formater og objekter kan ikke endres.");
    // Taken back before the loop idles, nothing shows.
    StatusMessageClear(0);
    PanelErrorPost(kErrFileSealed);
    PanelErrorPost(0);
    DlgIdlePass();
    EXPECT_EQ(MessageLine(), "");
}

}  // namespace
