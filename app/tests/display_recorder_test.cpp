// What the mouse does to the sheet is recorded while the recorder runs: a
// column border dragged, a column fitted by a double click, a row border
// dragged, a split box dragged and dragged back. The width and fit lines
// played back on a fresh layout give the same widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/macro/recorder.h"
#include "commands/tests/window_macro_fixture.h"
#include "display/panes/tests/pane_fixture.h"
#include "display/state/state.h"
#include "core/files/openfiles.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "platform/screen/testapi.h"

namespace {

class DisplayRecorderTest : public macrotest::WindowMacroTest {
protected:
    void SetUp() override {
        WindowMacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(CellStoreText(At(1, 1), "Kvartalstall for alle regioner", '\''), 0);
        Settle();
        RecorderSwitchOn();
    }
    static bool Has(const std::string& line) { return Text().find(line) != std::string::npos; }
    static void DoubleClick(POINT p) {
        panetest::MouseDoubleClick(p);
        Settle();
    }
    // The transcript's lines of a command, as a text macro: zero-terminated
    // lines and an empty one at the end.
    static char* LinesOf(const char* keyword) {
        const std::string text = Text();
        std::string lines;
        for (size_t at = 0; at < text.size();) {
            size_t end = std::min(text.find("\r\n", at), text.size());
            if (text.compare(at, std::strlen(keyword), keyword) == 0) {
                lines.append(text, at, end - at);
                lines.push_back(0);
            }
            at = end + 2;
        }
        lines.push_back(0);
        char* block = static_cast<char*>(std::malloc(lines.size()));
        std::memcpy(block, lines.data(), lines.size());
        return block;
    }
};

TEST_F(DisplayRecorderTest, WidthsHeightsAndFitsMadeWithTheMouseAreRecordedAndPlayBack) {
    PaneLayout l = Layout();
    const int unit = l.charUnit;
    const int letters = (l.pane.top + l.cells.top) / 2;
    // D made three characters wider by its right border.
    int border = l.colX[4];
    Drag(AreaPoint(border - 1, letters), AreaPoint(border - 1 + 3 * unit, letters));
    ASSERT_EQ(Width(3), 12);
    // B fitted to its label by a double click on its right border.
    l = Layout();
    DoubleClick(AreaPoint(l.colX[2] - 2, letters));
    const int fitted = Width(1);
    ASSERT_GT(fitted, 9);
    // Row 3 made ten pixels taller.
    l = Layout();
    const int numbers = (l.pane.left + l.cells.left) / 2;
    border = l.rowY[2] + l.rowHeight[2];
    Drag(AreaPoint(numbers, border - 1), AreaPoint(numbers, border - 1 + 10));
    const int height = RowHeightGet(0, 2) & 0xFF;

    EXPECT_TRUE(Has("{KOLONNEBREDDE 12;D1..D8192}")) << Text();
    EXPECT_TRUE(Has("{KOLONNEBREDDE-TILPASS B1..B8192}")) << Text();
    EXPECT_TRUE(Has("{RADHOYDE " + std::to_string(height) + ";A3..IV3}")) << Text();

    // Played back on the default layout, the lines give the same widths
    // and the same row height.
    char* lines = LinesOf("{");
    RecorderSwitchOff();
    ASSERT_EQ(ColWidthReset(0, 0, 0, 255), kErrOk);
    const int other = height == 30 ? 31 : 30;
    ASSERT_EQ(RowHeightSet(0, 2, static_cast<uint16_t>(other), 0), kErrOk);
    ASSERT_EQ(Width(1), 9);
    ASSERT_EQ(RowHeightGet(0, 2) & 0xFF, other);
    MacroRunText(lines, 1, nullptr, nullptr);
    MacroPlay();
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(Width(3), 12);
    EXPECT_EQ(Width(1), fitted) << "the fit line fits the column as the double click did";
    EXPECT_EQ(RowHeightGet(0, 2) & 0xFF, height);
}

TEST_F(DisplayRecorderTest, ADraggedSplitBoxIsRecordedAsTheWindowsSplitOption) {
    RECT box{};
    GetWindowRect(record_->children->boxes[1], &box);
    POINT from{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const int y = 12 * record_->children->charHeight;
    Drag(from, POINT{from.x, AreaPoint(0, y).y});
    ASSERT_EQ(DisplayStateLive().paneCount, 2);
    EXPECT_TRUE(Has("{INFO-SETT \"VINDUSDELING\";\"OVER-HVERANDRE\"}")) << Text();
    EXPECT_TRUE(Has("{INFO-SETT \"DELING-RAD\";" + std::to_string(y + GetSystemMetrics(SM_CYCAPTION)) + "}"))
        << Text();

    // Dragged back to the top: one pane again.
    GetWindowRect(record_->children->boxes[1], &box);
    from = POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    Drag(from, POINT{from.x, AreaPoint(0, 0).y});
    ASSERT_EQ(DisplayStateLive().paneCount, 1);
    EXPECT_TRUE(Has("{INFO-SETT \"VINDUSDELING\";\"INGEN\"}")) << Text();
}

}  // namespace
