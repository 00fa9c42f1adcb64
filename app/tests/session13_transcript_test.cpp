// The transcript window as a user meets it: lines played from it go on
// after a command that waits for its page (nothing but the page's own
// resume drives them then); while it is current its own menu bar answers
// Alt+T and a click on Transkript, and Utfør plays the selected lines; a
// click on a sheet cell, or hiding the transcript, gives the sheet the keys
// again.
#include <algorithm>
#include <cstring>
#include <string>

#include "testsupport/menubar.h"
#include "app/tests/session13_steps.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"

namespace {

constexpr UINT kPlayBack = 675;   // Transkript > Utfør

struct TranscriptPlay : MacroSteps<SessionSteps> {};

TEST_F(TranscriptPlay, LinesPlayOnAfterAPageCommand) {
    TranscriptDestroy();
    TranscriptWindowDestroy();
    Transcript().text = "{SETT-INN \"Nytt ark\";1;A1}\r\n{MERK-NED 3}\r\n{LA B1;1}";
    GoTo("A1");
    RunTranscript();
    for (int i = 0; i < 50 && g_macroState.running; ++i) {
        HeadlessAdvanceTime(10);
        main.RunUntilIdle();
    }
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(At("B1"), "N1") << "the last line ran";
    EXPECT_EQ(SheetCount(), 2);
}

struct TranscriptMenus : MacroSteps<SessionSteps> {
    // The transcript shown holding the lines, all of them selected, with
    // the keyboard in its control.
    void ShowSelected(const std::string& text) {
        TranscriptDestroy();
        TranscriptWindowDestroy();
        Transcript().text = text;
        PickNested('E', 'M', 'V');
        HWND control = TranscriptControlWindow();
        ASSERT_NE(control, 0);
        RECT r{};
        GetWindowRect(control, &r);
        main.Click(r.left + 20, r.top + 8);
        ASSERT_EQ(GetFocus(), control);
        Ctrl(VK_HOME);
        main.KeyDown(VK_CONTROL);
        Shift(VK_END);
        main.KeyUp(VK_CONTROL);
    }
    // Alt and the letter of the bar's popup; the popup shown, 0 when none.
    HWND OpenByKeys(char letter) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(letter), static_cast<uint8_t>(letter | 0x20));
        return UserMenuActive() ? FindVisible(0, "#32768") : 0;
    }
    // Lines played from the transcript run to their end.
    void Played() {
        for (int i = 0; i < 50 && g_macroState.running; ++i) {
            HeadlessAdvanceTime(10);
            main.RunUntilIdle();
        }
        EXPECT_EQ(g_macroState.running, 0);
    }
};

TEST_F(TranscriptMenus, AltTOpensTranskriptAndUtforPlaysTheSelection) {
    ShowSelected("{LA B1;7}");
    HWND popup = OpenByKeys('T');
    ASSERT_NE(popup, 0) << "Alt+T opens a popup";
    Shot("transcript_menu_keys.png");
    HMENU menu = BarPopup('T');
    ASSERT_NE(menu, 0);
    EXPECT_NE(GetMenuState(menu, kPlayBack, MF_BYCOMMAND), static_cast<UINT>(-1)) << "Utfør is on the open popup";
    main.PressKey('U', 'u');
    Settle();
    Played();
    EXPECT_EQ(At("B1"), "N7");
}

TEST_F(TranscriptMenus, AClickOnTranskriptThenOnUtforPlaysTheSelection) {
    ShowSelected("{LA C2;9}");
    // Where Transkript stands on the bar: its popup opens under it.
    HWND popup = OpenByKeys('T');
    ASSERT_NE(popup, 0);
    RECT pr{};
    GetWindowRect(popup, &pr);
    Press(VK_ESCAPE, 2);
    ASSERT_FALSE(UserMenuActive());
    const int barY = MenuBarPointOnScreen(frame, 0).y;
    main.Click(pr.left + 10, barY);
    ASSERT_TRUE(UserMenuActive());
    popup = FindVisible(0, "#32768");
    ASSERT_NE(popup, 0);
    Shot("transcript_menu_mouse.png");
    HMENU menu = BarPopup('T');
    ASSERT_NE(menu, 0) << "the bar still shows Transkript";
    RECT item = ItemRect(popup, menu, kPlayBack);
    main.Click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ASSERT_FALSE(UserMenuActive());
    Settle();
    Played();
    EXPECT_EQ(At("C2"), "N9");
}

TEST_F(TranscriptMenus, AClickOnACellAfterTheTranscriptGivesTheSheetTheKeys) {
    struct Way {
        const char* what;
        bool byBar;
    };
    const Way ways[] = {{"Utfør from the quick menu", false}, {"Utfør from the bar by Alt+T", true}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.byBar) {
            ShowSelected("{LA B1;7}");
            ASSERT_NE(OpenByKeys('T'), 0);
            main.PressKey('U', 'u');
            Settle();
        } else {
            TranscriptDestroy();
            TranscriptWindowDestroy();
            Transcript().text = "{LA B1;7}";
            RunTranscript();
        }
        Played();
        ASSERT_EQ(At("B1"), "N7");

        ClickCell("B1");
        EXPECT_NE(GetFocus(), TranscriptControlWindow());
        Press(VK_DELETE);
        EXPECT_EQ(At("B1"), "") << "Delete clears the clicked cell";
        ClickCell("D4");
        Entry("abc");
        EXPECT_EQ(At("D4"), "L'abc") << "typed letters land in the clicked cell";
        Shot("transcript_then_sheet.png");
        EXPECT_EQ(Transcript().text, "{LA B1;7}") << "nothing typed went into the transcript";
        HideTranscript();
    }
}

TEST_F(TranscriptMenus, HidingTheTranscriptGivesTheSheetTheKeys) {
    ShowSelected("{LA B1;7}");
    HideTranscript();
    EXPECT_FALSE(IsWindowVisible(GetParent(TranscriptControlWindow())));
    Entry("xyz");
    EXPECT_EQ(At("A1"), "L'xyz");
    EXPECT_EQ(Transcript().text, "{LA B1;7}");
}

}  // namespace
