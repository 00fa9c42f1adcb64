// The chart setters: the couplings between settings, the series mirrors, the
// series list, and one undo giving back every byte of the chart.
#include <gtest/gtest.h>

#include "charts/model/tests/model_fixture.h"

namespace {

using charttest::ChartModelTest;
using charttest::Image;

using SetterTest = ChartModelTest;

// Axis 0 is X, 1 is Y and 2 is the second Y axis (2Y).
uint8_t Flags(const uint8_t* chart, int axis) { return chart[kChartOffAxisFlags + axis]; }

TEST_F(SetterTest, GridChoiceDrivesTheGridBitsOfTheAxisFlags) {
    struct Case {
        uint8_t secondAxisMode;
        uint8_t flagsBefore;   // every axis
        uint8_t choice;
        uint8_t x, y, y2;      // flags after
    };
    // Bit 0x40 is the major grid and 0x80 the minor grid; 0x10 belongs to neither and survives in
    // each row. In the first row 0x90 gains 0x40 on X and Y and becomes 0xD0, while 2Y stays 0x90
    // because mode 0 has no second axis grid. With the Y grid alone in mode 0, 2Y loses its major
    // bit but keeps the minor one: 0xD0 becomes 0x90.
    const Case cases[] = {
        // Both grids: every major grid on (2Y only with a second-axis mode),
        // the minor grids as they were.
        {0, 0x10 | 0x80, 3, 0xD0, 0xD0, 0x90},
        {2, 0x10, 3, 0x50, 0x50, 0x50},
        // Mode 1 draws the Y grid on the second axis only.
        {1, 0x10, 3, 0x50, 0x10, 0x50},
        // The Y grid alone: X major grid off, X minor grid off.
        {0, 0xD0, 1, 0x10, 0xD0, 0x90},
        // The X grid alone: the Y and 2Y grids off, the X minor grid kept.
        {2, 0xD0, 2, 0xD0, 0x10, 0x10},
        // None: every grid off.
        {2, 0xD0, 0, 0x10, 0x10, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.secondAxisMode) << " choice " << int(c.choice));
        // The starting state is written straight into the record: a setter would run the couplings
        // under test and journal the preparation. ChangeAndUndo takes its image after this, so
        // undo has to return to these bytes.
        chart[kChartOffSecondAxisMode] = c.secondAxisMode;
        for (int a = 0; a < kChartAxes; ++a) {
            chart[kChartOffAxisFlags + a] = c.flagsBefore;
        }
        // A failed ASSERT inside the lambda leaves the lambda only; ChangeAndUndo still undoes the
        // command, so the next case starts from a restored chart.
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartPropSetTo(kChartOffGridChoice, c.choice), kErrOk);
            EXPECT_EQ(chart[kChartOffGridChoice], c.choice);
            EXPECT_EQ(Flags(chart, 0), c.x);
            EXPECT_EQ(Flags(chart, 1), c.y);
            EXPECT_EQ(Flags(chart, 2), c.y2);
        });
    }
}

TEST_F(SetterTest, SecondAxisModeMovesTheYGridsOnlyWhileTheYGridIsChosen) {
    struct Case {
        uint8_t grid;
        uint8_t mode;
        uint8_t y, y2;
    };
    // Both Y axes start at 0x90, minor grid on and major grid off. An axis that gets the grid
    // gains 0x40 and becomes 0xD0; one that loses it drops the minor bit as well and becomes 0x10.
    // This differs from choosing the Y grid in mode 0, which leaves the 2Y minor bit alone.
    const Case cases[] = {
        {1, 1, 0x10, 0xD0},   // Y grid on the second axis: Y minor grid off
        {1, 2, 0xD0, 0xD0},   // both axes
        {1, 0, 0xD0, 0x10},   // Y only: 2Y minor grid off
        {2, 1, 0x90, 0x90},   // no Y grid chosen: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << int(c.grid) << " mode " << int(c.mode));
        chart[kChartOffGridChoice] = c.grid;
        chart[kChartOffAxisFlags + 1] = 0x90;
        chart[kChartOffAxisFlags + 2] = 0x90;
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartPropSetTo(kChartOffSecondAxisMode, c.mode), kErrOk);
            EXPECT_EQ(Flags(chart, 1), c.y);
            EXPECT_EQ(Flags(chart, 2), c.y2);
        });
    }
}

