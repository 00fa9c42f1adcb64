// The chart macro commands run on the current chart as a macro runs them
// in the chart window: what each sets, the values they refuse, and the
// preferred chart kept in the configuration file.
#include <cstring>
#include <string>

#include "charts/model/chartcmds.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/tests/dialogs_fixture.h"
#include "commands/tests/macro_fixture.h"
#include "core/app/config.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"

namespace {

using macrotest::MacroTest;

struct ChartCommands : MacroTest {
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        chart_ = chartdlgtest::WorkingChart();
        ASSERT_NE(chart_, nullptr);
        RunnerHooks h;
        h.windowKind = [] { return 1; };   // the chart window is active
        RunnerHooksSet(h);
    }
    void TearDown() override {
        RunnerHooksSet(RunnerHooks{});
        ChartCurrentSet(nullptr);
        MacroTest::TearDown();
    }
    uint8_t Byte(uint32_t offset) const { return chart_[offset]; }

    uint8_t* chart_ = nullptr;
};

// What a type and subtype make of a chart, by the table of base styles and
// the per-type rules; a type beyond the 22 keywords is plain.
TEST(ChartTypePlanTest, EachTypeAndSubtypeGivesItsStyleStackingFrameAndSeriesType) {
    struct Case {
        int type, subtype;
        uint8_t style, stacked, frame, series;
        bool horizontal;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, false},    // line: step 2 -> series type 0
        {0, 2, 0, 0, 0, 1, false},    // f = 1: step 0 -> 1
        {0, 4, 0, 0, 0, 2, false},    // f = 2: step 1 -> 2
        {0, 1, 0, 1, 0, 0, false},    // odd subtype stacks
        {1, 1, 0, 0, 0, 4, false},    // bar: D, never stacked
        {2, 2, 6, 0, 0, 0, false},    // a bar with subtype 2 has style 6
        {5, 1, 10, 0, 0, 0, false},   // subtype 1 gives style 10
        {10, 1, 1, 0, 2, 0, false},   // keeps style 1, frame mode 2
        {10, 2, 1, 1, 1, 0, false},   // style 1, stacked, frame mode 1
        {13, 0, 1, 0, 0, 0, true},    // horizontal, never stacked
        {14, 0, 3, 1, 0, 0, true},    // horizontal, always stacked
        {9, 0, 0, 0, 2, 4, false},    // A and D
        {21, 1, 0, 1, 2, 4, false},   // the last keyword
        {22, 1, 0, 0, 0, 0, false},   // none of the keywords: nothing of the table
        {-1, 3, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " subtype " << c.subtype);
        ChartTypePlan p = ChartTypePlanOf(c.type, c.subtype);
        EXPECT_EQ(p.style, c.style);
        EXPECT_EQ(p.stacked, c.stacked);
        EXPECT_EQ(p.frameMode, c.frame);
        EXPECT_EQ(p.seriesType, c.series);
        EXPECT_EQ(p.horizontal, c.horizontal);
    }
}

TEST_F(ChartCommands, TheTypeCommandSetsStyleOrientationAndValueTables) {
    EXPECT_EQ(Do("{DIAGRAM-TYPE \"Stolpe\";2}"), 0);
    EXPECT_EQ(Byte(kChartOffType), 6) << "a bar with subtype 2 has style 6";
    EXPECT_EQ(Do("{DIAGRAM-TYPE \"XY\"}"), 0);
    EXPECT_EQ(Byte(kChartOffType), kChartXY);
    EXPECT_EQ(Do("{DIAGRAM-TYPE \"Linje\";0;\"VANNRETT\";\"JA\"}"), 0);
    EXPECT_EQ(Byte(kChartOffType), 0);
    EXPECT_EQ(Byte(kChartOffOrientation), 1);
    EXPECT_NE(Byte(kChartOffFrameFlags) & kChartFrameValueTable, 0);
    EXPECT_EQ(Do("{DIAGRAM-TYPE \"Linje\";0;\"LODDRETT\";\"NEI\"}"), 0);
    EXPECT_EQ(Byte(kChartOffOrientation), 0);
    EXPECT_EQ(Byte(kChartOffFrameFlags) & kChartFrameValueTable, 0);
}

TEST_F(ChartCommands, ChartCommandsRunOnlyWhereAChartIsCurrent) {
    ChartCurrentSet(nullptr);
    EXPECT_EQ(Do("{DIAGRAM-TYPE \"XY\"}"), kErrMacroWrongWindow);
    ChartCurrentSet(chart_);
    EXPECT_EQ(Do("{DIAGRAM-TYPE \"XY\"}"), 0);
}

