// The line stack on the running program's control panel: an add-in's
// question pushed over its key menu shows in the panel's line while it is
// asked, with what the user types after it, and the menu's line comes back
// as it was once the question is answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/addin_prompt_fixture.h"
#include "core/addin/host.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/services.h"
#include "frame/panel/lines.h"
#include "frame/panel/panel.h"
#include "frame/panel/tests/panel_fixture.h"
#include "platform/screen/testapi.h"

namespace {

constexpr uint16_t kRequestHasMessageText = 0x1000;
constexpr uint16_t kMessageText = 400;

class PanelLinesShownTest : public AddinPromptTest {
protected:
    // The pixels of the panel's edit line, row by row.
    static std::vector<uint32_t> LinePixels() {
        RECT r{};
        GetWindowRect(PanelEditWindow(), &r);
        std::vector<uint32_t> px;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) px.push_back(HeadlessPixel(x, y));
        return px;
    }
    // The add-in asks for a text with the prompt: what the request answered.
    uint32_t Ask(const char* prompt) {
        TmbcsFromHost(prompt, reinterpret_cast<char*>(Scratch(kMessageText)), 100);
        AbiPutU16(Scratch(0), static_cast<uint16_t>(kModeText | kRequestHasMessageText));
        AbiPutU32(Scratch(2), memory_() + kMessageText);
        AddinInvokeDriver(id_, kInvokeAsk);
        Settle();
        return probe_(kProbePromptStart);
    }
    static void Shot(const char* name) { testsupport::PanelKeepScreenshot(name); }
};

TEST_F(PanelLinesShownTest, AQuestionOverAKeyMenuShowsOnThePanelAndTheMenuComesBack) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    Press(VK_RIGHT);
    ASSERT_TRUE(KeyMenuPending());
    ASSERT_EQ(PanelLineCurrent(), 0);
    std::vector<uint32_t> menu = LinePixels();
    Shot("panel_lines_menu.png");

    ASSERT_EQ(Ask("Svar:"), 0u);
    EXPECT_EQ(PanelLineCurrent(), 1) << "the question's line is pushed over the menu's";
    Type("ok");
    EXPECT_STREQ(PanelLinePromptText(*PanelLineTop()), "Svar:");
    EXPECT_EQ(std::string(PanelLineTop()->text, PanelLineTop()->length), "ok") << "the typed text is the line's";
    std::vector<uint32_t> asked = LinePixels();
    EXPECT_NE(asked, menu) << "the panel shows the question, not the menu";
    Shot("panel_lines_question.png");

    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(PanelLineCurrent(), 0);
    EXPECT_TRUE(KeyMenuPending());
    EXPECT_FALSE(EditLineActive()) << "a menu takes no typing";
    EXPECT_EQ(ModeIndicatorGet(), kModeIndMenu);
    EXPECT_EQ(LinePixels(), menu) << "the menu's line is back as it was";
    Shot("panel_lines_back.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(PanelLineCurrent(), -1) << "the menu's line goes with the menu";
}

TEST_F(PanelLinesShownTest, AQuestionIsRefusedWhenEveryPanelLineIsInUse) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    ASSERT_TRUE(KeyMenuPending());
    // Lines of other prompts fill the rest of the stack.
    for (int i = 1; i < kPanelLineRecords; ++i) ASSERT_EQ(PanelLinePushId(0, 0, 0, kPanelLineToEdge, false), kErrOk);
    EXPECT_EQ(Ask("Svar:"), static_cast<uint32_t>(kErrMemFull));
    EXPECT_EQ(PanelLineCurrent(), kPanelLineRecords - 1) << "nothing was written past the stack";
    EXPECT_EQ(ModeEngineState(), 0) << "the refused request holds nothing";
    PanelLinesCutTo(1);
    EXPECT_TRUE(KeyMenuPending()) << "the menu under it goes on";
    Press(VK_ESCAPE);
    EXPECT_FALSE(KeyMenuPending());
    EXPECT_EQ(PanelLineCurrent(), -1);
}

}  // namespace