TEST_F(SetterTest, ManualScaleSetsTheManualBoundBitsAndKeepsTheOthers) {
    // The two low bits are the manual bounds. They start clear with the other six set, so 0xFC | 3
    // gives 0xFF, and clearing them again must give exactly 0xFC.
    chart[kChartOffAxisFlags + 1] = 0xFC;
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartPropSetTo(kChartOffManualScale + 1, 0xFF), kErrOk);
        EXPECT_EQ(Flags(chart, 1), 0xFF);
        // X still has its default flags: the code's offset from kChartOffManualScale picks the
        // axis, here 1 for Y.
        EXPECT_EQ(Flags(chart, 0), 0x10);
        ASSERT_EQ(ChartPropSetTo(kChartOffManualScale + 1, 0), kErrOk);
        EXPECT_EQ(Flags(chart, 1), 0xFC);
    });
}

TEST_F(SetterTest, PercentOptionAndTheScaleTypesOfBothYAxesFollowEachOther) {
    // Scale type 1 is logarithmic, 2 is percent, and 0 is what the Y axes fall back to. X starts
    // at 1 so that a percent change reaching it would show.
    chart[kChartOffScaleType] = 1;
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartPropSetTo(kChartOffPercent, 1), kErrOk);
        EXPECT_EQ(chart[kChartOffScaleType], 1);   // X keeps its own
        EXPECT_EQ(chart[kChartOffScaleType + 1], 2);
        EXPECT_EQ(chart[kChartOffScaleType + 2], 2);
        // A Y axis turned logarithmic ends the percent option; the other
        // axis keeps its percent scale.
        ASSERT_EQ(ChartPropSetTo(kChartOffScaleType + 1, 1), kErrOk);
        EXPECT_EQ(chart[kChartOffPercent], 0);
        EXPECT_EQ(chart[kChartOffScaleType + 2], 2);
        // Turned on again first, because the step before has already cleared the option. Turning
        // it off then sets both Y axes to 0; the logarithmic type Y had in between is not brought
        // back.
        ASSERT_EQ(ChartPropSetTo(kChartOffPercent, 1), kErrOk);
        ASSERT_EQ(ChartPropSetTo(kChartOffPercent, 0), kErrOk);
        EXPECT_EQ(chart[kChartOffScaleType + 1], 0);
        EXPECT_EQ(chart[kChartOffScaleType + 2], 0);
    });
}

TEST_F(SetterTest, TypeChangeRederivesTheFormatOfEverySeries) {
    for (int s : {0, 2, 3, 7}) {
        ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
    }
    // Written after the series were added and past the setter, so the entries do not have these
    // formats yet; the type change has to fetch them.
    chart[kChartOffSeriesFormat + 0] = 1;
    chart[kChartOffSeriesFormat + 3] = kSeriesFormatArea;
    chart[kChartOffDefaultFormat] = 2;
    struct Case {
        uint8_t type;
        uint8_t formats[4];   // of series 0, 2, 3, 7
    };
    // Format 8 is the bar format, forced on the series a type draws as bars. Otherwise an entry
    // takes its series' byte in the record, here 1 for series 0, 0 for series 2 and 4 (area) for
    // series 3. Series 7 has no byte of its own and takes the default format, 2.
    const Case cases[] = {
        {kChartBar, {8, 8, 8, 8}},
        {kChartLine, {1, 0, 4, 2}},
        {kChartMixed, {8, 8, 4, 2}},   // series 0-2 are bars
        {kChartStackedBar, {8, 8, 8, 8}},
        {kChartPie, {1, 0, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The undo gives back the old type and formats, so the rows do not build on one another.
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartPropSetTo(kChartOffType, c.type), kErrOk);
            int i = 0;
            for (int s : {0, 2, 3, 7}) {
                EXPECT_EQ(ChartSeriesFind(chart, s)[kSeriesOffFormat], c.formats[i++]) << s;
            }
        });
    }
}

