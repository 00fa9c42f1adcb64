// What a change of a label invalidates: a label that its style aligns to
// the right runs left over empty cells, so typing one asks for those cells
// to be painted too, as the quotation-mark prefix does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "display/paint/cellattrs.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "platform/user/user.h"
#include "testsupport/sheet_fixture.h"

namespace {

class LabelRepaintTest : public testsupport::SheetWindowTest {
protected:
    RECT Cell(int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r)) << column << "," << row;
        return r;
    }
    // The leftmost pixel the window was asked to paint after an entry.
    int PaintedFrom(int column, int row, const char* typed) {
        testsupport::PaintRecorder recorder(area_);
        EXPECT_EQ(CellEnterTyped(AddrMake(column, row, 0), typed), 0) << typed;
        Settle();
        int left = 32767;
        for (const RECT& r : recorder.Paints()) left = std::min<int>(left, r.left);
        return left;
    }
};

TEST_F(LabelRepaintTest, ALabelAlignedRightByItsStyleRepaintsTheEmptyCellsItRunsOver) {
    // D2 and D4 aligned right by their style; B4 holds a number, so the
    // label of D4 may only run over C4.
    uint8_t rec[kStyleRecordSize] = {}, keep[kStyleRecordSize] = {};
    rec[5] = static_cast<uint8_t>(kAlignRight << 2);
    for (int row : {1, 3}) {
        CellAddr a = AddrMake(3, static_cast<uint32_t>(row), 0);
        ASSERT_EQ(RangeSetStyle(RangeMake(a, a), rec, keep), kErrOk);
    }
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 3, 0), "7"), 0);
    Settle();
    EXPECT_LE(PaintedFrom(3, 1, "'A label running left over empty cells"), Cell(0, 1).left);
    EXPECT_EQ(PaintedFrom(3, 3, "'A label running left over empty cells"), Cell(1, 3).left) << "as far as the number";
}

}  // namespace
