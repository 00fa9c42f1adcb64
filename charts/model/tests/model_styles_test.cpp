// Chart text fonts and part styles: the blocks made on first need, the text
// group choices, the masked style setting and its couplings, each undone to
// the chart's last byte.
#include <gtest/gtest.h>

#include "charts/model/styles.h"
#include "charts/model/tests/model_fixture.h"
#include "testsupport/font_fixture.h"

namespace {

using charttest::ChartImage;
using charttest::Image;

// Exercises chart fonts and part styles on one zeroed, initialised chart that SetUp takes from the
// pool and makes current, since many of the tested calls take no chart and work on the current
// one. A change normally runs through ChangeAndUndo, which wraps it in one undo command and
// compares the chart's image before and after. The text group services read their group and choice
// from the shared ChartCells, so a test fills these before the call and TearDown resets them.
class StylesTest : public testsupport::FontTableFixture {
protected:
    // The replay routine is registered before any test can undo a chart change. The kind byte is
    // written after the clearing and before ChartRecordInit, which therefore sees a record already
    // marked as a working chart.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FontTableFixture::SetUp());
        UndoRegisterType(kUndoTypeChart, charttest::ReplayChart);
        ChartJournalReset();
        chart = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRecordBytes, kTagChart));
        ASSERT_NE(chart, nullptr);
        std::memset(chart, 0, kChartRecordBytes);
        chart[kChartOffKind] = kChartKindWorking;
        ChartRecordInit(chart);
        ChartCurrentSet(chart);
    }
    void TearDown() override {
        ChartCurrentSet(nullptr);
        ChartCells() = ChartSetterCells{};
        FontTableFixture::TearDown();
    }

    // A fatal assertion inside the change leaves the lambda alone, so the undo and the comparison
    // still run. Whatever was done before the call belongs to the starting image and has to
    // survive the undo.
    template <typename Change>
    void ChangeAndUndo(Change change) {
        ChartImage before = Image(chart);
        UndoBeginCommand();
        change();
        ASSERT_EQ(UndoCommand(), kErrOk);
        ChartCurrentSet(chart);
        EXPECT_EQ(Image(chart), before);
    }

    const FmtFontDesc* FontOf(int element) { return FmtFontEntry(ChartTextFontGet(chart, element)); }

    uint8_t* chart = nullptr;
};

// Even a read runs as an undoable command here, because it creates the style and font blocks and
// hangs them on the chart.
TEST_F(StylesTest, TheFirstStyleReadMakesBothBlocksWithTheGroupSizes) {
    ChangeAndUndo([&] {
        uint8_t buffer[10];
        EXPECT_EQ(ChartPartStyleGet(23, 0, buffer), 1);
        const uint8_t* block = ChartPtrGet(chart, kChartOffStyleBlock);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10),
                  (std::vector<uint8_t>{0xFF, 1, 0, 0xFF, 0x0F, 2, 0xFF, 2, 0, 0}));
        EXPECT_EQ(block[86 + 4], 0xA8);
        ASSERT_NE(ChartPtrGet(chart, kChartOffTextFonts), nullptr);
        const FmtFontDesc* font0 = FmtFontEntry(0);
        ASSERT_NE(font0, nullptr);
        for (int element = 0; element < kChartTextFontWords; ++element) {
            const FmtFontDesc* d = FontOf(element);
            ASSERT_NE(d, nullptr) << element;
            int group = ChartTextElementGroup(element);
            EXPECT_EQ(d->size, kChartTextGroupDefaultPoints[group]) << element;
            EXPECT_STREQ(d->face, font0->face) << element;
        }
    });
    // Undone, the blocks are gone again.
    EXPECT_EQ(ChartPtrGet(chart, kChartOffStyleBlock), nullptr);
    EXPECT_EQ(ChartPtrGet(chart, kChartOffTextFonts), nullptr);
}