TEST_F(SetterTest, PerSeriesBytesAreMirroredIntoTheSeriesEntry) {
    ASSERT_EQ(ChartSeriesAdd(chart, 2), kErrOk);
    struct Case {
        uint32_t code;
        uint8_t value;
        uint32_t entryByte;
        uint8_t expected;
    };
    // A colour choice n from 1 up picks palette entry n - 1, so 3 gives kChartSeriesPalette[2].
    // Choice 0 is automatic and picks entry index + 1, which is 3 for series 2. Patterns count the
    // same way, 4 giving kChartSeriesPatterns[3], and a choice of 9 falls back to the first
    // pattern. One colour change has to reach the choice, the line and the fill, so the same code
    // appears in several rows.
    const Case cases[] = {
        {kChartOffLabelPlacement + 2, 3, kSeriesOffLabelPlacement, 3},
        {kChartOffSeriesAxis + 2, 2, kSeriesOffAxis, 2},
        {kChartOffSeriesFormat + 2, 4, kSeriesOffFormat, 4},
        {kChartOffSeriesColour + 2, 3, kSeriesOffColourChoice, 3},
        {kChartOffSeriesColour + 2, 3, kSeriesOffLine, kChartSeriesPalette[2]},
        {kChartOffSeriesColour + 2, 3, kSeriesOffFill + 4, kChartSeriesPalette[2]},
        {kChartOffSeriesColour + 2, 0, kSeriesOffLine, kChartSeriesPalette[3]},   // automatic: index + 1
        {kChartOffSeriesPattern + 2, 4, kSeriesOffPatternChoice, 4},
        {kChartOffSeriesPattern + 2, 4, kSeriesOffFill + 5, kChartSeriesPatterns[3]},
        {kChartOffSeriesPattern + 2, 9, kSeriesOffFill + 5, kChartSeriesPatterns[0]},
        // Another series' byte leaves the entry alone.
        {kChartOffSeriesAxis + 3, 2, kSeriesOffAxis, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " value " << int(c.value));
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartPropSetTo(static_cast<int>(c.code), c.value), kErrOk);
            EXPECT_EQ(ChartSeriesFind(chart, 2)[c.entryByte], c.expected);
        });
    }
    // A bar-like chart keeps the bar format in its entries.
    ChartPropSetTo(kChartOffType, kChartBar);
    // The type change above is not undone, so this format is set on a bar chart. The setter
    // succeeds, but the entry must stay a bar.
    ASSERT_EQ(ChartPropSetTo(kChartOffSeriesFormat + 2, 1), kErrOk);
    EXPECT_EQ(ChartSeriesFind(chart, 2)[kSeriesOffFormat], kSeriesFormatBar);
}

TEST_F(SetterTest, AnEqualValueIsJournalledButNotAnnounced) {
    charttest::g_changed = 0;
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffStacked, 0), kErrOk);
    EXPECT_EQ(charttest::g_changed, 0);
    // The log has a record although the byte did not change, so an undo of this command still has
    // something to replay.
    EXPECT_NE(UndoHead(), nullptr);
    ASSERT_EQ(ChartPropSetTo(kChartOffStacked, 1), kErrOk);
    EXPECT_EQ(charttest::g_changed, 1);
    // With the refresh flag off nothing is announced.
    *ChartRefreshFlagAddr() = 0;
    // This is a real change, from 1 to 0, so the count can stay at 1 only because of the flag.
    ASSERT_EQ(ChartPropSetTo(kChartOffStacked, 0), kErrOk);
    EXPECT_EQ(charttest::g_changed, 1);
    *ChartRefreshFlagAddr() = 1;
}

