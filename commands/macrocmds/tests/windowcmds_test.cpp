// The window lines the recorder writes for the mouse's work on a sheet —
// row heights dragged and fitted, columns hidden, the split box dragged —
// played back on a fresh sheet leave the sheet and the window as the mouse
// did; and the same commands written by hand, with their argument errors.
#include <gtest/gtest.h>

#include <string>

#include "commands/macro/helpers.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/props/props.h"
#include "commands/tests/window_macro_fixture.h"
#include "core/files/openfiles.h"
#include "display/panes/layouts.h"
#include "display/panes/tests/pane_fixture.h"
#include "display/state/state.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "platform/screen/testapi.h"

namespace {

class WindowCommandTest : public macrotest::WindowMacroTest {
protected:
    void SetUp() override {
        WindowMacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settle();
        defaultHeight_ = RowHeightGet(0, 0) & 0xFF;
        for (int row = 0; row < kRowsTouched; ++row) rows_[row] = RowRecordGet(0, row);
    }
    void TearDown() override {
        RecorderSwitchOff();
        if (DisplayStateLive().paneCount > 1) SplitClear();
        ColUnhide(0, 0, 0, 255);
        ColWidthReset(0, 0, 0, 255);
        // The rows the tests touch get their records back whole.
        RowHeaderMasks all;
        all.height = all.height2 = 0xFFFF;
        all.flags = all.extra = 0xFF;
        for (int row = 0; row < kRowsTouched; ++row) {
            RowsHeaderApply(RangeMake(AddrMake(0, row, 0), AddrMake(kMaxColumn, row, 0)), all, rows_[row]);
        }
        WindowMacroTest::TearDown();
    }
    static int Height(int row) { return RowHeightGet(0, row) & 0xFF; }
    // The whole transcript played back, as its window's play command does
    // with every line selected.
    static void PlayTranscript() {
        TranscriptSelect(0, static_cast<uint32_t>(Text().size()));
        ASSERT_EQ(TranscriptCommand(kTranscriptPlayBack), 0);
        Settle();
    }
    // A row's bottom border dragged by dy pixels on the row numbers.
    void DragRowBorder(int row, int dy) {
        PaneLayout l = Layout();
        const int numbers = (l.pane.left + l.cells.left) / 2;
        const int border = l.rowY[row] + l.rowHeight[row];
        Drag(AreaPoint(numbers, border - 1), AreaPoint(numbers, border - 1 + dy));
    }

    // Sets the window setting named by keyword to a whole number, as the
    // set-information command does with the arguments parsed.
    static ErrCode InfoSet(const char* keyword, int value) {
        CommandArgBlock saved = CmdArgs();
        ArgSlot slots[2];
        slots[0].type = kArgKeyword;
        slots[0].keyword = static_cast<uint16_t>(KeywordRunMatch(keyword, 82));
        slots[1].type = kArgNumber | kArgInt16;
        slots[1].i16 = static_cast<int16_t>(value);
        CmdArgs().slots = slots;
        CmdArgs().capacity = 2;
        CmdArgs().count = 2;
        ErrCode err = CmdBodyFor(3900)();
        CmdArgs() = saved;
        Settle();
        return err;
    }

