// A part of a price list saved as a file of its own from Fil > Lagre som
// with Bare merket område and the block typed: the new file holds that
// block alone, counted from its first cell, with its formula; the open
// file keeps its name and its unsaved changes, and closing it still asks.
#include "app/tests/session11_steps.h"

namespace {

struct Extract : FileDialogSteps {};

TEST_F(Extract, TheMarkedBlockAloneGoesToTheNewFile) {
    Entry("Prisliste", VK_DOWN);
    GoTo("B2");
    Entry("Kaffe", VK_RIGHT);
    Entry("49.5", VK_DOWN);
    Entry("+C2*2", VK_LEFT);
    Entry("Te");
    GoTo("A9");
    Entry("Utenfor");
    SaveAs("priser");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    GoTo("C2");
    Entry("52");   // a change not saved yet

    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Type("kaffe");
    Alt('O');
    ASSERT_EQ(SendDlgItemMessage(dlg, 119, BM_GETCHECK, 0, 0), 1);
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 120)) << "the box leads to its field";
    Type("b2..c3");
    Shot("s11_extract_dialog.png");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "KAFFE.CW4")) << Listing();
    EXPECT_EQ(Title(), "PRISER.CW4") << "the open file keeps its name";
    EXPECT_EQ(Here("0:2:1"), "N52");

    // Closing still asks about the change; Nei keeps the saved list.
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N'});
    FileMenuPick('K');
    EXPECT_EQ(UserMessageBoxes().size(), 1u) << "the open file's change is not saved by the extract";
    OpenTyped("kaffe");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    using M = std::map<std::string, std::string>;
    EXPECT_EQ(Current(), (M{{"0:0:0", "L'Kaffe"}, {"0:1:0", "N52"}, {"0:0:1", "L'Te"}, {"0:1:1", "F+B1*2=104"}}))
        << "the block alone, from A1, its formula following it";
    OpenTyped("priser");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:2:1"), "N49.5");
    EXPECT_EQ(Here("0:0:8"), "L'Utenfor");
}

}  // namespace
