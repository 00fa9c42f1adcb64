// A text block edited in place in a multi-line edit control laid exactly
// over it, and a button shown pressed over its own box: typed text wraps
// as the block does, and when editing ends the text goes back into the
// object with the soft breaks the control put in, every byte kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "charts/drawlayer/edit/tests/edit_fixture.h"
#include "charts/drawlayer/edit/textedit.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Runs the in-place editing against real window messages: a visible parent window stands for the
// sheet, and two hidden base windows each hold a control, one for text and one for a button.
// Activating a text object or pressing a button shows the matching base over the object, and
// ending the edit or letting go hides it again. In between, EditingTextObject names the object at
// work. Posted keys reach the control only when the message queue is run, so typing has to be
// followed by that before the text is read.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

class InPlace : public EditFixture {
protected:
    // The windows must exist before LayerEditWindowsSet hands them over, and UserReset comes
    // before any is made.
    void SetUp() override {
        EditFixture::SetUp();
        UserReset();
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = 1;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "EditTestArea";
        RegisterClass(&wc);
        area_ = CreateWindow("EditTestArea", "Ark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 1, nullptr);
        w_.sheetArea = area_;
        w_.frame = area_;
        // The base is made without WS_VISIBLE and the control inside with it, so showing or hiding
        // the base alone shows or hides the control.
        w_.editBase = CreateWindow("EditTestArea", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, area_, 0, 1, nullptr);
        // A multi-line edit control without ES_AUTOHSCROLL wraps its lines at its width, which is
        // where the soft breaks come from.
        w_.edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 10, 10,
                               w_.editBase, 0, 1, nullptr);
        w_.buttonBase = CreateWindow("EditTestArea", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, area_, 0, 1, nullptr);
        w_.button = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, w_.buttonBase, 0,
                                 1, nullptr);
        LayerEditWindowsSet(w_);
        UserRunUntilIdle();
    }
    // The handles are withdrawn before the windows go, so the layer never holds handles of
    // destroyed windows.
    void TearDown() override {
        LayerEditWindowsSet(LayerEditWindows{});
        UserReset();
        EditFixture::TearDown();
    }
    void TypeText(const std::string& s) {
        // Widened through uint8_t, since a char above 127 may be negative and would be posted as
        // another value.
        for (char c : s) HeadlessPostChar(static_cast<uint8_t>(c));
        UserRunUntilIdle();
    }
    // A screenshot in the temporary folder, for a look at what the test saw.
    static void Screenshot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + ".png").c_str());
    }
    // Takes out the soft breaks, \r\r\n, and leaves a typed \r\n alone. With "ab\r\r\ncd" the
    // match is at 2; the index goes to 4 and the loop's own step to 5, the c. Near the end compare
    // looks at what is left, so a short tail does not match.
    static std::string Strip(const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s.compare(i, 3, "\r\r\n") == 0) {
                i += 2;
                continue;
            }
            out.push_back(s[i]);
        }
        return out;
    }

    HWND area_ = 0;
    LayerEditWindows w_;
};

// The block is 120 pixels wide, too narrow for the sentence on one line, so at least one soft
// break must turn up in the stored text.
TEST_F(InPlace, TypedTextWrapsAndIsStoredWithItsSoftBreaksWhenEditingEnds) {
    DrawObject* block = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 20, 20, 140, 120);
    ASSERT_EQ(LayerTextObjectActivate(block, 1), 0);
    // The result 0 alone does not show that editing began, as it is also returned when there are
    // no windows; the object being edited does.
    EXPECT_EQ(EditingTextObject(), block);
    EXPECT_TRUE(IsWindowVisible(w_.editBase));
    EXPECT_EQ(GetFocus(), w_.edit);
    const std::string typed = "Salget steg jevnt gjennom hele varen og sommeren i fjor";
    TypeText(typed);
    Screenshot("drawlayer_edit_textblock_typing");
    LayerEditEnd(nullptr);
    EXPECT_EQ(EditingTextObject(), nullptr);
    EXPECT_FALSE(IsWindowVisible(w_.editBase));
    ASSERT_NE(block->text, nullptr);
    std::string stored = block->text;
    EXPECT_NE(stored.find("\r\r\n"), std::string::npos) << stored;
    EXPECT_EQ(Strip(stored), typed);
    // Edited again, the control gets the text without the soft breaks.
    ASSERT_EQ(LayerTextObjectActivate(block, 1), 0);
    char shown[256] = {};
    GetWindowText(w_.edit, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), typed);
    LayerEditEnd(nullptr);
    EXPECT_EQ(Strip(block->text), typed);
}