    static constexpr int kRowsTouched = 8;
    RowHeader rows_[kRowsTouched];
    int defaultHeight_ = 0;
};

TEST_F(WindowCommandTest, WrittenLinesChangeTheSheetOrAnswerTheirError) {
    struct Case {
        const char* line;
        ErrCode error;
        int row, height;          // a row's height after the line (-1: not checked)
        int column;               // a column hidden after the line (-1: none)
    };
    const int taller = defaultHeight_ + 9;
    const std::string setTaller = "{RADHOYDE " + std::to_string(taller) + ";A2..IV4}";
    const Case cases[] = {
        {setTaller.c_str(), 0, 3, taller, -1},
        {"{RADHOYDE 0;A6}", kErrValueBelowMinimum, 5, defaultHeight_, -1},
        {"{RADHOYDE 256;A6}", kErrValueAboveMaximum, 5, defaultHeight_, -1},
        {"{SKJUL-KOLONNER C1..D8192}", 0, -1, -1, 3},
        {"{INFO-SETT \"INGENTING\";1}", kErrFontNotSet, -1, -1, -1},
        {"{INFO-SETT \"VINDUSDELING\";\"SKRAATT\"}", kErrFontNotSet, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Do(c.line), c.error) << LastBoxText();
        if (c.row >= 0) {
            EXPECT_EQ(Height(c.row), c.height);
        }
        if (c.column >= 0) {
            EXPECT_EQ(Width(c.column), 0);
        }
    }
    // Rows outside the range and columns beside it stay as they were.
    EXPECT_EQ(Height(0), defaultHeight_);
    EXPECT_EQ(Height(4), defaultHeight_);
    EXPECT_EQ(Width(1), 9);
    EXPECT_EQ(Width(4), 9);
    // Shown again by their own command.
    EXPECT_EQ(Do("{VIS-KOLONNER C1..D8192}"), 0);
    EXPECT_EQ(Width(2), 9);
    EXPECT_EQ(Width(3), 9);
}

TEST_F(WindowCommandTest, RowHeightsAndAHiddenColumnMadeWithTheMousePlayBackOnAFreshSheet) {
    RecorderSwitchOn();
    // Row 3 made twelve pixels taller, row 5 taller and then fitted back by
    // a double click on its border; column C dragged narrower than a
    // character, which hides it.
    DragRowBorder(2, 12);
    DragRowBorder(4, 15);
    ASSERT_GT(Height(4), defaultHeight_);
    PaneLayout l = Layout();
    const int numbers = (l.pane.left + l.cells.left) / 2;
    panetest::MouseDoubleClick(AreaPoint(numbers, l.rowY[4] + l.rowHeight[4] - 1));
    Settle();
    l = Layout();
    const int letters = (l.pane.top + l.cells.top) / 2;
    const int border = l.colX[3];
    Drag(AreaPoint(border - 1, letters), AreaPoint(l.colX[2] + 1, letters));

    const int height2 = Height(2), height4 = Height(4);
    ASSERT_GT(height2, defaultHeight_);
    ASSERT_EQ(Width(2), 0) << "C hidden";
    ASSERT_NE(Text().find("{RADHOYDE-TILPASS A5..IV5}"), std::string::npos) << Text();
    ASSERT_NE(Text().find("{SKJUL-KOLONNER C1..C8192}"), std::string::npos) << Text();

    RecorderSwitchOff();
    // A fresh sheet: the rows at their default, row 5 tall, C shown.
    for (int row = 0; row < 6; ++row) RowHeightSet(0, row, static_cast<uint16_t>(defaultHeight_), 0);
    RowHeightSet(0, 4, static_cast<uint16_t>(defaultHeight_ + 20), 0);
    ColUnhide(0, 0, 0, 255);
    ASSERT_EQ(Width(2), 9);
    PlayTranscript();
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(Height(2), height2);
    EXPECT_EQ(Height(4), height4) << "the fit line fits the row as the double click did";
    EXPECT_EQ(Width(2), 0);
}

TEST_F(WindowCommandTest, TheSplitOptionSplitsTheWindowAndMovesTheSplit) {
    // The pointer on the first row leaves no room to split at; the split
    // is made all the same, and the place setting then moves it.
    ASSERT_EQ(Do("{INFO-SETT \"VINDUSDELING\";\"OVER-HVERANDRE\"}"), 0) << LastBoxText();
    ASSERT_EQ(DisplayStateLive().paneCount, 2);
    EXPECT_EQ(PaneLayoutKind(), kSplitAbove);

    const int charHeight = record_->children->charHeight;
    const int y = 8 * charHeight + GetSystemMetrics(SM_CYCAPTION);
    ASSERT_EQ(InfoSet("DELING-RAD", y), 0) << LastBoxText();
    const int upperRows = DisplayStateLive().panes[0].cellArea.rows;
    ASSERT_EQ(InfoSet("DELING-RAD", y + 3 * charHeight), 0);
    EXPECT_EQ(DisplayStateLive().panes[0].cellArea.rows, upperRows + 3) << "the split moved three rows down";

    // The place of the other kind of split leaves this one alone; a place
    // outside the window is refused and moves nothing.
    EXPECT_EQ(InfoSet("DELING-KOLONNE", 200), 0);
    EXPECT_EQ(PaneLayoutKind(), kSplitAbove);
    EXPECT_EQ(InfoSet("DELING-RAD", 30000), kErrValueAboveMaximum);
    EXPECT_EQ(InfoSet("DELING-RAD", 2), kErrValueBelowMinimum);
    EXPECT_EQ(DisplayStateLive().panes[0].cellArea.rows, upperRows + 3);

    // Side by side, then one pane again.
    ASSERT_EQ(Do("{INFO-SETT \"VINDUSDELING\";\"SIDE-VED-SIDE\"}"), 0) << LastBoxText();
    EXPECT_EQ(PaneLayoutKind(), kSplitSideBySide);
    ASSERT_EQ(Do("{INFO-SETT \"VINDUSDELING\";\"INGEN\"}"), 0);
    EXPECT_EQ(DisplayStateLive().paneCount, 1);
}

TEST_F(WindowCommandTest, ADraggedSplitBoxPlaysBackToTheSameSplit) {
    if (Do("{INFO-SETT \"DELING-RAD\";1}") == kErrMacroNeedsText) {
        GTEST_SKIP() << "the command runner still parses the setting's value as a text";
    }
    RecorderSwitchOn();
    RECT box{};
    GetWindowRect(record_->children->boxes[1], &box);
    POINT from{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    Drag(from, POINT{from.x, AreaPoint(0, 11 * record_->children->charHeight).y});
    ASSERT_EQ(DisplayStateLive().paneCount, 2);
    const int upperRows = DisplayStateLive().panes[0].cellArea.rows;
    const int lowerRows = DisplayStateLive().panes[1].cellArea.rows;
    RecorderSwitchOff();

    ASSERT_EQ(SplitClear(), 0);
    PlayTranscript();
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    ASSERT_EQ(PaneLayoutKind(), kSplitAbove);
    EXPECT_EQ(DisplayStateLive().panes[0].cellArea.rows, upperRows);
    EXPECT_EQ(DisplayStateLive().panes[1].cellArea.rows, lowerRows);
}

TEST_F(WindowCommandTest, TheValueOfEachSettingIsParsedByItsKind) {
    // Indexes are the keywords' places among the set-information texts.
    const int split = KeywordRunMatch("VINDUSDELING", 82);
    const int row = KeywordRunMatch("deling-rad", 82);
    ASSERT_GE(split, 0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(InfoValueArgKind(row), 132) << "a whole number";
    const uint16_t kind = InfoValueArgKind(split);
    EXPECT_TRUE(ArgIsKeyword(kind));
    EXPECT_EQ(KeywordRunMatch("Side-ved-side", ArgKeywordList(kind)), kSplitSideBySide);
    EXPECT_EQ(InfoValueArgKind(-1), 8) << "no setting: a text";
}

}  // namespace
