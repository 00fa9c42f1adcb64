// Range operands of a linked file that is not open are read from the
// link's cached cells; where linked kinds are refused they say so.
#include <gtest/gtest.h>

#include <iterator>

#include "calc/engine/valstack.h"
#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "model/cells/modelhooks.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

// The compact form of a small integer.
uint16_t Packed(int v) {
    ValPushLongDouble(v);
    return ValPopPacked();
}

// The closed file's cells, in its own sheet numbering: 100, 101, ... down
// column A of its first sheet.
ErrCode ReadBox(FileHandle*, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    for (uint32_t row = AddrRow(start); row <= AddrRow(end) && row < 10; ++row) {
        if (sheet != 0 || AddrColumn(start) > 0) continue;
        if (ErrCode e = LinkCellEnter(AddrMake(0, row, 0), entry, CellRefMakeImmediate(Packed(static_cast<int>(100 + row)))))
            return e;
    }
    return kErrOk;
}

class LinkedOperands : public FilesTest {
protected:
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        testsupport::StartModel();
        LinkTableReset();
        LinkCacheFreeAll();
        LinkCacheReader reader;
        reader.readBox = ReadBox;
        LinkCacheSetReader(reader);
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec("D:\\SOURCE.CW4");
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
        LinkCacheEntry* e = nullptr;
        ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 9, 0), &e), 0);
        // The program's own sheet A holds other numbers at the same places.
        ASSERT_EQ(CellRefSet(AddrMake(0, 0, 0), CellRefMakeImmediate(Packed(1))), 0);
    }
    void TearDown() override {
        ValDropN(ValDepth());
        LinkCacheFreeAll();
        LinkTableReset();
        LinkCacheSetReader(LinkCacheReader{});
        ModelReset();
        FilesTest::TearDown();
    }
    RangeRecord Rows(uint32_t from, uint32_t to) const { return RangeMake(AddrMake(0, from, 0), AddrMake(0, to, 0)); }
    static long double SumOf(FarAddr node) {
        RangeIter it;
        if (!RangeIterInit(node, 0, 1, &it)) return -it.error;
        long double sum = 0;
        while (RangeIterNext(&it)) sum += ValPopLongDouble();
        return sum;
    }
};

TEST_F(LinkedOperands, ReadFromTheCachedCopy) {
    FarAddr operand = RefNodeForRange(Rows(0, 2), link);
    FarAddr name = RefNodeAlloc(kNodeLinkedName);
    RefNodeSetTarget(name, RefNodeForRange(Rows(1, 3), link));
    RefNodeSetHeader(name, 0, link);
    struct Case {
        const char* what;
        FarAddr node;
        long double sum;
    };
    const Case cases[] = {
        {"formula operand", operand, 100 + 101 + 102},
        {"linked name", name, 101 + 102 + 103},
        {"reference to the linked name", [&] {
             FarAddr ref = RefNodeAlloc(kNodeNameRef);
             RefNodeSetTarget(ref, name);
             return ref;
         }(),
         101 + 102 + 103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(RefNodeIsList(c.node) || RefNodeKind(c.node) == kNodeNameRef);
        EXPECT_EQ(SumOf(c.node), c.sum);
        RangeRecord r;
        EXPECT_EQ(RefNodeToRange(c.node, &r, kResolveNoLinked), kErrNotARange);
    }
    // The same range of the program's own file reads the store.
    EXPECT_FALSE(RefNodeIsList(RefNodeForRange(Rows(0, 2), 0)));
    EXPECT_EQ(SumOf(RefNodeForRange(Rows(0, 2), 0)), 1);
}

// An iterator that wants stored cells goes from one cell of the copy to
// the next, in range order, over a range as wide as the file.
TEST_F(LinkedOperands, StoredCellsOfTheCopyAreIteratedInOrder) {
    const CellAddr wideEnd = AddrMake(255, 8191, 0);
    struct Case {
        CellAddr start;
        CellAddr end;
        int cells;
        long double sum;
    };
    const Case cases[] = {
        {AddrMake(0, 0, 0), wideEnd, 10, 1045},
        {AddrMake(0, 4, 0), wideEnd, 6, 1045 - 100 - 101 - 102 - 103},
        {AddrMake(0, 9, 0), AddrMake(0, 9, 0), 1, 109},
        {AddrMake(1, 0, 0), wideEnd, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << ".." << c.end);
        RangeRecord r = RangeMake(c.start, c.end);
        FarAddr node = RefNodeForRange(r, link);
        RangeIter it;
        ASSERT_TRUE(RangeIterInit(node, kFilterStored, 1, &it));
        int cells = 0;
        long double sum = 0;
        CellAddr last = kAddrNone;
        while (RangeIterNext(&it)) {
            sum += ValPopLongDouble();
            if (last != kAddrNone) {
                EXPECT_GT(AddrRow(it.current), AddrRow(last));
            }
            last = it.current;
            ++cells;
        }
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(sum, c.sum);
    }
}

TEST_F(LinkedOperands, ValuesPushedFromTheLink) {
    long double sum = 0;
    int values = 0;
    struct Acc {
        long double* sum;
        int* values;
    } acc{&sum, &values};
    auto fn = [](void* ctx, int count, const CellAddr*) {
        auto* a = static_cast<Acc*>(ctx);
        for (int i = 0; i < count; ++i, ++*a->values) *a->sum += ValPopLongDouble();
        return 0;
    };
    ASSERT_EQ(RangeValuesPushLinked(link, Rows(0, 20), 0, fn, &acc), 0);
    EXPECT_EQ(values, 10);
    EXPECT_EQ(sum, 1045);  // 100..109
    EXPECT_EQ(ValDepth(), 0);
}

// The list functions over a closed linked file count and add the cells its
// copy holds, however far the range reaches; the program's own cells at
// the same places take no part.
TEST_F(LinkedOperands, ListFunctionsReadTheLinksCells) {
    struct Case {
        const char* typed;
        long double value;
    };
    const Case cases[] = {
        {"@COUNT(<<SOURCE.CW4>>A:A1..C:IV8192)", 10},
        {"@SUM(<<SOURCE.CW4>>A:A1..C:IV8192)", 1045},
        {"@COUNT(<<SOURCE.CW4>>A:A3..A:A4)", 2},
        {"@SUM(<<SOURCE.CW4>>A:A3..B:A4)", 102 + 103},
        {"@COUNT(<<SOURCE.CW4>>B:A1..C:IV8192)", 0},
        {"@MAX(<<SOURCE.CW4>>A:A1..C:IV8192)", 109},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CellAddr at = AddrMake(5, static_cast<uint32_t>(i), 0);
        ASSERT_EQ(CellEnterTyped(at, cases[i].typed), 0) << cases[i].typed;
    }
    RecalcIfNeeded(true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        long double v = -1;
        EXPECT_TRUE(CellNumberAt(AddrMake(5, static_cast<uint32_t>(i), 0), &v)) << cases[i].typed;
        EXPECT_EQ(v, cases[i].value) << cases[i].typed;
    }
}

}  // namespace
