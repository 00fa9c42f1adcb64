// Every file a user creates or opens gets its own window, made current and
// titled with the file's name; what is typed goes into the file of the
// current window, the Vindu menu lists each window once, a switch of
// windows (from that menu or with Ctrl+F6) switches the file typed into,
// and closing a file closes its window.
#include "app/tests/session_steps.h"

#include "display/windows/records.h"

namespace {

struct FileWindows : SessionSteps {
    static std::string Title() {
        SheetWindowRecord* r = WindowCurrent();
        return r != nullptr ? Text(r->window) : "";
    }
    // The window entries the Vindu menu lists, as the menu shows them.
    std::vector<std::string> WindowMenuEntries() {
        // The bar shows only some of its popups: V&indu is found by its name.
        HMENU bar = GetMenu(frame);
        HMENU menu = 0;
        for (int i = 0; i < GetMenuItemCount(bar) && menu == 0; ++i) {
            char text[64] = {};
            GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            if (std::string(text) == "V&indu") menu = GetSubMenu(bar, i);
        }
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[128] = {};
            GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
            std::string t = text;
            // MDI entries read "&1 title".
            if (t.size() > 3 && t[0] == '&' && t[1] >= '1' && t[1] <= '9' && t[2] == ' ') out.push_back(t.substr(3));
        }
        return out;
    }
    // Fil > Ny: the page offers the templates with a plain worksheet
    // chosen; Enter makes the new worksheet.
    void NewFile(const char* shot = nullptr) {
        FileMenuPick('N');
        HWND page = Dialog();
        ASSERT_NE(page, 0);
        EXPECT_EQ(Text(page), "Ny fil");
        if (shot) Shot(shot);
        Press(VK_RETURN);
    }
    // A first file saved as ANNEN.CW4 holding 42 in A1.
    void FirstFileSaved() {
        Entry("42");
        SaveAs("annen");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        ASSERT_EQ(Title(), "ANNEN.CW4");
    }
};

TEST_F(FileWindows, FilNyOpensAWindowOnTheNewFileWhereTypingGoes) {
    FirstFileSaved();
    SheetWindowRecord* first = WindowCurrent();
    NewFile("new_file_page.png");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), 2);
    ASSERT_NE(WindowCurrent(), first);
    EXPECT_EQ(SheetWindowCount(), 2);
    EXPECT_NE(Text(WindowCurrent()->window), "ANNEN.CW4");
    EXPECT_EQ(FileCurrent(), FileNumberAt(1));
    Entry("7");
    EXPECT_EQ(At("B:A1"), "N7");
    EXPECT_EQ(At("A1"), "N42");
    EXPECT_TRUE(Pointer("B:A1"));

    std::vector<std::string> entries = WindowMenuEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0], entries[1]);
    Shot("windows_new_file.png");
}

TEST_F(FileWindows, FilApneOfASecondFileOpensItsOwnWindow) {
    // A second file saved and closed, then the first one made.
    Entry("5");
    SaveAs("andre");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    NewFile();
    ASSERT_EQ(FileCount(), 2);
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), 1);
    EXPECT_EQ(SheetWindowCount(), 1) << "the closed file's window went with it";
    Entry("42");
    SaveAs("annen");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    OpenTyped("andre");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), 2);
    EXPECT_EQ(SheetWindowCount(), 2);
    EXPECT_EQ(Title(), "ANDRE.CW4");
    // The opened file shows its own first sheet.
    EXPECT_EQ(At("B:A1"), "N5");
    EXPECT_TRUE(Pointer("B:A1"));
    Press(VK_DOWN);
    Entry("8");
    EXPECT_EQ(At("B:A2"), "N8");
    EXPECT_EQ(At("A2"), "");

    std::vector<std::string> entries = WindowMenuEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0], entries[1]);
}

TEST_F(FileWindows, SwitchingWindowsSwitchesTheFileTypedInto) {
    FirstFileSaved();
    NewFile();
    ASSERT_EQ(FileCount(), 2);
    SheetWindowRecord* second = WindowCurrent();

    // Ctrl+F6 goes to the other window and its file.
    Ctrl(VK_F6);
    ASSERT_NE(WindowCurrent(), second);
    EXPECT_EQ(Title(), "ANNEN.CW4");
    EXPECT_EQ(FileCurrent(), FileNumberAt(0));
    GoTo("C3");
    Entry("1");
    EXPECT_EQ(At("A:C3"), "N1");
    EXPECT_EQ(At("B:C3"), "");

    // The Vindu menu's entry of the new file goes back to it.
    std::vector<std::string> entries = WindowMenuEntries();
    ASSERT_EQ(entries.size(), 2u);
    int other = entries[0] == "ANNEN.CW4" ? 2 : 1;
    Pick('I', static_cast<char>('0' + other));
    EXPECT_EQ(WindowCurrent(), second);
    EXPECT_EQ(FileCurrent(), FileNumberAt(1));
    Entry("2");
    EXPECT_EQ(At("B:A1"), "N2");
}

TEST_F(FileWindows, ClosingAFileClosesItsWindowAndTheOtherFileTakesTheKeys) {
    FirstFileSaved();
    NewFile();
    ASSERT_EQ(FileCount(), 2);
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), 1);
    EXPECT_EQ(SheetWindowCount(), 1);
    EXPECT_EQ(Title(), "ANNEN.CW4");
    EXPECT_EQ(WindowMenuEntries().size(), 1u);
    Press(VK_DOWN);
    Entry("3");
    EXPECT_EQ(At("A2"), "N3");
    EXPECT_EQ(At("A1"), "N42");
}

}  // namespace
