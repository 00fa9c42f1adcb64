// The control panel and the in-cell window while a user types an order
// line: a formula half typed shows in both places at once (looked at in a
// screenshot) with the panel's box naming the cell; the mouse puts the
// cursor into the edit line at the start, the end and the middle of the
// text; the panel's confirm and cancel buttons end the entry as Enter and
// Escape do; a click into the edit line at ready edits the pointer's cell
// where it was clicked; a right-aligned label is edited over its own cell;
// a click into the in-cell window moves the cursor there as well, and a
// double click selects a word for the typing to replace.
#include <cstdlib>
#include <string>

#include "app/tests/session10_steps.h"
#include "frame/panel/panel.h"

namespace {

struct PanelSession : SheetSteps {
    static RECT ScreenRectOf(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    void ClickIn(HWND w, int dx) {
        RECT r = ScreenRectOf(w);
        main.Click(dx >= 0 ? r.left + dx : r.right + dx, (r.top + r.bottom) / 2);
    }
    void ClickButton(uint16_t id) {
        HWND b = PanelButtonWindow(id);
        ASSERT_NE(b, 0);
        ASSERT_TRUE(IsWindowVisible(b)) << id;
        ClickIn(b, (ScreenRectOf(b).right - ScreenRectOf(b).left) / 2);
    }
    int DarkIn(RECT r) {
        UserFlushScreen();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                uint32_t p = main.Pixel(x, y);
                n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
            }
        }
        return n;
    }
};