TEST_F(InPlace, TheControlTakes2040BytesAndAllOfThemAreKept) {
    DrawObject* block = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 20, 20, 220, 260);
    ASSERT_EQ(LayerTextObjectActivate(block, 1), 0);
    // The number in each word follows the length so far, so a piece lost or moved would show in
    // the comparison.
    std::string typed;
    while (typed.size() < 2050) typed += "ord" + std::to_string(typed.size() % 97) + " ";
    TypeText(typed);
    LayerEditEnd(nullptr);
    ASSERT_NE(block->text, nullptr);
    std::string kept = Strip(block->text);
    EXPECT_EQ(kept.size(), static_cast<size_t>(kTextEditLimit));
    EXPECT_EQ(kept, typed.substr(0, kTextEditLimit));
    // The limit counts what is typed. The soft breaks come on top, so the stored text is longer
    // than kTextEditLimit and a buffer of just that size would cut it.
    EXPECT_GT(std::string(block->text).size(), static_cast<size_t>(kTextEditLimit));
}

TEST_F(InPlace, AnUnchangedTextIsNotReplaced) {
    DrawObject* block = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 20, 20, 300, 60);
    ASSERT_EQ(DrawObjSetText(block, "kort"), kErrOk);
    const char* before = block->text;
    ASSERT_EQ(LayerTextObjectActivate(block, 1), 0);
    LayerEditEnd(nullptr);
    // The pointers are compared, not the words: the same address means that the text was not
    // stored anew.
    EXPECT_EQ(block->text, before);
}

TEST_F(InPlace, AButtonShowsPressedOverItsBoxUntilItIsLetGo) {
    DrawObject* button = Boxed(kDrawKindTextObject, DrawSubtype::kButton, 40, 40, 160, 70);
    ASSERT_EQ(DrawObjSetText(button, "Skriv ut"), kErrOk);
    LayerButtonPress(button);
    EXPECT_EQ(EditingTextObject(), button);
    EXPECT_TRUE(IsWindowVisible(w_.buttonBase));
    // 0x0004 is the pushed bit of BM_GETSTATE.
    EXPECT_NE(SendMessage(w_.button, BM_GETSTATE, 0, 0) & 0x0004, 0);
    char label[32] = {};
    GetWindowText(w_.button, label, sizeof label);
    EXPECT_STREQ(label, "Skriv ut");
    RECT r{};
    GetWindowRect(w_.buttonBase, &r);
    // GetWindowRect answers in screen coordinates and the object's box is in those of the area, so
    // the area's origin is subtracted.
    POINT o{0, 0};
    ClientToScreen(area_, &o);
    EXPECT_EQ(r.left - o.x, 40);
    EXPECT_EQ(r.top - o.y, 40);
    UserRunUntilIdle();
    Screenshot("drawlayer_edit_button_pressed");
    LayerButtonRelease(button, false);
    EXPECT_EQ(EditingTextObject(), nullptr);
    EXPECT_FALSE(IsWindowVisible(w_.buttonBase));
    EXPECT_EQ(SendMessage(w_.button, BM_GETSTATE, 0, 0) & 0x0004, 0);
}

// Without windows a text block still gives 0, and only EditingTextObject shows that nothing
// started. The result also depends on the subtype and on the second argument, as the last two
// calls show.
TEST_F(InPlace, WithoutTheLayerWindowsNothingIsActivated) {
    LayerEditWindowsSet(LayerEditWindows{});
    DrawObject* block = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 20, 20, 140, 120);
    EXPECT_EQ(LayerTextObjectActivate(block, 1), 0);
    EXPECT_EQ(EditingTextObject(), nullptr);
    DrawObject* window = Boxed(kDrawKindTextObject, DrawSubtype::kWindow, 20, 20, 140, 120);
    EXPECT_EQ(LayerTextObjectActivate(window, 1), DrawSubtype::kWindow);
    EXPECT_EQ(LayerTextObjectActivate(block, 5), 3);
}

}  // namespace
