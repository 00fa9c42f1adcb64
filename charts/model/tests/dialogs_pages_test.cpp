// The chart series pages driven as a user drives them: the series chosen in
// the list, ranges and legends typed, OK pressed; what they record plays
// back to the same chart.
#include <cstring>
#include <string>

#include "app/tests/session_steps.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/tests/dialogs_fixture.h"
#include "commands/props/props.h"
#include "model/names/rangenames.h"
#include "commands/glue/chartdlgs.h"
#include "commands/macro/recorder.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/runner/runner.h"
#include "core/memory/pool.h"

namespace {

struct ChartPages : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        chart_ = chartdlgtest::WorkingChart();
        ASSERT_NE(chart_, nullptr);
        // The chart commands run where a chart window is active.
        RunnerHooks h;
        h.windowKind = [] { return 1; };
        RunnerHooksSet(h);
        ChartDialogsReset();
    }
    void TearDown() override {
        RunnerHooksSet(RunnerHooks{});
        RecorderSwitchOff();
        TranscriptDestroy();
        ChartCurrentSet(nullptr);
        SessionSteps::TearDown();
    }
    // A chart page opened as its menu item opens it.
    void Open(UINT id) {
        PostMessage(frame, WM_COMMAND, id, 0);
        main.RunUntilIdle();
        ASSERT_NE(Page(), 0);
    }
    std::vector<std::string> Items(int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(Page(), id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[256] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
            out.push_back(item);
        }
        return out;
    }

    // The lines the pages recorded since the transcript was started.
    static std::string Recorded() { return TranscriptExists() ? Transcript().text : std::string(); }
    void Record() {
        TranscriptDestroy();
        TranscriptCreate();
        RecorderSwitchOn();
    }
    // A macro line run as the chart window runs it; its error.
    ErrCode MacroLine(const char* line) {
        std::string all = std::string(line) + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 0, nullptr, nullptr);
        MacroPlay();
        ErrCode result = CmdResult();
        Settle();
        main.RunUntilIdle();
        return result;
    }
    // The range a slot of the current chart holds, as the fields show it.
    static std::string SlotText(int slot) {
        uint32_t node = ChartSlotNode(slot);
        RangeRecord r;
        if (node == 0 || RangeNameRange(node, &r) != kErrOk) return "";
        return PropRangeText(r);
    }
    int Chosen(int id) { return static_cast<int>(SendDlgItemMessage(Page(), id, LB_GETCURSEL, 0, 0)); }
    std::string Field(int id) { return Text(GetDlgItem(Page(), id)); }
    void Retype(int id, const std::string& text) {
        SetDlgItemText(Page(), id, "");
        SetFocus(GetDlgItem(Page(), id));
        Type(text);
    }

    uint8_t* chart_ = nullptr;
};

TEST_F(ChartPages, TheFourPagesShowTheChartsSeries) {
    for (UINT id : {650u, 652u, 653u, 659u}) {
        SCOPED_TRACE(id);
        Open(id);
        Shot("chart_page_" + std::to_string(id) + ".png");
        Press(VK_ESCAPE);
        EXPECT_EQ(Page(), 0);
    }
}

// A range typed for a series is checked when the user moves on; one that is
// no range keeps the page on its series. OK records a line for each series
// whose range changed, and the lines run.
TEST_F(ChartPages, TheRangesPageChecksEachRangeAndRecordsTheSeriesThatChanged) {
    Record();
    Open(650);
    EXPECT_EQ(Items(101).size(), 24u) << "the X range and series A to W";
    Press(VK_DOWN);
    ASSERT_EQ(Chosen(101), 1);
    Alt('O');
    Type("B2..B6");
    Alt('S');
    Press(VK_DOWN);
    EXPECT_EQ(Chosen(101), 2);
    EXPECT_EQ(ChartDialogCurrentSeries(), 2);

    Alt('O');
    Type("B2..");
    Alt('S');
    Press(VK_DOWN);
    std::string error = TakeError();
    EXPECT_FALSE(error.empty()) << "a text that is no range is refused";
    EXPECT_EQ(Chosen(101), 2) << "the list stays on the series whose range is wrong";
    EXPECT_EQ(ChartDialogCurrentSeries(), 2);
    Shot("chart_page_650_wrong_range.png");

    Retype(103, "C2..C6");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    EXPECT_EQ(Recorded(), "{DIAGRAM-SERIE \"A\";B2..B6;\"Linje\";\"NEI\"}\r\n"
                          "{DIAGRAM-SERIE \"B\";C2..C6;\"Linje\";\"NEI\"}");
}

// OK checks the range still in the field: a wrong one keeps the page open
// and records nothing.
TEST_F(ChartPages, OkChecksTheRangeStillInTheField) {
    Record();
    Open(650);
    Press(VK_DOWN);
    Alt('O');
    Type("ZZZ9..");
    Press(VK_RETURN);
    EXPECT_FALSE(TakeError().empty());
    ASSERT_NE(Page(), 0) << "the page stays";
    EXPECT_EQ(Chosen(101), 1);
    Retype(103, "D4..D9");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    EXPECT_EQ(Recorded(), "{DIAGRAM-SERIE \"A\";D4..D9;\"Linje\";\"NEI\"}");
}

