// The file the program opens at start-up (named on the command line, or
// the start-up file of the default directory) opens as any file the user
// names: identified first, shown in its window, a password asked for.
#include <gtest/gtest.h>

#include <string>

#include "commands/glue/filecmds.h"
#include "commands/glue/tests/menu_fixture.h"
#include "core/app/restext.h"
#include "files/documents/document.h"

namespace {

struct StartupFile : FileMenu {
    // A workbook whose A1 holds the number given, saved under name.
    void Book(const char* name, const char* a1, bool password = false) {
        wstest::Enter(wstest::At(0, 0), a1);
        char secret[] = "hemmelig";
        DocSaveOptions options;
        if (password) options.newPassword = secret;
        ASSERT_EQ(DocSaveFile(FileCurrent(), name, options), kErrOk);
        ASSERT_EQ(WorksheetEraseAll(), kErrOk);
    }
};

TEST_F(StartupFile, TheNamedFileOpensInItsWindowAndAMissingOneSaysNothing) {
    Book("D:\\START.CW4", "17");
    UserClearMessageBoxes();
    EXPECT_EQ(FileOpenAtStartup("D:\\NOSUCH.CW4", 0), kErrOk);
    EXPECT_TRUE(UserMessageBoxes().empty());
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(Current().empty());

    EXPECT_EQ(FileOpenAtStartup("D:\\START.CW4", 0), kErrOk);
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("START.CW4"), std::string::npos);
    EXPECT_EQ(Current()["0:0:0"], "N17");
    main.RunUntilIdle();
    Screenshot("files_startup.png");
}

// A command-line file that wants a password is asked for it; with option
// bit 4 such a file is left closed.
TEST_F(StartupFile, AFileThatWantsAPasswordAsksOrStaysClosed) {
    Book("D:\\LUKKET.CW4", "5", true);
    EXPECT_EQ(FileOpenAtStartup("D:\\LUKKET.CW4", 0x10), kErrOk);
    EXPECT_TRUE(Current().empty());
    EXPECT_EQ(FileCount(), 1);
}

// Without a command-line file, the start-up file of the default directory
// opens.
TEST_F(StartupFile, TheStartupFileOfTheDefaultDirectoryOpensWithoutACommandLineFile) {
    std::string name = "D:\\" + std::string(ResTextById(3384)) + ".CW4";
    Book(name.c_str(), "9");
    EXPECT_EQ(FileOpenAtStartup(nullptr, 0), kErrOk);
    EXPECT_EQ(Current()["0:0:0"], "N9");
}

}  // namespace