TEST_F(StylesTest, TextGroupChoicesChangeTheFontsOfEveryTextOfTheGroup) {
    // Made outside the undone commands, so the fonts stay in place from one row to the next.
    ASSERT_EQ(ChartTextFontsEnsure(chart), kErrOk);
    struct Case {
        const char* what;
        ErrCode (*service)();
        int group;
        uint8_t choice;
        // Styles start at byte 0, sizes at 22 and colours at 68, one byte per group: the size of
        // group 1 is at 22 + 1 = 23, its colour at 68 + 1 = 69.
        uint32_t byte;        // the record byte of the choice
        // Style and size choices are stored as they are, the colours here one higher: colour 3 is
        // stored as 4.
        uint8_t stored;
        int element;          // a text of the group
        int16_t size;         // 0: unchanged
        const char* face;     // null: unchanged
        uint8_t style;        // bits 0-1 of the attribute byte (0xFF: unchanged)
        int colour;           // -1: unchanged
    };
    const Case cases[] = {
        {"style 0 of group 2: sans-serif plain", ChartTextGroupStyle, 2, 0, 2, 0, 16, 0, "Arial MT", 0, -1},
        {"style 0 of group 0: serif plain", ChartTextGroupStyle, 0, 0, 0, 0, 12, 0, "TimesNewRomanPS", 0, -1},
        {"style 8: sans-serif bold italic", ChartTextGroupStyle, 1, 8, 1, 8, 9, 0, "Arial MT", 3, -1},
        {"style 2: serif bold", ChartTextGroupStyle, 2, 2, 2, 2, 3, 0, "TimesNewRomanPS", 1, -1},
        {"size 7: 24 points", ChartTextGroupSize, 1, 7, 23, 7, 11, 24, nullptr, 0xFF, -1},
        {"size 9: 48 points", ChartTextGroupSize, 2, 9, 24, 9, 14, 48, nullptr, 0xFF, -1},
        {"colour 0: the first palette colour", ChartTextGroupColour, 0, 0, 68, 1, 12, 0, nullptr, 0xFF, 0xFF},
        {"colour 3", ChartTextGroupColour, 1, 3, 69, 4, 0, 0, nullptr, 0xFF, 0xA8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FmtFontDesc before = *FontOf(c.element);
        ChangeAndUndo([&] {
            ChartCells().index = static_cast<uint16_t>(c.group);
            ChartCells().choice = c.choice;
            ASSERT_EQ(c.service(), kErrOk);
            EXPECT_EQ(chart[c.byte], c.stored);
            const FmtFontDesc* d = FontOf(c.element);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->size, c.size != 0 ? c.size : before.size);
            EXPECT_STREQ(d->face, c.face != nullptr ? c.face : before.face);
            // Bit 0 is bold and bit 1 italic, so style 8 expects 3 and style 2 expects 1.
            EXPECT_EQ(d->styleFlags & 3, c.style != 0xFF ? c.style : before.styleFlags & 3);
            if (c.colour >= 0) {
                EXPECT_EQ(d->textColour, c.colour);
                EXPECT_EQ(d->colourFlags & 1, 1);
            }
        });
    }
}

// Choice 8 is stored as 254, not as 8 + 1 = 9. Comparing the font numbers of all elements, not
// just those of group 2, shows that the other groups are left alone too.
TEST_F(StylesTest, ColourChoiceEightKeepsEveryFontsColour) {
    ASSERT_EQ(ChartTextFontsEnsure(chart), kErrOk);
    uint16_t fonts[kChartTextFontWords];
    for (int e = 0; e < kChartTextFontWords; ++e) {
        fonts[e] = ChartTextFontGet(chart, e);
    }
    ChartCells().index = 2;
    ChartCells().choice = 8;
    ASSERT_EQ(ChartTextGroupColour(), kErrOk);
    EXPECT_EQ(chart[kChartOffTextColour + 2], 254);
    for (int e = 0; e < kChartTextFontWords; ++e) {
        EXPECT_EQ(ChartTextFontGet(chart, e), fonts[e]) << e;
    }
}

// Groups run from 0 to 2, so 3 is the first past the end and 0xFFFF the largest the index can
// hold. The unchanged image shows that a refusal leaves nothing half written.
TEST_F(StylesTest, AGroupOutsideTheThreeIsRefused) {
    ASSERT_EQ(ChartTextFontsEnsure(chart), kErrOk);
    ChartImage before = Image(chart);
    for (uint16_t group : {3, 0xFFFF}) {
        ChartCells().index = group;
        ChartCells().choice = 5;
        EXPECT_EQ(ChartTextGroupSize(), kErrNumberOutOfRange) << group;
        EXPECT_EQ(ChartTextGroupStyle(), kErrNumberOutOfRange) << group;
        EXPECT_EQ(ChartTextGroupColour(), kErrNumberOutOfRange) << group;
    }
    EXPECT_EQ(Image(chart), before);
}

