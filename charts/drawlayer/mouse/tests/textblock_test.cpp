// A text block edited in place as a user meets it: drawn with the tool or
// double-clicked, typed into, and left by a click on the sheet, after which
// the keyboard is the sheet's again and the typed text is the block's.
#include <gtest/gtest.h>

#include <string>

#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/edit/textedit.h"
#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"
#include "charts/drawlayer/mouse/windows.h"
#include "display/views.h"
#include "model/cells/entry.h"

namespace {

class TextBlockTest : public DrawLayerUserTest {
protected:
    // Characters as the keyboard gives them: a key with its character.
    void Type(const std::string& s) {
        for (char c : s) {
            uint8_t ch = static_cast<uint8_t>(c);
            uint16_t vk = ch >= 'a' && ch <= 'z' ? static_cast<uint16_t>(ch - 'a' + 'A') : ch == ' ' ? 0x20 : 0;
            if (vk != 0) {
                HeadlessPressKey(vk, ch);
            } else {
                HeadlessPostChar(ch);
            }
        }
        Settle();
    }
    static DrawObject* Editing() { return Layer().editingText; }
    static std::string TextOf(const DrawObject* o) { return TextEditControlText(o->text); }
    // A click on a cell, a label typed and entered there: the label the
    // cell holds afterwards.
    std::string EnterInCellAt(POINT p, const std::string& label) {
        Click(p);
        CellAddr cell = CellPointerGet();
        Type(label);
        HeadlessPressKey(VK_RETURN, '\r');
        Settle();
        const char* text = TextCellAt(cell);
        return text != nullptr ? text : "";
    }
};

TEST_F(TextBlockTest, AClickOnTheSheetAfterDrawingABlockGivesTheKeyboardBackToTheCells) {
    Tool(kToolTextBlock);
    Drag(At(0, 0), At(160, 100));
    DrawObject* block = Editing();
    ASSERT_NE(block, nullptr) << "a new text block is edited at once";
    EXPECT_EQ(GetFocus(), LayerEditWindow());
    Type("Tekst \xE6\xF8\xE5");
    Shot("drawlayer_textblock_typing.png");
    EXPECT_EQ(EnterInCellAt(far_, "abc"), "abc");
    Shot("drawlayer_textblock_left.png");
    EXPECT_EQ(Editing(), nullptr);
    EXPECT_NE(GetFocus(), LayerEditWindow());
    EXPECT_FALSE(IsWindowVisible(LayerEditBase()));
    EXPECT_EQ(TextOf(block), "Tekst \xE6\xF8\xE5") << "the keys after the click stay out of the block";
}

TEST_F(TextBlockTest, APressThatTheLayerDoesNotTakeEndsTheEditingToo) {
    // The column letters and the row numbers are the sheet's, not the
    // layer's: the press still takes the keyboard from the block.
    PaneLayout l = Layout();
    const POINT outside[] = {POINT{far_.x, l.cells.top - l.frameHeight / 2},
                             POINT{l.cells.left - l.frameWidth / 2, far_.y}};
    for (POINT p : outside) {
        Tool(kToolTextBlock);
        Drag(At(0, 0), At(160, 100));
        DrawObject* block = Editing();
        ASSERT_NE(block, nullptr);
        Type("inne");
        EXPECT_EQ(EnterInCellAt(p, "ute"), "ute") << p.x << "," << p.y;
        EXPECT_EQ(Editing(), nullptr);
        EXPECT_NE(GetFocus(), LayerEditWindow());
        EXPECT_EQ(TextOf(block), "inne");
    }
}

TEST_F(TextBlockTest, ADoubleClickEditsABlockAgainAndAClickOutsideEndsIt) {
    Tool(kToolTextBlock);
    Drag(At(0, 0), At(160, 100));
    Type("en");
    Click(far_);
    DrawObject* block = Objects().back();
    ASSERT_EQ(Editing(), nullptr);
    // A double click inside the block, away from its frame.
    Pause();
    for (int i = 0; i < 2; ++i) {
        Button(At(80, 50), true);
        Button(At(80, 50), false);
    }
    Settle();
    ASSERT_EQ(Editing(), block);
    EXPECT_EQ(GetFocus(), LayerEditWindow());
    HeadlessPressKey(VK_END, 0);
    Type(" to");
    EXPECT_EQ(EnterInCellAt(far_, "tre"), "tre");
    EXPECT_EQ(Editing(), nullptr);
    EXPECT_EQ(TextOf(block), "en to");
}

TEST_F(TextBlockTest, AClickInsideTheBlockBeingEditedKeepsTheEditing) {
    Tool(kToolTextBlock);
    Drag(At(0, 0), At(160, 100));
    DrawObject* block = Editing();
    ASSERT_NE(block, nullptr);
    Type("ab");
    Click(At(100, 60));
    EXPECT_EQ(Editing(), block);
    EXPECT_EQ(GetFocus(), LayerEditWindow());
    Type("c");
    Click(far_);
    EXPECT_EQ(Editing(), nullptr);
    EXPECT_NE(TextOf(block).find('c'), std::string::npos) << TextOf(block);
}

}  // namespace
