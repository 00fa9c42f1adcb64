// The recent-files list: its order, its cap, its items on the File popup
// and its keys in the configuration file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/config.h"
#include "frame/menus/recent.h"
#include "platform/win.h"

namespace {

// Runs the recent-files list against a real popup and the configuration in memory. Each test
// starts with a list forgotten, a count of 5, blank keys and a popup holding one ordinary item. A
// test sets the keys first and then loads, since a list already loaded does not read them again.
// Items renders the whole popup as bracketed texts, a separator as an empty pair, so one
// comparison covers order, numbering and separator.
struct RecentFiles : ::testing::Test {
    HMENU popup = 0;

    void SetUp() override {
        ASSERT_EQ(IniLoad(nullptr), 0);
        RecentFilesForget();
        IniPutString("FILES", "recfiles", "5");
        for (int i = 1; i <= 5; ++i) IniPutString("FILES", ("LastOpen" + std::to_string(i)).c_str(), "");
        popup = CreatePopupMenu();
        ASSERT_NE(popup, 0);
        AppendMenu(popup, MF_STRING, 535, "A&vslutt");
    }
    void TearDown() override {
        RecentFilesForget();
        if (popup != 0) DestroyMenu(popup);
    }
    void Keys(const std::vector<std::string>& paths) {
        for (size_t i = 0; i < paths.size(); ++i) {
            IniPutString("FILES", ("LastOpen" + std::to_string(i + 1)).c_str(), paths[i].c_str());
        }
    }
    std::string Items() const {
        std::string s;
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            char text[80] = {};
            GetMenuString(popup, i, text, sizeof text, MF_BYPOSITION);
            s += std::string("[") + text + "]";
        }
        return s;
    }
    static std::string Key(int n) {
        char text[160] = {};
        IniGetString("FILES", ("LastOpen" + std::to_string(n)).c_str(), "", text, sizeof text);
        return text;
    }
};

TEST_F(RecentFiles, TheListShowsAtTheEndOfTheFilePopupBehindASeparator) {
    // The ampersand in the first name comes out doubled. The second item reads in upper case,
    // while its command still gives the path as stored.
    Keys({"D:\\B&B.CW4", "D:\\SUB\\a.cw4"});
    ASSERT_EQ(RecentFilesLoad(popup), 0);
    EXPECT_EQ(Items(), "[A&vslutt][][&1 B&&B.CW4][&2 A.CW4]");
    EXPECT_STREQ(RecentFileOfCommand(kRecentFirstId + 1), "D:\\SUB\\a.cw4");
    // Two items were appended, so the third id is past the last one.
    EXPECT_EQ(RecentFileOfCommand(kRecentFirstId + 2), nullptr);
    RecentFilesMenuRemove(0);
    EXPECT_EQ(Items(), "[A&vslutt]");
    EXPECT_EQ(RecentFilesShown(), 0);
}

// Two files of one name in different folders would read alike: those
// items show their paths.
TEST_F(RecentFiles, FilesOfOneNameInTwoFoldersShowTheirPaths) {
    // The first and third share a file name once case is ignored, so both show whole paths; the
    // second keeps its name alone.
    Keys({"D:\\FAKTURA\\JAN.CW4", "D:\\B.CW4", "d:\\jan.cw4"});
    ASSERT_EQ(RecentFilesLoad(popup), 0);
    EXPECT_EQ(Items(), "[A&vslutt][][&1 D:\\FAKTURA\\JAN.CW4][&2 B.CW4][&3 D:\\JAN.CW4]");
    // Once the other has fallen off the shown items, the name alone.
    RecentFilesMenuRemove(0);
    IniPutString("FILES", "recfiles", "2");
    // The entries are still in memory, but recfiles is read at every load. With a count of 2 the
    // third entry no longer takes part in the comparison.
    ASSERT_EQ(RecentFilesLoad(popup), 0);
    EXPECT_EQ(Items(), "[A&vslutt][][&1 JAN.CW4][&2 B.CW4]");
}

TEST_F(RecentFiles, AFileAddedGoesToTheTopAndTheFifthFallsOff) {
    struct Case {
        const char* added;
        const char* after;   // the items after the add
    };
    Keys({"D:\\A.CW4", "D:\\B.CW4", "D:\\C.CW4", "D:\\D.CW4", "D:\\E.CW4"});
    ASSERT_EQ(RecentFilesLoad(popup), 0);
    const Case cases[] = {
        {"D:\\A.CW4", "[&1 A.CW4][&2 B.CW4][&3 C.CW4][&4 D.CW4][&5 E.CW4]"},   // at the top: unchanged
        {"d:\\c.cw4", "[&1 C.CW4][&2 A.CW4][&3 B.CW4][&4 D.CW4][&5 E.CW4]"},   // case ignored: moves up
        {"D:\\NEW.CW4", "[&1 NEW.CW4][&2 C.CW4][&3 A.CW4][&4 B.CW4][&5 D.CW4]"},
        {"", "[&1 NEW.CW4][&2 C.CW4][&3 A.CW4][&4 B.CW4][&5 D.CW4]"},         // nothing for no name
    };
    // The cases build on one another: each starts from the order the one before it left.
    for (const Case& c : cases) {
        RecentFileAdd(c.added);
        EXPECT_EQ(Items(), std::string("[A&vslutt][]") + c.after) << c.added;
    }
    // Written back when the items go with write set.
    RecentFilesMenuRemove(1);
    EXPECT_EQ(Items(), "[A&vslutt]");
    EXPECT_EQ(Key(1), "D:\\NEW.CW4");
    EXPECT_EQ(Key(5), "D:\\D.CW4");
}

TEST_F(RecentFiles, TheCountLimitsTheItemsAndIsCappedAtFive) {
    Keys({"D:\\A.CW4", "D:\\B.CW4", "D:\\C.CW4"});
    IniPutString("FILES", "recfiles", "2");
    ASSERT_EQ(RecentFilesLoad(popup), 0);
    EXPECT_EQ(Items(), "[A&vslutt][][&1 A.CW4][&2 B.CW4]");
    RecentFilesMenuRemove(0);
    IniPutString("FILES", "recfiles", "0");
    ASSERT_EQ(RecentFilesLoad(popup), 0);
    // With a count of 0 not even the separator is added.
    EXPECT_EQ(Items(), "[A&vslutt]");
    IniPutString("FILES", "recfiles", "9");
    // Asking for the count is what writes the cap back: 9 in the file becomes 5, as the key read
    // next shows.
    EXPECT_EQ(RecentFilesCount(), 5);
    char text[8] = {};
    IniGetString("FILES", "recfiles", "", text, sizeof text);
    EXPECT_STREQ(text, "5");
    // The setter limits the number before storing it and answers the stored value, not the 7 it
    // was given.
    EXPECT_EQ(RecentFilesCountSet(7), 5);
    EXPECT_EQ(RecentFilesLoad(0), -22);
}

}  // namespace
