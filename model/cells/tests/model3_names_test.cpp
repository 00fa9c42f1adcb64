// Name kinds of range operands: resolution through references and names,
// the errors of kinds that give no range, and walking a name's range.
#include <gtest/gtest.h>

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

// Nodes are built directly through the node calls, so a kind can be paired with a target that
// typed input might not give it, such as a null target or a node that points at itself.
class NameKinds : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        // The corners C:B5 and B:C3..B:D4 used below need sheets B and C to exist.
        ASSERT_EQ(FileSheetsInsert(0, 2), 0);  // sheets A..C
    }
    void TearDown() override { ModelReset(); }
    // A name node of a kind that points at `target`.
    static FarAddr Name(uint8_t kind, FarAddr target) {
        FarAddr n = RefNodeAlloc(kind);
        // A helper that returns a value cannot use ASSERT_NE, which needs a void function, so a
        // failed allocation is reported here but the test goes on.
        EXPECT_NE(n, 0u);
        RefNodeSetTarget(n, target);
        return n;
    }
    // Gives a formula operand, not a plain node: it resolves to a range, yet RefNodeNotRange
    // refuses it when it is passed on its own.
    static FarAddr Range(const char* from, const char* to) {
        return RefNodeForRange(RangeMake(CellAt(from), CellAt(to)), 0);
    }
};

TEST_F(NameKinds, ResolutionOfEveryKind) {
    FarAddr range = Range("A1", "B2");
    FarAddr name3 = Name(kNodeName, range);
    FarAddr name4 = Name(kNodeNameOfFile, range);
    FarAddr ref5 = Name(kNodeNameRef, name3);
    // The node has to exist before it can point at itself, so it starts with a null target and is
    // closed into a loop afterwards. Resolution must give up with kErrBadRef instead of following
    // it forever.
    FarAddr loop5 = Name(kNodeNameRef, 0);
    RefNodeSetTarget(loop5, loop5);
    struct Case {
        const char* what;
        FarAddr node;
        uint16_t flags;
        ErrCode want;
    };
    // Kinds that must fail get a valid range as target where they can, so the error comes from the
    // kind or the flag and not from a missing range. The two names of names differ only in the
    // kind of their target: kNodeName is followed, kNodeNameOfFile is refused. The double
    // reference takes the longest way, through ref5 and name3 to the range.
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
        RangeRecord r;
        ASSERT_EQ(RefNodeToRange(c.node, &r, c.flags), c.want);
        if (c.want == 0) {
            // Whatever chain was followed, the record that comes out is a plain range and shows
            // nothing of the kinds passed on the way.
            EXPECT_EQ(r.kind, kNodePlain);
            EXPECT_EQ(r.start, CellAt("A1"));
            EXPECT_EQ(r.end, CellAt("B2"));
        }
    }
}

TEST_F(NameKinds, CornersOutOfOrderAreOrderedAndMarked) {
    RangeRecord written;
    // The record is filled by hand with no flags, so the kRangeInOrder mark checked at the end
    // must have been set on the way through the nodes.
    written.flags = 0;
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
    // The target a name points at directly decides: a name of name3 is usable, but a name of a
    // reference to that same name3 is not, although both lead to A1..B2. A name of the file is
    // judged by whether it resolves, and a bare plain node passes with no corners written to it.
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
        // The call answers zero for a node that can be used, so the sense is turned round here.
        EXPECT_EQ(RefNodeNotRange(c.node) == 0, c.usable);
    }
}

TEST_F(NameKinds, HeaderGivesNameAndOwner) {
    FarAddr text = CellHeapAlloc(0x20, 8);
    // Six bytes are the five letters and the terminator, within the 8 allocated.
    std::memcpy(CellFarPtr(text), "SALES", 6);
    FarAddr name = Name(kNodeName, Range("A1", "A1"));
    RefNodeSetHeader(name, text, 0);
    EXPECT_STREQ(RefNodeName(name), "SALES");
    EXPECT_EQ(RefNodeFileId(name), 0);
    EXPECT_STREQ(RefNodeName(Name(kNodeNameRef, name)), "SALES");  // a reference names its target
    // An operand without a name gives a null pointer, not an empty string, so callers have to test
    // for it.
    EXPECT_EQ(RefNodeName(Range("A1", "A2")), nullptr);
    // Name nodes belong to the name layer: freeing them as operands is a no-op.
    RefNodeFree(name);
    EXPECT_EQ(RefNodeKind(name), kNodeName);
}

