// A link typed while the file it names is open: the price list saved and
// left open, a new file whose formula names it, the price changed in its
// own window, a row put above it, the file saved and closed. The formula
// keeps its file and the last value through a save, a close, a reopen and
// F9, and follows the price list again when that is opened beside it. And
// the values a closed link kept do not outlive the program: started again
// in the same process, a link reads its file afresh.
#include "app/tests/session_files_steps.h"

namespace {

struct LinkedWhileOpen : FileSessionSteps {};

TEST_F(LinkedWhileOpen, ALinkTypedWhileItsFileIsOpenOutlivesThatFile) {
    Entry("250");
    SaveAs("priser");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "PRISER.CW4");

    NewFile();
    const std::string untitled = Title();
    Entry("+<<PRISER.CW4>>A1*2");
    const std::string formula = "F+<<PRISER.CW4>>A:A1..A:A1*2";
    EXPECT_EQ(Here("0:0:0"), formula + "=500");

    // Changed in its own window while both are open, and a row put above
    // the price: the link follows both.
    SwitchTo("PRISER.CW4");
    Entry("300");
    Pick('R', 'S');
    ASSERT_NE(Page(), 0);
    Press(VK_RETURN);   // a row at the pointer
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(Here("0:0:1"), "N300");
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    SwitchTo(untitled);
    const std::string moved = "F+<<PRISER.CW4>>A:A2..A:A2*2";
    EXPECT_EQ(Here("0:0:0"), moved + "=600") << "read from the open file";
    SwitchTo("PRISER.CW4");
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), untitled);
    EXPECT_EQ(Here("0:0:0"), moved + "=600") << "the closed file's last value, through its link";
    Press(VK_F9);
    EXPECT_EQ(Here("0:0:0"), moved + "=600") << "read again from the closed file";
    Shot("s7_link_after_close.png");

    // Saved, closed and opened again: the file prefix was written.
    SaveCloseAndOpen("bruk");
    EXPECT_EQ(Title(), "BRUK.CW4");
    EXPECT_EQ(Here("0:0:0"), moved + "=600");
    Press(VK_F9);
    EXPECT_EQ(Here("0:0:0"), moved + "=600");

    // The price list opened beside it and changed: the link reads it again.
    OpenTyped("priser.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "PRISER.CW4");
    GoTo("A2");
    Entry("400");
    SwitchTo("BRUK.CW4");
    EXPECT_EQ(Here("0:0:0"), moved + "=800");
    Shot("s7_link_reopened.png");

    // Saved while the price list is open, the link is written as a link:
    // opened again beside the unsaved price list, it reads that.
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "PRISER.CW4");
    OpenTyped("bruk.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "BRUK.CW4");
    EXPECT_EQ(Here("0:0:0"), moved + "=800");
}

// The first run reads the closed price list into the link's kept values;
// the second changes the file and links to it again, which must read the
// change, not the first run's cells (whose memory went with that run).
TEST_F(LinkedWhileOpen, AStartAgainReadsALinkedFileAfresh) {
    Entry("250");
    SaveAs("priser");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    // Named with its drive: the second run starts in another directory.
    Entry("+<<D:\\PRISER.CW4>>A1*2");
    ASSERT_EQ(Here("0:0:0"), "F+<<D:\\PRISER.CW4>>A:A1..A:A1*2=500");

    StartAgain();
    OpenTyped("d:\\priser.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Here("0:0:0"), "N250");
    Entry("300");
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    Entry("+<<D:\\PRISER.CW4>>A1*2");
    EXPECT_EQ(Here("0:0:0"), "F+<<D:\\PRISER.CW4>>A:A1..A:A1*2=600");
}

}  // namespace
