// The value stack: pushes and pops by kind, cell values, comparison modes,
// stack shaping and the 100-entry limit.
#include <gtest/gtest.h>

#include "calc/engine/tests/fakecells.h"

namespace {

// Drives the value stack with fake cells behind it: values go in by each route, and tag, number,
// text and depth are checked on the way out. The stack is global state shared by all the tests, so
// set-up installs the fake cells and initialises the engine, while tear-down drops whatever a test
// left behind. Most tests walk a table of cases. Tear-down does not select a number engine, so a
// test that switches engines puts the processor engine back itself.
class ValStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
    }
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
};

TEST_F(ValStackTest, StringPushes) {
    // A null string is not refused: it pushes an ERR entry, which is why four pushes leave a depth
    // of 4 below.
    ValPushString(nullptr);
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValPushString("abc");
    EXPECT_EQ(ValTopTag(), kTagOwnedStr);
    EXPECT_STREQ(ValStringAt(0), "abc");
    ValPushStrConst("const");
    EXPECT_EQ(ValTopTag(), kTagStrConst);
    ValPushCellLabel("'label");
    EXPECT_EQ(ValTopTag(), kTagCellLabel);
    EXPECT_STREQ(ValStringAt(0), "label");
    EXPECT_EQ(ValDepth(), 4);
}

TEST_F(ValStackTest, PopRealByKind) {
    struct Case {
        void (*push)();
        uint8_t kind;
    };
    const Case cases[] = {
        {ValPushErr, kPopErr},
        {ValPushNa, kPopNa},
        {[] { ValPushCellLabel("'x"); }, kPopNumber},
        {ValPushBlank, kPopNumber},
        {[] { ValPushString("owned"); }, kPopNumber},
    };
    for (const auto& c : cases) {
        c.push();
        uint8_t buf[10];
        // Filled with a non-zero pattern first, so the zero check below proves that the pop wrote
        // all ten bytes. ERR and NA are told apart only by the returned kind; label, blank and
        // string all read as the number 0.
        std::memset(buf, 0xAA, sizeof buf);
        EXPECT_EQ(ValPopReal(buf), c.kind);
        for (uint8_t b : buf) EXPECT_EQ(b, 0);
        EXPECT_EQ(ValDepth(), 0);
    }
    ValPushInt(-7);
    uint8_t buf[10];
    EXPECT_EQ(ValPopReal(buf), kPopNumber);
    EXPECT_EQ(X80ToLd(X80FromBytes(buf)), -7);
}

// The caller owns the text in both string cases: an owned string is handed over as it is, a
// borrowed one is copied first. Both therefore go back through StrPoolFree.
TEST_F(ValStackTest, PopResultHandsOverStrings) {
    ValPushString("result");
    uint8_t buf[10];
    char* text = nullptr;
    EXPECT_EQ(ValPopResult(buf, &text, nullptr), kPopText);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "result");
    StrPoolFree(text);
    ValPushStrConst("borrowed");
    EXPECT_EQ(ValPopResult(buf, &text, nullptr), kPopText);
    EXPECT_STREQ(text, "borrowed");
    StrPoolFree(text);
    ValPayload ref = 0;
    ValPushRef(0x12340000);
    EXPECT_EQ(ValPopResult(buf, &text, &ref), kPopRef);
    EXPECT_EQ(ref, 0x12340000u);
}

TEST_F(ValStackTest, PushTyped) {
    struct Case {
        uint8_t type;
        int returns;
        uint8_t tag;
    };
    uint8_t real[10];
    X80ToBytes(X80FromLd(2.5L), real);
    // 0x33 matches none of the known types, so it takes the default branch: a blank, with 10
    // returned. The ERR and NA types read nothing and return 0.
    const Case cases[] = {{1, 10, kTagNumber}, {0x40, 0, kTagErr}, {0x80, 0, kTagNa}, {0x33, 10, kTagBlank}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValPushTyped(c.type, real), c.returns);
        EXPECT_EQ(ValTopTag(), c.tag);
        ValDrop();
    }
    // The result counts the terminator: four characters and one zero byte make 5.
    EXPECT_EQ(ValPushTyped(6, "four"), 5);
    EXPECT_EQ(ValTopTag(), kTagOwnedStr);
}

