// Charts copied under another name and named charts taken into use: the
// copy has texts and ranges of its own and keeps its own key.
#include "charts/model/tests/names_fixture.h"

namespace chartnames {
namespace {

// Copies charts in both directions, from the current chart to a named one and back, and checks
// that the two share nothing afterwards. The fixture's working chart is one side and a chart found
// by name the other. Texts, ranges and blocks are hung on the source first; after the copy their
// contents must match while their pointers or range nodes differ. The record's kind byte must stay
// that of the receiving chart.
class ChartCopies : public NamesFixture {
protected:
    // Puts a pool copy, closing zero included, straight into the chart's text pointers, which lie
    // 4 bytes apart: text 15 is at kChartOffTexts + 60. An earlier pointer is overwritten without
    // being released, so the text must be unset before the call.
    static void SetText(uint8_t* chart, int n, const char* text) {
        size_t size = std::strlen(text) + 1;
        auto* copy = static_cast<char*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(size), 2));
        ASSERT_NE(copy, nullptr);
        std::memcpy(copy, text, size);
        ChartPtrSet(chart, kChartOffTexts + 4 * n, copy);
    }
    static std::string Text(const uint8_t* chart, int n) {
        const char* t = ChartTextGet(chart, n);
        return t != nullptr ? t : "(none)";
    }
};

TEST_F(ChartCopies, SaveAsGivesTheNamedChartItsOwnTextsAndRanges) {
    working[kChartOffType] = kChartBar;
    working[kChartOffGroupRange] = 1;
    SetText(working, 0, "Salg");
    SetText(working, 15, "Kilde");
    Define(25, working, "A1..A5");
    Define(ChartSlotOf(0, 4), working, "B1");

    ASSERT_EQ(ChartSaveAs("Plan"), kErrOk);
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameLookup("Plan", &plan), kErrOk);
    EXPECT_EQ(plan[kChartOffType], kChartBar);
    EXPECT_EQ(plan[kChartOffKind], 2);
    EXPECT_EQ(plan[kChartOffGroupRange], 0);
    EXPECT_EQ(ChartFileOf(plan), 0);
    EXPECT_TRUE(FileIsModified(0));
    EXPECT_EQ(Text(plan, 0), "Salg");
    EXPECT_EQ(Text(plan, 15), "Kilde");
    EXPECT_EQ(Text(plan, 1), "(none)");
    EXPECT_NE(ChartTextGet(plan, 0), ChartTextGet(working, 0));
    // Sheet, columns and rows are counted from zero, so A1..A5 on the first sheet reads
    // 0:0,0..0,4.
    EXPECT_EQ(SlotRange(25, plan), "0:0,0..0,4");
    EXPECT_EQ(SlotRange(ChartSlotOf(0, 4), plan), "0:1,0..1,0");
    EXPECT_NE(ChartRangeNode(25, 0, plan), ChartRangeNode(25, 0, working));
    EXPECT_EQ(ChartWatched(25, plan), 1);
    EXPECT_EQ(MemRd16(plan + kChartOffWatchCount), 2);
    EXPECT_EQ(ChartCurrent(), working);

    // Saved again under the same name: the old parts go, the key stays.
    ASSERT_EQ(ChartSlotClear(ChartSlotOf(0, 4)), kErrOk);
    Define(25, working, "C1..C3");
    ASSERT_EQ(ChartSaveAs("PLAN"), kErrOk);
    EXPECT_EQ(plan[kChartOffKind], 2);
    EXPECT_EQ(SlotRange(25, plan), "0:2,0..2,2");
    EXPECT_EQ(SlotRange(ChartSlotOf(0, 4), plan), "");
    EXPECT_EQ(MemRd16(plan + kChartOffWatchCount), 1);
    // One watch for slot 25 of each chart; a leftover from the first save would make it more.
    EXPECT_EQ(RangeWatchCount(), 2);
}

TEST_F(ChartCopies, UsingANamedChartCopiesItOverTheCurrentOne) {
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Plan", &plan), kErrOk);
    ChartRecordInit(plan);
    plan[kChartOffType] = kChartPie;
    SetText(plan, 2, "Fra plan");
    Define(25, plan, "A1..A5");
    working[kChartOffType] = kChartLine;
    SetText(working, 2, "Gammel");
    Define(25, working, "C1..C5");
    // Slot 26 has no counterpart in the named chart, so it shows whether old ranges are removed
    // and not merely overwritten.
    Define(26, working, "D1..D5");

    ASSERT_EQ(ChartUseNamed("plan"), kErrOk);
    // The copy goes into the existing record, so the pointer to the current chart stays valid.
    EXPECT_EQ(ChartCurrent(), working);
    EXPECT_EQ(working[kChartOffKind], kChartKindWorking);
    EXPECT_EQ(working[kChartOffType], kChartPie);
    EXPECT_EQ(Text(working, 2), "Fra plan");
    EXPECT_NE(ChartTextGet(working, 2), ChartTextGet(plan, 2));
    EXPECT_EQ(SlotRange(25, working), "0:0,0..0,4");
    EXPECT_EQ(SlotRange(26, working), "");
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 1);
    // The named chart is as it was.
    EXPECT_EQ(SlotRange(25, plan), "0:0,0..0,4");
    EXPECT_EQ(plan[kChartOffKind], 2);

    EXPECT_EQ(ChartUseNamed("Missing"), kErrChartAbsent);
    EXPECT_EQ(working[kChartOffType], kChartPie);
}

