// A wage sheet kept under a password: saved with Fil > Lagre som and Med
// passord, the two typings of the password told apart when they differ, a
// cancelled password leading back to the name; opened again from the
// recent files with a cancel, which is told, and from the open dialog with
// a cancel, a wrong password and the right one; changed and saved with Fil
// > Lagre, which keeps the password. The password is never drawn on the
// screen, and neither the settings nor the file hold it as typed.
#include "app/tests/session11_steps.h"

#include <cstdlib>

namespace {

struct Password : FileDialogSteps {
    // The pixels of a control of the page that waits.
    std::vector<uint32_t> ControlPixels(HWND dlg, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dlg, id), &r);
        UserFlushScreen();
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) out.push_back(main.Pixel(x, y));
        }
        return out;
    }
    // Every file below a folder that holds a text.
    static std::vector<std::string> Holding(const std::filesystem::path& folder, const std::string& text) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (bytes.find(text) != std::string::npos) out.push_back(e.path().string());
        }
        return out;
    }
    void SaveAsWithPassword(const std::string& name) {
        FileMenuPick('M');
        ASSERT_NE(Dialog(), 0);
        Type(name);
        Alt('P');
        Press(VK_RETURN);
    }
};

TEST_F(Password, KeptThroughSavesNeverShownNorWrittenAsTyped) {
    const std::string secret = "Hemmelig7";
    Entry("L\xF8nn", VK_RIGHT);
    Entry("41250");

    // The two typings differ: told, and asked again.
    SaveAsWithPassword("lonn");
    HWND set = Dialog();
    ASSERT_NE(set, 0);
    ASSERT_EQ(Caption(set), "Angi passord");
    Type("abcd");
    std::vector<uint32_t> shownAbcd = ControlPixels(set, 144);
    Press(VK_BACK, 4);
    std::vector<uint32_t> shownEmpty = ControlPixels(set, 144);
    Type("wxyz");
    EXPECT_EQ(ControlPixels(set, 144), shownAbcd) << "the letters are drawn as the same marks";
    EXPECT_NE(shownAbcd, shownEmpty) << "a mark shows for each letter";
    Press(VK_BACK, 4);
    Type(secret);
    Press(VK_TAB);
    Type("Hemmelig8");
    Shot("s11_password_typed.png");
    Press(VK_RETURN);
    std::string told = ErrorBoxText();
    EXPECT_NE(told.find("ikke like"), std::string::npos) << told;
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), set) << "the page stays for the password again";

    // Avbryt leads back to the name, and nothing is written.
    Press(VK_ESCAPE);
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(Caption(Dialog()), "Lagre som") << "a cancelled password goes back to the name";
    Press(VK_ESCAPE);
    ASSERT_EQ(Dialog(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "LONN.CW4")) << Listing();
    EXPECT_EQ(Title(), "Uten navn");

    SaveAsWithPassword("lonn");
    ASSERT_EQ(Caption(Dialog()), "Angi passord");
    Type(secret);
    Press(VK_TAB);
    Type(secret);
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "LONN.CW4")) << Listing();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // Opened again from the Fil menu's recent files: Avbryt is told, and
    // the file stays closed; from the open dialog, Avbryt leads back to it.
    FileMenuPick('1');
    HWND get = Dialog();
    ASSERT_NE(get, 0);
    ASSERT_EQ(Caption(get), "Hent passord");
    EXPECT_NE(FieldText(get, 150).find("LONN.CW4"), std::string::npos) << FieldText(get, 150);
    Press(VK_ESCAPE);
    told = ErrorBoxText();
    Shot("s11_password_cancelled.png");
    EXPECT_NE(told.find("LONN.CW4"), std::string::npos) << "a cancelled password is told: " << told;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Title(), "Uten navn");
    OpenTyped("lonn");
    ASSERT_EQ(Caption(Dialog()), "Hent passord");
    Press(VK_ESCAPE);
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(Caption(Dialog()), "\xC5pne fil");
    Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Title(), "Uten navn");

    OpenTyped("lonn");
    ASSERT_EQ(Caption(Dialog()), "Hent passord");
    Type("hemmelig7");
    Press(VK_RETURN);
    told = ErrorBoxText();
    EXPECT_NE(told.find("Feil passord"), std::string::npos) << "the case of a letter counts: " << told;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(Title(), "Uten navn");

    OpenTyped("lonn");
    ASSERT_EQ(Caption(Dialog()), "Hent passord");
    Type(secret);
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "LONN.CW4");
    EXPECT_EQ(At("B1"), "N41250");

    // Changed and saved in place: the password stays with the file.
    Entry("43000");
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("lonn");
    ASSERT_NE(Dialog(), 0) << "the saved file still asks for its password";
    ASSERT_EQ(Caption(Dialog()), "Hent passord");
    Type(secret);
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B1"), "N43000");

    // Nowhere as typed: not in the file, not in the settings the program
    // leaves when it ends.
    StartAgain();
    EXPECT_EQ(Holding(root, secret), std::vector<std::string>{});
    EXPECT_EQ(Holding(std::getenv("CALCORA_HOME"), secret), std::vector<std::string>{});
}

}  // namespace
