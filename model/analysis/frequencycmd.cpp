/*
 * Counts the values of one range into the intervals set by a column of bins, using the output
 * cells themselves as the tally. Run checks both ranges, zeroes the output and walks the values;
 * CountValue finds the bin through CompareBin, with the value waiting on the value stack, and adds
 * 1 to that count cell.
 */
#include "model/analysis/frequencycmd.h"

#include "calc/analysis/frequency.h"
#include "calc/engine/valstack.h"
#include "model/analysis/common.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"

namespace {

struct BinSearch {
    CellAddr firstBin;
};

// The value is on top of the value stack; bin m is pushed above it.
int CompareBin(void* ctx, int m) {
    auto* b = static_cast<BinSearch*>(ctx);
    ValPushCellAt(b->firstBin + static_cast<CellAddr>(m - 1));
    // A copy of the value goes above the bin, and both are dropped after the comparison, so the
    // value itself stays for the next bin.
    ValPick(1);
    int c = ValCompare(1);  // the value against bin m
    ValDrop2();
    return -c;
}

struct Walk {
    BinSearch search;
    CellAddr firstCount;
    int bins;
    ErrCode err = kErrOk;
};

int CountValue(void* ctx, CellAddr a, CellRef) {
    auto* w = static_cast<Walk*>(ctx);
    ValPushCellAt(a);
    uint8_t tag = ValTopTag();
    // Numbers, ERR and NA are counted; other cells, such as text, are passed over.
    if (!(tag & kTagNumber) && tag != kTagErr && tag != kTagNa) {
        ValDrop();
        return 0;
    }
    int pos = FrequencyBinPosition(w->bins, CompareBin, &w->search);
    ValDrop();
    // Positions start at 1: with 3 bins, position 2 is the second count cell and position 4 the
    // extra one for values above the last bin.
    CellAddr out = w->firstCount + static_cast<CellAddr>(pos - 1);
    long double count = 0;
    CellNumberAt(out, &count);
    w->err = CellStoreNumberValue(out, count + 1);
    return w->err != kErrOk ? 1 : 0;
}

ErrCode Run(const RangeRecord& valuesIn, const RangeRecord& binsIn) {
    if (!RangeIsSet(valuesIn) || valuesIn.kind != kRangeKindPlain) return kErrCollection;
    if (!RangeIsSet(binsIn)) return kErrNotARange;
    RangeRecord bins = RangeOrdered(binsIn);
    if (RangeSheetCount(bins) != 1) return kErrBinsSheets;
    if (bins.kind != kRangeKindPlain) return kErrNotARange;
    RecalcIfNeeded(false);
    // There are n + 1 counts, one column to the right, so the bins must end before the last row
    // and the last column.
    if (AddrRow(bins.end) >= kMaxRow || AddrColumn(bins.end) >= kMaxColumn) return kErrOutputRange;
    int n = RangeRowCount(bins);
    CellAddr firstCount = AddrMake(AddrColumn(bins.start) + 1, AddrRow(bins.start), AddrSheet(bins.start));
    RangeRecord out = BlockRange(firstCount, n + 1, 1, 1);
    if (ErrCode err = RangeCheckProtected(out)) return err;
    for (int i = 0; i <= n; ++i)
        if (ErrCode err = CellStoreNumberValue(firstCount + static_cast<CellAddr>(i), 0)) return err;
    Walk w;
    w.search.firstBin = bins.start;
    w.firstCount = firstCount;
    w.bins = n;
    RangeRecord values = RangeOrdered(valuesIn);
    RangeForEachStored(values.start, values.end, kFilterStored, CountValue, &w);
    return w.err;
}

}  // namespace

ErrCode FrequencyRun(const RangeRecord& values, const RangeRecord& bins) {
    struct {
        RangeRecord values, bins;
    } args{values, bins};
    return AnalysisEventBracket(kEventFrequencyRun, &args, [&] { return Run(values, bins); });
}
