// Range operand nodes: the name kinds, resolved through references and
// names, the errors of kinds that give no range, walking a name's range and
// writing nodes as text; shared and own nodes freed, names released into
// undefined ones, and the walkers over every node in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// A name node of a kind that points at `target`.
FarAddr Name(uint8_t kind, FarAddr target) {
    // The kind is fixed at allocation and the target set afterwards. A target of 0 makes a name
    // that leads nowhere, which the error rows below use.
    FarAddr n = RefNodeAlloc(kind);
    // This check cannot be an ASSERT: a fatal assertion returns without a value, so gtest allows
    // it only in functions that return void.
    EXPECT_NE(n, 0u);
    RefNodeSetTarget(n, target);
    return n;
}

// Three sheets let corners lie on different sheets. The tests leave their nodes allocated and rely
// on the model reset in TearDown before the next one starts.
class NameKinds : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        // The model starts with one sheet, so inserting two gives three. If this fails, gtest
        // skips the test body instead of running it on the wrong sheets.
        ASSERT_EQ(FileSheetsInsert(0, 2), 0);  // sheets A..C
    }
    void TearDown() override { ModelReset(); }
    // Gives an operand node, the thing the names here point at. It is not a name itself, and the
    // usability test shows that RefNodeNotRange rejects it.
    static FarAddr Range(const char* from, const char* to) {
        return RefNodeForRange(RangeMake(CellAt(from), CellAt(to)), 0);
    }
};

TEST_F(NameKinds, ResolutionOfEveryKind) {
    FarAddr range = Range("A1", "B2");
    FarAddr name3 = Name(kNodeName, range);
    FarAddr name4 = Name(kNodeNameOfFile, range);
    FarAddr ref5 = Name(kNodeNameRef, name3);
    // A node's address is known only after allocation, so the loop is closed in a second step.
    // Resolving it has to end with kErrBadRef instead of following the link forever.
    FarAddr loop5 = Name(kNodeNameRef, 0);
    RefNodeSetTarget(loop5, loop5);
    struct Case {
        const char* what;
        FarAddr node;
        uint16_t flags;
        ErrCode want;
    };
    // A kNodeNameOfName resolves over name3 but not over name4, though name4 resolves by itself.
    // The linked names fail in two ways: with kResolveNoLinked they are refused with kErrNotARange
    // even over a good range, and without the flag a missing target gives kErrBadRef.
    const Case cases[] = {
        {"range name", name3, 0, 0},
        {"name of the file", name4, 0, 0},
        {"other name kind", Name(kNodeNameOther, range), 0, 0},
        {"reference to a name", ref5, 0, 0},
        {"double reference", Name(kNodeDoubleRef, ref5), 0, 0},
        {"name of a kind-3 name", Name(kNodeNameOfName, name3), 0, 0},
        {"name of a kind-4 name", Name(kNodeNameOfName, name4), 0, kErrBadRef},
        {"name without range", Name(kNodeName, 0), 0, kErrBadRef},
        {"undefined name", Name(kNodeUndefinedName, 0), 0, kErrBadRef},
        {"never resolvable", Name(kNodeNeverResolves, range), 0, kErrBadRef},
        {"collection", Name(kNodeCollection, 0), 0, kErrCollection},
        {"linked name refused", Name(kNodeLinkedName, range), kResolveNoLinked, kErrNotARange},
        {"linked name of a file refused", Name(kNodeLinkedNameOfFile, range), kResolveNoLinked, kErrNotARange},
        {"linked name not loaded", Name(kNodeLinkedName, 0), 0, kErrBadRef},
        {"reference loop", loop5, 0, kErrBadRef},
        {"null", 0, 0, kErrBadRef},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each row, so that no row can pass on corners left by the row before.
        RangeRecord r;
        ASSERT_EQ(RefNodeToRange(c.node, &r, c.flags), c.want);
        if (c.want == 0) {
            // The record is plain whatever kind of node the walk started from and however many
            // links it followed.
            EXPECT_EQ(r.kind, kNodePlain);
            EXPECT_EQ(r.start, CellAt("A1"));
            EXPECT_EQ(r.end, CellAt("B2"));
        }
    }
}

