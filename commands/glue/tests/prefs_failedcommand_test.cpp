// A menu command that fails tells the user once and then leaves the
// program ready: the next menu command, or closing the window, is not
// swallowed as if the failed one were still running.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "core/files/openfiles.h"
#include "dialogs/runtime/runtime.h"
#include "platform/user/testapi.h"

namespace {

struct FailedCommand : FileMenu {
    // A file with a worksheet's extension whose bytes are no worksheet.
    void WriteJunk() {
        std::ofstream out(root / "JUNK.CW4", std::ios::binary);
        out << "this is no worksheet at all, only some text";
    }
    // Boxes shown since the test started, answered or still waiting.
    static size_t Boxes() { return UserMessageBoxes().size(); }
};

TEST_F(FailedCommand, AFailedOpenShowsOneBoxAndTheNextCommandRuns) {
    WriteJunk();
    OpenTyped("junk");
    std::string box = ErrorBoxText();
    EXPECT_NE(box, "");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << "a second box: " << ErrorBoxText();
    EXPECT_EQ(DlgRt().menuCommandGuard, 0);

    // Right after, with no key between, the next menu command opens its
    // dialog.
    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "\xC5pne fil");
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
}

TEST_F(FailedCommand, TheWindowClosesRightAfterAFailedOpen) {
    WriteJunk();
    OpenTyped("junk");
    ASSERT_NE(ErrorBoxText(), "");
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Dialog(), 0);
    PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    main.RunUntilIdle();
    DropChanges();
    EXPECT_TRUE(main.Ended());
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

}  // namespace