TEST_F(SetterTest, OptionBitsAreReadAndWrittenWithTheInvertedOnes) {
    struct Case {
        uint8_t before;
        uint8_t bits;
        int on;
        uint8_t after;
        int test;   // ChartOptionTest(bits) afterwards
    };
    // 0x08 is a plain bit; 0x10, 0x20 and 0x40 are inverted, set meaning off. Switching 0x78 on
    // from 0x72 clears 0x70, leaving 0x02, and sets 0x08, which gives 0x0A. Switching it off from
    // 0x08 does the reverse and gives 0x70.
    const Case cases[] = {
        {0x00, 0x08, 1, 0x08, 1},
        {0x08, 0x08, 0, 0x00, 0},
        {0x00, 0x10, 1, 0x00, 1},   // inverted: on clears the bit
        {0x00, 0x10, 0, 0x10, 0},
        {0x72, 0x78, 1, 0x0A, 1},   // label options on: both kinds at once
        {0x08, 0x78, 0, 0x70, 0},
        {0x03, 0x02, 0, 0x03, 0},   // explosion bits are not touched by others
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << int(c.before) << " bits " << int(c.bits) << " on " << c.on);
        chart[kChartOffOptionBits] = c.before;
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartOptionSet(c.bits, c.on), kErrOk);
            EXPECT_EQ(chart[kChartOffOptionBits], c.after);
            EXPECT_EQ(ChartOptionTest(c.bits), c.test);
        });
    }
    // An inverted bit set answers off even when a plain bit of the query is on.
    chart[kChartOffOptionBits] = 0x18;
    EXPECT_EQ(ChartOptionTest(0x10), 0);
    // One option that is on is enough for the query: 0x10 counts as off here, but the plain 0x08
    // is set, so the answer is 1.
    EXPECT_EQ(ChartOptionTest(0x18), 1);
}

TEST_F(SetterTest, ExplosionIsStoredAsTheSettingXorTwo) {
    MemWr16(chart + kChartOffExtension, 35);
    // Settings 0, 1 and 2 xor 2 give 2, 3 and 0. A byte with both low bits clear therefore reads
    // as setting 2, not 0.
    const int stored[3] = {2, 3, 0};
    for (int setting = 0; setting < 3; ++setting) {
        chart[kChartOffOptionBits] = 0x40;
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartExplosionSet(setting), kErrOk);
            // 0x40 is one of the label options in the same byte and has to survive the write.
            EXPECT_EQ(chart[kChartOffOptionBits], 0x40 | stored[setting]);
            uint16_t percent = 0;
            EXPECT_EQ(ChartExplosionGet(&percent), setting);
            // The percentage is not part of the setting; it is read from the word at
            // kChartOffExtension, which the setter leaves alone.
            EXPECT_EQ(percent, 35);
        });
    }
    chart[kChartOffOptionBits] = 1;
    // Setting 3 is not refused, unlike 4. Since 3 xor 2 is 1, the value already stored, the byte
    // stays as it is.
    EXPECT_EQ(ChartExplosionSet(3), kErrOk);
    EXPECT_EQ(chart[kChartOffOptionBits], 1);
}

TEST_F(SetterTest, PlacementKeepsTheOrientationBitsAndTheManualParameters) {
    const uint8_t params[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    chart[kChartOffPlacement] = 0x81;
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartPlacementSet(0, 3, nullptr), kErrOk);
        // The top two bits of 0x81 are kept and the rest is replaced: 0x80 | 3 is 0x83. Null
        // parameters are allowed and leave bit 4 clear.
        EXPECT_EQ(chart[kChartOffPlacement], 0x83);
        ASSERT_EQ(ChartPlacementSet(2, 0x12, params), kErrOk);
        // Passing parameters sets bit 4 in the stored byte, and ChartPlacementGet returns it with
        // the rest: 0x12 | 4 is 0x16.
        EXPECT_EQ(chart[kChartOffPlacement + 2], 0x12 | 4);
        uint8_t out[8] = {};
        EXPECT_EQ(ChartPlacementGet(2, out), 0x16);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(params, params + 8));
    });
}

TEST_F(SetterTest, OrientationLivesInTheTopBitsOfTheTitlePlacement) {
    struct Case {
        int o;
        uint8_t byte;
    };
    // Orientation 0 is stored as 0x40, 1 as 0x80 and 2 as neither bit. The byte starts at 0xC1
    // with both bits set, so each case has to clear something, and the 1 in the low bits must
    // stay.
    const Case cases[] = {{0, 0x41}, {1, 0x81}, {2, 0x01}};
    for (const Case& c : cases) {
        chart[kChartOffPlacement] = 0xC1;
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartOrientationSet(c.o), kErrOk);
            EXPECT_EQ(chart[kChartOffPlacement], c.byte);
            EXPECT_EQ(ChartOrientationGet(), c.o);
        });
    }
}

