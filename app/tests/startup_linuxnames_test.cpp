// A worksheet named on the command line by its Linux name, as a shell hands
// it over: absolute, relative to the shell's working folder, under the home
// folder (drive C:), long and in lower case. The program reads each as the
// DOS path the drive mapping gives it and opens that file; a file that is
// there but does not open says why in the box File Open shows.
#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"
#include "launcher/preloader.h"
#include "platform/dos/dos.h"
#include "platform/kernel/system.h"

#include <unistd.h>

#include <cctype>
#include <climits>

namespace {

using LinuxNames = SessionSteps;

TEST_F(LinuxNames, ACommandLineFileByItsLinuxNameOpens) {
    Entry("42", VK_DOWN);
    SaveAs("budsjett");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::filesystem::path saved = root / "BUDSJETT.CW4";
    ASSERT_TRUE(std::filesystem::exists(saved)) << Listing();
    const std::filesystem::path data = root / "data";
    const std::filesystem::path home = root / "hjem";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(saved, data / "budsjett for 2024.cw4");
    std::filesystem::copy_file(saved, home / "budsjett.CW4");
    std::ofstream(data / "skadet.cw4", std::ios::binary) << "ingen regneark";
    // The home folder is drive C:.
    const std::string homeBefore = DosDriveFolder(2);
    ASSERT_EQ(DosMapDrive(2, home.c_str()), 0);
    char before[PATH_MAX] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);

    struct Case {
        const char* what;
        std::string cwd;
        std::string word;
        std::string opened;   // the start of the opened file's path; "" none
        bool box;
    };
    const Case cases[] = {
        {"an absolute path", "/", saved.string(), "D:\\BUDSJETT.CW4", false},
        {"a path relative to the working folder", data.string(), "../BUDSJETT.CW4", "D:\\BUDSJETT.CW4", false},
        {"a long lower-case name in the working folder", data.string(), "budsjett for 2024.cw4", "D:\\DATA\\", false},
        {"a path under the home folder", "/", (home / "budsjett.CW4").string(), "C:\\BUDSJETT.CW4", false},
        {"a file that is no worksheet", "/", (data / "skadet.cw4").string(), "", true},
        {"a file that is not there, passed over", data.string(), (data / "mangler.cw4").string(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chdir(c.cwd.c_str()), 0);
        // The words as the shell gives them to the program.
        std::string word = c.word;
        char name[] = "MAINQZRW";
        char* argv[] = {name, word.data(), nullptr};
        ASSERT_NE(PreloaderInitProgram(2, argv), 0);
        const std::string line = KrnCommandLine();
        ASSERT_EQ(chdir(before), 0);
        StartAgain(line);
        if (c.box) {
            ASSERT_NE(Dialog(), 0) << line;
            EXPECT_NE(ErrorBoxText(), "") << line;
            Shot("startup_linuxname_box.png");
            Press(VK_RETURN);
            EXPECT_EQ(Dialog(), 0);
        } else {
            EXPECT_EQ(Dialog(), 0) << ErrorBoxText() << " " << line;
        }
        std::string path = FileGetPath(FileCurrent());
        for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (c.opened.empty()) {
            EXPECT_EQ(path, "") << line;
            EXPECT_EQ(At("A:A1"), "") << line;
        } else {
            EXPECT_EQ(path.rfind(c.opened, 0), 0u) << path << " from " << line;
            EXPECT_EQ(At("A:A1"), "N42") << line;
        }
    }
    EXPECT_EQ(DosMapDrive(2, homeBefore.c_str()), 0);
}

}  // namespace
