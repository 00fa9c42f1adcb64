/*
 * Drives find and replace through FindCmd and ReplaceCmd on cells typed into a fresh model, with
 * undo running. Each test checks the returned code, the match in hand and the cells' contents; the
 * first also checks the calls to the highlight function. Offsets count from the label prefix, so
 * the first character of a label is at 1. A replacement answers with the result of the search that
 * follows it, so kErrFindNoMore there can still mean that the cell was changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/find/find.h"
#include "model/formula/decompile.h"
#include "model/names/rangenames.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;

struct Shown {
    CellAddr cell;
    uint16_t offset;
    uint16_t length;
};
// Global because the highlight is a plain function pointer: the lambda that fills this list cannot
// capture anything.
std::vector<Shown> g_shown;

class FindReplace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(ModelRegisterUndo));
        testsupport::StartModel();
        RangeNamesReset();
        // The search state and texts are static and would otherwise carry over from the previous
        // test.
        FindReset();
        ArgSeparatorSet(',');
        g_shown.clear();
        FindSetHighlight([](CellAddr c, uint16_t o, uint16_t l) { g_shown.push_back({c, o, l}); });
    }
    void TearDown() override {
        FindSetHighlight(nullptr);
        FindReset();
        UndoDiscard(kUndoNotRecording);
        RangeNamesReset();
        ModelReset();
        testsupport::EndUndo();
    }
    static RangeRecord Range(const char* a, const char* b) { return RangeMake(CellAt(a), CellAt(b)); }
    // A label with its prefix, or a formula's text.
    static std::string Content(const char* cell) {
        // Builds the text the way the search does, prefix included, so the expected strings show
        // which prefix a label ended up with.
        CellAddr a = CellAt(cell);
        if (const char* t = TextCellAt(a)) return std::string(1, LabelPrefixAt(a)) + t;
        char buf[600];
        CellFormulaDecompile(a, buf, sizeof buf, kDecompileNames);
        return buf;
    }
};

TEST_F(FindReplace, FindsWithoutRegardToCaseInLabelsAndFormulas) {
    Enter("A1", "Total sales");
    Enter("A2", "12");
    Enter("B1", "@SUM(A2..A3)");
    Enter("B2", "no match");
    RangeRecord r = Range("A1", "B3");
    ASSERT_EQ(FindCmd(0, &r, "sAl"), kErrOk);
    FindMatch m = FindCurrentMatch();
    EXPECT_EQ(m.cell, CellAt("A1"));
    EXPECT_EQ(m.offset, 7);  // behind the prefix and "Total "
    EXPECT_EQ(m.length, 3);
    ASSERT_FALSE(g_shown.empty());
    EXPECT_EQ(g_shown.back().offset, 7);
    // No range and no text means going on with the last search. The code is kErrFindNoMore, not
    // kErrFindNone, because A1 had already matched.
    EXPECT_EQ(FindCmd(0, nullptr, nullptr), kErrFindNoMore);
    EXPECT_EQ(g_shown.back().length, 0);  // the highlight goes
    // "sum" is found in the decompiled formula.
    ASSERT_EQ(FindCmd(0, &r, "sum"), kErrOk);
    // The label in A1 does not contain "sum" and the number in A2 is not searched; offset 1 is
    // just behind the @.
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("B1"));
    EXPECT_EQ(FindCurrentMatch().offset, 1);
}

TEST_F(FindReplace, ScopeAndEmptyRanges) {
    Enter("A1", "@SUM(C1..C2)+1");
    Enter("A2", "sum of it");
    struct Case {
        uint16_t flags;
        const char* text;
        ErrCode result;
        const char* cell;
    } cases[] = {
        {0, "sum", kErrOk, "A1"},
        {kFindFormulasOnly, "sum", kErrOk, "A1"},
        {kFindLabelsOnly, "sum", kErrOk, "A2"},
        {kFindLabelsOnly, "C1", kErrFindNone, nullptr},
        {3, "it", kErrOk, "A2"},
        {0, "absent", kErrFindNone, nullptr},
    };
    // Each round passes a range and so starts afresh, which is why a failed case after a hit still
    // gives kErrFindNone. Both scope bits together, flags 3, search labels and formulas like 0.
    // "C1" occurs only in the formula, so a search of labels alone misses it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RangeRecord r = Range("A1", "A5");
        EXPECT_EQ(FindCmd(c.flags, &r, c.text), c.result);
        if (c.cell) {
            EXPECT_EQ(FindCurrentMatch().cell, CellAt(c.cell));
        }
    }
    // A range without stored cells is valid and just finds nothing, while a RangeRecord without
    // corners is refused.
    RangeRecord empty = Range("H8", "H8");
    EXPECT_EQ(FindCmd(0, &empty, "x"), kErrFindNone);
    RangeRecord none;
    EXPECT_EQ(FindCmd(0, &none, "x"), kErrFindRangeBad);
}

TEST_F(FindReplace, OneMatchAtATimeThroughTheRange) {
    Enter("A1", "ab ab");
    Enter("A2", "xab");
    RangeRecord r = Range("A1", "A2");
    std::vector<std::pair<CellAddr, int>> seen;
    // The next search begins one character behind the start of the last match: after the hit at 1
    // in "'ab ab" it begins at 2 and finds 4.
    ErrCode e = FindCmd(0, &r, "AB");
    while (e == kErrOk) {
        seen.push_back({FindCurrentMatch().cell, FindCurrentMatch().offset});
        e = FindCmd(0, nullptr, nullptr);
    }
    EXPECT_EQ(e, kErrFindNoMore);
    std::vector<std::pair<CellAddr, int>> expected = {{CellAt("A1"), 1}, {CellAt("A1"), 4}, {CellAt("A2"), 2}};
    EXPECT_EQ(seen, expected);
}

TEST_F(FindReplace, ReplacingLabelsKeepsOrGivesAPrefix) {
    Enter("A1", "^centered cat");
    Enter("A2", "cat");
    Enter("A3", "'cat and cat and cat");
    RangeRecord r = Range("A1", "A3");
    // Only the first match is replaced; kErrOk says that another was found, which is the one in
    // A2.
    ASSERT_EQ(ReplaceCmd(0, &r, "cat", "dog"), kErrOk);
    EXPECT_EQ(Content("A1"), "^centered dog");
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("A2"));
    // A replacement that takes the prefix away gets an apostrophe.
    // The answer is the search for the next match after it: there is none.
    ASSERT_EQ(ReplaceCmd(0, &r, "^centered ", ""), kErrFindNoMore);
    EXPECT_EQ(Content("A1"), "'dog");
    // Running out of matches is how replacing all ends normally, so it is reported as kErrOk.
    ASSERT_EQ(ReplaceCmd(kReplaceAllFlag, &r, "cat", "bird"), kErrOk);
    EXPECT_EQ(Content("A2"), "'bird");
    EXPECT_EQ(Content("A3"), "'bird and bird and bird");
}

TEST_F(FindReplace, ReplacementsInFormulasAreRecompiled) {
    Enter("A1", "5");
    Enter("B1", "7");
    Enter("C1", "+A1*2+A1");
    RangeRecord r = Range("C1", "C1");
    // Both references are replaced in the text before it is compiled once.
    ASSERT_EQ(ReplaceCmd(kReplaceAllFlag, &r, "a1", "B1"), kErrOk);
    EXPECT_EQ(Content("C1"), "+B1*2+B1");
    // A replacement that breaks the formula is refused, and the cell keeps
    // its formula.
    for (const char* broken : {"**", "*@NOSUCH(", "*(2"}) {
        SCOPED_TRACE(broken);
        // The first "*" is at offset 3, so the texts to compile are "+B1**2+B1",
        // "+B1*@NOSUCH(2+B1" and "+B1*(22+B1".
        EXPECT_EQ(ReplaceCmd(0, &r, "*", broken), kErrFormulaSyntax);
        EXPECT_EQ(Content("C1"), "+B1*2+B1");
    }
}

// The recompiled formula reads differently from the text the replacement
// made (blanks go); the next search starts behind the replacement all the
// same.
TEST_F(FindReplace, AfterARecompiledFormulaTheSearchGoesOnBehindTheReplacement) {
    // The first replacement makes "+A1 +A1+A1" and ends at 4; in the recompiled text the same tail
    // begins at 3, so the search goes on there and finds 4. As the replacement contains the search
    // text, starting again at the old match would never end.
    Enter("C1", "+A1+A1+A1");
    RangeRecord r = Range("C1", "C1");
    ASSERT_EQ(FindCmd(0, &r, "a1"), kErrOk);
    std::vector<int> offsets = {FindCurrentMatch().offset};
    ErrCode e;
    while ((e = ReplaceCmd(0, nullptr, nullptr, "A1 ")) == kErrOk) offsets.push_back(FindCurrentMatch().offset);
    EXPECT_EQ(e, kErrFindNoMore);
    EXPECT_EQ(offsets, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(Content("C1"), "+A1+A1+A1");
}

TEST_F(FindReplace, ReplacingPastTheLabelLimitStops) {
    // Both texts fit the 512 bytes a stored text may have; it is the result that is too long: 301
    // with the prefix, less 250, plus 500 gives 551.
    Enter("A1", std::string(300, 'x').c_str());
    RangeRecord r = Range("A1", "A1");
    EXPECT_EQ(ReplaceCmd(kReplaceAllFlag, &r, std::string(250, 'x').c_str(), std::string(500, 'y').c_str()),
              kErrTextTooLong);
}

TEST_F(FindReplace, UndoTakesAReplacementBack) {
    Enter("A1", "red");
    Enter("A2", "red");
    RangeRecord r = Range("A1", "A2");
    // Searched before the undo command begins, so the undo covers the replacement alone and leaves
    // the search running.
    ASSERT_EQ(FindCmd(0, &r, "red"), kErrOk);
    UndoBeginCommand();
    ASSERT_EQ(ReplaceCmd(0, nullptr, nullptr, "blue"), kErrOk);
    EXPECT_EQ(Content("A1"), "'blue");
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("A2"));
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Content("A1"), "'red");
    // The state was recorded before the replacement, so the match comes back together with the
    // contents.
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("A1"));
}

// After an undo took the search text back with the replacement, the text
// the user asks for again is what is replaced, everywhere, not only the
// match the undo left in hand; a text other than the last one starts over
// the last search's range.
TEST_F(FindReplace, ATextAskedForAgainAfterAnUndoIsReplacedEverywhere) {
    Enter("A1", "Ost og ost og OST");
    Enter("A2", "^ost");
    Enter("A3", "ost og fisk");
    RangeRecord r = Range("A1", "A3");
    UndoBeginCommand();
    // The search starts inside the command here, so its stored text is recorded as well and the
    // undo takes it back.
    ASSERT_EQ(ReplaceCmd(0, &r, "ost", "brie"), kErrOk);
    EXPECT_EQ(Content("A1"), "'brie og ost og OST");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Content("A1"), "'Ost og ost og OST");
    UndoBeginCommand();
    // No range is given, so the search is rebuilt from the corners the iterator still holds,
    // A1..A3, and the single match in hand is dropped.
    ASSERT_EQ(ReplaceCmd(kReplaceAllFlag, nullptr, "ost", "brie"), kErrOk);
    EXPECT_EQ(Content("A1"), "'brie og brie og brie");
    EXPECT_EQ(Content("A2"), "^brie");
    EXPECT_EQ(Content("A3"), "'brie og fisk");
    // Another text than the last one, so this too starts again at A1; in "'brie og fisk" it is
    // found at 9.
    ASSERT_EQ(FindCmd(0, nullptr, "fisk"), kErrOk);
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("A3"));
    EXPECT_EQ(FindCurrentMatch().offset, 9);
}

}  // namespace