TEST_F(NameKinds, IteratorWalksTheNamedRangeAndKeepsErrors) {
    FarAddr name = Name(kNodeNameRef, Name(kNodeName, Range("A1", "B2")));
    RangeIter it;
    // Success is 1 here, unlike the calls that return an error code, where success is 0.
    ASSERT_EQ(RangeIterInit(name, 0, 0, &it), 1);
    std::vector<CellAddr> seen;
    while (RangeIterNext(&it)) seen.push_back(it.current);
    // Rows run fastest, then columns. No cell was entered, so with a filter of 0 blank cells are
    // visited too.
    EXPECT_EQ(seen, (std::vector<CellAddr>{CellAt("A1"), CellAt("A2"), CellAt("B1"), CellAt("B2")}));

    struct Case {
        FarAddr node;
        ErrCode kept;
    };
    // The linked name has a target that would resolve by itself, so its error comes from the kind.
    const Case cases[] = {
        {Name(kNodeCollection, 0), kErrCollection},
        {Name(kNodeLinkedName, Range("A1", "A1")), kErrNotARange},
        {Name(kNodeUndefinedName, 0), kErrBadRef},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangeIterInit(c.node, 0, 0, &it), 0);
        EXPECT_EQ(it.error, c.kept);
        // The iterator is the one that finished the walk above. After a failed start it must yield
        // nothing, not go on from its earlier state.
        EXPECT_EQ(RangeIterNext(&it), 0);
    }
    // The specific error stays with the iterator: for the same kind of node RangeForEach answers
    // kErrNotIterable, not kErrCollection.
    EXPECT_EQ(RangeForEach(Name(kNodeCollection, 0), 0, [](void*, CellAddr, CellRef) { return 1; }, nullptr),
              kErrNotIterable);
}

TEST_F(NameKinds, NodesWrittenAsText) {
    auto named = [](FarAddr node, const char* text, int16_t owner) {
        // The longest text below is the hidden name: one control character, 11 more characters and
        // the terminator make 13 of the 16 bytes.
        FarAddr t = CellHeapAlloc(0x20, 16);
        std::memcpy(CellFarPtr(t), text, std::strlen(text) + 1);
        RefNodeSetHeader(node, t, owner);
        return node;
    };
    FileId other = -1;
    // COSTS points at a range of the first file, so its file prefix can only come from the owner
    // in its header.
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
    // A leading \x19 makes a name hidden, and ERR is written in its place. A name of the file is
    // written as its corners even though it has the text X, and a name without text gives an empty
    // string and not its range.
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
        // The returned length leaves out the terminator.
        EXPECT_EQ(n, std::strlen(c.want));
    }
    char text[64];
    FarAddr onB = named(Name(kNodeName, Range("B:C3", "B:D4")), "ONB", 0);
    EXPECT_EQ(RefNodeNameToRangeText(onB, 0, text, sizeof text), 10u);
    EXPECT_STREQ(text, "B:C3..B:D4");
    // The buffer still holds the text of the call before, so this shows that a name without a
    // range empties it.
    RefNodeNameToRangeText(Name(kNodeUndefinedName, 0), 0, text, sizeof text);
    EXPECT_STREQ(text, "");
    char small[4];
    // Four bytes hold three letters and the terminator. The result is the length written, 3, not
    // the 5 that SALES would need.
    EXPECT_EQ(NameNodeFormatText(sales, base, small, sizeof small, 0), 3u);  // cut, still terminated
    EXPECT_STREQ(small, "SAL");
}

}  // namespace
