// A worksheet named on the command line is open when the program shows; a
// name that is not there leaves the program running with its empty sheet.
#include <memory>

#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"

namespace {

struct StartWithFile : SessionSteps {
    // The program ended and started again as a user does from a shortcut
    // that names a file.
    void Restart(const char* commandLine) {
        // Closing the frame leaves no key down for the next start (Alt+F4
        // ends the program before Alt comes up).
        Close();
        ASSERT_TRUE(main.Ended());
        // A driver runs one program; the second start gets a fresh one.
        std::destroy_at(&main);
        std::construct_at(&main);
        HINSTANCE instance = PreloaderInitProgram(0, nullptr);
        ASSERT_NE(instance, 0);
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook([](int) {});
        MainLoopSetWait(ProgramDriver::WaitHook);
        UserClearMessageBoxes();
        AppInstallFrameOps();
        std::string line = commandLine;
        ASSERT_TRUE(main.Start([instance, line] { return WINMAIN(instance, 0, line.c_str(), SW_SHOWNORMAL); }));
        ASSERT_TRUE(main.Running());
        frame = AppFrameWindow();
        ASSERT_NE(frame, 0);
        main.RunUntilIdle();
    }
};

TEST_F(StartWithFile, TheNamedWorksheetIsOpenWhenTheProgramShows) {
    Entry("42", VK_DOWN);
    Entry("+A1*2");
    SaveAs("start");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "START.CW4")) << Listing();

    Restart("D:\\START.CW4");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(At("A:A1"), "N42");
    EXPECT_EQ(At("A:A2"), "F+A1*2=84");
    std::string path = FileGetPath(FileCurrent());
    EXPECT_NE(path.find("START.CW4"), std::string::npos) << path;
    Shot("startup_openfile.png");
}

TEST_F(StartWithFile, AMissingFileLeavesTheProgramRunning) {
    Restart("D:\\FINNESIKKE.CW4");
    EXPECT_TRUE(main.Running());
    Shot("startup_missingfile.png");
    EXPECT_EQ(Dialog(), 0) << "nothing to say of a file that is not there";
    EXPECT_TRUE(Current().empty());
    Entry("7");
    EXPECT_EQ(At("A:A1"), "N7") << "the empty sheet takes input";
}

}  // namespace
