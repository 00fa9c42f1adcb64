// The preference pages on the running program: Angi skjermpreferanser
// keeps what new windows show and puts it on the current window;
// Brukeroppsett sets the default directory, the recent files and the
// switches. Numbers out of range are told and nothing of them is kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/glue/tests/page_fixture.h"
#include "commands/props/props.h"
#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "core/files/filename.h"
#include "display/views/windowview.h"
#include "frame/menus/recent.h"
#include "platform/dos/dos.h"

namespace {

// Drives two preference pages by keystrokes, then compares three places: the controls on the page,
// the stored settings and the running program's state. PrefsPages adds typing and error-box
// helpers to the page fixture, and UserSetup builds on it with a mapped directory of its own. A
// page must be closed before the next is opened, since Open expects exactly one modeless page.
struct PrefsPages : pagetest::PageTest {
    // A key that is absent reads as -1, so a stored 0 can be told from a setting that was never
    // written.
    static int ViewKey(const char* key) { return IniGetInt("VIEW DEFAULTS", key, -1); }
    static bool Checked(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) == 1; }
    // Replaces what a field holds (at most a few characters) by typing.
    void Retype(char letter, const std::string& text) {
        // The letter moves the focus and End puts the caret behind the text, so that Backspace
        // eats backwards. Eight presses clear up to eight characters; a longer text would keep its
        // start in front of what is typed.
        Alt(letter);
        Press(VK_END);
        Press(VK_BACK, 8);
        Type(text);
    }
    // A page opened by its menu letters, a field retyped and OK pressed:
    // the error box says what it must, and the page goes.
    void ExpectTold(uint16_t page, const char* letters, char field, const char* typed, const std::string& told) {
        SCOPED_TRACE(std::string(1, field) + " " + typed);
        Open(page, letters);
        Retype(field, typed);
        // The first Enter is the page's OK and raises the box; the second answers the box, after
        // which no page may be left open.
        Press(VK_RETURN);
        EXPECT_EQ(ErrorText(), told);
        Press(VK_RETURN);
        EXPECT_TRUE(Closed());
    }
};

// The messages are compared byte for byte in the program's single-byte character set. A hex escape
// runs on through any hex digits after it, so these work unsplit only because r and y are not hex
// digits.
const std::string kAbove = "Verdien er st\xF8rre enn det h\xF8yeste tillatte tallet.";
const std::string kBelow = "Verdien er mindre enn det laveste tillatte tallet.";
const std::string kNotWhole = "Verdien er ikke et helt tall.";

TEST_F(PrefsPages, DisplayPreferencesAreKeptAndPutOnTheCurrentWindow) {
    HWND dialog = Open(584, "VK");
    EXPECT_EQ(Text(dialog), "Angi skjermpreferanser");
    const ViewDefaultsRecord before = ViewDefaultsLoad();
    EXPECT_EQ(Checked(dialog, 110), before.gridOn != 0);
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), std::to_string(before.screenRatio));
    // The frame choices are the buttons 116 to 120, one for each type 0 to 4; a stored type of 5
    // or more shows as 116. Type 3 gives 119, the button checked again below.
    EXPECT_TRUE(Checked(dialog, 116 + (before.frameType < 5 ? before.frameType : 0)));

    // The letter toggles a check box, so it is pressed only when the grid is on; either way the
    // grid ends off.
    if (before.gridOn != 0) Check('R');
    Retype('Z', "120");
    Retype('F', "3");
    Check('K');
    Screenshot("prefs_view_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());

    EXPECT_EQ(ViewKey("grid_on"), 0);
    EXPECT_EQ(ViewKey("screen_ratio"), 120);
    EXPECT_EQ(ViewKey("grid_color"), 3);
    EXPECT_EQ(ViewKey("frame_type"), 3);
    EXPECT_EQ(ViewKey("worksheet_frame"), 4);
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoom, 120);
    EXPECT_EQ(view->viewBits & kViewGrid, 0);
    EXPECT_EQ(view->frameKind, 1) << "metric";
    EXPECT_EQ(view->frameStyle, kFrameRuler);

    // Opened again it shows what was kept.
    dialog = Open(584, "VK");
    EXPECT_FALSE(Checked(dialog, 110));
    EXPECT_TRUE(Checked(dialog, 119));
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "120");
    Press(VK_ESCAPE);
    EXPECT_TRUE(Closed());
}

