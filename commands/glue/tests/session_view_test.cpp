// The Vis menu as a user works it: titles frozen above and left of the
// pointer, which then holds the pointer out of them, and the window split
// in two where the pointer stands.
#include "commands/glue/tests/session_fixture.h"

#include "display/state/state.h"

namespace {

struct ViewMenu : Session {
    HWND Page() {
        HWND w = GetActiveWindow();
        return w != frame ? w : 0;
    }
    // C4 by the arrows, the window still showing A1 top left.
    void ToC4() {
        Press(VK_HOME);
        Press(VK_RIGHT, 2);
        Press(VK_DOWN, 3);
    }
};

TEST_F(ViewMenu, FrozenTitlesKeepThePointerOutOfThem) {
    Entry("Kvartal");
    ToC4();
    Pick('V', 'F');   // Frys titler
    HWND page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(Text(page), "Frys titler");
    Press(VK_RETURN);   // both rows and columns
    EXPECT_EQ(Page(), 0);
    Press(VK_HOME);
    EXPECT_TRUE(Pointer("C4")) << "Home goes to the first cell below and right of the titles";
    Press(VK_UP);
    Press(VK_LEFT);
    EXPECT_TRUE(Pointer("C4"));
    Press(VK_NEXT);
    Shot("session_titles.png");

    PickById('V', 581);   // Opphev titler
    Press(VK_HOME);
    EXPECT_TRUE(Pointer("A1"));
}

TEST_F(ViewMenu, TheWindowSplitsInTwoWhereThePointerStands) {
    ToC4();
    PickById('V', 582);   // Del
    HWND page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(Text(page), "Del");
    Press(VK_RETURN);   // one above the other
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(DisplayStateLive().paneCount, 2);
    Shot("session_split.png");

    PickById('V', 583);   // Opphev deling
    EXPECT_EQ(DisplayStateLive().paneCount, 1);

    // Perspective: three sheets one behind the other.
    PickById('V', 582);
    Alt('P');
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(DisplayStateLive().paneCount, 3);
    Shot("session_perspective.png");
    PickById('V', 583);
    EXPECT_EQ(DisplayStateLive().paneCount, 1);
}

}  // namespace
