#include "model/analysis/matrixcmd.h"

#include <memory>
#include <new>

#include "calc/analysis/matrix.h"
#include "model/analysis/common.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/recalc/recalc.h"

namespace {

ErrCode CheckArgument(const RangeRecord& r) {
    if (!RangeIsSet(r)) return kErrNotARange;
    if (r.kind != kRangeKindPlain) return kErrCollection;
    return kErrOk;
}

// Reads one sheet's matrix (rows x cols from the top-left cell) into m.
ErrCode ReadMatrix(CellAddr topLeft, int rows, int cols, long double* m) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (!AnalysisNumberAt(AddrOffset(topLeft, j, i, 0), &m[i * cols + j])) return kErrMatrixNotNumber;
    return kErrOk;
}

// The output's checks, its protection and its erasure; on success the
// range edit is open and *area is what it covers.
ErrCode PrepareOutput(const RangeRecord& output, int rows, int cols, int sheets, RangeRecord* area) {
    if (!RangeIsPlain(output)) return kErrNotARange;
    CellAddr corner = RangeOrdered(output).start;
    if (!BlockFits(corner, rows, cols, sheets)) return kErrOutputNoFit;
    *area = BlockRange(corner, rows, cols, sheets);
    return kErrOk;
}

ErrCode OpenOutput(const RangeRecord& area) {
    if (ErrCode err = RangeCheckProtected(area)) return err;
    return RangeChangeBegin(area, kRangeUndoSave | kRangeUndoRemove);
}

// Writes one sheet's result, element by element down the columns as the
// output's iterator goes.
ErrCode WriteMatrix(CellAddr topLeft, int rows, int cols, const long double* m) {
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i)
            if (ErrCode err = AnalysisStoreValue(AddrOffset(topLeft, j, i, 0), m[i * cols + j])) return err;
    return kErrOk;
}

ErrCode Multiply(const RangeRecord& aIn, const RangeRecord& bIn, const RangeRecord& output) {
    if (ErrCode err = CheckArgument(aIn)) return err;
    if (ErrCode err = CheckArgument(bIn)) return err;
    RangeRecord a = RangeOrdered(aIn), b = RangeOrdered(bIn);
    int m = RangeRowCount(a), k = RangeColumnCount(a), n = RangeColumnCount(b), sheets = RangeSheetCount(a);
    if (ErrCode err = MatrixProductShapeCheck(m, k, sheets, RangeRowCount(b), n, RangeSheetCount(b))) return err;
    RangeRecord area;
    if (ErrCode err = PrepareOutput(output, m, n, sheets, &area)) return err;
    // Everything is read before the output is erased, so that the output
    // may overlap the matrices.
    size_t sa = static_cast<size_t>(m) * k, sb = static_cast<size_t>(k) * n, so = static_cast<size_t>(m) * n;
    std::unique_ptr<long double[]> work(new (std::nothrow) long double[(sa + sb) * sheets + so]);
    if (!work) return kErrMemFull;
    for (int s = 0; s < sheets; ++s) {
        if (ErrCode err = ReadMatrix(AddrOffset(a.start, 0, 0, s), m, k, work.get() + (sa + sb) * s)) return err;
        if (ErrCode err = ReadMatrix(AddrOffset(b.start, 0, 0, s), k, n, work.get() + (sa + sb) * s + sa)) return err;
    }
    if (ErrCode err = OpenOutput(area)) return err;
    ErrCode err = kErrOk;
    long double* mo = work.get() + (sa + sb) * sheets;
    for (int s = 0; err == kErrOk && s < sheets; ++s) {
        long double* ma = work.get() + (sa + sb) * s;
        MatrixProduct(ma, m, k, ma + sa, n, mo);
        err = WriteMatrix(AddrOffset(area.start, 0, 0, s), m, n, mo);
    }
    RangeEditFinish();
    return err;
}

ErrCode Invert(const RangeRecord& in, const RangeRecord& output) {
    if (ErrCode err = CheckArgument(in)) return err;
    RangeRecord a = RangeOrdered(in);
    int n = RangeRowCount(a), sheets = RangeSheetCount(a);
    if (ErrCode err = MatrixInverseShapeCheck(n, RangeColumnCount(a))) return err;
    RangeRecord area;
    if (ErrCode err = PrepareOutput(output, n, n, sheets, &area)) return err;
    size_t nn = static_cast<size_t>(n) * n;
    std::unique_ptr<long double[]> work(new (std::nothrow) long double[nn * sheets * 2]);
    if (!work) return kErrMemFull;
    long double* inverses = work.get() + nn * sheets;
    // Every sheet's inverse is found before the output is touched: a
    // singular matrix then leaves the sheet as it was, even when the output
    // lies over the matrix itself.
    for (int s = 0; s < sheets; ++s) {
        if (ErrCode err = ReadMatrix(AddrOffset(a.start, 0, 0, s), n, n, work.get() + nn * s)) return err;
        if (ErrCode err = MatrixInverse(work.get() + nn * s, n, inverses + nn * s)) return err;
    }
    if (ErrCode err = OpenOutput(area)) return err;
    ErrCode err = kErrOk;
    for (int s = 0; err == kErrOk && s < sheets; ++s)
        err = WriteMatrix(AddrOffset(area.start, 0, 0, s), n, n, inverses + nn * s);
    RangeEditFinish();
    return err;
}

}  // namespace

ErrCode MatrixMultiply(const RangeRecord& a, const RangeRecord& b, const RangeRecord& output) {
    struct {
        RangeRecord a, b, out;
    } args{a, b, output};
    return AnalysisEventBracket(kEventMatrixMultiply, &args, [&] {
        RecalcIfNeeded(false);
        return Multiply(a, b, output);
    });
}

ErrCode MatrixInvert(const RangeRecord& matrix, const RangeRecord& output) {
    struct {
        RangeRecord m, out;
    } args{matrix, output};
    return AnalysisEventBracket(kEventMatrixInvert, &args, [&] {
        RecalcIfNeeded(false);
        return Invert(matrix, output);
    });
}
