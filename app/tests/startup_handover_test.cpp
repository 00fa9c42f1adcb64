// A later start of the launcher hands the running program a file: a global
// atom with the file's path, posted to the frame as message 1124. The file
// opens in its own window, the keyboard works in it, and the atom is gone
// whatever happened to the file.
#include "app/mainwin.h"
#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"
#include "platform/kernel/atom.h"

namespace {

using HandOver = SessionSteps;

TEST_F(HandOver, TheHandedFileOpensInItsWindowAndTakesTheKeyboard) {
    Entry("42", VK_DOWN);
    SaveAs("andre");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    StartAgain("-q");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(At("A:A1"), "");

    ATOM atom = GlobalAddAtom("D:\\ANDRE.CW4");
    ASSERT_NE(atom, 0);
    ASSERT_TRUE(PostMessage(frame, kMsgHandOver, atom, 0));
    main.RunUntilIdle();
    EXPECT_EQ(GlobalFindAtom("D:\\ANDRE.CW4"), 0) << "the atom is deleted";
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    std::string path = FileGetPath(FileCurrent());
    EXPECT_NE(path.find("ANDRE.CW4"), std::string::npos) << path;
    EXPECT_EQ(At("A:A1"), "N42");
    EXPECT_EQ(GetActiveWindow(), frame);
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == frame || IsChild(frame, focus)) << "the keyboard stays with the program";

    // What is typed now goes into the handed file.
    GoTo("C3");
    Entry("7");
    EXPECT_EQ(At("A:C3"), "N7");
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("ANDRE.CW4"), std::string::npos);
    Shot("handover_opened.png");
}

TEST_F(HandOver, AHandedFileThatIsNotThereSaysSoAndTheAtomIsGone) {
    ATOM atom = GlobalAddAtom("D:\\MANGLER.CW4");
    ASSERT_NE(atom, 0);
    ASSERT_TRUE(PostMessage(frame, kMsgHandOver, atom, 0));
    main.RunUntilIdle();
    EXPECT_EQ(GlobalFindAtom("D:\\MANGLER.CW4"), 0) << "the atom is gone while the box waits";
    ASSERT_NE(Dialog(), 0) << "a user open of a missing file tells the user";
    std::string text = ErrorBoxText();
    EXPECT_NE(text.find("MANGLER.CW4"), std::string::npos) << text;
    Shot("handover_missing.png");
    Press(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_TRUE(main.Running());
}

}  // namespace
