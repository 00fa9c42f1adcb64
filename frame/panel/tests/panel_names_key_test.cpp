// F3 while a formula is typed, on the running program: a reference that one
// range name covers becomes the name; otherwise the file's names drop down
// and the one chosen takes the place of the name typed so far, of the
// reference pointed at, or goes in at the cursor. After "@" and the start
// of a function's name, the full @function list completes it.
#include <gtest/gtest.h>

#include <string>

#include "frame/panel/fnlist.h"
#include "frame/panel/panel.h"
#include "frame/panel/panellist.h"
#include "frame/panel/tests/panel_lists_fixture.h"
#include "model/names/namecmds.h"

namespace {

class NameKeyTest : public testsupport::PanelListsTest {
protected:
    void Names() {
        ASSERT_EQ(RangeNameCreateCmdText("TOTAL", "C5"), kErrOk);
        ASSERT_EQ(RangeNameCreateCmdText("PRIS", "B2..B4"), kErrOk);
    }
};

TEST_F(NameKeyTest, TheChosenNameTakesThePlaceOfWhatStandsBeforeTheCursor) {
    Names();
    struct Case {
        const char* typed;
        uint16_t pointKey;      // pressed after typing (0 none)
        bool listed;            // the names drop down
        const char* highlighted;
        const char* choose;     // letter pressed in the list, then Enter
        const char* entry;
    };
    const Case cases[] = {
        // After an operator the name goes in at the cursor.
        {"+", 0, true, "PRIS", "t", "+TOTAL"},
        // The name typed so far is completed; the list starts at it.
        {"2*to", 0, true, "TOTAL", "", "2*TOTAL"},
        {"+$pr", 0, true, "PRIS", "", "+PRIS"},
        // A reference pointed at is replaced.
        {"+", VK_DOWN, true, "PRIS", "t", "+TOTAL"},
        // A reference that one name covers exactly becomes it at once.
        {"+c5", 0, false, "", "", "+TOTAL"},
        {"+b2..b4", 0, false, "", "", "+PRIS"},
        // A reference no name covers opens the list to replace it.
        {"+d7", 0, true, "PRIS", "", "+PRIS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        if (c.pointKey != 0) Press(c.pointKey);
        Press(VK_F3);
        if (c.listed) {
            ASSERT_NE(PanelListWindow(), 0);
            EXPECT_EQ(PanelListKind(), kPanelListNavigator);
            EXPECT_STREQ(PanelListText(PanelListCurrent()), c.highlighted);
            if (c.pointKey != 0) KeepScreenshot("panel_names_key.png");
            if (c.choose[0] != '\0') Type(c.choose);
            Press(VK_RETURN);
        }
        EXPECT_EQ(PanelListWindow(), 0);
        ASSERT_TRUE(EditLineActive());
        EXPECT_EQ(EntryText(), c.entry);
        EXPECT_EQ(EditLineRecord().cursor, EditLineRecord().length - 1) << "the cursor is not after the name";
        Abandon();
    }
}

TEST_F(NameKeyTest, WhereNoNameCanStandOrNoneExistsNothingDropsDown) {
    // No names yet: nothing to offer.
    Type("+");
    Press(VK_F3);
    EXPECT_EQ(PanelListWindow(), 0);
    EXPECT_EQ(EntryText(), "+");
    Abandon();
    Names();
    struct Case {
        const char* typed;
    };
    const Case cases[] = {{"abc"}, {"+12"}, {"'x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        Press(VK_F3);
        EXPECT_EQ(PanelListWindow(), 0);
        EXPECT_EQ(EntryText(), c.typed);
        ASSERT_TRUE(EditLineActive()) << "F3 ended the entry";
        Abandon();
    }
    // Escape leaves the list and the entry as it was; typing goes on.
    Type("+");
    Press(VK_F3);
    ASSERT_NE(PanelListWindow(), 0);
    Press(VK_ESCAPE);
    EXPECT_EQ(PanelListWindow(), 0);
    EXPECT_EQ(EntryText(), "+");
    Type("3");
    Press(VK_RETURN);
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 3);
}

TEST_F(NameKeyTest, OnAFunctionsNameTheFullListOpensThereAndTheChoiceCompletesIt) {
    Type("+2*@sum");
    Press(VK_F3);
    HWND dialog = FunctionListWindow();
    ASSERT_NE(dialog, 0);
    HWND list = GetDlgItem(dialog, kFnListAll);
    char chosen[32] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(SendMessage(list, LB_GETCURSEL, 0, 0)),
                reinterpret_cast<LPARAM>(chosen));
    EXPECT_STREQ(chosen, "SUM");
    Press(VK_RETURN);
    EXPECT_EQ(FunctionListWindow(), 0);
    EXPECT_EQ(EntryText(), "+2*@SUM(liste)");
    EXPECT_EQ(Selected(), "liste");
    Abandon();
}

}  // namespace
