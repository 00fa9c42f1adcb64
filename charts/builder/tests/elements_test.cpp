// Element codes and element chunks: what a code identifies, where its chunk
// goes in the head block, and the hiding and wrapping that add-ins ask for.
#include <gtest/gtest.h>

#include <vector>

#include "charts/builder/elements.h"
#include "charts/render/dlist.h"
#include "charts/render/tests/decoder.h"
#include "core/app/hooks.h"
#include "testsupport/memory_fixture.h"

namespace {

// Each test starts from started memory, a reset writer and element table, and one empty head
// block. Draw files a chunk under an element code, and PlayedTags plays the list from the head and
// returns the first word of each line. Tests give each line its own tag, so the tag order shows
// where chunks were filed and which were replaced or hidden.
class ElementChunks : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assert inside StartMemory returns from that function alone. The wrapper makes
        // SetUp stop too, before blocks are asked for without memory.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        EventHooksReset();
        ChartDlW() = ChartDlWriter{};
        ChartElementsReset();
        head_ = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head_, nullptr);
        // The head is given to the element table after the reset, so that the reset cannot clear
        // it.
        ChartElements().head = head_;
    }
    void TearDown() override {
        ChartDlFreeAll(head_);
        // The count is taken after the whole list is freed and before the memory is ended, so a
        // replaced or failed chunk that was left behind shows up here in each test of this class.
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
        EventHooksReset();
        testsupport::EndMemory();
    }
    // Begins an element and writes one line whose first word is tag.
    void Draw(uint16_t code, uint16_t tag, int sizeClass = 6) {
        // A failed assert leaves Draw and not the test that called it, so the test goes on without
        // the line. Calls that expect null therefore use ChartElementBegin directly.
        ASSERT_NE(ChartElementBegin(code, sizeClass, ChartEstimateInput{}), nullptr) << code;
        ASSERT_EQ(ChartDlPutBox(kDlLine, tag, 0, 0, 0, kDlFlagsVisible), kErrOk);
    }
    // The tags of the lines played, in play order.
    std::vector<uint16_t> PlayedTags() const {
        std::vector<uint16_t> tags;
        for (const auto& r : dltest::Played(head_))
            if (r.op == kDlLine) tags.push_back(r.Word(0));
        return tags;
    }
    uint8_t* head_ = nullptr;
};

TEST(ElementCodes, ACodeIdentifiesItsPartAndIndex) {
    // Several runs of codes hold an entry for each of 23 series and differ in their step. The last
    // index, 22, falls at 25 + 3*22 = 91, 93 + 2*22 = 137, 138 + 22 = 160 and 161 + 22 = 183. The
    // codes on both sides of a run's end are listed to pin its limits.
    struct Case {
        uint16_t code, part, index;
    } cases[] = {
        {0, 32, 0},   {1, 40, 0},    {2, 10, 0},   {3, 10, 0},    {4, 37, 0},     {6, 3, 1},    {10, 41, 2},
        {11, 42, 0},  {16, 4, 2},    {19, 36, 2},  {20, 11, 0},   {23, 40, 0},    {24, 33, 0},  {25, 0, 0},
        {91, 0, 22}, {92, 0, 0},    {137, 0, 22}, {138, 0, 0},   {160, 0, 22},   {161, 1, 0},  {183, 1, 22},
        {186, 7, 2},  {187, 35, 1},  {188, 3, 1},  {190, 31, 1},  {194, 30, 2},   {195, 9, 0},  {196, 27, 0},
        {219, 29, 22}, {220, 28, 0}, {243, 23, 0}, {245, 24, 1},  {246, 25, 0},   {248, 26, 1}, {249, 0, 0},
        {256, 35, 0}, {261, 10, 2},  {262, 0, 0},  {263, 33, 0},  {307, 33, 22},  {308, 0, 0},  {0x8005, 6, 5},
    };
    for (const Case& c : cases) {
        ChartPartRef r = ChartElementIdentify(c.code);
        EXPECT_EQ(r.part, c.part) << c.code;
        EXPECT_EQ(r.index, c.index) << c.code;
    }
    // Part 0 gives 93 + 2s, part 1 gives 161 + s and part 2 gives 138 + s. The other parts tried,
    // 3 and 9, give 92 + 2s, so series 5 gets 92 + 10 = 102.
    struct Series {
        int s, p;
        uint16_t code;
    } series[] = {{0, 0, 93}, {0, 1, 161}, {0, 2, 138}, {0, 3, 92}, {22, 0, 137}, {5, 9, 102}};
    for (const Series& s : series) {
        EXPECT_EQ(ChartSeriesElementCode(s.s, s.p), s.code);
        // The way back from code to series is checked for 92 to 137, two codes for each of 23
        // series. The codes 138 and 161 from the table lie outside that range.
        if (s.code >= 92 && s.code < 138) {
            EXPECT_EQ(ChartSeriesOfCode(s.code), s.s);
        }
    }
}

