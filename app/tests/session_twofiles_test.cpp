// Files that refer to each other: a file saved and closed, the window then
// showing an untitled file, and a formula there that names the closed file;
// two windows whose pointers stand on the same cell, each showing its own
// cell's contents on the edit line.
#include "app/tests/session_steps.h"

#include "display/windows/sheetwin.h"
#include "frame/editline/editline.h"
#include "frame/panel/panel.h"

namespace {

struct TwoFiles : SessionSteps {
    static std::string Title() {
        SheetWindowRecord* r = WindowCurrent();
        return r != nullptr ? Text(r->window) : "";
    }
};

TEST_F(TwoFiles, AClosedFileLeavesAnUntitledWindowWhereAFormulaMayNameIt) {
    Entry("42");
    SaveAs("annen");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "ANNEN.CW4");
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    // The title follows at once, before the user presses another key.
    EXPECT_EQ(Title(), "Uten navn");
    EXPECT_EQ(At("A1"), "");

    // A reference into a closed file is a range of that file, written back
    // with its file and both corners.
    // Its value is read from the closed file, never from this file's A1.
    Entry("7");
    GoTo("B5");
    Entry("+<<ANNEN.CW4>>A1*2");
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("B5"), "F+<<ANNEN.CW4>>A:A1..A:A1*2=84");
    GoTo("B6");
    Entry("@SUM(<<ANNEN.CW4>>A1..A3)+1");
    EXPECT_EQ(At("B6"), "F@SUM(<<ANNEN.CW4>>A:A1..A:A3)+1=43");
    Shot("session_closed_link.png");
}

// Switching windows with the pointers on the same address: the edit line
// shows the contents of the window now in front, not of the one before.
TEST_F(TwoFiles, TheEditLineShowsTheCellOfTheWindowInFront) {
    Entry("400");
    SaveAs("priser");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    NewFile();
    Entry("+2*3");
    EXPECT_EQ(std::string(PanelContentsShown()), "2*3");
    Ctrl(VK_F6);
    ASSERT_EQ(Title(), "PRISER.CW4");
    EXPECT_EQ(std::string(PanelContentsShown()), "400");
    Ctrl(VK_F6);
    EXPECT_EQ(std::string(PanelContentsShown()), "2*3");
}

}  // namespace