TEST_F(ChartCommands, TheTickSpaceMustLieWithinOneTo8192) {
    struct Case {
        const char* line;
        ErrCode result;
    };
    const Case cases[] = {
        {"{AKSE-MERKER \"Y\";\"JA\";\"NEI\";8192}", kErrOk},
        {"{AKSE-MERKER \"Y\";\"JA\";\"NEI\";1}", kErrOk},
        {"{AKSE-MERKER \"Y\";\"JA\";\"NEI\";0}", kErrValueBelowMinimum},
        {"{AKSE-MERKER \"Y\";\"JA\";\"NEI\";8193}", kErrValueAboveMaximum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        uint8_t flags = Byte(kChartOffAxisFlags + 1);
        EXPECT_EQ(Do(c.line), c.result);
        // A refused space changes nothing, not even the flags given with it.
        if (c.result != kErrOk) {
            EXPECT_EQ(Byte(kChartOffAxisFlags + 1), flags);
        }
    }
}

TEST_F(ChartCommands, LimitsKeepAnOmittedManualFlagAndMarkTheAxisManual) {
    EXPECT_EQ(Do("{AKSE-GRENSER \"Y\";\"JA\";;100;0}"), 0);
    EXPECT_NE(Byte(kChartOffAxisFlags + 1) & kChartAxisManualHigh, 0);
    EXPECT_EQ(Byte(kChartOffManualScale + 1), 255);
    long double high = 0;
    std::memcpy(&high, chart_ + kChartOffManualHigh + kChartRealBytes, kChartRealBytes);
    EXPECT_EQ(high, 100.0L);
    // The upper flag stays set when only the lower one is given.
    EXPECT_EQ(Do("{AKSE-GRENSER \"Y\";;\"NEI\"}"), 0);
    EXPECT_NE(Byte(kChartOffAxisFlags + 1) & kChartAxisManualHigh, 0);
    EXPECT_EQ(Byte(kChartOffManualScale + 1), 255);
    EXPECT_EQ(Do("{AKSE-GRENSER \"Y\";\"NEI\";\"NEI\"}"), 0);
    EXPECT_EQ(Byte(kChartOffManualScale + 1), 0);
}

TEST_F(ChartCommands, GridsSetTheAxisFlagsAndTheGridSummary) {
    EXPECT_EQ(Do("{DIAGRAM-RUTENETT \"2Y\";\"JA\"}"), 0);
    EXPECT_NE(Byte(kChartOffAxisFlags + 2) & kChartAxisMajorGrid, 0);
    EXPECT_NE(Byte(kChartOffGridChoice) & 0x01, 0);
    EXPECT_EQ(Byte(kChartOffSecondAxisMode), 1) << "only the second Y axis has a grid";
    EXPECT_EQ(Do("{DIAGRAM-RUTENETT \"Y\";;\"JA\"}"), 0);
    EXPECT_EQ(Byte(kChartOffSecondAxisMode), 2);
    EXPECT_EQ(Do("{DIAGRAM-RUTENETT \"X\";\"JA\"}"), 0);
    EXPECT_NE(Byte(kChartOffGridChoice) & 0x02, 0);
}

TEST_F(ChartCommands, PieLabelFlagsAreStoredInvertedExceptTheValues) {
    EXPECT_EQ(Do("{SEKTOR-ETIKETTER \"JA\";\"JA\";\"NEI\";\"NEI\"}"), 0);
    uint8_t bits = Byte(kChartOffOptionBits);
    EXPECT_NE(bits & 0x08, 0) << "values shown";
    EXPECT_EQ(bits & 0x10, 0) << "percentages shown: the bit cleared";
    EXPECT_NE(bits & 0x20, 0);
    EXPECT_NE(bits & 0x40, 0);
}

TEST_F(ChartCommands, AllSeriesTakeTheLabelPositionsCodeASingleSeriesItsKeywordsPlace) {
    EXPECT_EQ(Do("{DATAETIKETTER \"ALLE\";B2..D6;\"Venstre\"}"), 0);
    for (int n = 0; n < kChartRecordSeries; ++n) EXPECT_EQ(Byte(kChartOffLabelPlacement + n), 3) << n;
    ASSERT_EQ(Do("{DIAGRAM-SERIE \"A\";B2..B6}"), 0);
    EXPECT_EQ(Do("{DATAETIKETTER \"A\";B2..B6;\"Venstre\"}"), 0);
    EXPECT_EQ(Byte(kChartOffLabelPlacement), 1);
}

TEST_F(ChartCommands, NamesLongerThanFifteenCharactersAreRefused) {
    EXPECT_EQ(Do("{DIAGRAM-TEGN-VED B2..D8;\"Linje\";0;\"ABCDEFGHIJKLMNOP\"}"), kErrFileTooLong);
    EXPECT_EQ(Do("{DIAGRAM-NAVN \"X\";\"ABCDEFGHIJKLMNOP\"}"), kErrFileTooLong);
}

// The preferred type is stored as its keyword and read back by it; a word
// that is none of the keywords leaves the default type.
TEST_F(ChartCommands, ThePreferredChartRoundTripsAndAnUnknownTypeLeavesTheDefault) {
    ASSERT_EQ(Do("{DIAGRAM-TYPE \"Kake\"}"), 0);
    ASSERT_EQ(Do("{DIAGRAM-RUTENETT \"Y\";\"JA\";\"NEI\"}"), 0);
    ASSERT_EQ(Do("{DIAGRAM-FORETRUKKET}"), 0);
    char word[64] = {};
    IniGetString("chart", "type", "", word, sizeof word);
    EXPECT_STREQ(word, "Kake");
    EXPECT_EQ(IniGetInt("chart", "YMajorGrid", -1), 1);
    EXPECT_EQ(IniGetInt("chart", "YMinorGrid", -1), 0);
    ChartPreferred p = ChartPreferredLoad();
    EXPECT_EQ(p.type, 3);
    EXPECT_TRUE(p.grid[1][0]);

    // Another chart takes the same type and grids.
    ChartRecordInit(chart_);
    ASSERT_EQ(Do("{DIAGRAM-BRUK-FORETRUKKET}"), 0);
    EXPECT_EQ(Byte(kChartOffType), kChartPie);
    EXPECT_NE(Byte(kChartOffAxisFlags + 1) & kChartAxisMajorGrid, 0);

    for (const char* word : {"Sektor", "", "Linje2", "Gantt-diagram"}) {
        SCOPED_TRACE(word);
        ASSERT_NE(IniPutString("chart", "type", word), 0);
        EXPECT_EQ(ChartPreferredLoad().type, 0);
    }
    ASSERT_NE(IniPutString("chart", "type", "gantt"), 0);
    EXPECT_EQ(ChartPreferredLoad().type, 21) << "the keyword is matched whatever its case";
}

TEST_F(ChartCommands, DeletingASeriesWithoutAnEntryStillRemovesItsRanges) {
    ASSERT_EQ(ChartSlotDefine(ChartSlotOf(1, 0), chart_, AddrMake(2, 1, 0), AddrMake(2, 5, 0)), 0);
    ASSERT_EQ(ChartSlotDefine(ChartSlotOf(1, 1), chart_, AddrMake(3, 1, 0), AddrMake(3, 5, 0)), 0);
    ASSERT_EQ(ChartSeriesFind(chart_, 1), nullptr);
    EXPECT_EQ(Do("{DIAGRAM-SERIE-SLETT \"B\"}"), 0);
    EXPECT_EQ(ChartSlotNode(ChartSlotOf(1, 0)), 0u);
    EXPECT_EQ(ChartSlotNode(ChartSlotOf(1, 1)), 0u);
}

TEST_F(ChartCommands, ARenameKeepsTheChartAndItsRangesUnderTheNewName) {
    ChartNameFileSet(FileCurrent());
    uint8_t* named = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("SALG", &named), 0);
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(ChartSlotDefine(ChartSlotOf(0, 0), named, AddrMake(1, 1, 0), AddrMake(1, 5, 0)), 0);
    named[kChartOffType] = kChartPie;
    EXPECT_EQ(Do("{DIAGRAM-NAVN \"SALG\";\"SALG\"}"), 0) << "its own name: nothing to do";
    EXPECT_EQ(Do("{DIAGRAM-NAVN \"SALG\";\"ABCDEFGHIJKLMNO\"}"), 0) << "fifteen characters";
    uint8_t* renamed = nullptr;
    ASSERT_EQ(ChartNameLookup("ABCDEFGHIJKLMNO", &renamed), 0);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed[kChartOffType], kChartPie);
    uint8_t* saved = ChartCurrent();
    ChartCurrentSet(renamed);
    EXPECT_NE(ChartSlotNode(ChartSlotOf(0, 0)), 0u) << "the range went with the name";
    ChartCurrentSet(saved);
    uint8_t* old = nullptr;
    EXPECT_NE(ChartNameLookup("SALG", &old) == kErrOk && old != nullptr, true);
}

}  // namespace