TEST_F(StylesTest, AFillColourSetWhileTheColourComesFromARangeEndsTheRange) {
    chart[kChartOffType] = kChartBar;
    ASSERT_EQ(ChartSeriesAdd(chart, 2), kErrOk);
    // Set before the undoable command, so undo must bring the 255 back. While it stands the colour
    // comes from a range and the query answers -1; setting a colour turns the byte to 0 and the
    // answer to 1.
    ASSERT_EQ(ChartPropSetTo(kChartOffSeriesColour + 2, 255), kErrOk);
    uint8_t buffer[10];
    EXPECT_EQ(ChartPartStyleQuery(0, 2, 4, buffer), -1);
    ChangeAndUndo([&] {
        uint8_t mask[10];
        // A mask byte of 0xFF keeps the present style byte and 0 takes the new one, so byte 4, the
        // fill colour, is all that this call sets directly.
        std::memset(mask, 0xFF, sizeof mask);
        mask[4] = 0;
        const uint8_t value[10] = {0, 0, 0, 0, 0x44, 0, 0, 0, 0, 0};
        ASSERT_EQ(ChartPartStyleSet(0, 2, mask, value), kErrOk);
        const uint8_t* e = ChartSeriesFind(chart, 2);
        EXPECT_EQ(e[kSeriesOffFill + 4], 0x44);
        EXPECT_EQ(e[kSeriesOffLine], 0x44);   // the line follows the fill
        // The colour choice is held in the series entry and in the chart record, and both have to
        // be cleared together.
        EXPECT_EQ(e[kSeriesOffColourChoice], 0);
        EXPECT_EQ(chart[kChartOffSeriesColour + 2], 0);
        EXPECT_EQ(ChartPartStyleQuery(0, 2, 4, buffer), 1);
    });
}

TEST_F(StylesTest, TurningALineSeriesLineOffSetsItsFormatBit) {
    ASSERT_EQ(ChartSeriesAdd(chart, 2), kErrOk);
    ChangeAndUndo([&] {
        uint8_t mask[10];
        std::memset(mask, 0xFF, sizeof mask);
        // Byte 1 is the line width. Setting it to 0 turns on format bit 1, giving 2 in the series
        // entry and in the chart record alike.
        mask[1] = 0;
        const uint8_t value[10] = {};
        ASSERT_EQ(ChartPartStyleSet(0, 2, mask, value), kErrOk);
        EXPECT_EQ(ChartSeriesFind(chart, 2)[kSeriesOffFormat], 2);
        EXPECT_EQ(chart[kChartOffSeriesFormat + 2], 2);
        uint8_t buffer[10];
        ASSERT_EQ(ChartPartStyleGet(0, 2, buffer), 1);
        EXPECT_EQ(buffer[1], 0);    // width 0
        EXPECT_EQ(buffer[9], 3);    // the marker is still drawn
        // The marker off as well.
        mask[1] = 0xFF;
        // With the width masked again, this call adds bit 0 for the marker to the bit already set:
        // 2 + 1 = 3. Both calls share one command, so a single undo takes back the two.
        mask[9] = 0;
        ASSERT_EQ(ChartPartStyleSet(0, 2, mask, value), kErrOk);
        EXPECT_EQ(chart[kChartOffSeriesFormat + 2], 3);
        ASSERT_EQ(ChartPartStyleGet(0, 2, buffer), 1);
        EXPECT_EQ(buffer[9], 0);
    });
}