// A legend typed with a quote, a semicolon and a brace is recorded as one
// quoted argument, and the line plays back without ending early.
TEST_F(ChartPages, ALegendWithAQuoteAndASemicolonStaysOneArgument) {
    Record();
    Open(652);
    std::vector<std::string> items = Items(101);
    ASSERT_FALSE(items.empty());
    Press(VK_END);
    Alt('T');
    Type("Salg \"nord\"; 2024}");
    Shot("chart_page_652_legend.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    EXPECT_EQ(Recorded(), "{DIAGRAM-FORKLARING \"ALLE\";\"Salg \"\"nord\"\"; 2024}\";\"UENDRET\"}");
    EXPECT_EQ(TakeError(), "") << "the line ran to its end";
}

// The item for all series takes one range and a placement for every
// series; its line comes first and plays back onto every series.
TEST_F(ChartPages, TheDataLabelsOfAllSeriesTakeOneRangeAndOnePlacement) {
    Record();
    Open(653);
    Press(VK_END);
    Alt('O');
    Type("B2..D");
    Press(VK_RETURN);
    EXPECT_FALSE(TakeError().empty()) << "OK checks the range first";
    ASSERT_NE(Page(), 0);
    Retype(103, "B2..D6");
    Alt('P');
    Press(VK_DOWN);
    Shot("chart_page_653_all.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    EXPECT_EQ(Recorded(), "{DATAETIKETTER \"ALLE\";B2..D6;\"Venstre\"}");
    EXPECT_EQ(TakeError(), "");
    for (int n = 0; n < kChartRecordSeries; ++n) EXPECT_EQ(chart_[kChartOffLabelPlacement + n], 3) << n;
}

// Colour values typed for a series whose pattern values stay as they were
// record the colour line alone.
TEST_F(ChartPages, OnlyTheColourValuesTypedAreRecorded) {
    ASSERT_EQ(MacroLine("{DIAGRAM-SERIE \"A\";B2..B6}"), 0);
    Record();
    Open(659);
    ASSERT_EQ(Items(101).size(), 1u) << "series A, the one with a range";
    Alt('F');
    Type("C2..C6");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    EXPECT_EQ(Recorded(), "{SERIE-FARGER \"A\";C2..C6}");
    EXPECT_EQ(chart_[kChartOffSeriesColour], 255);
}

// What the ranges page recorded, played back on a fresh chart, makes the
// chart the page made.
TEST_F(ChartPages, TheRecordedRangesPlayBackToTheSameChart) {
    Record();
    Open(650);
    Press(VK_DOWN);
    Alt('O');
    Type("B2..B6");
    Alt('S');
    Press(VK_DOWN);
    Alt('O');
    Type("C2..C6");
    Press(VK_TAB);
    Alt('Y');
    Shot("chart_page_650_second_axis.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    const std::string lines = Recorded();
    EXPECT_EQ(lines, "{DIAGRAM-SERIE \"A\";B2..B6;\"Linje\";\"NEI\"}\r\n"
                     "{DIAGRAM-SERIE \"B\";C2..C6;\"Linje\";\"JA\"}");
    EXPECT_EQ(SlotText(ChartSlotOf(0, 0)), "B2..B6");
    EXPECT_EQ(SlotText(ChartSlotOf(1, 0)), "C2..C6");
    EXPECT_EQ(chart_[kChartOffSeriesAxis + 1], 2) << "series B on the second Y axis";
    std::vector<uint8_t> made(chart_, chart_ + kChartRecordBytes);

    // The same lines on a fresh chart.
    RecorderSwitchOff();
    ASSERT_EQ(MacroLine("{DIAGRAM-SERIE-SLETT \"A\"}{DIAGRAM-SERIE-SLETT \"B\"}"), 0);
    EXPECT_EQ(SlotText(ChartSlotOf(0, 0)), "");
    std::string text = lines;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) text.replace(at, 2, "");
    ASSERT_EQ(MacroLine(text.c_str()), 0);
    EXPECT_EQ(SlotText(ChartSlotOf(0, 0)), "B2..B6");
    EXPECT_EQ(SlotText(ChartSlotOf(1, 0)), "C2..C6");
    EXPECT_EQ(std::vector<uint8_t>(chart_ + kChartOffSeriesAxis, chart_ + kChartOffSeriesAxis + kChartRecordSeries),
              std::vector<uint8_t>(made.begin() + kChartOffSeriesAxis,
                                   made.begin() + kChartOffSeriesAxis + kChartRecordSeries));
    EXPECT_EQ(chart_[kChartOffSeriesCount], made[kChartOffSeriesCount]);
}

// A series' literal legend with a quote, a semicolon and a brace becomes
// the series' legend whole when its line plays back.
TEST_F(ChartPages, ASeriesLegendWithQuotesPlaysBackWhole) {
    ASSERT_EQ(MacroLine("{DIAGRAM-SERIE \"A\";B2..B6}"), 0);
    Record();
    Open(652);
    ASSERT_EQ(Items(101).size(), 2u) << "series A and the item for all series";
    Alt('T');
    Type("Nord \"sum\"; 1}");
    Shot("chart_page_652_series.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Settle();
    EXPECT_EQ(Recorded(), "{DIAGRAM-FORKLARING \"A\";\"Nord \"\"sum\"\"; 1}\";\"UENDRET\"}");
    EXPECT_EQ(TakeError(), "");
    const char* legend = ChartTextGet(chart_, 0);
    EXPECT_STREQ(legend != nullptr ? legend : "", "Nord \"sum\"; 1}");
}

}  // namespace
