// The control panel's bitmap buttons on the running program, used with the
// mouse as a user does: cancel and confirm appear while an entry is typed
// and end it; the list buttons stand beside the indicator box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/editline/editline.h"
#include "frame/panel/panel.h"
#include "frame/panel/tests/panel_fixture.h"
#include "model/cells/entry.h"

namespace {

class PanelButtonsTest : public testsupport::PanelMouseTest {
protected:
    // Pixels of a colour family in r: red (cancel's cross), green
    // (confirm's tick), ink of a picture (neither the face's grey nor white).
    static int Count(RECT r, bool (*want)(uint32_t)) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) n += want(HeadlessPixel(x, y));
        }
        return n;
    }
    static int R(uint32_t p) { return (p >> 16) & 0xFF; }
    static int G(uint32_t p) { return (p >> 8) & 0xFF; }
    static int B(uint32_t p) { return p & 0xFF; }
    static bool Red(uint32_t p) { return R(p) > 200 && G(p) < 60 && B(p) < 60; }
    static bool Green(uint32_t p) { return G(p) > 100 && R(p) < 60 && B(p) < 60; }
    static bool Ink(uint32_t p) {
        bool face = R(p) == 192 && G(p) == 192 && B(p) == 192;
        bool white = R(p) == 255 && G(p) == 255 && B(p) == 255;
        return !face && !white;
    }
};

TEST_F(PanelButtonsTest, TheListButtonsStandReadyAndCancelAndConfirmWaitForAnEntry) {
    for (uint16_t id : {kPanelButtonNavigator, kPanelButtonFunctions}) {
        HWND w = PanelButtonWindow(id);
        EXPECT_TRUE(IsWindowVisible(w)) << id;
        EXPECT_TRUE(IsWindowEnabled(w)) << id;
        EXPECT_GT(Count(Button(id), Ink), 10) << "button " << id << " shows no picture";
    }
    for (uint16_t id : {kPanelButtonCancel, kPanelButtonConfirm}) {
        EXPECT_FALSE(IsWindowVisible(PanelButtonWindow(id))) << id << " shows with no entry";
    }
    RECT both = Button(kPanelButtonCancel);
    both.right = Button(kPanelButtonConfirm).right;
    EXPECT_EQ(Count(both, Red) + Count(both, Green), 0);

    Type("12");
    EXPECT_TRUE(IsWindowVisible(PanelButtonWindow(kPanelButtonCancel)));
    EXPECT_TRUE(IsWindowVisible(PanelButtonWindow(kPanelButtonConfirm)));
    EXPECT_GT(Count(Button(kPanelButtonCancel), Red), 5) << "no cross on the cancel button";
    EXPECT_GT(Count(Button(kPanelButtonConfirm), Green), 5) << "no tick on the confirm button";
    for (uint16_t id : {kPanelButtonNavigator, kPanelButtonFunctions}) {
        EXPECT_GT(Count(Button(id), Ink), 10) << "the panel painted over button " << id;
    }
    // The buttons sit in a row between the indicator box and the edit line.
    EXPECT_LT(Button(kPanelButtonNavigator).right, Button(kPanelButtonFunctions).left + 1);
    EXPECT_EQ(Button(kPanelButtonCancel).left, Button(kPanelButtonFunctions).right - 1);
    EXPECT_EQ(Button(kPanelButtonConfirm).left, Button(kPanelButtonCancel).right - 1);
    EXPECT_LE(Button(kPanelButtonConfirm).right, ScreenRect(PanelEditWindow()).left);
}

TEST_F(PanelButtonsTest, ConfirmStoresTheTypedEntryAndTheNextKeysStillReachTheSheet) {
    Type("12");
    ClickButton(kPanelButtonConfirm);
    EXPECT_FALSE(EditLineActive());
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v)) << "confirm stored nothing";
    EXPECT_EQ(v, 12);
    EXPECT_FALSE(IsWindowVisible(PanelButtonWindow(kPanelButtonConfirm)));
    EXPECT_NE(GetFocus(), PanelButtonWindow(kPanelButtonConfirm)) << "the button kept the focus";
    // Typing goes on in the sheet, not into the button.
    Type("5");
    ASSERT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "5");
}

TEST_F(PanelButtonsTest, CancelEndsTheEntryInOnePressWithoutStoringIt) {
    struct Case {
        const char* name;
        bool editExisting;  // F2 on a stored 7, then typed on
    };
    const Case cases[] = {{"a new entry", false}, {"an edited cell", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type("7");
        Press(VK_RETURN);
        if (c.editExisting) Press(VK_F2);
        Type("3");
        ASSERT_TRUE(EditLineActive());
        ClickButton(kPanelButtonCancel);
        EXPECT_FALSE(EditLineActive()) << "the entry is still open";
        long double v = 0;
        ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
        EXPECT_EQ(v, 7) << "cancel changed the cell";
        EXPECT_FALSE(IsWindowVisible(PanelButtonWindow(kPanelButtonCancel)));
    }
}

TEST_F(PanelButtonsTest, HiddenButtonsDoNothingWithoutAnEntry) {
    Type("4");
    Press(VK_RETURN);
    HWND before = GetFocus();
    // Where confirm sits while hidden, a click reaches the panel only.
    RECT confirm = Button(kPanelButtonConfirm);
    ClickAt((confirm.left + confirm.right) / 2, (confirm.top + confirm.bottom) / 2);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(GetFocus(), before);
}

TEST_F(PanelButtonsTest, AClickIntoTheEditLineStartsAnEntryWithoutTheButtons) {
    Type("4");
    Press(VK_RETURN);
    RECT line = ScreenRect(PanelEditWindow());
    ClickAt(line.left + 20, line.top + 5);
    ASSERT_TRUE(EditLineActive());
    EXPECT_FALSE(IsWindowVisible(PanelButtonWindow(kPanelButtonConfirm)));
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Type("1");
    EXPECT_TRUE(IsWindowVisible(PanelButtonWindow(kPanelButtonConfirm))) << "a typed entry after it has no buttons";
}

}  // namespace
