// The page set-up's numbered actions on their own, as a page built
// elsewhere hands them its controls: each puts its settings into the
// current file's page set-up, and a value that cannot be is shown and
// changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/tests/trigger_fixture.h"
#include "commands/glue/triggers.h"
#include "model/attrs/layer.h"

namespace {

using gluetest::FakeControls;
using gluetest::g_boxes;

// Calls the frame's dialog actions directly with made-up controls and reads the result from the
// current layer, so no page or menu is involved. Messages are collected in g_boxes.
struct PrintTriggers : gluetest::TriggerTest {
    static FmtLayerRecord& Layer() { return *FmtLayerCurrent(); }
    static uint8_t Byte(uint32_t offset) { return Layer().page.bytes[offset]; }
};

TEST_F(PrintTriggers, CentringTakesEachWayFromItsCheckBox) {
    struct Case {
        int across;
        int down;
        uint8_t bits;
    } cases[] = {{1, 0, FmtPage::kPrintCentreAcross},
                 {0, 1, FmtPage::kPrintCentreDown},
                 {1, 1, FmtPage::kPrintCentreAcross | FmtPage::kPrintCentreDown},
                 {0, 0, 0}};
    // The cases run one after another on the same file, so the later ones also show that a bit is
    // cleared when its box is empty and not just set when it is ticked.
    for (const Case& c : cases) {
        FakeControls controls(2);
        controls.values = {c.across, c.down};
        FrameDialogAction(1788, controls);
        EXPECT_EQ(Byte(FmtPage::kPrintWhatByte) & (FmtPage::kPrintCentreAcross | FmtPage::kPrintCentreDown), c.bits)
            << c.across << c.down;
    }
}

TEST_F(PrintTriggers, FrameGridAndDrawingsTakeTheirBitsOfThePageSetUp) {
    FakeControls controls(3);
    // The order is frame, grid and drawn objects. The third works the other way round: 0 sets the
    // plain bit.
    controls.values = {1, 0, 0};
    FrameDialogAction(1770, controls);
    EXPECT_EQ(Byte(FmtPage::kFlags) & (FmtPage::kFlagFrame | FmtPage::kFlagGrid), FmtPage::kFlagFrame);
    EXPECT_NE(Byte(FmtPage::kPrintOptionByte) & FmtPage::kPrintOptionPlain, 0) << "no drawn objects";
    // Every value is turned round, so each bit is seen both set and cleared.
    controls.values = {0, 1, 1};
    FrameDialogAction(1770, controls);
    EXPECT_EQ(Byte(FmtPage::kFlags) & (FmtPage::kFlagFrame | FmtPage::kFlagGrid), FmtPage::kFlagGrid);
    EXPECT_EQ(Byte(FmtPage::kPrintOptionByte) & FmtPage::kPrintOptionPlain, 0);
}

TEST_F(PrintTriggers, TitlesAreParsedBeforeAnyIsSet) {
    FakeControls controls(2);
    // The columns come first and the rows second.
    controls.texts = {"B1..B4", "A1..A2"};
    FrameDialogAction(1787, controls);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startColumn, 1);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderRows).endRow, 1);
    // A second range that is none leaves both as they were.
    controls.texts = {"C1", "A1.."};
    // "C1" is a good range by itself. The columns still start at 1, for B, and not at 2, so the
    // bad second text was found before the first was put in.
    FrameDialogAction(1787, controls);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startColumn, 1);
    // Both empty: both given up.
    controls.texts = {"", ""};
    FrameDialogAction(1787, controls);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startRow, 0xFFFF);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderRows).startRow, 0xFFFF);
}

TEST_F(PrintTriggers, CopiesAndHeadersFromTheirFields) {
    FakeControls copies(1);
    copies.texts = {"3"};
    FrameDialogAction(1743, copies);
    EXPECT_EQ(Layer().pageNumbers[3], 3);
    copies.texts = {"0"};
    FrameDialogAction(1743, copies);
    // One box in all: "3" went in without a message and "0" was refused, which leaves the 3 in
    // place.
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(Layer().pageNumbers[3], 3);

    FakeControls parts(6);
    // Three header parts and then three footer parts, each as left, centre and right. The footer's
    // empty left part keeps its bar, giving "|m", while its empty right part adds none.
    parts.texts = {"a", "", "c", "", "m", ""};
    FrameDialogAction(1744, parts);
    EXPECT_STREQ(Layer().header, "a||c");
    EXPECT_STREQ(Layer().footer, "|m");
}

}  // namespace