TEST_F(SetterTest, WordsRealsFormatsAndTextsComeBackWithUndo) {
    // An 80-bit extended real, low byte first: exponent word 0x3FFF and a mantissa with just its
    // top bit set.
    const uint8_t real[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};   // 1.0
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartWordSet(0, 3), kErrOk);
        EXPECT_EQ(ChartWordGet(chart, 0), 3);
        ASSERT_EQ(ChartRealSet(4, real), kErrOk);
        // Reals are ten bytes long, and index 4 lands one real past kChartOffManualHigh, on the
        // bound of axis 1.
        EXPECT_EQ(MemCompare(chart + kChartOffManualHigh + 10, real, 10), 0);
        // The manual high bound of Y is read once its flag is on.
        uint8_t out[10] = {};
        EXPECT_EQ(ChartAxisManualGet(1, kChartAxisManualHigh, out), 0);
        ASSERT_EQ(ChartAxisFlagSet(1, kChartAxisManualHigh, 1), kErrOk);
        EXPECT_EQ(ChartAxisManualGet(1, kChartAxisManualHigh, out), 1);
        EXPECT_EQ(MemCompare(out, real, 10), 0);
        // Asked for both bounds, the getter answers 1 although only the high one is on. A null
        // buffer is accepted when just the answer is wanted.
        EXPECT_EQ(ChartAxisManualGet(1, kChartAxisManualHigh | kChartAxisManualLow, nullptr), 1);
        ASSERT_EQ(ChartTextSet(12, "Sales"), kErrOk);
        EXPECT_STREQ(ChartTextGet(chart, 12), "Sales");
    });
    // A text replaced and cleared in one command comes back as it was.
    ASSERT_EQ(ChartTextSet(13, "Before"), kErrOk);
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartTextSet(13, "After"), kErrOk);
        ASSERT_EQ(ChartTextSet(13, nullptr), kErrOk);
        EXPECT_EQ(ChartTextGet(chart, 13), nullptr);
    });
    // The image holds the text's pointer but not its characters, so the string itself is checked
    // here.
    EXPECT_STREQ(ChartTextGet(chart, 13), "Before");
}