TEST_F(StylesTest, PartsWithoutStyleBytesAndPieSlicesWithoutTheirOwn) {
    uint8_t buffer[10];
    // An all-zero mask replaces every byte, so a set that reached the chart would show in the
    // image.
    const uint8_t mask[10] = {};
    const uint8_t value[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Data labels have no style bytes.
    EXPECT_EQ(ChartPartStyleGet(1, 0, buffer), 0);
    ChartImage before = Image(chart);
    EXPECT_EQ(ChartPartStyleSet(1, 0, mask, value), kErrOk);
    EXPECT_EQ(Image(chart), before);
    // A slice without a style: the slice colour by slice mod 14, the pattern
    // of series 0 once it has one.
    struct Case {
        int slice;
        uint8_t patternChoice;
        uint8_t colour;
        uint8_t pattern;
    };
    // Slice 15 gives 15 mod 14 = 1, the second slice colour, 0x44. Pattern choice 3 is used as it
    // stands, while 0 and 9 both end in pattern 2.
    const Case cases[] = {{0, 0, 0x81, 0x02}, {13, 0, 0xFF, 0x02}, {15, 0, 0x44, 0x02}, {2, 3, 0xA8, 0x03},
                          {2, 9, 0xA8, 0x02}};
    for (const Case& c : cases) {
        chart[kChartOffSeriesPattern] = c.patternChoice;
        ASSERT_EQ(ChartPartStyleGet(6, c.slice, buffer), 1);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6),
                  (std::vector<uint8_t>{0xFF, 1, 0, 0x0F, c.colour, c.pattern}))
            << c.slice << " " << int(c.patternChoice);
    }
    chart[kChartOffSeriesPattern] = 0;
    // Setting a slice's style gives it an entry of its own (the pie's
    // series is there to start it from).
    chart[kChartOffType] = kChartPie;
    ASSERT_EQ(ChartSeriesAdd(chart, 0), kErrOk);
    ChangeAndUndo([&] {
        uint8_t keep[10];
        // One byte is set, yet the new entry must be complete: its other bytes read as for a slice
        // without an entry.
        std::memset(keep, 0xFF, sizeof keep);
        keep[4] = 0;
        const uint8_t green[10] = {0, 0, 0, 0, 0x32};
        ASSERT_EQ(ChartPartStyleSet(6, 4, keep, green), kErrOk);
        ASSERT_NE(ChartKeyedStyleFind(4), nullptr);
        ASSERT_EQ(ChartPartStyleGet(6, 4, buffer), 1);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), (std::vector<uint8_t>{0xFF, 1, 0, 0x0F, 0x32, 2}));
    });
}

TEST_F(StylesTest, TheFrameStyleIsCopiedToTheAxisLines) {
    ASSERT_EQ(ChartStyleBlockEnsure(chart), kErrOk);
    ChangeAndUndo([&] {
        const uint8_t mask[10] = {};
        const uint8_t value[10] = {0x44, 3, 1, 0xFF, 0x0F, 2, 0xFF, 0};
        ASSERT_EQ(ChartPartStyleSet(10, 0, mask, value), kErrOk);
        uint8_t buffer[10];
        for (int axis = 0; axis < kChartAxes; ++axis) {
            // The first three bytes of the frame style, 0x44, 3 and 1, must reach the line of
            // every axis.
            ASSERT_EQ(ChartPartStyleGet(35, axis, buffer), 1);
            EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{0x44, 3, 1})) << axis;
        }
        // The tick marks keep theirs.
        ASSERT_EQ(ChartPartStyleGet(4, 1, buffer), 1);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{0xFF, 1, 0}));
    });
    // Axis parts of an axis that does not exist have no bytes.
    uint8_t buffer[10];
    EXPECT_EQ(ChartPartStyleGet(35, 3, buffer), 0);
    EXPECT_EQ(ChartPartTextElement(30, 3), -1);
}

TEST_F(StylesTest, TheTitleBoxFontIsBothTitleLines) {
    ASSERT_EQ(ChartTextFontsEnsure(chart), kErrOk);
    ASSERT_EQ(ChartTextSet(12, "Title"), kErrOk);
    ASSERT_EQ(ChartTextSet(13, "Second line"), kErrOk);
    // The query answers 1 when the texts of a part agree, -1 when they differ and 0 when there is
    // none. Even with -1 it hands back the first line's font. Item 1 is the point size, item 0 the
    // face.
    uint16_t font = 0;
    // Different sizes from the start: 18 and 10 points.
    EXPECT_EQ(ChartPartFontQuery(23, 0, 1, &font), -1);
    EXPECT_EQ(font, ChartTextFontGet(chart, 12));
    EXPECT_EQ(ChartPartFontQuery(23, 0, 0, &font), 1);   // the same face
    ChangeAndUndo([&] {
        uint8_t mask[kChartFontDescBytes];
        uint8_t value[kChartFontDescBytes] = {};
        std::memset(mask, 0xFF, sizeof mask);
        // The size takes two bytes, low byte first, so both are unmasked: 14 + 0 * 256 = 14.
        mask[0] = mask[1] = 0;
        value[0] = 14;   // point size 14
        ASSERT_EQ(ChartPartFontSet(23, 0, mask, value), kErrOk);
        EXPECT_EQ(FontOf(12)->size, 14);
        EXPECT_EQ(FontOf(13)->size, 14);
        EXPECT_EQ(ChartPartFontQuery(23, 0, 1, &font), 1);
    });
    // Without a first line the box answers with the second line's font.
    ASSERT_EQ(ChartTextSet(12, nullptr), kErrOk);
    EXPECT_EQ(ChartPartFontQuery(23, 0, 1, &font), 1);
    EXPECT_EQ(font, ChartTextFontGet(chart, 13));
    // A part without a text.
    EXPECT_EQ(ChartPartFontQuery(10, 0, 1, &font), 0);
}

