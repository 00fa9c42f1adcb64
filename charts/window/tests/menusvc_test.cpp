// The chart menu's services as the menu, a macro or an add-in calls them:
// a choice becomes the setting its table gives, and a choice, axis, series
// or text group outside the table it indexes is refused with the chart and
// the shared cells as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "charts/model/assign.h"
#include "charts/model/tests/model_fixture.h"
#include "charts/window/menusvc.h"
#include "platform/kernel/memory.h"

namespace {

using charttest::ChartModelTest;
using charttest::Image;

struct MenuServices : ChartModelTest {
    static uint32_t Call(int n, uint16_t choice, uint16_t group = 0) {
        ChartCells().index = group;
        const uint16_t words[4] = {choice, 0, 0, 0};
        return ChartMenuService(n, words);
    }
};

TEST_F(MenuServices, AChoiceBecomesTheSettingItsTableGives) {
    struct Case {
        int service;
        uint16_t choice, group;
        uint32_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {282, 6, 0, kChartOffType, 7},       // the seventh type choice is type 7
        {282, 2, 0, kChartOffType, 2},
        {287, 0, 0, kChartOffGridChoice, 1},
        {287, 3, 0, kChartOffGridChoice, 0},
        {288, 2, 0, 61, 2},
        {289, 1, 2, 28 + 2, 0xFF},           // manual scale of axis 2Y
        {290, 2, 1, 34 + 1, 0xFF},
        {291, 5, 0, 37, 1},
        {286, 5, 0, 26, 2},
        {286, 4, 0, 26, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Call(c.service, c.choice, c.group), kErrOk) << c.service << " " << c.choice;
        EXPECT_EQ(chart[c.offset], c.value) << c.service << " " << c.choice;
    }
}

TEST_F(MenuServices, TheNoGridChoiceTurnsEveryGridOff) {
    ASSERT_EQ(Call(287, 2), kErrOk);
    ASSERT_NE(chart[kChartOffAxisFlags] & 0xC0, 0);
    ASSERT_NE(chart[kChartOffAxisFlags + 1] & 0xC0, 0);
    ASSERT_EQ(Call(287, 3), kErrOk);
    EXPECT_EQ(chart[kChartOffGridChoice], 0);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(chart[kChartOffAxisFlags + axis] & 0xC0, 0) << axis;
}

TEST_F(MenuServices, ChoicesSetTheSlotAndTheGroupTheNextPromptWorksOn) {
    struct Case {
        int service;
        uint16_t choice, group;
        uint16_t slot;    // 0xFFFF: the slot is not the service's
        uint16_t index;   // the group index cell after
    };
    const Case cases[] = {
        {298, 5, 0, 8, 0},             // colour range of series 5
        {308, 0, 0, kChartSlotX, 0},
        {308, 7, 0, 30, 0},            // data range of series 5
        {309, 0, 0, 10, 0},
        {310, 0, 2, 8, 2},             // unit title of axis 2Y
        {303, 6, 0, 0xFFFF, 6},
        {306, 0, 0, 0xFFFF, 6},        // all series
        {306, 6, 0, 0xFFFF, 5},
        {305, 3, 0, 0xFFFF, 2},
    };
    for (const Case& c : cases) {
        ChartSlotCurrentSet(999);
        ASSERT_EQ(Call(c.service, c.choice, c.group), kErrOk) << c.service << " " << c.choice;
        if (c.slot != 0xFFFF) {
            EXPECT_EQ(ChartSlotCurrent(), c.slot) << c.service << " " << c.choice;
        }
        EXPECT_EQ(ChartCells().index, c.index) << c.service << " " << c.choice;
    }
}

TEST_F(MenuServices, TheManualLowOfAnAxisIsPutInTheRealCellForEditing) {
    uint8_t low[10] = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40};   // 5.0
    std::memcpy(chart + kChartOffManualLow + 10 * 1, low, 10);
    ChartSlotCurrentSet(0);
    ASSERT_EQ(Call(304, 2, 1), kErrOk);
    EXPECT_EQ(std::memcmp(ChartCells().real, low, 10), 0);
    EXPECT_EQ(ChartSlotCurrent(), 1);
}

// What an add-in or a macro may pass beyond the menus' lists.
TEST_F(MenuServices, ChoicesAxesSeriesAndGroupsOutsideTheirTablesAreRefused) {
    struct Case {
        int service;
        uint16_t choice, group;
    };
    const Case cases[] = {
        {282, 7, 0},   {282, 0xFFFF, 0}, {287, 4, 0},   {288, 3, 0},   {289, 1, 3},   {290, 3, 0},
        {290, 1, 3},   {291, 1, 0x8000}, {292, 1, 3},   {293, 1, 4},   {294, 1, 3},   {295, 1, 3},
        {296, 1, 3},   {298, 6, 0},      {299, 0, 7},   {303, 7, 0},   {304, 2, 3},   {304, 8, 3},
        {305, 4, 0},   {306, 7, 0},      {308, 8, 0},   {309, 6, 0},   {310, 0, 3},   {311, 0, 3},
        {420, 0, 3},   {283, 256, 0},    {1069, 16, 0}, {1070, 0, 3},
    };
    for (const Case& c : cases) {
        const auto before = Image(chart);
        ChartSlotCurrentSet(77);
        ChartCells().word = 1234;
        EXPECT_EQ(Call(c.service, c.choice, c.group), kErrNumberOutOfRange) << c.service << " " << c.choice;
        EXPECT_TRUE(Image(chart) == before) << c.service << " " << c.choice;
        EXPECT_EQ(ChartSlotCurrent(), 77) << c.service;
        EXPECT_EQ(ChartCells().index, c.group) << c.service;
        EXPECT_EQ(ChartCells().word, 1234) << c.service;
    }
}

// A text copied out for editing goes into the caller's buffer no further
// than its memory reaches, cut and terminated there.
TEST_F(MenuServices, ATextCopiedForEditingStaysInsideTheCallersBuffer) {
    ASSERT_EQ(ChartTextSet(12, "Salg 1999 nord"), kErrOk);
    std::string text;
    ASSERT_EQ(ChartTextCopyOut(12, &text), kErrOk);
    EXPECT_EQ(text, "Salg 1999 nord");
    EXPECT_EQ(ChartTextCopyOut(16, &text), kErrNumberOutOfRange);

    char memory[16];
    std::memset(memory, 'x', sizeof memory);
    const WORD selector = AllocSelectorFor(memory, 8);
    ASSERT_NE(selector, 0);
    const uint16_t words[2] = {0, selector};
    EXPECT_EQ(ChartMenuService(1060, words), kErrOk);   // the first title
    FreeSelectorFor(selector);
    EXPECT_EQ(std::string(memory, 8), std::string("Salg 19\0", 8));
    EXPECT_EQ(std::string(memory + 8, 8), "xxxxxxxx") << "nothing past the buffer";
}

}  // namespace
