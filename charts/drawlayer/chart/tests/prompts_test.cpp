// The classic panel's colour picker and number entry, keys typed one by
// one: the cursor wraps, typed numbers are checked as they are typed, Esc
// clears what was typed before it leaves.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "charts/drawlayer/chart/prompts.h"

namespace {

std::deque<uint16_t> g_keys;
int g_beeps = 0;
bool g_direct = false;

// An empty queue answers Esc, so a picker or number entry that reads past its scripted keys is
// told to leave instead of waiting.
uint16_t NextKey() {
    if (g_keys.empty()) return kPanelKeyEsc;
    uint16_t k = g_keys.front();
    g_keys.pop_front();
    return k;
}

class PanelPrompts : public ::testing::Test {
protected:
    void SetUp() override {
        g_keys.clear();
        g_beeps = 0;
        g_direct = false;
        PanelPromptIo io;
        io.key = NextKey;
        io.beep = [] { ++g_beeps; };
        io.directColour = [] { return g_direct; };
        PanelPromptIoSet(io);
    }
    // Default hooks go back in, so no later test calls the functions and counters of this one.
    void TearDown() override { PanelPromptIoSet(PanelPromptIo{}); }
    static void Keys(const std::vector<uint16_t>& keys) { g_keys.assign(keys.begin(), keys.end()); }
};

// A typed number is one more than the colour it gives: 2, 2 then Enter answers 21. The grid has 14
// rows of 16, cells 0 to 223, so 225 would mean cell 224 and its last 5 is refused with a beep.
// Start 255 puts the cursor on cell 0, as the Right and 'x' cases show.
TEST_F(PanelPrompts, TheColourPickerAnswersByCursorOrByTypedNumber) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        int start;
        int result;
        int beeps;
    } cases[] = {
        {"typed 2, 2, 5: the third digit is refused", {'2', '2', '5', kPanelKeyEnter}, 255, 21, 1},
        {"Enter on row 1, column 0 is no colour", {kPanelKeyDown, kPanelKeyEnter}, 255, -1, 0},
        {"Left at column 0 wraps to column 15", {kPanelKeyLeft, kPanelKeyEnter}, 255, 15, 0},
        {"Up at row 0 wraps to row 13", {kPanelKeyUp, kPanelKeyEnter}, 255, 13 * 16, 0},
        {"End is the last cell", {kPanelKeyEnd, kPanelKeyEnter}, 255, 223, 0},
        {"the cursor starts on the current colour", {kPanelKeyRight, kPanelKeyEnter}, 40, 41, 0},
        {"Esc after digits clears them and stays", {'7', kPanelKeyEsc, kPanelKeyRight, kPanelKeyEnter}, 255, 1, 0},
        {"Esc without digits leaves", {kPanelKeyEsc}, 255, -2, 0},
        {"Backspace takes the last digit back", {'3', '4', kPanelKeyBackspace, kPanelKeyEnter}, 255, 2, 0},
        {"a fourth digit beeps", {'1', '0', '0', '1', kPanelKeyEnter}, 255, 99, 1},
        {"another key beeps", {'x', kPanelKeyEnter}, 255, 0, 1},
    };
    for (const Case& c : cases) {
        Keys(c.keys);
        g_beeps = 0;
        EXPECT_EQ(ColourPicker(c.start), c.result) << c.what;
        EXPECT_EQ(g_beeps, c.beeps) << c.what;
    }
}

// The same keys that gave 21 and a beep now give 225 - 1 = 224 silently. The value 255 maps to -1,
// no colour, while the -2 of a cancelled pick passes through unchanged.
TEST_F(PanelPrompts, OnADirectColourDisplayNumbersAreNotCheckedAndTheLastMeansNone) {
    g_direct = true;
    Keys({'2', '2', '5', kPanelKeyEnter});
    EXPECT_EQ(ColourPicker(255), 224);
    EXPECT_EQ(g_beeps, 0);
    EXPECT_EQ(ColourIndexMap(255), -1);
    EXPECT_EQ(ColourIndexMap(-2), -2);
}

// The first two runs share one beep count, so the single beep belongs to the eleventh character.
// In the last run Left removes the 5 just as Backspace would, and the beeps come from Backspace on
// empty text and from 'q'.
TEST_F(PanelPrompts, NumberEntryTakesDigitsAndSeparatorsUpToTenAndEndsOnEnterEscOrSpace) {
    Keys({'1', ',', '2', ';', '3', kPanelKeyEnter});
    EXPECT_EQ(PanelNumberEntry(0), kPanelKeyEnter);
    EXPECT_STREQ(PanelNumberText(), "1,2;3");
    Keys({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', kPanelKeySpace});
    EXPECT_EQ(PanelNumberEntry(0), kPanelKeySpace);
    EXPECT_STREQ(PanelNumberText(), "1234567890");
    EXPECT_EQ(g_beeps, 1);
    g_beeps = 0;
    Keys({kPanelKeyBackspace, '5', kPanelKeyLeft, '6', 'q', kPanelKeyEsc});
    EXPECT_EQ(PanelNumberEntry(0), kPanelKeyEsc);
    EXPECT_STREQ(PanelNumberText(), "6");
    EXPECT_EQ(g_beeps, 2);
}

// The 'a' is passed over. With argument 4 both Esc keys are passed over too, and the wait ends
// with 0 at Enter.
TEST_F(PanelPrompts, WaitingForEnterAnswersEscUnlessItMustRepeat) {
    Keys({'a', kPanelKeyEsc});
    EXPECT_EQ(PanelWaitEnter(0), -2);
    Keys({kPanelKeyEsc, kPanelKeyEsc, kPanelKeyEnter});
    EXPECT_EQ(PanelWaitEnter(4), 0);
}

}  // namespace
