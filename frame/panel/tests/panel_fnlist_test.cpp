// The full @function list on the running program, reached as a user does:
// the panel's @function button, its first item, then keys and the mouse in
// the dialog. It lists every @function with its template and what it does,
// writes the chosen one into the entry, and edits the user's own short list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/app/config.h"
#include "frame/panel/fnlist.h"
#include "frame/panel/panel.h"
#include "frame/panel/panellist.h"
#include "frame/panel/tests/panel_lists_fixture.h"
#include "model/formula/keywords.h"

namespace {

class FunctionListTest : public testsupport::PanelListsHelpTest {
protected:
    void Open() {
        ClickButton(kPanelButtonFunctions);
        ClickItem("Ta med alle...");
        ASSERT_EQ(PanelListWindow(), 0) << "the short list stayed open";
        ASSERT_NE(FunctionListWindow(), 0) << "the full list did not open";
    }
    static HWND Control(int id) { return GetDlgItem(FunctionListWindow(), id); }
    static std::vector<std::string> ListItems(int id) {
        std::vector<std::string> items;
        int n = static_cast<int>(SendMessage(Control(id), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[64] = {};
            SendMessage(Control(id), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    static std::string Chosen(int id) {
        int i = static_cast<int>(SendMessage(Control(id), LB_GETCURSEL, 0, 0));
        std::vector<std::string> items = ListItems(id);
        return i >= 0 && i < static_cast<int>(items.size()) ? items[static_cast<size_t>(i)] : std::string();
    }
    static std::string About() {
        char text[256] = {};
        GetWindowText(Control(kFnListAbout), text, sizeof text);
        return text;
    }
    // The function list takes letters as a list does: each press goes to
    // the next name that starts with it.
    static void ChooseByLetter(const char* name) {
        for (int i = 0; i < 40 && Chosen(kFnListAll) != name; ++i) Type(std::string(1, name[0]).c_str());
        ASSERT_EQ(Chosen(kFnListAll), name);
    }
    void Click(int id) {
        RECT r = ScreenRect(Control(id));
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static std::vector<std::string> Configured() {
        std::vector<std::string> values;
        for (int n = 0;; ++n) {
            char value[64] = {};
            if (IniGetString("ATFUNCS", ("Atfunc" + std::to_string(n)).c_str(), "", value, sizeof value) == 0) break;
            values.push_back(value);
        }
        return values;
    }
};

TEST_F(FunctionListTest, ItListsEveryFunctionWithItsTemplateAndWritesTheChosenOneIntoTheEntry) {
    Open();
    size_t named = 0;
    for (uint16_t n = 31; n < 31 + kFunctionCount; ++n) named += FunctionName(n)[0] != '\0';
    std::vector<std::string> all = ListItems(kFnListAll);
    EXPECT_EQ(all.size(), named);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(Chosen(kFnListAll), "ABS");
    EXPECT_EQ(About(), "@ABS(x)\r\nAbsoluttverdien av x");
    // A function without arguments has no template.
    ChooseByLetter("PI");
    EXPECT_EQ(About(), "@PI\r\nTallet pi (3,14159...)");
    ChooseByLetter("SUM");
    EXPECT_EQ(About(), "@SUM(liste)\r\nSummerer verdiene i en liste");
    EXPECT_FALSE(IsWindowEnabled(GetParent(ControlPanelWindow()))) << "the frame takes input under the dialog";
    KeepScreenshot("panel_fnlist.png");

    // Enter presses OK: the function comes into a new entry, its first
    // argument selected, and the range typed takes its place.
    Press(VK_RETURN);
    EXPECT_EQ(FunctionListWindow(), 0);
    EXPECT_TRUE(IsWindowEnabled(GetParent(ControlPanelWindow())));
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(EntryText(), "@SUM(liste)");
    EXPECT_EQ(Selected(), "liste");
    KeepScreenshot("panel_fnlist_inserted.png");
    Type("B1..B2");
    Press(VK_RETURN);
    EXPECT_EQ(CellText(AddrMake(0, 0, 0)), "@SUM(B1..B2)");

    // In a formula under way the function goes in at the cursor; a double
    // click in the list chooses too.
    Press(VK_DOWN);
    Type("+2*");
    Open();
    ChooseByLetter("ROUND");
    RECT list = ScreenRect(Control(kFnListAll));
    int i = static_cast<int>(SendMessage(Control(kFnListAll), LB_GETCURSEL, 0, 0));
    int top = static_cast<int>(SendMessage(Control(kFnListAll), LB_GETTOPINDEX, 0, 0));
    int h = static_cast<int>(SendMessage(Control(kFnListAll), LB_GETITEMHEIGHT, 0, 0));
    int x = list.left + 10;
    int y = list.top + 2 + (i - top) * h + h / 2;
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
    Settle();
    EXPECT_EQ(FunctionListWindow(), 0) << "a double click did not choose";
    EXPECT_EQ(EntryText(), "+2*@ROUND(x,n)");
    EXPECT_EQ(Selected(), "x");
    Abandon();
}

TEST_F(FunctionListTest, TheOwnListIsEditedBesideItAndKeptOnlyByOk) {
    Favourites({"SUM, 4940, 4950", "IF, 4945, 4952"});
    Open();
    EXPECT_EQ(ListItems(kFnListOwn), (std::vector<std::string>{"SUM", "IF"}));
    // ABS goes in after the chosen SUM, a separator after it; Avbryt
    // forgets both.
    Click(kFnListAdd);
    Click(kFnListSeparator);
    EXPECT_EQ(ListItems(kFnListOwn), (std::vector<std::string>{"SUM", "ABS", "----------------", "IF"}));
    Click(IDCANCEL);
    EXPECT_EQ(FunctionListWindow(), 0);
    EXPECT_FALSE(EditLineActive()) << "Avbryt wrote a function";
    EXPECT_EQ(Configured(), (std::vector<std::string>{"SUM, 4940, 4950", "IF, 4945, 4952"}));

    // Two separators in a row are kept as one, a removed item is gone, and
    // the short list offers the new one with its template.
    Open();
    ChooseByLetter("PI");
    Click(kFnListAdd);
    Click(kFnListSeparator);
    Click(kFnListSeparator);
    SendMessage(Control(kFnListOwn), LB_SETCURSEL, 0, 0);
    Click(kFnListRemove);
    EXPECT_EQ(ListItems(kFnListOwn),
              (std::vector<std::string>{"PI", "----------------", "----------------", "IF"}));
    Click(IDOK);
    int pi = FunctionKeywordFind("PI", 2);
    ASSERT_GE(pi, 0);
    EXPECT_EQ(Configured(), (std::vector<std::string>{"PI, " + std::to_string(kTextFunctionAbout + pi) + ", 0",
                                                      "-, 0, 0", "IF, 4945, 4952"}));
    // OK also wrote the function last chosen (PI, in the own list).
    EXPECT_EQ(EntryText(), "@PI");
    Abandon();
    ClickButton(kPanelButtonFunctions);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Ta med alle...", "-", "PI", "-", "IF"}));
    Press(VK_DOWN);
    EXPECT_EQ(FrameTitle(), "Tallet pi (3,14159...)");
}

TEST_F(FunctionListTest, F1SaysOnceThatHelpCannotBeShownAndTheDialogStaysForTheChoice) {
    Open();
    ChooseByLetter("SUM");
    testsupport::g_boxes.clear();
    Press(VK_F1);
    ASSERT_EQ(testsupport::g_boxes.size(), 1u);
    EXPECT_NE(testsupport::g_boxes[0].find("QZRW.HLP"), std::string::npos);
    ASSERT_NE(FunctionListWindow(), 0);
    EXPECT_EQ(Chosen(kFnListAll), "SUM");
    Press(VK_ESCAPE);
    EXPECT_EQ(FunctionListWindow(), 0);
    EXPECT_FALSE(EditLineActive());
    EXPECT_TRUE(IsWindowEnabled(GetParent(ControlPanelWindow())));
}

}  // namespace
