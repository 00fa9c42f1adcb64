// Fil > Beskytt on the running program: the current file sealed with a
// typed password, its cells refusing entry while it is sealed, and the seal
// lifted only with the same password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "commands/glue/tests/page_fixture.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"

namespace {

struct SealPage : pagetest::PageTest {
    // Types the password and ends the page with the button of the given id.
    void Seal(const std::string& password, int button) {
        HWND dialog = Open(529, "FB");
        ASSERT_NE(dialog, 0);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
        Type(password);
        if (button == IDOK) {
            Press(VK_RETURN);
        } else {
            Click(dialog, button);
        }
        EXPECT_TRUE(Closed());
    }
    static bool Sealed() { return FileIsLocked(FileCurrent()); }
    // Types into A1 from the worksheet, as a user would.
    void TypeIntoA1(const std::string& text) {
        Press(VK_HOME);
        Type(text);
        Press(VK_RETURN);
    }
    // The texts of the error box that is up, which Enter then closes;
    // empty when no box is up.
    std::string ErrorShown() {
        HWND box = GetActiveWindow();
        if (box == 0 || box == frame || box == PageWindow(529)) return std::string();
        std::string texts;
        for (HWND w = GetWindow(box, GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) texts += Text(w) + "|";
        Press(VK_RETURN);
        return texts;
    }
    // Seals or unseals where an error is expected: the error's text.
    std::string SealRefused(const std::string& password, int button) {
        HWND dialog = Open(529, "FB");
        Type(password);
        if (button == IDOK) {
            Press(VK_RETURN);
        } else {
            Click(dialog, button);
        }
        std::string shown = ErrorShown();
        EXPECT_TRUE(Closed());
        return shown;
    }
};

}  // namespace

TEST_F(SealPage, ThePasswordIsTypedHidden) {
    HWND dialog = Open(529, "FB");
    EXPECT_EQ(Text(dialog), "Beskytt");
    EXPECT_NE(GetWindowLong(GetDlgItem(dialog, 101), GWL_STYLE) & ES_PASSWORD, 0);
    Screenshot("seal_page.png");
    Press(VK_ESCAPE);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(Sealed());
}

TEST_F(SealPage, AFileSealedWithAPasswordOpensAgainOnlyWithIt) {
    using ::testing::HasSubstr;
    TypeIntoA1("1");
    ASSERT_EQ(At("A1"), "N1");

    EXPECT_THAT(SealRefused("abcdefghijklmnop", IDOK), HasSubstr("for langt"));
    EXPECT_FALSE(Sealed()) << "a password of 16 characters is too long";

    Seal("hemmelig", IDOK);
    EXPECT_TRUE(Sealed());
    TypeIntoA1("2");
    ErrorShown();
    Press(VK_ESCAPE);
    EXPECT_EQ(At("A1"), "N1") << "a protected cell of a sealed file refuses typing";

    EXPECT_THAT(SealRefused("hemmelig", IDOK), HasSubstr("allerede forseglet"));
    EXPECT_THAT(SealRefused("feil", 104), HasSubstr("Feil passord"));
    EXPECT_TRUE(Sealed()) << "a wrong password leaves the seal";

    Seal("hemmelig", 104);
    EXPECT_FALSE(Sealed());
    TypeIntoA1("3");
    EXPECT_EQ(At("A1"), "N3") << "the sheets are open for entry again";

    EXPECT_THAT(SealRefused("hemmelig", 104), HasSubstr("ikke forseglet"));
}

TEST_F(SealPage, TheKeepCheckLeavesTheSheetsProtectedWhenTheSealIsLifted) {
    TypeIntoA1("1");
    for (int button : {IDOK, 104}) {
        HWND dialog = Open(529, "FB");
        Type("pw");
        Alt('B');   // the letter checks the box
        EXPECT_EQ(SendDlgItemMessage(dialog, 110, BM_GETCHECK, 0, 0), 1);
        if (button == IDOK) {
            Press(VK_RETURN);
        } else {
            Click(dialog, button);
        }
        EXPECT_TRUE(Closed());
    }
    EXPECT_FALSE(Sealed());
    TypeIntoA1("2");
    ErrorShown();
    Press(VK_ESCAPE);
    EXPECT_EQ(At("A1"), "N1");
}
