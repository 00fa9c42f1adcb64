/*
 * Checks what becomes of range and name nodes as they are released, freed, walked and written as
 * text, and tests helpers that work beside them: the walk over a reference on the value stack, the
 * routing of pointing messages, file locks and undoable modified marks. The calls under test share
 * program-wide state such as node pools, the value stack and installed hooks, so the fixtures
 * start and reset the model around each test. The undo fixture sets up its log inside that frame
 * and takes it down first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Base for the undo tests as well, which call its SetUp first and its TearDown last.
class NodesTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::StartModel(); }
    void TearDown() override {
        SelectionHelpersReset();
        ModelReset();
    }
    static RangeRecord Range(const char* from, const char* to, uint8_t relFlags) {
        RangeRecord r = RangeMake(CellAt(from), CellAt(to));
        // The low six bits are replaced by the given relative marks and the upper two are kept as
        // RangeMake set them. 0 gives an absolute range, 0x3F a fully relative one.
        r.flags = static_cast<uint8_t>((r.flags & ~0x3F) | relFlags);
        return r;
    }
    // A name node of a kind whose target is a plain range node.
    static FarAddr Name(uint8_t kind, FarAddr target) {
        FarAddr n = RefNodeAlloc(kind);
        RefNodeSetTarget(n, target);
        return n;
    }
};

TEST_F(NodesTest, KindReleaseTurnsNamesIntoUndefinedOnes) {
    FarAddr range = RefNodeForRange(Range("A1", "B2", 0), 0);
    ASSERT_NE(range, 0u);
    struct Case {
        uint8_t kind;
        uint8_t want;
        // The expected return value of RefNodeKindRelease: 5 for the other name kind and the
        // collection, 0 for the remaining kinds in the table.
        int mode;
    } cases[] = {
        {kNodeNameOther, kNodeUndefinedName, 5}, {kNodeCollection, kNodeUndefinedName, 5},
        {kNodeName, kNodeUndefinedName, 0},      {kNodeNameOfFile, kNodeUndefinedName, 0},
        {kNodeLinkedName, kNodeUndefinedName, 0}, {kNodeUndefinedName, kNodeUndefinedName, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The names share one range node, which must survive each release; the last check of the
        // test still finds its kind unchanged.
        FarAddr n = Name(c.kind, c.kind == kNodeUndefinedName ? 0 : range);
        EXPECT_EQ(RefNodeKindRelease(n), c.mode);
        EXPECT_EQ(RefNodeKind(n), c.want);
        RangeRecord r;
        EXPECT_EQ(RefNodeToRange(n, &r), kErrBadRef);  // an undefined name resolves to nothing
        RefNodeRelease(n);
    }
    // A double reference becomes a name of the range it led to.
    FarAddr mid = Name(kNodeName, range);
    // The chain is twice, mid, range. After the release twice is an ordinary name that still gives
    // A1..B2.
    FarAddr twice = Name(kNodeDoubleRef, mid);
    EXPECT_EQ(RefNodeKindRelease(twice), 0);
    EXPECT_EQ(RefNodeKind(twice), kNodeName);
    RangeRecord r;
    ASSERT_EQ(RefNodeToRange(twice, &r), kErrOk);
    EXPECT_EQ(r.start, CellAt("A1"));
    EXPECT_EQ(r.end, CellAt("B2"));
    // An operand is refused with -1, which a caller can tell from the 0 and 5 of real releases.
    EXPECT_EQ(RefNodeKindRelease(range), -1);  // no name node: untouched
    EXPECT_EQ(RefNodeKind(range), kNodeFormulaRange);
}

TEST_F(NodesTest, ListFreeReturnsEveryKindOfNode) {
    FarAddr shared1 = RefNodeForRange(Range("A1", "B2", 0), 0);
    FarAddr shared2 = RefNodeForRange(Range("A1", "B2", 0), 0);
    // Equal absolute ranges get the same node with one more use, so each holder has to free it
    // once.
    ASSERT_EQ(shared1, shared2);
    // With relative marks the range gets a node of its own, although its corners equal those of
    // the shared one.
    FarAddr own = RefNodeForRange(Range("A1", "B2", 0x1B), 0);
    FarAddr name = RefNodeAlloc(kNodeName);
    int before = RefNodeCountInUse();
    // The null entry in the middle must be skipped without ending the list.
    FarAddr list[] = {own, 0, shared1, name};
    RefNodeListFree(list, 4);
    // Only own leaves the count. The shared node goes from two uses to one, and the name, though
    // freed as the next check shows, does not change this number.
    EXPECT_EQ(RefNodeCountInUse(), before - 1);  // the shared node keeps its second use
    EXPECT_FALSE(RefNodeIsNameNode(name));
    // A freed operand reads as a plain node.
    EXPECT_EQ(RefNodeKind(own), kNodePlain);
    RangeRecord r;
    EXPECT_EQ(RefNodeToRange(shared2, &r), kErrOk);
    RefNodeListFree(nullptr, 3);  // nothing to free
}

// Log and orders for Collect: stopAfter 0 lets the walk finish, and freeEach frees operands while
// the walk is still running.
struct Seen {
    std::vector<std::pair<int, int>> kindAndFirst;
    int stopAfter = 0;
    bool freeEach = false;
};

int Collect(void* ctx, FarAddr node, uint8_t kind, int first, int last) {
    Seen* s = static_cast<Seen*>(ctx);
    // For an operand first is 0 or 1 in these tests, which tells the two ranges apart; for names
    // it is -1.
    s->kindAndFirst.push_back({kind, first});
    (void)last;
    // Name nodes are left out because RefNodeFree does nothing to them.
    if (s->freeEach && !RefNodeIsNameNode(node)) RefNodeFree(node);
    return s->stopAfter && static_cast<int>(s->kindAndFirst.size()) == s->stopAfter ? 7 : 0;
}

// Takes a copy, so the caller's log keeps its order. Sorting keeps the expectations independent of
// the order in which the pools are walked.
std::vector<std::pair<int, int>> Sorted(Seen s) {
    std::sort(s.kindAndFirst.begin(), s.kindAndFirst.end());
    return s.kindAndFirst;
}

TEST_F(NodesTest, WalkersVisitOperandsAndNames) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(2, "", &second), 0);  // sheets 1 and 2
    RefNodeForRange(Range("A1", "B2", 0x1B), 0);      // relative: file 0's pool
    RefNodeForRange(Range("B:A1", "B:B2", 0), second);  // absolute: shared
    // Freed again at once, so the walkers have an unused node that they must pass over.
    FarAddr freed = RefNodeForRange(Range("C1", "C2", 0x09), 0);
    RefNodeFree(freed);
    FarAddr ref = RefNodeAlloc(kNodeNameRef);
    FarAddr name = RefNodeAlloc(kNodeName);
    RefNodeAlloc(kNodeUndefinedName);
    RefNodeAlloc(kNodeCollection);  // no walker visits a collection
    RefNodeSetTarget(ref, name);

    using V = std::vector<std::pair<int, int>>;
    // RefNodeWalkAll reaches the operands of both pools and, of the names, only the reference,
    // kind 5. RefNodeWalkGlobal leaves out the relative operand {2, 0} in the file's pool but adds
    // the name, kind 3, and the undefined name, kind 10.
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
    RefNodeClearChangeMarks(false, true);
    EXPECT_FALSE(RefNodeIsChanged(name));
    EXPECT_FALSE(RefNodeIsChanged(ref));

    Seen stop;
    stop.stopAfter = 1;
    EXPECT_EQ(RefNodeWalkAll(0, Collect, &stop), 7);
    EXPECT_EQ(stop.kindAndFirst.size(), 1u);

    // A callback may free the node it is given.
    Seen freeing;
    freeing.freeEach = true;
    EXPECT_EQ(RefNodeWalkAll(kWalkSkipNames, Collect, &freeing), 0);
    // Both operands are still visited although the first is gone by the time the second comes up.
    // Each had a single use, so the next walk finds none.
    EXPECT_EQ(freeing.kindAndFirst.size(), 2u);
    Seen after;
    RefNodeWalkAll(kWalkSkipNames, Collect, &after);
    EXPECT_TRUE(after.kindAndFirst.empty());
}

TEST_F(NodesTest, FormatRelativeToTheBase) {
    // Supplies A1 as the cell pointer, the base for relative references.
    RefBaseSetCellPointerHooks([] { return CellAt("A1"); }, nullptr);
    FarAddr rel = RefNodeForRange(Range("B2", "C3", 0x3F), 0);
    FarAddr one = RefNodeForRange(Range("D4", "D4", 0), 0);
    FarAddr undefined = RefNodeAlloc(kNodeUndefinedName);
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
        // The text starts after two characters that must stay as they are. The cursor is moved on
        // to the new terminator, so a caller can go on writing there.
        char buf[64] = "x:";
        char* cur = buf + 2;
        ASSERT_EQ(RefFormatRelative(c.node, &cur, sizeof buf - 2, c.both), kErrOk);
        EXPECT_EQ(std::string(buf + 2), c.want);
        EXPECT_EQ(*cur, '\0');
        EXPECT_EQ(std::string(buf, 2), "x:");
    }
    char buf[16] = "keep";
    char* cur = buf;
    // On failure neither the cursor nor the buffer is touched, so text already written stays
    // valid.
    EXPECT_EQ(RefFormatRelative(undefined, &cur, sizeof buf, false), kErrBadRef);
    EXPECT_EQ(cur, buf);
    EXPECT_STREQ(buf, "keep");

    // Cut at the room given.
    char small[4];
    cur = small;
    ASSERT_EQ(RefFormatRelative(rel, &cur, sizeof small, false), kErrOk);
    // Room for 4 includes the terminator, so B2..C3 is cut after three characters.
    EXPECT_STREQ(small, "B2.");

    // With several sheets in use the sheet is written.
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);
    char many[64];
    cur = many;
    ASSERT_EQ(RefFormatRelative(one, &cur, sizeof many, false), kErrOk);
    EXPECT_NE(std::string(many).find("A:"), std::string::npos) << many;
    // The hook lives outside the fixture and would otherwise still answer for later code.
    RefBaseSetCellPointerHooks(nullptr, nullptr);
}

int CollectCells(void* ctx, CellAddr a, CellRef) {
    static_cast<std::vector<CellAddr>*>(ctx)->push_back(a);
    return 0;
}

TEST_F(NodesTest, ForEachValueWalksTheReferenceOnTop) {
    // One stored cell among three blanks: all four addresses are expected, so blanks are visited
    // as well.
    ASSERT_EQ(CellEnterTyped(CellAt("A2"), "4"), 0);
    FarAddr node = RefNodeForRange(Range("A1", "B2", 0), 0);
    ValPushOne();  // below the reference, left alone
    ValPushRangeOfNode(node);
    std::vector<CellAddr> seen;
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), 0);
    EXPECT_EQ(seen, (std::vector<CellAddr>{CellAt("A1"), CellAt("A2"), CellAt("B1"), CellAt("B2")}));
    // The walk takes the reference off the stack and leaves the number below it.
    EXPECT_EQ(ValDepth(), 1);
    EXPECT_EQ(ValTopTag(), kTagNumber);

    // A first nonzero answer ends the walk.
    ValPushRangeOfNode(node);
    int calls = 0;
    // Counts its calls and answers 9 at the second of the four cells.
    EXPECT_EQ(RangeForEachValue([](void* c, CellAddr, CellRef) { return ++*static_cast<int*>(c) == 2 ? 9 : 0; },
                                &calls),
              9);
    EXPECT_EQ(calls, 2);

    // What is no usable reference becomes ERR.
    FarAddr undefined = RefNodeAlloc(kNodeUndefinedName);
    ValPushRangeOfNode(undefined);
    seen.clear();
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), kErrBadRef);
    EXPECT_TRUE(seen.empty());
    // The ERR takes the place of the reference, so the number pushed at the start is still below
    // it.
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValDrop();
    // Dropping the ERR brings that number to the top. It is no reference, so it is turned into ERR
    // too.
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), kErrBadRef);  // the number below
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValStackReset();
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), kErrBadRef);  // empty stack
    // With nothing to replace, an ERR is still pushed, so the caller finds one value in each
    // failing case.
    EXPECT_EQ(ValDepth(), 1);
    ValStackReset();
}

// A toolkit stand-in: object 1 is the frame's, 10 the dialog's edit object,
// 11 and 12 its other objects.
struct FakeToolkit {
    uint16_t dialog = 0;
    std::vector<std::pair<uint16_t, uint16_t>> sent;
    // Indexed by object number, so 13 entries cover objects up to 12.
    long replies[13] = {};
};
// The hook lambdas capture nothing and reach their state through this global, so the test has to
// clear it before use.
FakeToolkit g_toolkit;

TEST_F(NodesTest, PointModeQueriesAskTheRightObject) {
    g_toolkit = FakeToolkit{};
    PointModeHooks h;
    h.activeDialog = [] { return g_toolkit.dialog; };
    h.dialogEdit = [](uint16_t) -> uint16_t { return 10; };
    h.frameObject = []() -> uint16_t { return 1; };
    h.send = [](uint16_t object, uint16_t message, long) {
        g_toolkit.sent.push_back({object, message});
        return g_toolkit.replies[object];
    };
    h.dialogObjects = [](uint16_t, uint16_t* list, int max) {
        // Copies no more than max entries, so the caller's list is not overrun.
        const uint16_t objects[] = {10, 11, 12};
        int n = std::min(max, 3);
        std::copy(objects, objects + n, list);
        return n;
    };
    h.commandRunning = [] { return true; };
    PointModeSetHooks(h);

    g_toolkit.replies[1] = 1;
    EXPECT_TRUE(PointModeTakesRef());  // no dialog: the frame's object answers
    EXPECT_EQ(g_toolkit.sent.back(), (std::pair<uint16_t, uint16_t>{1, kMsgTakesPointedRef}));
    g_toolkit.dialog = 5;
    // The frame's object would still answer 1, but with a dialog active the question goes to edit
    // object 10, whose reply is 0.
    EXPECT_FALSE(PointModeTakesRef());
    EXPECT_EQ(g_toolkit.sent.back(), (std::pair<uint16_t, uint16_t>{10, kMsgTakesPointedRef}));
    g_toolkit.replies[10] = 3;
    EXPECT_EQ(PointModeNotify(0), 3);
    EXPECT_EQ(g_toolkit.sent.back().second, kMsgPointNotify);

    // The broadcast keeps the last answer that is not -20.
    g_toolkit.replies[11] = 6;
    g_toolkit.replies[12] = kPointAnswerIgnored;
    // Object 10 answers 3, 11 answers 6 and 12 answers kPointAnswerIgnored, so 6 is the last one
    // that counts.
    EXPECT_EQ(PointModeBroadcast(2), 6);
    g_toolkit.dialog = 0;
    EXPECT_EQ(PointModeBroadcast(2), 0);  // no dialog, nobody to ask
    EXPECT_TRUE(PointCommandRunning());

    PointModeSetHooks(PointModeHooks{});
    // With empty hooks the queries answer false instead of calling through them.
    EXPECT_FALSE(PointModeTakesRef());
    EXPECT_FALSE(PointCommandRunning());
}

TEST_F(NodesTest, SheetFileLockFollowsTheFileOfTheSheet) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(2, "", &second), 0);
    FileSetLocked(second, true);
    EXPECT_FALSE(SheetFileIsLocked(0));
    // The second file holds sheets 1 and 2, so its lock shows on sheet 2 while sheet 0 of the
    // first file stays free.
    EXPECT_TRUE(SheetFileIsLocked(2));
    EXPECT_FALSE(SheetFileIsLocked(200));  // no file holds it
}

// Marking a file modified goes through the undo log once.
class MarkModifiedTest : public NodesTest {
protected:
    void SetUp() override {
        NodesTest::SetUp();
        UndoSetHooks(UndoHooks{});
        ASSERT_EQ(UndoInit(), kErrOk);
        // The file list is registered between UndoInit and UndoEnable, so it is known to the log
        // before recording starts.
        FileListUndoRegister();
        ASSERT_EQ(UndoEnable(), kErrOk);
    }
    void TearDown() override {
        // The log is emptied and ended while the model still exists; the base TearDown resets the
        // model afterwards.
        UndoDiscard(kUndoNotRecording);
        UndoTerm();
        NodesTest::TearDown();
    }
};

TEST_F(MarkModifiedTest, SetsTheWordUndoablyAndOnlyForOpenFiles) {
    // Cleared before the command begins, so this change is not part of what is undone below.
    FileSetModified(0, false);
    UndoBeginCommand();
    EXPECT_EQ(FileMarkModified(0), kErrOk);
    EXPECT_TRUE(FileIsModified(0));
    EXPECT_EQ(FileMarkModified(0), kErrOk);  // set already
    // One undo step is enough to clear the mark, although the file was marked twice.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(FileIsModified(0));

    EXPECT_EQ(FileMarkModified(static_cast<FileId>(0x8000)), kErrOk);  // a link id: nothing
    EXPECT_EQ(FileMarkModified(42), kErrOk);                            // not open
    // Ids that name no open file are accepted quietly, and the mark does not land on file 0
    // instead.
    EXPECT_FALSE(FileIsModified(0));
}

}  // namespace
