// Range operands of a linked file that is not open name cells of that
// file, not of the program's sheets with the same numbers: they neither
// order formulas nor make them recalculate when program cells change.
#include <gtest/gtest.h>

#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "base/bytecode.h"
#include "model/links/linkcache.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;

class RecalcLinkCheck : public FilesTest {
protected:
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        testsupport::StartModel();
        LinkTableReset();
        LinkCacheFreeAll();
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec("D:\\SOURCE.CW4");
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
        LinkCacheEntry* e = nullptr;
        LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(1, 9, 0), &e);
        ASSERT_NE(e, nullptr);
    }
    void TearDown() override {
        LinkCacheFreeAll();
        LinkTableReset();
        ModelReset();
        FilesTest::TearDown();
    }
};

TEST_F(RecalcLinkCheck, ClosedLinkRangesAreNoProgramCells) {
    Enter("A1", "+B1+1");
    Enter("B1", "@SUM(C5..C6)");
    // B1 sums A1..B2 of the linked file's first sheet instead.
    FormulaRecord* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(FormulaRecordAt(CellAt("B1"))));
    ASSERT_EQ(rec->code[0], kOpRange);
    FarAddr linked = RefNodeForRange(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0)), link);
    ASSERT_NE(linked, 0u);
    RefNodeFree(CodeGetU32(rec->code + 1));
    CodePutU32(rec->code + 1, linked);
    RecalcOrderRequest(1);
    RecalcIfNeeded(true);
    EXPECT_FALSE(RecalcCircular(nullptr));  // A1 is no cell of the linked file
    uint64_t before = RecalcEvaluationCount();
    Enter("A2", "5");
    RecalcIfNeeded(false);
    EXPECT_EQ(RecalcEvaluationCount(), before);
}

}  // namespace