TEST_F(NameKinds, CornersOutOfOrderAreOrderedAndMarked) {
    RangeRecord written;
    // The flags go in as 0, so the kRangeInOrder seen at the end must have been set on the way
    // through the node and its resolution.
    written.flags = 0;
    // The start lies after the end in sheet, column and row alike, so the expected order needs all
    // three exchanged.
    written.start = CellAt("C:B5");
    written.end = CellAt("A:A1");
    FarAddr name = Name(kNodeName, RefNodeForRange(written, 0));
    RangeRecord r;
    ASSERT_EQ(RefNodeToRange(name, &r), 0);
    EXPECT_EQ(r.start, CellAt("A:A1"));
    EXPECT_EQ(r.end, CellAt("C:B5"));
    EXPECT_TRUE(r.flags & kRangeInOrder);
}

TEST_F(NameKinds, UsabilityAsARange) {
    FarAddr range = Range("A1", "B2");
    FarAddr name3 = Name(kNodeName, range);
    struct Case {
        const char* what;
        FarAddr node;
        bool usable;
    };
    // Being usable is narrower than resolving: a kNodeNameOfName over name3 is accepted, while one
    // over a reference to the same name3 is not. For kNodeNameOfFile the target decides, since the
    // same kind fails once it is 0. The kNodePlain node passes with no range put into it.
    const Case cases[] = {
        {"plain range", RefNodeAlloc(kNodePlain), true},
        {"range name", name3, true},
        {"other name kind", Name(kNodeNameOther, range), true},
        {"name of a kind-3 name", Name(kNodeNameOfName, name3), true},
        {"name of a reference", Name(kNodeNameOfName, Name(kNodeNameRef, name3)), false},
        {"file name that resolves", Name(kNodeNameOfFile, range), true},
        {"file name without range", Name(kNodeNameOfFile, 0), false},
        {"formula operand", range, false},
        {"collection", Name(kNodeCollection, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // RefNodeNotRange answers 0 for a usable node, so the comparison turns its answer round to
        // match the table.
        EXPECT_EQ(RefNodeNotRange(c.node) == 0, c.usable);
    }
}

TEST_F(NameKinds, HeaderGivesNameAndOwner) {
    FarAddr text = CellHeapAlloc(0x20, 8);
    // Six bytes are the five letters and the closing zero, which the string comparisons below
    // depend on.
    std::memcpy(CellFarPtr(text), "SALES", 6);
    FarAddr name = Name(kNodeName, Range("A1", "A1"));
    RefNodeSetHeader(name, text, 0);
    EXPECT_STREQ(RefNodeName(name), "SALES");
    EXPECT_EQ(RefNodeFileId(name), 0);
    EXPECT_STREQ(RefNodeName(Name(kNodeNameRef, name)), "SALES");  // a reference names its target
    // An operand answers nullptr and not an empty string, so a caller has to test the result
    // before reading it.
    EXPECT_EQ(RefNodeName(Range("A1", "A2")), nullptr);
    // Name nodes belong to the name layer: freeing them as operands is a no-op.
    RefNodeFree(name);
    EXPECT_EQ(RefNodeKind(name), kNodeName);
}

TEST_F(NameKinds, IteratorWalksTheNamedRangeAndKeepsErrors) {
    // Two links lie between this node and the cells, and RangeIterInit has to follow both before
    // the walk can start.
    FarAddr name = Name(kNodeNameRef, Name(kNodeName, Range("A1", "B2")));
    RangeIter it;
    ASSERT_EQ(RangeIterInit(name, 0, 0, &it), 1);
    std::vector<CellAddr> seen;
    while (RangeIterNext(&it)) seen.push_back(it.current);
    // The walk finishes a column before it moves right, so A2 comes before B1.
    EXPECT_EQ(seen, (std::vector<CellAddr>{CellAt("A1"), CellAt("A2"), CellAt("B1"), CellAt("B2")}));

    struct Case {
        FarAddr node;
        ErrCode kept;
    };
    // The linked name has a good range behind it and is still refused, with the same error the
    // resolver gives under kResolveNoLinked.
    const Case cases[] = {
        {Name(kNodeCollection, 0), kErrCollection},
        {Name(kNodeLinkedName, Range("A1", "A1")), kErrNotARange},
        {Name(kNodeUndefinedName, 0), kErrBadRef},
    };
    for (const auto& c : cases) {
        // The iterator is reused after a finished walk. A failed start must leave it with its
        // error and nothing to deliver, so that a caller who goes straight to RangeIterNext sees
        // no old cells.
        EXPECT_EQ(RangeIterInit(c.node, 0, 0, &it), 0);
        EXPECT_EQ(it.error, c.kept);
        EXPECT_EQ(RangeIterNext(&it), 0);
    }
    // The same collection gives kErrCollection in the iterator but kErrNotIterable here, so
    // callers cannot compare the two codes directly.
    EXPECT_EQ(RangeForEach(Name(kNodeCollection, 0), 0, [](void*, CellAddr, CellRef) { return 1; }, nullptr),
              kErrNotIterable);
}

TEST_F(NameKinds, NodesWrittenAsText) {
    // Returns the node it was given, so the call can stand inside a table row. Text and closing
    // zero must fit the 16 bytes asked for; the longest here, the hidden name, takes 13.
    auto named = [](FarAddr node, const char* text, int16_t owner) {
        FarAddr t = CellHeapAlloc(0x20, 16);
        std::memcpy(CellFarPtr(t), text, std::strlen(text) + 1);
        RefNodeSetHeader(node, t, owner);
        return node;
    };
    FileId other = -1;
    ASSERT_EQ(FileListAppend(1, "B.CW4", &other), 0);  // sheet D
    FarAddr range = Range("A1", "B2");
    FarAddr sales = named(Name(kNodeName, range), "SALES", 0);
    const CellAddr base = CellAt("A1");
    struct Case {
        const char* what;
        FarAddr node;
        uint16_t options;
        const char* want;
    };
    // The owner decides the prefix: 0 writes the bare name, while the second file puts its own
    // name in front. A kNodeNameOfFile writes its corners even though it has the text X, and a
    // name with no text gives an empty string instead of falling back to its range.
    const Case cases[] = {
        {"plain range", range, 0, "A1..B2"},
        {"range name", sales, 0, "SALES"},
        {"absolute name", sales, kFmtAbsolute, "$SALES"},
        {"name's corners", sales, kFmtNameCorners, "A1..B2"},
        {"reference writes its name", Name(kNodeNameRef, sales), 0, "SALES"},
        {"name of the file writes its range", named(Name(kNodeNameOfFile, range), "X", 0), 0, "A1..B2"},
        {"hidden name", named(Name(kNodeName, range), "\x19GuiPrimRng1", 0), 0, "ERR"},
        {"name of another file", named(Name(kNodeName, range), "COSTS", other), 0, "<<B.CW4>>COSTS"},
        {"name without text", Name(kNodeName, range), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[64];
        size_t n = RefNodeFormatText(c.node, base, buf, sizeof buf, c.options);
        EXPECT_STREQ(buf, c.want);
        // The answer is the length written, without the closing zero.
        EXPECT_EQ(n, std::strlen(c.want));
    }
    char text[64];
    FarAddr onB = named(Name(kNodeName, Range("B:C3", "B:D4")), "ONB", 0);
    // Both corners carry their sheet, so the length is 4 + 2 + 4 = 10.
    EXPECT_EQ(RefNodeNameToRangeText(onB, 0, text, sizeof text), 10u);
    EXPECT_STREQ(text, "B:C3..B:D4");
    // The buffer still holds the text of the call before, so the empty string shows that a name
    // without a range clears it.
    RefNodeNameToRangeText(Name(kNodeUndefinedName, 0), 0, text, sizeof text);
    EXPECT_STREQ(text, "");
    char small[4];
    // Four bytes hold three characters and the zero. The answer is 3, what was written, and not
    // the 5 that the whole name would need.
    EXPECT_EQ(NameNodeFormatText(sales, base, small, sizeof small, 0), 3u);  // cut, still terminated
    EXPECT_STREQ(small, "SAL");
}

// Nodes on a single sheet, as a fresh model holds them.
class NodesTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::StartModel(); }
    void TearDown() override {
        SelectionHelpersReset();
        ModelReset();
    }
    static RangeRecord Range(const char* from, const char* to, uint8_t relFlags) {
        RangeRecord r = RangeMake(CellAt(from), CellAt(to));
        // Replaces the low six bits and keeps the top two as RangeMake set them. With 0 the range
        // is absolute and D4 is written $D$4; with 0x3F it is fully relative and written without
        // dollar signs. A relFlags above 0x3F would disturb the kept bits.
        r.flags = static_cast<uint8_t>((r.flags & ~0x3F) | relFlags);
        return r;
    }
};

TEST_F(NodesTest, KindReleaseTurnsNamesIntoUndefinedOnes) {
    // One range node is the target of nearly every name below. Releasing those names must not
    // damage it, as the double reference after the loop still resolves through it.
    FarAddr range = RefNodeForRange(Range("A1", "B2", 0), 0);
    ASSERT_NE(range, 0u);
    struct Case {
        uint8_t kind;
        uint8_t want;
        // What RefNodeKindRelease answers: 5 or 0 for the name kinds here, and -1 for a node that
        // is no name.
        int mode;
    } cases[] = {
        {kNodeNameOther, kNodeUndefinedName, 5}, {kNodeCollection, kNodeUndefinedName, 5},
        {kNodeName, kNodeUndefinedName, 0},      {kNodeNameOfFile, kNodeUndefinedName, 0},
        {kNodeLinkedName, kNodeUndefinedName, 0}, {kNodeUndefinedName, kNodeUndefinedName, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The rows other than the undefined name start with a good target, so the kErrBadRef
        // further down shows that the release cut them off from it.
        FarAddr n = Name(c.kind, c.kind == kNodeUndefinedName ? 0 : range);
        EXPECT_EQ(RefNodeKindRelease(n), c.mode);
        EXPECT_EQ(RefNodeKind(n), c.want);
        RangeRecord r;
        EXPECT_EQ(RefNodeToRange(n, &r), kErrBadRef);  // an undefined name resolves to nothing
        // The kind release leaves the node allocated and readable; this second call gives up the
        // node itself.
        RefNodeRelease(n);
    }
    // A double reference becomes a name of the range it led to.
    FarAddr mid = Name(kNodeName, range);
    FarAddr twice = Name(kNodeDoubleRef, mid);
    EXPECT_EQ(RefNodeKindRelease(twice), 0);
    EXPECT_EQ(RefNodeKind(twice), kNodeName);
    RangeRecord r;
    // Unlike the kinds in the table, this one keeps resolving after its release.
    ASSERT_EQ(RefNodeToRange(twice, &r), kErrOk);
    EXPECT_EQ(r.start, CellAt("A1"));
    EXPECT_EQ(r.end, CellAt("B2"));
    EXPECT_EQ(RefNodeKindRelease(range), -1);  // no name node: untouched
    EXPECT_EQ(RefNodeKind(range), kNodeFormulaRange);
}

TEST_F(NodesTest, ListFreeReturnsEveryKindOfNode) {
    FarAddr shared1 = RefNodeForRange(Range("A1", "B2", 0), 0);
    FarAddr shared2 = RefNodeForRange(Range("A1", "B2", 0), 0);
    ASSERT_EQ(shared1, shared2);
    // The same corners with relative flags get a node of their own instead of a further use of the
    // shared one.
    FarAddr own = RefNodeForRange(Range("A1", "B2", 0x1B), 0);
    FarAddr name = RefNodeAlloc(kNodeName);
    int before = RefNodeCountInUse();
    // The 0 in the middle must be passed over without ending the run, since the shared node and
    // the name after it still have to be released.
    FarAddr list[] = {own, 0, shared1, name};
    RefNodeListFree(list, 4);
    // Only the own node leaves the count. The name is released as well, yet the drop is one, so
    // names are not part of this number.
    EXPECT_EQ(RefNodeCountInUse(), before - 1);  // the shared node keeps its second use
    EXPECT_FALSE(RefNodeIsNameNode(name));
    EXPECT_EQ(RefNodeKind(own), kNodePlain);
    RangeRecord r;
    EXPECT_EQ(RefNodeToRange(shared2, &r), kErrOk);
    RefNodeListFree(nullptr, 3);  // nothing to free
}

// Record of one walk, handed to the callback as its context. A stopAfter of 0 lets the walk run to
// its end.
struct Seen {
    std::vector<std::pair<int, int>> kindAndFirst;
    int stopAfter = 0;
    bool freeEach = false;
};

// Answering 0 continues the walk; anything else ends it and becomes the walker's own answer. The
// visit is recorded before the node may be freed, and the node is not touched afterwards.
int Collect(void* ctx, FarAddr node, uint8_t kind, int first, int last) {
    Seen* s = static_cast<Seen*>(ctx);
    s->kindAndFirst.push_back({kind, first});
    (void)last;
    if (s->freeEach && !RefNodeIsNameNode(node)) RefNodeFree(node);
    return s->stopAfter && static_cast<int>(s->kindAndFirst.size()) == s->stopAfter ? 7 : 0;
}

// Works on a copy and sorts it, so the tests fix which nodes are visited but not in what order.
std::vector<std::pair<int, int>> Sorted(Seen s) {
    std::sort(s.kindAndFirst.begin(), s.kindAndFirst.end());
    return s.kindAndFirst;
}

TEST_F(NodesTest, WalkersVisitOperandsAndNames) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(2, "", &second), 0);  // sheets 1 and 2
    RefNodeForRange(Range("A1", "B2", 0x1B), 0);      // relative: file 0's pool
    RefNodeForRange(Range("B:A1", "B:B2", 0), second);  // absolute: shared
    // Made and freed at once: no walk below may report it.
    FarAddr freed = RefNodeForRange(Range("C1", "C2", 0x09), 0);
    RefNodeFree(freed);
    FarAddr ref = RefNodeAlloc(kNodeNameRef);
    FarAddr name = RefNodeAlloc(kNodeName);
    RefNodeAlloc(kNodeUndefinedName);
    RefNodeAlloc(kNodeCollection);  // no walker visits a collection
    RefNodeSetTarget(ref, name);

    using V = std::vector<std::pair<int, int>>;
    // Expected pairs are {kind, first}, with -1 for names. RefNodeWalkAll reports both operands
    // but only the kNodeNameRef among the names. RefNodeWalkGlobal leaves out file 0's relative
    // operand and adds the kNodeName and the undefined name.
    struct Case {
        bool all;
        uint16_t filters;
        V want;
    } cases[] = {
        {true, 0, {{2, 0}, {2, 1}, {5, -1}}},
        {true, kWalkSkipRanges, {{5, -1}}},
        {true, kWalkSkipNames, {{2, 0}, {2, 1}}},
        {false, 0, {{2, 1}, {3, -1}, {5, -1}, {10, -1}}},
        {false, kWalkSkipNames, {{2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.all) + " " + std::to_string(c.filters));
        Seen s;
        int answer = c.all ? RefNodeWalkAll(c.filters, Collect, &s) : RefNodeWalkGlobal(c.filters, Collect, &s);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(Sorted(s), c.want);
    }

    // After a recalculation no node keeps its changed mark.
    RefNodeMarkChanged(name, true);
    RefNodeMarkChanged(ref, true);
    // One call has to clear both the name and the reference that leads to it.
    RefNodeClearChangeMarks(false, true);
    EXPECT_FALSE(RefNodeIsChanged(name));
    EXPECT_FALSE(RefNodeIsChanged(ref));

    Seen stop;
    // The full walk has three visits. Ending after the first must pass the 7 through unchanged.
    stop.stopAfter = 1;
    EXPECT_EQ(RefNodeWalkAll(0, Collect, &stop), 7);
    EXPECT_EQ(stop.kindAndFirst.size(), 1u);

    // A callback may free the node it is given.
    Seen freeing;
    freeing.freeEach = true;
    // Both operands are freed while the walk is running, so the walker cannot depend on a node
    // once its callback has returned.
    EXPECT_EQ(RefNodeWalkAll(kWalkSkipNames, Collect, &freeing), 0);
    EXPECT_EQ(freeing.kindAndFirst.size(), 2u);
    Seen after;
    RefNodeWalkAll(kWalkSkipNames, Collect, &after);
    // The shared operand had a single use, so one free was enough to remove it from the walk too.
    EXPECT_TRUE(after.kindAndFirst.empty());
}

TEST_F(NodesTest, FormatRelativeToTheBase) {
    // Pins the base to A1 for the relative text. The hook is taken out again at the end of the
    // test.
    RefBaseSetCellPointerHooks([] { return CellAt("A1"); }, nullptr);
    FarAddr rel = RefNodeForRange(Range("B2", "C3", 0x3F), 0);
    FarAddr one = RefNodeForRange(Range("D4", "D4", 0), 0);
    FarAddr undefined = RefNodeAlloc(kNodeUndefinedName);
    // With equal corners the flag decides whether one corner is written or both.
    struct Case {
        FarAddr node;
        bool both;
        const char* want;
    } cases[] = {
        {rel, false, "B2..C3"},
        {one, false, "$D$4"},
        {one, true, "$D$4..$D$4"},
    };
    for (const Case& c : cases) {
        char buf[64] = "x:";
        // Writing starts two bytes in, so the room passed is two less than the buffer. The cursor
        // must end on the closing zero, ready for more text, with the bytes in front untouched.
        char* cur = buf + 2;
        ASSERT_EQ(RefFormatRelative(c.node, &cur, sizeof buf - 2, c.both), kErrOk);
        EXPECT_EQ(std::string(buf + 2), c.want);
        EXPECT_EQ(*cur, '\0');
        EXPECT_EQ(std::string(buf, 2), "x:");
    }
    char buf[16] = "keep";
    char* cur = buf;
    // A node that does not resolve leaves both the cursor and the text as they were.
    EXPECT_EQ(RefFormatRelative(undefined, &cur, sizeof buf, false), kErrBadRef);
    EXPECT_EQ(cur, buf);
    EXPECT_STREQ(buf, "keep");

    // Cut at the room given.
    char small[4];
    cur = small;
    // The room includes the closing zero, so B2..C3 is cut to three characters. The answer is
    // still kErrOk, so a caller does not learn of the cut from it.
    ASSERT_EQ(RefFormatRelative(rel, &cur, sizeof small, false), kErrOk);
    EXPECT_STREQ(small, "B2.");

    // With several sheets in use the sheet is written.
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);
    char many[64];
    cur = many;
    ASSERT_EQ(RefFormatRelative(one, &cur, sizeof many, false), kErrOk);
    EXPECT_NE(std::string(many).find("A:"), std::string::npos) << many;
    RefBaseSetCellPointerHooks(nullptr, nullptr);
}

}  // namespace