// Codes, indexes and axes come from cells that macros and add-ins set; one
// past its field would write into the texts or the pointer fields.
TEST_F(SetterTest, OutOfRangeArgumentsAreRefusedAndTheChartIsUnchanged) {
    // Gives the chart a series list, so the image covers a live pointer and an entry that a stray
    // write could damage.
    ASSERT_EQ(ChartSeriesAdd(chart, 0), kErrOk);
    const uint8_t real[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything; the real is passed in
        // as an argument instead, and the rows that do not need it ignore it.
        ErrCode (*set)(const uint8_t* real);
    };
    const Case cases[] = {
        {"byte code 79", [](const uint8_t*) { return ChartPropSetTo(79, 1); }},
        {"byte code of a text pointer", [](const uint8_t*) { return ChartPropSetTo(kChartOffTexts + 1, 0xFF); }},
        {"byte code of the series list",
         [](const uint8_t*) { return ChartPropSetTo(kChartOffSeriesList, 0xFF); }},
        {"code cell 342", [](const uint8_t*) {
             // ChartPropSet takes its code and value from the shared cells, not from arguments, so
             // this row proves that the range check covers that way in too.
             ChartCells().code = kChartOffSeriesList;
             ChartCells().value = 0xFF;
             return ChartPropSet();
         }},
        {"negative code", [](const uint8_t*) { return ChartPropSetTo(-1, 1); }},
        {"word 9", [](const uint8_t*) { return ChartWordSet(9, 7); }},
        {"real 12", [](const uint8_t* r) { return ChartRealSet(12, r); }},
        {"axis flags of axis 3", [](const uint8_t*) { return ChartAxisFlagSet(3, 0xFF, 1); }},
        {"number format of axis 3", [](const uint8_t*) { return ChartAxisFormatStore(3, 0xFFFFFFFFu); }},
        {"number format applied to axis 3", [](const uint8_t*) { return ChartAxisFormatApply(3); }},
        {"placement 4", [](const uint8_t*) { return ChartPlacementSet(4, 0x3F, nullptr); }},
        {"orientation 3", [](const uint8_t*) { return ChartOrientationSet(3); }},
        {"explosion 4", [](const uint8_t*) { return ChartExplosionSet(4); }},
        {"text 16", [](const uint8_t*) { return ChartTextSet(16, "x"); }},
        {"series 23", [](const uint8_t*) { return ChartSeriesAdd(ChartCurrent(), 23); }},
        {"all series of base 4", [](const uint8_t*) { return ChartSeriesPropAll(4, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        charttest::ChartImage before = Image(chart);
        void* head = UndoHead();
        EXPECT_EQ(c.set(real), kErrNumberOutOfRange);
        EXPECT_EQ(Image(chart), before);
        // The log's head has not moved, so the refusal comes before anything is journalled. A
        // record written for a refused code could damage the chart later, on undo.
        EXPECT_EQ(UndoHead(), head);
    }
    EXPECT_EQ(charttest::g_changed, 0);
    // The axis readers answer nothing for an axis that does not exist.
    EXPECT_EQ(ChartAxisFlagTest(3, 0xFF), 0);
    EXPECT_EQ(ChartAxisManualGet(3, kChartAxisManualLow, nullptr), 0);
}

TEST_F(SetterTest, SeriesAddTakesTheRecordBytesOfItsSeries) {
    // Series 4 is the one these bytes are for; they are set before the add because a new entry
    // copies them.
    chart[kChartOffSeriesAxis + 4] = 2;
    chart[kChartOffSeriesColour + 4] = 5;
    chart[kChartOffSeriesPattern + 4] = 2;
    chart[kChartOffSeriesOption + 4] = 0x21;
    chart[kChartOffLabelPlacement + 4] = 3;
    chart[kChartOffSeriesFormat + 4] = 1;
    chart[kChartOffDefaultFormat] = 2;
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartSeriesAdd(chart, 4), kErrOk);
        ASSERT_EQ(ChartSeriesAdd(chart, 9), kErrOk);
        ASSERT_EQ(ChartSeriesAdd(chart, 4), kErrOk);   // already there: nothing
        EXPECT_EQ(ChartSeriesCount(chart), 2);
        const uint8_t* e = ChartSeriesFind(chart, 4);
        ASSERT_NE(e, nullptr);
        // Series 4 is still the first entry: adding it a second time neither moved nor repeated
        // it.
        EXPECT_EQ(e, ChartPtrGet(chart, kChartOffSeriesList));   // the order they were added in
        // The data labels take the font of new series' texts (element 5).
        uint16_t font = ChartTextFontGet(chart, 5);
        // The index and the font are words, low byte first. Colour choice 5 appears as such near
        // the end and as kChartSeriesPalette[4] in the line and the fill; pattern choice 2
        // likewise gives kChartSeriesPatterns[1]. The axis, format and label placement follow the
        // font as 2, 1, 3.
        const uint8_t expected4[24] = {0, 0, 0, 0, 4, 0, uint8_t(font), uint8_t(font >> 8), 2, 1, 3,
                                       kChartSeriesPalette[4], 1, 0, 5,
                                       0xFF, 1, 0, 0x0F, kChartSeriesPalette[4], kChartSeriesPatterns[1],
                                       0x21, 5, 2};
        EXPECT_EQ(std::vector<uint8_t>(e, e + 24), std::vector<uint8_t>(expected4, expected4 + 24));
        const uint8_t* f = ChartSeriesFind(chart, 9);
        ASSERT_NE(f, nullptr);
        // Series 9 is past the six series that have bytes in the record, so it gets axis 1, the
        // default format 2, marker index + 1 = 10 and the automatic colour, palette entry index +
        // 1.
        EXPECT_EQ(f[kSeriesOffAxis], 1);
        EXPECT_EQ(f[kSeriesOffFormat], 2);
        EXPECT_EQ(f[kSeriesOffMarker], 10);
        EXPECT_EQ(f[kSeriesOffLine], kChartSeriesPalette[10]);
    });
    EXPECT_EQ(ChartSeriesCount(chart), 0);
    // There was no list before the command, so undo has to leave a null pointer and not an empty
    // block.
    EXPECT_EQ(ChartPtrGet(chart, kChartOffSeriesList), nullptr);
}