TEST_F(ValStackTest, CellValues) {
    const CellAddr a1 = AddrMake(0, 0, 0);
    struct Case {
        const char* name;
        void (*set)(FakeCells&, CellAddr);
        // The tag with its from-cell flag (0x10) still on: a number from a cell is 0x11, an empty
        // cell 0x30. The formula that is not computed gives a bare 0x20, the one case without the
        // flag.
        uint8_t rawTag;
        long double number;
        const char* text;
    };
    const Case cases[] = {
        {"empty", [](FakeCells&, CellAddr) {}, 0x30, 0, ""},
        {"packed", [](FakeCells& c, CellAddr a) { c.SetPacked(a, 84); }, 0x11, 42, ""},
        {"real", [](FakeCells& c, CellAddr a) { c.SetNumber(a, 1.25L); }, 0x11, 1.25L, ""},
        {"label", [](FakeCells& c, CellAddr a) { c.SetLabel(a, "'text"); }, 0x12, 0, "text"},
        {"ERR", [](FakeCells& c, CellAddr a) { c.SetSpecial(a, kSpecialErr); }, 0x50, 0, ""},
        {"NA", [](FakeCells& c, CellAddr a) { c.SetSpecial(a, kSpecialNa); }, 0x90, 0, ""},
        {"formula number", [](FakeCells& c, CellAddr a) { c.SetFormulaNumber(a, -3); }, 0x11, -3, ""},
        {"formula text", [](FakeCells& c, CellAddr a) { c.SetFormulaText(a, "hi"); }, 0x14, 0, "hi"},
        {"formula ERR", [](FakeCells& c, CellAddr a) { c.SetFormulaTag(a, 0xC0); }, 0x50, 0, ""},
        {"formula NA", [](FakeCells& c, CellAddr a) { c.SetFormulaTag(a, 0xD0); }, 0x90, 0, ""},
        {"not computed", [](FakeCells& c, CellAddr a) { c.SetFormulaTag(a, 0); }, 0x20, 0, ""},
    };
    // Both engines run the whole table because they take different roads: the processor engine
    // writes packed words straight into the stack, the software engine goes through its
    // primitives. Tag, value and text must agree all the same.
    for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
        NumEngineSelect(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(mode);
            // Cleared before each case so that the "empty" case, on the second round too, does not
            // find the cell left by the case before it.
            cells.Clear();
            c.set(cells, a1);
            ValPushCellAt(a1);
            EXPECT_EQ(ValRawTagAt(0), c.rawTag);
            EXPECT_EQ(ValTopTag(), c.rawTag & ~kTagFromCell);
            EXPECT_EQ(ValNumberAt(0), c.number);
            EXPECT_STREQ(ValStringAt(0), c.text);
            ValDrop();
        }
    }
    NumEngineSelect(kNumEngineProcessor);
}

