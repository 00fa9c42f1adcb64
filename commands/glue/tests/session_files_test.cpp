// Sessions around files and the ways out: a sheet with a wider column and a
// range name saved under a name, closed and opened again from the Fil
// menu's recent files; ending with Alt+F4 while a change is unsaved.
#include "commands/glue/tests/session_fixture.h"

#include "display/windows/sheetwin.h"
#include "model/names/rangenames.h"
#include "model/views/collayout.h"

namespace {

struct Files : Session {
    static std::string Title() {
        SheetWindowRecord* r = WindowCurrent();
        return r != nullptr ? Text(r->window) : "";
    }
    static int Width(const char* cell) {
        ColumnLayout v;
        CellAddr a = testsupport::CellAt(cell);
        return ColumnLayoutOf(0, AddrSheet(a), &v) && v.widths != nullptr ? v.widths[AddrColumn(a)] : -1;
    }
};

TEST_F(Files, WhatWasSavedComesBackFromTheRecentFiles) {
    Entry("Reise", VK_RIGHT);
    Entry("1300", VK_DOWN);
    Entry("2200", VK_DOWN);
    Entry("@SUM(B1..B2)");
    Pick('S', 'K');   // Stil > Kolonnebredde
    Type("15");
    Press(VK_TAB);
    Type("a1");
    Press(VK_RETURN);
    Pick('O', 'N');   // Område > Navn
    Type("reiser");
    Press(VK_TAB);
    Type("b1..b2");
    Press(VK_RETURN);
    ASSERT_EQ(Width("A1"), 15);
    // A formula over exactly the named range reads with the name.
    EXPECT_EQ(At("B3"), "F@SUM(REISER)=3500");

    SaveAs("reise");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_NE(Listing().find("REISE."), std::string::npos) << Listing();
    EXPECT_EQ(Title().substr(0, 6), "REISE.") << "the window is named after the file";
    FileMenuPick('K');   // Lukk: saved, nothing is asked
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(At("A1"), "") << "the file went";
    EXPECT_EQ(Title(), "Uten navn");

    FileMenuPick('1');
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "L'Reise");
    EXPECT_EQ(At("B3"), "F@SUM(REISER)=3500");
    EXPECT_EQ(Width("A1"), 15);
    EXPECT_NE(RangeNameFind("REISER", FileCurrent()), 0u);
    EXPECT_EQ(Title().substr(0, 6), "REISE.");
    Shot("session_reopened.png");
}

TEST_F(Files, AltF4WithAnUnsavedChangeAsksAndCancelStays) {
    Entry("42");
    size_t asked = UserMessageBoxes().size();
    main.KeyDown(VK_MENU);
    main.PressKey(VK_F4);
    main.KeyUp(VK_MENU);
    ASSERT_EQ(UserMessageBoxes().size(), asked + 1) << "closing asks about the change";
    Shot("session_altf4.png");
    Press(VK_ESCAPE);
    EXPECT_TRUE(main.Running()) << "Cancel keeps the program";
    EXPECT_EQ(At("A1"), "N42");

    main.KeyDown(VK_MENU);
    main.PressKey(VK_F4);
    main.KeyUp(VK_MENU);
    DropChanges();
    EXPECT_TRUE(main.Ended());
}

}  // namespace