TEST_F(ElementChunks, EntriesFollowTheSeriesDrawingOrder) {
    // Reversing the order makes the table its own inverse: it reads the same as the place of a
    // series or as the series at a place. Series 0 gets place 22, so its codes 92 and 93 share the
    // entry 93 + 2*22 = 137, and its codes 23 to 25 move up by 3*22 = 66. Code 138 does not move,
    // and 251 and 300 have no entry, which kElementCodes stands for.
    for (int s = 0; s < kChartMaxSeries; ++s) ChartElements().order[s] = static_cast<uint8_t>(22 - s);
    struct Case {
        uint16_t code, entry;
    } cases[] = {
        {92, 93 + 44}, {93, 93 + 44}, {137, 93}, {95, 93 + 42},   // series 0 plays last
        {23, 23 + 66}, {24, 24 + 66}, {25, 25 + 66}, {91, 25},
        {138, 138}, {2, 2}, {250, 250}, {251, kElementCodes}, {300, kElementCodes},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartElementEntry(c.code), c.entry) << c.code;
    // Series 0 is filed at entry 137 and series 1 at 135, so tag 1 plays before tag 0 although it
    // was drawn later.
    Draw(93, 0);     // series 0 marks
    Draw(95, 1);     // series 1 marks
    Draw(244, 2);    // a title line
    EXPECT_EQ(PlayedTags(), (std::vector<uint16_t>{1, 0, 2}));
}

TEST_F(ElementChunks, AChunkPlaysInCodeOrderAndReturnsToTheNextEntry) {
    Draw(244, 44);
    Draw(2, 2);
    Draw(250, 50);
    auto played = dltest::Played(head_);
    // Three chunks of two records each: the element code and the line.
    ASSERT_EQ(played.size(), 6u);
    EXPECT_EQ(played[0].op, kDlElement);
    EXPECT_EQ(played[0].Word(0), 2);
    EXPECT_EQ(PlayedTags(), (std::vector<uint16_t>{2, 44, 50}));
    EXPECT_NE(ChartElementFind(2), nullptr);
    EXPECT_EQ(ChartElementFind(3), nullptr);   // not drawn
}

TEST_F(ElementChunks, TheSecondMarksCodeOfASeriesReplacesTheFirstWithoutLeaking) {
    Draw(92, 1);
    // Codes 92 and 93 share one entry. An unchanged block count after the second Draw shows that
    // the first chunk was released when its entry was taken over.
    int blocks = ChartDlBlocksAlive();
    Draw(93, 2);
    EXPECT_EQ(ChartDlBlocksAlive(), blocks);
    EXPECT_EQ(PlayedTags(), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(ChartSeriesHasChunk(0));
    EXPECT_FALSE(ChartSeriesHasChunk(1));
}

TEST_F(ElementChunks, SeriesDrawnInPartsAreRefiledAndFoundThere) {
    // The kind is set before the drawing because it decides the filing: code 97, the marks of
    // series 2, goes to 25 + 3*2 = 31. Looking up 97 or 31 then finds the same chunk, and its
    // element record carries 31.
    ChartElements().slotKind[2] = 4;
    Draw(97, 7, 0);                                              // marks of series 2: part 2
    EXPECT_EQ(ChartElementBegin(140, 2, ChartEstimateInput{}), nullptr);   // a 3-D part of a flat chart
    EXPECT_NE(ChartElementFind(97), nullptr);
    EXPECT_EQ(ChartElementFind(97), ChartElementFind(static_cast<uint16_t>(25 + 6)));
    auto played = dltest::Played(head_);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0].Word(0), 25 + 6);
}

TEST_F(ElementChunks, AValueTableOr3DFilesSomeElementsUnderTheValueTable) {
    ChartElements().valueTable = true;
    ASSERT_NE(ChartElementBegin(197, 6, ChartEstimateInput{}), nullptr);
    // The two flags are tried one at a time, so each refiling is the work of one flag. Code 197
    // carries 1 in its element record yet still plays after code 6, so the recorded code and the
    // place in the list are separate things.
    ChartElements().valueTable = false;
    ChartElements().threeD = true;
    ASSERT_NE(ChartElementBegin(5, 11, ChartEstimateInput{}), nullptr);
    ASSERT_NE(ChartElementBegin(6, 6, ChartEstimateInput{}), nullptr);
    auto played = dltest::Played(head_);
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].Word(0), 1);   // code 5 under class 11
    EXPECT_EQ(played[1].Word(0), 6);
    EXPECT_EQ(played[2].Word(0), 1);   // a legend text with the value table
}