TEST_F(ValStackTest, CompareModes) {
    // The expected result describes the top entry against the one under it: 5 over 7 gives -1,
    // "abd" over "abc" gives 1. Under mode 4, NA over NA gives 1, so NA does not equal itself
    // there.
    struct Case {
        const char* name;
        void (*under)();
        void (*top)();
        int mode;
        int expect;
    };
    auto num5 = [] { ValPushInt(5); };
    const Case cases[] = {
        {"number over NA, mode 1", ValPushNa, num5, 1, 1},
        {"NA over number, mode 1", num5, ValPushNa, 1, -1},
        {"blank over number, mode 1", num5, ValPushBlank, 1, -1},
        {"blank over ERR, mode 1", ValPushErr, ValPushBlank, 1, -1},
        {"ERR over ERR, mode 1", ValPushErr, ValPushErr, 1, 0},
        {"NA over NA, mode 4", ValPushNa, ValPushNa, 4, 1},
        {"string over number, mode 0", num5, [] { ValPushStrConst("x"); }, 0, -1},
        {"string over number, mode 1", num5, [] { ValPushStrConst("x"); }, 1, -1},
        {"strings, mode 0", [] { ValPushStrConst("abc"); }, [] { ValPushStrConst("abd"); }, 0, 1},
        {"strings, case, mode 2", [] { ValPushStrConst("ABC"); }, [] { ValPushString("abc"); }, 2, 0},
        {"numbers", [] { ValPushInt(7); }, num5, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.under();
        c.top();
        EXPECT_EQ(ValCompare(c.mode), c.expect);
        EXPECT_EQ(ValDepth(), 2);  // nothing popped
        ValDropN(2);
    }
}

TEST_F(ValStackTest, Shaping) {
    // Spells the stack from bottom to top, one character per entry, so it only works for values 0
    // to 9.
    auto stackOf = [] {
        std::string s;
        for (int i = ValDepth() - 1; i >= 0; --i) s += static_cast<char>('0' + static_cast<int>(ValNumberAt(i)));
        return s;
    };
    auto abc = [] {
        ValStackReset(0);
        ValPushInt(1);
        ValPushInt(2);
        ValPushInt(3);
    };
    abc();
    // Collapse keeps the top and removes the entries under it: 1 2 3 is exchanged to 3 2 1, then
    // two entries are dropped.
    ValCollapse(2);
    EXPECT_EQ(stackOf(), "3");
    abc();
    ValCollapse(1);
    EXPECT_EQ(stackOf(), "13");
    abc();
    ValSwap();
    EXPECT_EQ(stackOf(), "132");
    abc();
    ValExchange(2);
    EXPECT_EQ(stackOf(), "321");
    abc();
    // The order changes here: the top value 3 moves into the gap left by 1 instead of the rest
    // shifting down, so the result is 32 and not 23.
    ValRemoveAt(2);
    EXPECT_EQ(stackOf(), "32");
    abc();
    ValPick(2);
    EXPECT_EQ(stackOf(), "1231");
    // copies of owned strings are owned copies of their own
    ValStackReset(0);
    ValPushString("s");
    ValDup();
    EXPECT_EQ(ValTopTag(), kTagOwnedStr);
    // Different payloads mean different memory. Were the pointer shared, dropping both entries
    // would free the same string twice.
    EXPECT_NE(ValPayloadAt(0), ValPayloadAt(1));
    // exchange keeps numbers in step with their tags
    ValPushInt(9);
    ValExchange(2);
    EXPECT_EQ(ValTopTag(), kTagOwnedStr);
    EXPECT_EQ(ValTagAt(2), kTagNumber);
    EXPECT_EQ(ValNumberAt(2), 9);
    // copies lose the from-cell flag, the source-keeping pick keeps it
    cells.SetPacked(AddrMake(1, 1, 0), 2);
    ValPushCellAt(AddrMake(1, 1, 0));
    ValPick(0);
    EXPECT_EQ(ValRawTagAt(0), kTagNumber);
    // Entry 1 is the original cell value, because the pick above has just put its plain copy on
    // top.
    ValPickWithSource(1);
    EXPECT_EQ(ValRawTagAt(0), kTagNumber | kTagFromCell);
    EXPECT_EQ(g_valStack.source[g_valStack.sp], AddrMake(1, 1, 0));
}

TEST_F(ValStackTest, LimitsRefuseWithoutDamage) {
    for (int i = 0; i < kValStackMax; ++i) ValPushInt(static_cast<int16_t>(i));
    EXPECT_EQ(ValDepth(), kValStackMax);
    EXPECT_FALSE(ValFault());
    // Four different push routes meet the full stack. Each must leave the depth and the top value
    // 99 as they were and only raise the fault flag.
    ValPushString("one too many");
    ValPushErr();
    ValPushPi();
    ValDup();
    EXPECT_TRUE(ValFault());
    EXPECT_EQ(ValDepth(), kValStackMax);
    EXPECT_EQ(ValNumberAt(0), kValStackMax - 1);
    // a refused cell value marks nothing of the values already there
    cells.SetPacked(AddrMake(0, 0, 0), 2);
    for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
        NumEngineSelect(mode);
        ValPushCellAt(AddrMake(0, 0, 0));
        EXPECT_EQ(ValRawTagAt(0), kTagNumber);
        EXPECT_EQ(ValDepth(), kValStackMax);
    }
    NumEngineSelect(kNumEngineProcessor);
    ValStackReset(0);
    // Cleared by hand, since resetting the depth leaves the fault flag as it is; otherwise the
    // last check could pass on the earlier fault.
    g_valStack.fault = false;
    ValDrop();
    ValAdd();
    // With nothing to pop, the long comes back as INT32_MIN, and the depth stays at 0 instead of
    // going negative.
    EXPECT_EQ(ValPopLong(), INT32_MIN);
    EXPECT_TRUE(ValFault());
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(ValStackTest, ScratchRangesAndRelease) {
    const CellAddr b2 = AddrMake(1, 1, 0);
    ValPushRange(RangeMake(b2, b2));
    RangeRecord r;
    EXPECT_EQ(ValRefToRange(ValPayloadAt(0), &r), kErrOk);
    EXPECT_EQ(r.start, b2);
    EXPECT_TRUE(EvalScratchInUse());
    ValDrop();
    // a label result becomes an owned copy when the scratch memory goes
    ValPushCellLabel("'kept");
    // Release does nothing unless scratch memory is in use. It still is: dropping the range entry
    // above did not give its record back.
    EvalScratchRelease();
    EXPECT_EQ(ValTopTag(), kTagOwnedStr);
    EXPECT_STREQ(ValStringAt(0), "kept");
    EXPECT_FALSE(EvalScratchInUse());
    EXPECT_NE(ValRefToRange(kValRefInvalid, &r), kErrOk);
    // A node that cannot be read still pushes a reference. It stands for an empty range, and the
    // error appears only when the reference is resolved.
    ValPushRangeOfNode(cells.BadNode());
    EXPECT_NE(ValRefToRange(ValPayloadAt(0), &r), kErrOk);
}

}  // namespace
