// Charts copied under another name and named charts taken into use: the
// copy has texts and ranges of its own and keeps its own key.
#include "charts/model/tests/names_fixture.h"

namespace chartnames {
namespace {

class ChartCopies : public NamesFixture {
protected:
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
    Define(26, working, "D1..D5");

    ASSERT_EQ(ChartUseNamed("plan"), kErrOk);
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

}  // namespace
}  // namespace chartnames