TEST_F(ElementChunks, ChunkEstimatesFollowTheirClass) {
    ChartEstimateInput in;
    in.count = 5;
    in.minorCount = 4;
    in.seriesCount = 3;
    in.categories = 7;
    struct Case {
        int sizeClass;
        uint32_t want;
    } cases[] = {{6, 34}, {3, 82}, {4, 59}, {36, 209}, {21, 58}, {20, 133}, {38, 399}, {1, 110}, {0, 140}, {2, 95},
                 {19, 129}, {99, 1}};
    // Class 1 takes 22 bytes for each of the 5 items, 110 in all. Class 99 gets an estimate of 1.
    for (const Case& c : cases) EXPECT_EQ(ChartElementEstimate(c.sizeClass, in), c.want) << c.sizeClass;
    // With one style the same five items need less: class 2 falls from 95 to 6*5 + 13 = 43, and
    // class 0 from 140 to 50.
    in.oneStyle = true;
    EXPECT_EQ(ChartElementEstimate(2, in), 6u * 5 + 13);
    EXPECT_EQ(ChartElementEstimate(0, in), 10u * 5);
    ChartElements().threeD = true;
    EXPECT_EQ(ChartElementEstimate(41, in), 109u);
}

// The hook is a plain function and can capture nothing, so the code to hide reaches it through
// this variable, which must be set before the drawing.
uint16_t HideCode;
uint16_t AnswerHideOne(EventHookCall* call) {
    uint16_t code = *static_cast<const uint16_t*>(call->args);
    return code == HideCode ? 1 : 0;
}

TEST_F(ElementChunks, MarkedElementsAreHiddenOrWrappedAfterTheStep) {
    HideCode = 244;
    EventHookSet(AnswerHideOne);
    EventBitsOn(kEventChartElement, kEventBitBefore);
    // A mark request covers the next element begun and no more, which is why it is repeated before
    // each Draw and why 246, drawn without one, stays unmarked.
    ChartElementMarkOn();
    Draw(244, 44);   // answered 1: hidden
    ChartElementMarkOn();
    Draw(245, 45);   // answered 0: wrapped
    ChartElementMarkOn();
    // This chunk replaces the one tagged 45 at the same entry, so 46 is the tag that plays later.
    Draw(245, 46);   // marked again: the bit is set once
    Draw(246, 47);   // no mark asked
    EXPECT_TRUE(ChartElementMarksMade());
    EXPECT_TRUE(ChartElementMarked(0, 244));
    EXPECT_TRUE(ChartElementMarked(1, 245));
    EXPECT_FALSE(ChartElementMarked(1, 246));
    // The hook's answers were already kept as marks during drawing, set 0 for hiding and set 1 for
    // wrapping. This step applies them to the list and clears them.
    ChartElementsWrap();
    EXPECT_FALSE(ChartElementMarked(0, 244));
    EXPECT_FALSE(ChartElementMarked(1, 245));
    EXPECT_EQ(PlayedTags(), (std::vector<uint16_t>{46, 47}));
    // The hidden element keeps its code in the list.
    bool hiddenCode = false;
    for (const auto& r : dltest::Played(head_)) hiddenCode |= r.op == 0xA0 && r.Word(0) == 244;
    EXPECT_TRUE(hiddenCode);
    // A wrapped element is not wrapped twice.
    ChartElementMarkOn();
    ASSERT_NE(ChartElementBegin(100, 6, ChartEstimateInput{}), nullptr);
    // The event goes off between the mark and the wrap. Code 100 wrote no line, so the tags must
    // stay 46 and 47.
    EventBitsOff(kEventChartElement, kEventBitBefore);
    ChartElementsWrap();
    EXPECT_EQ(PlayedTags(), (std::vector<uint16_t>{46, 47}));
}

}  // namespace

namespace {

TEST_F(ElementChunks, AChunkThatCannotBeHadFailsTheWriterAndLeavesTheEntryEmpty) {
    Draw(244, 1);
    ChartEstimateInput huge;
    huge.count = 0x00800000;   // 22 bytes a data label: more than a block may hold
    // 0x00800000 labels of 22 bytes come to 184,549,376 bytes. The refusal sets the writer's
    // failed flag, and from then on even a single small line is answered with kErrMemFull.
    EXPECT_EQ(ChartElementBegin(161, 1, huge), nullptr);
    EXPECT_TRUE(ChartDlW().failed);
    EXPECT_EQ(ChartElementFind(161), nullptr);
    EXPECT_EQ(ChartDlPutBox(kDlLine, 9, 9, 9, 9, kDlFlagsVisible), kErrMemFull);
    // What was drawn before still plays.
    EXPECT_EQ(PlayedTags(), (std::vector<uint16_t>{1}));
}

}  // namespace
