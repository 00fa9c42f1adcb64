// A worksheet named on the command line is open when the program shows; a
// name that is not there leaves the program running with its empty sheet.
#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"

namespace {

using StartWithFile = SessionSteps;

TEST_F(StartWithFile, TheNamedWorksheetIsOpenWhenTheProgramShows) {
    Entry("42", VK_DOWN);
    Entry("+A1*2");
    SaveAs("start");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "START.CW4")) << Listing();

    StartAgain("D:\\START.CW4");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(At("A:A1"), "N42");
    EXPECT_EQ(At("A:A2"), "F+A1*2=84");
    std::string path = FileGetPath(FileCurrent());
    EXPECT_NE(path.find("START.CW4"), std::string::npos) << path;
    Shot("startup_openfile.png");
}

TEST_F(StartWithFile, AMissingFileLeavesTheProgramRunning) {
    StartAgain("D:\\FINNESIKKE.CW4");
    EXPECT_TRUE(main.Running());
    Shot("startup_missingfile.png");
    EXPECT_EQ(Dialog(), 0) << "nothing to say of a file that is not there";
    EXPECT_TRUE(Current().empty());
    Entry("7");
    EXPECT_EQ(At("A:A1"), "N7") << "the empty sheet takes input";
}

}  // namespace
