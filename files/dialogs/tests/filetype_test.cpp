// What a chosen name says about its file: the type by extension, the
// extension a name without one gets, and the type at each position of a
// dialog's type list.
#include <gtest/gtest.h>

#include <string>

#include "files/dialogs/filedlg.h"

namespace {

TEST(FileTypes, TheExtensionGivesTheTypeAndANameWithoutOneGetsTheDefaultTypesExtension) {
    struct Case {
        const char* name;
        int16_t defaultType;
        int16_t type;
        const char* completed;
    };
    const Case cases[] = {
        {"D:\\BUDGET.CW4", 0, 7, "D:\\BUDGET.CW4"},
        {"budget.Cw3", 7, 8, "budget.Cw3"},
        {"old.cw1", 7, 9, "old.cw1"},
        {"mal.ct4", 0, 18, "mal.ct4"},
        {"data.csv", 0, 2, "data.csv"},
        {"kunder.dbf", 0, 20, "kunder.dbf"},
        {"kunder.db", 0, 19, "kunder.db"},
        {"bok.xlw", 0, 17, "bok.xlw"},
        {"ark.xls", 7, 4, "ark.xls"},
        {"gammel.wr3", 0, 3, "gammel.wr3"},          // every "wr" extension
        {"ukjent.abc", 7, 7, "ukjent.abc"},          // unknown: the default type, name kept
        {"budget", 7, 7, "budget.CW4"},              // no extension: the type's own
        {"budget", 2, 2, "budget.TXT"},
        {"budget", 8, 8, "budget.CW3"},
        {"budget", 0, 0, "budget"},                  // any worksheet: none added
        {"budget.", 7, 7, "budget."},                // a final dot typed: kept as typed
        {"D:\\DIR.X\\budget", 9, 9, "D:\\DIR.X\\budget.CW1"},   // a dot before the last backslash is no extension
    };
    for (const Case& c : cases) {
        char out[kFileDlgPathSize] = {};
        EXPECT_EQ(FileTypeFromName(c.name, c.defaultType, out, sizeof out), c.type) << c.name;
        EXPECT_STREQ(out, c.completed) << c.name;
    }
}

TEST(FileTypes, EachDialogListsItsTypesAndAllFilesTakesTheDefault) {
    // The open dialog: worksheets, templates, text ... and "All Files" after them.
    const int16_t open[] = {0, 18, 2, 3, 4, 5, 6, 20, 19};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(FileDlgTypeAt(kFileDlgOpen, i), open[i]) << i;
    EXPECT_EQ(FileDlgTypeAt(kFileDlgOpen, 9), 0);
    EXPECT_EQ(FileDlgTypeAt(kFileDlgOpen, 10), -1);
    // Save as: the current format first, then the older ones.
    EXPECT_EQ(FileDlgTypeAt(kFileDlgSaveAs, 0), 7);
    EXPECT_EQ(FileDlgTypeAt(kFileDlgSaveAs, 2), 9);
    EXPECT_EQ(FileDlgTypeAt(kFileDlgSaveAs, 4), 2);
    EXPECT_EQ(FileDlgTypeAt(kFileDlgSaveNamed, 3), 7);
    EXPECT_EQ(FileDlgTypeAt(kFileDlgBrowseTemplates, 0), 18);
    EXPECT_EQ(FileDlgTypeAt(42, 0), -1);
    EXPECT_EQ(FileDlgTypeAt(kFileDlgOpen, -1), -1);
}

}  // namespace