TEST_F(SetterTest, SeriesOfAMixedChartAreBarsUpToSeriesTwo) {
    chart[kChartOffType] = kChartMixed;
    // The format is already right when a series is added, with no type change afterwards. Series 3
    // to 5 take the 0 in their record bytes.
    for (int s = 0; s < 6; ++s) {
        ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
        EXPECT_EQ(ChartSeriesFind(chart, s)[kSeriesOffFormat], s <= 2 ? kSeriesFormatBar : 0) << s;
    }
}

TEST_F(SetterTest, SeriesRemoveKeepsTheOthersInOrder) {
    for (int s : {5, 1, 8}) {
        ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
    }
    // The image includes the list's pointer as well as its entries. After the list has gone
    // completely, undo must bring back 5, 1, 8 in that order and the same pointer value.
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartSeriesRemove(chart, 1), kErrOk);
        ASSERT_EQ(ChartSeriesRemove(chart, 2), kErrOk);   // absent: nothing
        ASSERT_EQ(ChartSeriesCount(chart), 2);
        const uint8_t* list = ChartPtrGet(chart, kChartOffSeriesList);
        EXPECT_EQ(MemRd16(list + kSeriesOffIndex), 5);
        // Series 8 has moved up into the place of the removed entry, so the list has no gap.
        EXPECT_EQ(MemRd16(list + kChartSeriesEntryBytes + kSeriesOffIndex), 8);
        ASSERT_EQ(ChartSeriesRemove(chart, 5), kErrOk);
        ASSERT_EQ(ChartSeriesRemove(chart, 8), kErrOk);
        // The only series gone: no list.
        EXPECT_EQ(ChartSeriesCount(chart), 0);
        EXPECT_EQ(ChartPtrGet(chart, kChartOffSeriesList), nullptr);
    });
    EXPECT_EQ(ChartSeriesCount(chart), 3);
}

TEST_F(SetterTest, SeriesPropAllReachesEverySeries) {
    // Series 0 has its own bytes in the record, 7 is past those six, and 22 is the highest index
    // allowed.
    for (int s : {0, 7, 22}) {
        ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
    }
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartSeriesPropAll(kChartOffLabelPlacement, 2), kErrOk);
        ASSERT_EQ(ChartSeriesPropAll(kChartOffSeriesColour, 3), kErrOk);
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(chart[kChartOffLabelPlacement + s], 2);
            EXPECT_EQ(chart[kChartOffSeriesColour + s], 3);
        }
        // The entries are checked apart from the record bytes, since series 7 and 22 can show the
        // new values only here. Colour choice 3 also has to reach the fill, as palette entry 2.
        for (int s : {0, 7, 22}) {
            const uint8_t* e = ChartSeriesFind(chart, s);
            EXPECT_EQ(e[kSeriesOffLabelPlacement], 2) << s;
            EXPECT_EQ(e[kSeriesOffColourChoice], 3) << s;
            EXPECT_EQ(e[kSeriesOffFill + 4], kChartSeriesPalette[2]) << s;
        }
    });
}

TEST_F(SetterTest, KeyedValuesAreAddedOnceAndZeroIsStoredAsOne) {
    ChangeAndUndo([&] {
        ASSERT_EQ(ChartKeyedValueSet(7, 0), kErrOk);
        ASSERT_EQ(ChartKeyedValueSet(3, 40), kErrOk);
        // Key 7 is already listed, so its value is replaced and the count stays at 2.
        ASSERT_EQ(ChartKeyedValueSet(7, 12), kErrOk);
        EXPECT_EQ(MemRd16(chart + kChartOffKeyedValuesCount), 2);
        EXPECT_EQ(ChartKeyedValueGet(7), 12);
        EXPECT_EQ(ChartKeyedValueGet(3), 40);
        // Adding and replacing both announce: three calls, three announcements, counted from the
        // zero set in SetUp.
        EXPECT_EQ(charttest::g_changed, 3);
    });
    // Key 7's stored zero was overwritten above before it was read, so a fresh key shows what a
    // zero turns into.
    ASSERT_EQ(ChartKeyedValueSet(9, 0), kErrOk);
    EXPECT_EQ(ChartKeyedValueGet(9), 1);
}

}  // namespace
