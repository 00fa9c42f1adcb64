// Copy, cut, paste and undo as a user gives them: cells typed, a range
// selected with Shift and the arrows, Ctrl+C, Ctrl+X and Ctrl+V, the Edit
// menu's items, Ctrl+Z.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "exchange/clip/clip.h"

namespace {

struct ClipKeys : FileMenu {
    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClipReset();
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    void TearDown() override {
        FileMenu::TearDown();
        ClipReset();
    }
    void Ctrl(uint16_t key) {
        main.KeyDown(VK_CONTROL);
        main.PressKey(key);
        main.KeyUp(VK_CONTROL);
    }
    void Shift(uint16_t key) {
        main.KeyDown(VK_SHIFT);
        main.PressKey(key);
        main.KeyUp(VK_SHIFT);
    }
    // A popup of the menu bar by its letter, then its item's.
    void Pick(char popup, char item) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(popup), static_cast<uint8_t>(popup - 'A' + 'a'));
        main.PressKey(static_cast<uint16_t>(item), static_cast<uint8_t>(item - 'A' + 'a'));
    }
};

TEST_F(ClipKeys, ASelectionIsCopiedAndPastedWithTheKeysAndTakenBackWithUndo) {
    TypeValues();   // A1 12, A2 +A1*2
    main.PressKey(VK_HOME);
    Shift(VK_DOWN);
    Ctrl('C');
    main.RunUntilIdle();
    // The pointer stands on A2, where Shift+Down took it: the paste goes
    // to C2.
    main.PressKey(VK_RIGHT);
    main.PressKey(VK_RIGHT);
    Ctrl('V');
    main.RunUntilIdle();
    std::map<std::string, std::string> pasted = Typed();
    pasted["0:2:1"] = "N12";
    pasted["0:2:2"] = "F+C2*2=24";
    EXPECT_EQ(Current(), pasted);

    Ctrl('Z');
    main.RunUntilIdle();
    EXPECT_EQ(Current(), Typed());
}

TEST_F(ClipKeys, CutAndPasteFromTheEditMenuMoveTheCell) {
    TypeValues();   // A1 12, A2 +A1*2
    main.PressKey(VK_HOME);
    Pick('R', 'U');   // Rediger > Klipp ut
    main.RunUntilIdle();
    main.PressKey(VK_RIGHT);
    Pick('R', 'L');   // Rediger > Lim inn
    main.RunUntilIdle();
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:1:0", "N12"}, {"0:0:1", "F+B1*2=24"}}));
}

}  // namespace