TEST_F(ChartCopies, TextArraysAreCopiedEntryByEntryWithGapsKept) {
    uint8_t texts[4 * 4] = {};
    const char* words[4] = {"en", nullptr, "tre", "fire"};
    for (int i = 0; i < 4; ++i) {
        if (words[i] != nullptr) {
            auto* t = static_cast<char*>(PoolAlloc(kPoolGeneral, 8, 2));
            std::strcpy(t, words[i]);
            MemWr32(texts + 4 * i, MemFarOf(t));
        }
    }
    uint8_t copies[sizeof texts];
    // ChartTextsDup works in place: it is given an array that still points at the original strings
    // and replaces each pointer with one to a new copy. A zero pointer stays zero, so later
    // entries keep their positions.
    std::memcpy(copies, texts, sizeof texts);
    ASSERT_EQ(ChartTextsDup(4, copies), kErrOk);
    for (int i = 0; i < 4; ++i) {
        const char* t = static_cast<const char*>(MemNearOf(MemRd32(copies + 4 * i)));
        EXPECT_EQ(t != nullptr ? std::string(t) : std::string("-"), words[i] != nullptr ? words[i] : "-");
        if (words[i] != nullptr) {
            EXPECT_NE(MemRd32(copies + 4 * i), MemRd32(texts + 4 * i));
        }
    }
}

// The blocks hanging off a chart: series entries with their legends, the
// text fonts, the part styles and the keyed lists are copied whole.
TEST_F(ChartCopies, SaveAsCopiesTheSeriesFontsStylesAndKeyedLists) {
    constexpr int kSeries = 3;
    auto* list = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartSeriesEntryBytes * kSeries, kTagChart));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < kSeries; ++i) {
        uint8_t* e = list + kChartSeriesEntryBytes * i;
        for (uint32_t b = 0; b < kChartSeriesEntryBytes; ++b) {
            e[b] = static_cast<uint8_t>(0x40 + i * 24 + b);
        }
        // Written after the byte pattern, which would otherwise be taken for a legend pointer. The
        // second entry alone gets a legend, so entries with and without one are both copied.
        MemWr32(e + kSeriesOffLegend, 0);
        MemWr16(e + kSeriesOffIndex, static_cast<uint16_t>(6 + i));
    }
    auto* legend = static_cast<char*>(PoolAlloc(kPoolGeneral, 8, 2));
    std::strcpy(legend, "Nord");
    MemWr32(list + kChartSeriesEntryBytes + kSeriesOffLegend, MemFarOf(legend));
    ChartPtrSet(working, kChartOffSeriesList, list);
    MemWr16(working + kChartOffSeriesCount, kSeries);

    struct Block {
        uint32_t pointer;
        // Zero marks a single block without a count in the record; the keyed lists have one, and
        // it must be copied along with their entries.
        uint32_t count;
        uint32_t bytes;
        uint16_t entries;
    } const blocks[] = {
        {kChartOffTextFonts, 0, kChartTextFontsBytes, 1},
        {kChartOffStyleBlock, 0, kChartStyleBlockBytes, 1},
        {kChartOffKeyedValues, kChartOffKeyedValuesCount, kChartKeyedValueBytes, 2},
        {kChartOffKeyedStyles, kChartOffKeyedStylesCount, kChartKeyedStyleBytes, 3},
    };
    for (const Block& b : blocks) {
        uint32_t size = b.bytes * b.entries;
        auto* block = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, size, kTagChart));
        ASSERT_NE(block, nullptr);
        for (uint32_t i = 0; i < size; ++i) {
            // The pattern starts from the block's own pointer offset, which helps to tell the
            // blocks apart if two were mixed up.
            block[i] = static_cast<uint8_t>(b.pointer + i);
        }
        ChartPtrSet(working, b.pointer, block);
        if (b.count != 0) {
            MemWr16(working + b.count, b.entries);
        }
    }

    ASSERT_EQ(ChartSaveAs("Plan"), kErrOk);
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameLookup("Plan", &plan), kErrOk);
    ASSERT_EQ(ChartSeriesCount(plan), kSeries);
    const uint8_t* copy = ChartPtrGet(plan, kChartOffSeriesList);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list);
    for (int i = 0; i < kSeries; ++i) {
        const uint8_t* a = list + kChartSeriesEntryBytes * i;
        const uint8_t* b = copy + kChartSeriesEntryBytes * i;
        // The first four bytes hold the legend pointer, which has to differ where there is a
        // legend, so the comparison starts after them and the legend is checked by its text below.
        EXPECT_EQ(std::memcmp(a + 4, b + 4, kChartSeriesEntryBytes - 4), 0) << i;
    }
    const char* copiedLegend = static_cast<const char*>(MemNearOf(MemRd32(copy + kChartSeriesEntryBytes)));
    ASSERT_NE(copiedLegend, nullptr);
    EXPECT_STREQ(copiedLegend, "Nord");
    EXPECT_NE(copiedLegend, legend);
    for (const Block& b : blocks) {
        const uint8_t* from = ChartPtrGet(working, b.pointer);
        const uint8_t* to = ChartPtrGet(plan, b.pointer);
        ASSERT_NE(to, nullptr) << b.pointer;
        EXPECT_NE(to, from) << b.pointer;
        EXPECT_EQ(std::memcmp(from, to, b.bytes * b.entries), 0) << b.pointer;
        if (b.count != 0) {
            EXPECT_EQ(MemRd16(plan + b.count), b.entries) << b.pointer;
        }
    }
}

}  // namespace
}  // namespace chartnames