TEST_F(PanelSession, AnOrderLineTypedWithThePanelAndTheMouse) {
    Entry("Vare", VK_RIGHT);
    Entry("\"Antall", VK_RIGHT);
    Entry("\"Pris", VK_RIGHT);
    Entry("\"Sum");
    GoTo("A2");
    Entry("Epler", VK_RIGHT);
    Entry("12", VK_RIGHT);
    Entry("8.5", VK_RIGHT);

    // Half typed: the panel and the in-cell window show the same text, and
    // the box names the cell being typed.
    Type("+B2*C");
    EXPECT_EQ(Line(), "+B2*C");
    EXPECT_EQ(std::string(PanelAddressShown()), "A:D2");
    HWND ice = PanelIceWindow();
    ASSERT_NE(ice, 0) << "the entry shows over its cell";
    EXPECT_TRUE(IsWindowVisible(ice));
    RECT cell = CellOnScreen("D2");
    RECT over = ScreenRectOf(ice);
    EXPECT_LE(std::abs(over.top - cell.top), 2) << "the in-cell window stands on its cell's row";
    EXPECT_LE(over.left, cell.left + 2);
    EXPECT_GT(DarkIn(over), 5) << "the in-cell window shows the text";
    EXPECT_GT(DarkIn(ScreenRectOf(PanelEditWindow())), 5) << "the edit line shows it";
    EXPECT_TRUE(IsWindowVisible(PanelButtonWindow(kPanelButtonConfirm)));
    EXPECT_TRUE(IsWindowVisible(PanelButtonWindow(kPanelButtonCancel)));
    main.AdvanceTime(600);
    Shot("session10_panel_halftyped.png");

    // The mouse in the edit line: the start, past the end, then the
    // middle of the text, where the next key goes in.
    ClickIn(PanelEditWindow(), 2);
    ASSERT_TRUE(EditLineActive()) << "a click into the line keeps the entry";
    EXPECT_EQ(Cursor(), 0) << "a click at the left puts the cursor at the start";
    ClickIn(PanelEditWindow(), -4);
    EXPECT_EQ(Cursor(), 5) << "a click past the text puts it at the end";
    Type("2");
    EXPECT_EQ(Line(), "+B2*C2");
    EXPECT_TRUE(Pointer("D2")) << "typing after the click points nowhere";
    {
        RECT line = ScreenRectOf(PanelEditWindow());
        // Half the text's width in: somewhere inside, not at either end.
        int y = (line.top + line.bottom) / 2;
        int textRight = line.left;
        UserFlushScreen();
        for (int x = line.left; x < line.right - 2; ++x) {
            for (int dy = -5; dy <= 5; ++dy) {
                uint32_t p = main.Pixel(x, y + dy);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96) textRight = x;
            }
        }
        ASSERT_GT(textRight, line.left + 10) << "no text seen on the edit line";
        int firstInk = textRight;
        for (int x = textRight; x > line.left; --x) {
            for (int dy = -5; dy <= 5; ++dy) {
                uint32_t p = main.Pixel(x, y + dy);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96) firstInk = x;
            }
        }
        main.Click((firstInk + textRight) / 2, y);
    }
    ASSERT_TRUE(EditLineActive());
    const int at = Cursor();
    EXPECT_GT(at, 0) << "a click inside the text puts the cursor inside it";
    EXPECT_LT(at, 6);
    Type("(");
    ClickIn(PanelEditWindow(), -4);
    Type(")");
    const std::string typed = "+B2*C2";
    EXPECT_EQ(Line(), typed.substr(0, static_cast<size_t>(at)) + "(" + typed.substr(static_cast<size_t>(at)) + ")")
        << "each key went in where the mouse put the cursor";
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_FALSE(EditLineActive());

    // Confirm stores like Enter and leaves the pointer on the cell.
    Type("+B2*C2");
    ClickButton(kPanelButtonConfirm);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(PanelIceWindow(), 0) << "the in-cell window goes with the entry";
    EXPECT_TRUE(Pointer("D2"));
    EXPECT_EQ(Number("D2"), 12 * 8.5L);
    EXPECT_EQ(std::string(PanelContentsShown()), "+B2*C2");

    // Cancel throws a new entry away in one click and keeps the cell.
    // While the new entry is typed over it, nothing of the old value shows
    // above the in-cell window: the row under the cell's top line holds
    // the cursor's pixel at most.
    Type("999");
    {
        RECT d2 = CellOnScreen("D2");
        EXPECT_LE(DarkIn(RECT{d2.left + 2, d2.top + 1, d2.right - 3, d2.top + 2}), 1)
            << "the old value peeks out above the typed entry";
    }
    ClickButton(kPanelButtonCancel);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(PanelIceWindow(), 0);
    EXPECT_EQ(Number("D2"), 12 * 8.5L) << "cancel kept the formula";

    // A click into the line at ready edits the pointer's formula with the
    // cursor where the click was: at the start here, so a typed minus
    // goes in front.
    ClickIn(PanelEditWindow(), 2);
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(Cursor(), 0) << "the click at the line's left edge";
    Type("-");
    EXPECT_EQ(Line(), "-+B2*C2");
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_FALSE(EditLineActive());

    // Clicked past its end instead; End and a discount typed after it.
    ClickIn(PanelEditWindow(), -4);
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(Line(), "+B2*C2");
    Press(VK_END);
    Type("*0.9");
    EXPECT_EQ(Line(), "+B2*C2*0.9");
    Press(VK_RETURN);
    EXPECT_NEAR(static_cast<double>(Number("D2")), 12 * 8.5 * 0.9, 1e-12);

    // A right-aligned heading edited: its window opens over its own cell
    // and grows to the left as the text gets longer.
    Press(VK_HOME);
    Press(VK_RIGHT, 3);
    Press(VK_F2);
    ASSERT_NE(PanelIceWindow(), 0);
    RECT d1 = CellOnScreen("D1");
    RECT before = ScreenRectOf(PanelIceWindow());
    EXPECT_LE(before.right, d1.right + 2);
    EXPECT_GE(before.right, d1.right - 2);
    Type(" i kroner med moms");
    RECT after = ScreenRectOf(PanelIceWindow());
    EXPECT_LT(after.left, before.left) << "a right-aligned cell's window grows to the left";
    EXPECT_GE(after.right, d1.right - 2);
    main.AdvanceTime(600);
    Shot("session10_panel_rightedit.png");
    Press(VK_RETURN);
    EXPECT_EQ(At("D1"), "L\"Sum i kroner med moms");

    // A click into the in-cell window puts the cursor there too.
    GoTo("A3");
    Type("P\xE6rer");
    ASSERT_NE(PanelIceWindow(), 0);
    ClickIn(PanelIceWindow(), 1);
    EXPECT_EQ(Cursor(), 0) << "a click at the in-cell window's left edge";
    Type("Gule ");
    Press(VK_RETURN);
    EXPECT_EQ(At("A3"), "L'Gule P\x01\x91rer");

    // A double click selects the word clicked on, and typing replaces it.
    GoTo("A4");
    Type("Store epler");
    HWND line = PanelEditWindow();
    RECT r = ScreenRectOf(line);
    POINT end{r.right - 4, (r.top + r.bottom) / 2};
    main.Click(end.x, end.y);
    main.Click(end.x, end.y);
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(Cursor(), 6) << "the word begins after the blank";
    EXPECT_EQ(EditLineRecord().selected, 5) << "\"epler\" is selected";
    Type("druer");
    EXPECT_EQ(Line(), "Store druer");
    Press(VK_RETURN);
    EXPECT_EQ(At("A4"), "L'Store druer");
}

}  // namespace