// The cases share one chart, so each deletion counts on the undo of the one before: the minor grid
// case needs the major grid's bit back.
TEST_F(StylesTest, DeletedPartsComeBackWithUndo) {
    ASSERT_EQ(ChartSeriesAdd(chart, 1), kErrOk);
    ASSERT_EQ(ChartSeriesAdd(chart, 8), kErrOk);
    for (int text : {1, 9, 12, 13, 14, 15, 6}) {
        ASSERT_EQ(ChartTextSet(text, "text"), kErrOk);
    }
    char* legend = static_cast<char*>(PoolAlloc(kPoolGeneral, 7, kTagString));
    std::memcpy(legend, "Series", 7);
    ChartPtrSet(ChartSeriesFind(chart, 8), kSeriesOffLegend, legend);
    // The major grid is bit 0x40 and the minor 0x80, so deleting one at a time leaves 0xD0 - 0x40
    // = 0x90 and 0xD0 - 0x80 = 0x50.
    chart[kChartOffAxisFlags + 1] = 0xD0;
    struct Case {
        const char* what;
        int part;
        int index;
        void (*check)(const uint8_t* chart);
    };
    const Case cases[] = {
        {"a series", 0, 1, [](const uint8_t* c) { EXPECT_EQ(ChartSeriesFind(c, 1), nullptr); }},
        {"title line 1", 24, 0,
         [](const uint8_t* c) {
             EXPECT_EQ(ChartTextGet(c, 12), nullptr);
             EXPECT_NE(ChartTextGet(c, 13), nullptr);
         }},
        {"the footnote box", 25, 0,
         [](const uint8_t* c) {
             EXPECT_EQ(ChartTextGet(c, 14), nullptr);
             EXPECT_EQ(ChartTextGet(c, 15), nullptr);
         }},
        {"the legend", 27, 0,
         [](const uint8_t* c) {
             EXPECT_EQ(ChartTextGet(c, 1), nullptr);
             EXPECT_EQ(ChartPtrGet(ChartSeriesFind(c, 8), kSeriesOffLegend), nullptr);
         }},
        {"the X axis title", 30, 0, [](const uint8_t* c) { EXPECT_EQ(ChartTextGet(c, 9), nullptr); }},
        {"the X scale indicator", 31, 0, [](const uint8_t* c) { EXPECT_EQ(ChartTextGet(c, 6), nullptr); }},
        {"the Y major grid", 41, 1, [](const uint8_t* c) { EXPECT_EQ(c[kChartOffAxisFlags + 1], 0x90); }},
        {"the Y minor grid", 42, 1, [](const uint8_t* c) { EXPECT_EQ(c[kChartOffAxisFlags + 1], 0x50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeAndUndo([&] {
            ASSERT_EQ(ChartPartDelete(c.part, c.index), kErrOk);
            c.check(chart);
        });
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(ChartPtrGet(ChartSeriesFind(chart, 8), kSeriesOffLegend)), "Series");
    // Parts that cannot be deleted, and indexes outside their parts.
    ChartImage before = Image(chart);
    // A part that cannot be deleted is passed over with kErrOk, whereas an index outside its part
    // is an error: 23 for a series, 3 for an axis.
    EXPECT_EQ(ChartPartDelete(10, 0), kErrOk);
    EXPECT_EQ(ChartPartDelete(0, 23), kErrNumberOutOfRange);
    EXPECT_EQ(ChartPartDelete(30, 3), kErrNumberOutOfRange);
    EXPECT_EQ(ChartPartDelete(41, 3), kErrNumberOutOfRange);
    EXPECT_EQ(Image(chart), before);
}

}  // namespace
