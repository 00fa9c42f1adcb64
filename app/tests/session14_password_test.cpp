// A file kept under a password has it taken off again: Fil > Lagre som
// shows "Med passord" set for it, and with the box cleared the file is
// saved without the password, so that it opens again without asking.
#include "app/tests/session11_steps.h"

namespace {

constexpr int kPasswordBox = 118;

struct PasswordOff : FileDialogSteps {};

TEST_F(PasswordOff, ClearingTheBoxSavesTheFileWithoutItsPassword) {
    const std::string secret = "Hemmelig7";
    Entry("41250");
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kPasswordBox), 0u) << "a file without a password";
    Type("lonn");
    Alt('P');
    Press(VK_RETURN);
    ASSERT_EQ(Caption(Dialog()), "Angi passord");
    Type(secret);
    Press(VK_TAB);
    Type(secret);
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // Lagre som shows the password the file is kept under; cleared, the
    // file goes without it.
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kPasswordBox), 1u) << "the file has a password";
    Shot("s14_password_box.png");
    Press(VK_END);
    Press(VK_BACK, 12);
    Type("apen");
    Alt('P');
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kPasswordBox), 0u);
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "APEN.CW4");
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    OpenTyped("apen");
    ASSERT_EQ(Dialog(), 0) << "opened without a password: " << Caption(Dialog());
    EXPECT_EQ(Title(), "APEN.CW4");
    EXPECT_EQ(At("A1"), "N41250");
    // The next Lagre som shows the box cleared.
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kPasswordBox), 0u);
    Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);

    // The first file still asks for its password.
    OpenTyped("lonn");
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(Caption(Dialog()), "Hent passord");
    Press(VK_ESCAPE);
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
}

}  // namespace