TEST_F(PrefsPages, ANumberOutOfRangeIsToldAndNothingIsKept) {
    struct Case {
        char field;
        const char* typed;
        const std::string& told;
    } cases[] = {
        {'Z', "401", kAbove}, {'Z', "24", kBelow}, {'Z', "abc", kNotWhole}, {'F', "256", kAbove},
    };
    const int zoom = ViewKey("screen_ratio");
    const int colour = ViewKey("grid_color");
    for (const Case& c : cases) {
        ExpectTold(584, "VK", c.field, c.typed, c.told);
        // Both keys are read after each case, so a refused number in one field must not let the
        // other be written either.
        EXPECT_EQ(ViewKey("screen_ratio"), zoom);
        EXPECT_EQ(ViewKey("grid_color"), colour);
    }
}

struct UserSetup : PrefsPages {
    std::filesystem::path root;
    void SetUp() override {
        PrefsPages::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The process id keeps test processes running side by side out of each other's directory.
        // The environment variable must be set, since a path cannot be built from a null pointer.
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) / ("setup" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        // Drive 3 counts from A as 0, which makes it the D: that the tests type.
        ASSERT_EQ(DosMapDrive(3, root.c_str()), 0);
    }
    void TearDown() override {
        // The program is ended first, so it no longer runs when its directory goes. The error_code
        // form keeps a failed removal from throwing out of the teardown.
        PrefsPages::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    static std::string ConfigDir() {
        char text[160] = {};
        IniGetString(kCfgSection, "DEFAULT_DIR", "", text, sizeof text);
        return text;
    }
};

TEST_F(UserSetup, TheDefaultDirectoryIsTypedOrTheOneTheProgramStartedIn) {
    HWND dialog = Open(605, "EB");
    EXPECT_EQ(Text(dialog), "Brukeroppsett");
    // Box 110 stands for the start directory, so it is cleared before a directory is typed.
    if (Checked(dialog, 110)) Check('O');
    Retype('K', "D:\\");
    Screenshot("prefs_setup_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_STREQ(FileDefaultDir(), "D:\\");
    EXPECT_EQ(ConfigDir(), "D:\\");
    EXPECT_FALSE(PropDefaultDirFixed());

    // A folder that is not there is told; the directory stays.
    Open(605, "EB");
    Retype('K', "D:\\NOWHERE");
    Press(VK_RETURN);
    EXPECT_NE(ErrorText(), "");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_STREQ(FileDefaultDir(), "D:\\");

    // The check puts the start directory back and the file keeps none.
    dialog = Open(605, "EB");
    EXPECT_FALSE(Checked(dialog, 110));
    // The refused folder left no trace: the field shows the directory from the first OK.
    EXPECT_EQ(Text(GetDlgItem(dialog, 101)), "D:\\");
    Check('O');
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The built-in directory comes without a closing backslash, while the default directory in use
    // ends in one.
    EXPECT_EQ(FileDefaultDir(), std::string(PropBuiltInDefaultDir()) + "\\");
    EXPECT_EQ(ConfigDir(), "");
    EXPECT_TRUE(PropDefaultDirFixed());
}

TEST_F(UserSetup, RecentFilesSwitchesAndAutomaticSavingAreSet) {
    Open(605, "EB");
    Retype('N', "2");
    Check('L');   // the beep, on to start with, goes off
    Check('T');
    Retype('M', "12");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // These read the values the running program uses; opening the page again then shows that it
    // reads the same ones back.
    EXPECT_EQ(RecentFilesCount(), 2);
    EXPECT_EQ(AutoSaveInterval(), 12);
    EXPECT_NE(g_autoSave.enabled, 0);
    EXPECT_EQ(CfgValues.ints[CfgRowFind("BEEP")], 0);

    HWND dialog = Open(605, "EB");
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "2");
    EXPECT_EQ(Text(GetDlgItem(dialog, 105)), "12");
    EXPECT_TRUE(Checked(dialog, 113));
    EXPECT_FALSE(Checked(dialog, 111));
    Press(VK_ESCAPE);
}

TEST_F(UserSetup, ACountOrIntervalOutOfRangeIsTold) {
    struct Case {
        char field;
        const char* typed;
        const std::string& told;
    } cases[] = {{'N', "6", kAbove}, {'M', "0", kBelow}, {'M', "100", kAbove}};
    const int recent = RecentFilesCount();
    const int minutes = AutoSaveInterval();
    for (const Case& c : cases) {
        ExpectTold(605, "EB", c.field, c.typed, c.told);
        EXPECT_EQ(RecentFilesCount(), recent);
        EXPECT_EQ(AutoSaveInterval(), minutes);
    }
}

}  // namespace
