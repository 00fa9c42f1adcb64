/*
 * Drives a choice list through its key functions and checks the current item, the sounds and the
 * drawn text. Start fills g_items and begins a list over them; the hooks set in SetUp count sounds
 * in g_sounds and log each drawn item in g_drawn. Both logs run on through a test unless it clears
 * them, so expected sounds are running totals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/views/choice.h"

namespace {

std::vector<std::string> g_items;
int g_sounds = 0;
std::vector<std::string> g_drawn;

const char* Item(void*, int i) { return g_items[static_cast<size_t>(i)].c_str(); }

class ChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sounds = 0;
        g_drawn.clear();
        ChoiceListHooks h;
        h.sound = [] { ++g_sounds; };
        // An entry reads line, column, then "*" for a highlighted item or a blank, then the text:
        // "0,9*item1".
        h.drawItem = [](int line, int column, const char* text, bool hi) {
            g_drawn.push_back(std::to_string(line) + "," + std::to_string(column) + (hi ? "*" : " ") + text);
        };
        ChoiceListSetHooks(h);
    }
    void TearDown() override {
        ChoiceListEnd();
        ChoiceListSetHooks(ChoiceListHooks{});
    }
    static void Start(int mode, int count, int perLine, int perPage = 4, int kind = 0) {
        g_items.clear();
        for (int i = 0; i < count; ++i) g_items.push_back("item" + std::to_string(i));
        ChoiceListBegin(mode, nullptr, Item, count, 8, perLine, perPage, nullptr, nullptr, kind);
    }
};

TEST_F(ChoiceTest, MovementKeys) {
    // The steps share one list, so each starts where the step before it ended, and sounds is the
    // total so far.
    struct Step {
        void (*key)();
        int expected;
        int sounds;
    };
    // Five items, four to a line: 0 1 2 3 / 4.
    Start(kChoiceFullWindow, 5, 4);
    const Step steps[] = {
        {ChoiceRight, 1, 0}, {ChoiceRight, 2, 0}, {ChoiceRight, 3, 0}, {ChoiceRight, 4, 0},
        {ChoiceRight, 0, 0},                      // wraps to the first
        {ChoiceLeft, 4, 0},                       // and back to the last
        {ChoiceDown, 4, 1},                       // nothing below: a sound
        {ChoiceUp, 0, 1},   {ChoiceUp, 0, 2},     // already on the first line
        {ChoiceRight, 1, 2}, {ChoiceDown, 1, 3},  // no item 5
        {ChoiceLineEnd, 3, 3}, {ChoiceLineEnd, 3, 4},  // at the end already: down, which sounds
        {ChoiceLineStart, 0, 4},
        {ChoiceLast, 4, 4}, {ChoiceLineStart, 0, 4},  // item 4 starts its line: one line up
        {ChoiceFirst, 0, 4},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.key();
        EXPECT_EQ(ChoiceCurrent(), s.expected) << "step " << i;
        EXPECT_EQ(g_sounds, s.sounds) << "step " << i;
        ++i;
    }
}

TEST_F(ChoiceTest, PagesOfAFullWindowAndOfOneLine) {
    // 3 per line, 21 lines: 63 items a page; 100 items.
    Start(kChoiceFullWindow, 100, 3);
    ChoiceRight();  // item 1, column 1
    ChoicePageUp();
    EXPECT_EQ(ChoiceCurrent(), 1);
    EXPECT_EQ(g_sounds, 1) << "already on the first line";
    // Nine lines of three from item 1 give 1 + 27 = 28, less than a page from the top, so the page
    // up stops at the first line.
    for (int k = 0; k < 9; ++k) ChoiceDown();   // item 28
    ChoicePageUp();
    EXPECT_EQ(ChoiceCurrent(), 1) << "the first line, same column";
    ChoicePageDown();
    EXPECT_EQ(ChoiceCurrent(), 64);
    // 64 + 63 = 127 lies past item 99. The last line starts at 33 * 3 = 99, so column 1 does not
    // exist there; paging back gives 99 - 63 = 36.
    ChoicePageDown();
    EXPECT_EQ(ChoiceCurrent(), 99) << "the last line; its only item";
    ChoicePageUp();
    EXPECT_EQ(ChoiceCurrent(), 36);
    ChoiceListEnd();
    Start(kChoiceOneLine, 10, 10, 4);
    ChoicePageUp();
    // One sound came from the first page up and one from this; the moves between them were silent.
    EXPECT_EQ(g_sounds, 2);
    ChoicePageDown();
    EXPECT_EQ(ChoiceCurrent(), 4);
}

TEST_F(ChoiceTest, ShowRedrawsAPageOrMovesTheHighlight) {
    Start(kChoiceOneLine, 10, 10, 3);
    ChoiceShow();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"0,0*item0", "0,9 item1", "0,18 item2"}));
    g_drawn.clear();
    ChoiceRight();
    ChoiceShow();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"0,0 item0", "0,9*item1"}));
    g_drawn.clear();
    // Item 9 is off the page of items 0 to 2, so the page moves to 7..9 and all three are drawn
    // again.
    ChoiceLast();
    ChoiceShow();
    EXPECT_EQ(ChoicePageStart(), 7);
    EXPECT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn.back(), "0,18*item9");
}

TEST_F(ChoiceTest, NestedListComesBackWhereItWas) {
    Start(kChoiceFullWindow, 5, 4, 0, 8);
    EXPECT_EQ(ChoicePanelState(), 12);
    ChoiceRight();
    ChoiceRight();
    EXPECT_EQ(ChoicePanelState(), 9);
    ChoiceListSave();
    Start(kChoiceOneLine, 3, 3, 3);
    ChoiceLast();
    EXPECT_EQ(ChoiceCurrent(), 2);
    ChoiceListRestore();
    EXPECT_EQ(ChoiceCurrent(), 2);
    // Both lists stood on item 2, so only this step tells them apart: a list of three has no item
    // 3.
    ChoiceRight();
    EXPECT_EQ(ChoiceCurrent(), 3);
    EXPECT_EQ(ChoiceListEnd(), 4);
}

}  // namespace
