/*
 * Fits Y against the X columns and writes a block of labels and figures. The ranges come from the
 * file's settings and the intercept choice from a map keyed by file number; Current() joins the
 * two for each run. All checks and the whole computation come before the first cell is written, so
 * a refused or singular problem leaves the sheet as it was.
 */
#include "model/analysis/regressioncmd.h"

#include <map>
#include <memory>
#include <new>

#include "calc/analysis/regression.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "model/analysis/common.h"
#include "model/analysis/settings.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/recalc/recalc.h"

namespace {

constexpr ResTextId kTextTitle = 6419;
constexpr ResTextId kTextFirstLabel = 6420;   // .. 6424
constexpr ResTextId kTextCoefficients = 6425;
constexpr ResTextId kTextStdErrors = 6426;

// The intercept choice of each file; the ranges are settings.
std::map<int, uint16_t>& Files() {
    static std::map<int, uint16_t> files;
    return files;
}

RegressionSettings Current() {
    RegressionSettings st;
    st.x = AnalysisSettingGet(kSetRegressionX);
    st.y = AnalysisSettingGet(kSetRegressionY);
    st.output = AnalysisSettingGet(kSetRegressionOut);
    // Looking up a file not seen before adds it with 0, so the intercept is computed unless the
    // file has chosen otherwise.
    st.interceptZero = Files()[FileCurrent()];
    return st;
}

// An empty resource text counts as missing, so a label is not left blank by it.
const char* Text(ResTextId id, const char* fallback) {
    const char* t = ResTextById(id);
    return t != nullptr && *t ? t : fallback;
}

// Reads a one-sheet range of numbers row by row; false when it is missing,
// spans sheets or holds anything else.
bool ReadNumbers(const RangeRecord& in, int* rows, int* cols, std::unique_ptr<long double[]>* out) {
    if (!RangeIsSet(in)) return false;
    RangeRecord r = RangeOrdered(in);
    if (RangeSheetCount(r) != 1) return false;
    *rows = RangeRowCount(r);
    *cols = RangeColumnCount(r);
    // The numbers are stored row by row, element (i, j) at i * cols + j. The product is taken in
    // size_t so that a large range does not overflow int.
    out->reset(new (std::nothrow) long double[static_cast<size_t>(*rows) * *cols]);
    if (!*out) return false;
    for (int i = 0; i < *rows; ++i)
        for (int j = 0; j < *cols; ++j)
            if (!AnalysisNumberAt(AddrOffset(r.start, j, i, 0), &(*out)[static_cast<size_t>(i) * *cols + j])) return false;
    return true;
}

ErrCode Run(const RegressionSettings& st) {
    RangeRecord x = RangeOrdered(st.x), y = RangeOrdered(st.y), out = RangeOrdered(st.output);
    if (!RangeIsSet(x) || RangeSheetCount(x) != 1) return kErrRegressionX;
    if (!RangeIsSet(y) || RangeSheetCount(y) != 1) return kErrRegressionY;
    if (!RangeIsSet(out) || RangeSheetCount(out) != 1) return kErrOutputRange;
    if (out.kind != kRangeKindPlain) return kErrNotARange;
    int n = 0, k = 0, yRows = 0, yCols = 0;
    std::unique_ptr<long double[]> xs, ys;
    if (!ReadNumbers(x, &n, &k, &xs)) return kErrRegressionX;
    if (k > kRegressionVariablesMax) return kErrTooManyVariables;
    // Y must be one column with as many rows as X, since row i of both is one observation.
    if (RangeRowCount(y) != n || RangeColumnCount(y) != 1) return kErrRegressionY;
    if (!ReadNumbers(y, &yRows, &yCols, &ys)) return kErrRegressionY;
    bool oneCell = out.start == out.end;
    int outCols = RangeColumnCount(out);
    // A single output cell only marks the corner and lets the block spread from it. A larger range
    // has to hold the whole block: with k = 5 that is 7 columns and 9 rows.
    if (!oneCell && (outCols < 4 || outCols < k + 2 || RangeRowCount(out) < 9)) return kErrOutputRange;
    CellAddr q = out.start;
    // The statistics need 4 columns and the coefficients k + 2, so k = 1 gives 4 and k = 3 gives
    // 5.
    int width = k + 2 > 4 ? k + 2 : 4;
    if (!BlockFits(q, 9, width, 1)) return kErrOutputNoFit;
    // The block has two parts: six rows of four columns for the title and statistics, then two
    // rows of k + 2 columns for the coefficients. The row between them, at offset 6, is not
    // written, so its protection does not matter.
    RangeRecord top = BlockRange(q, 6, 4, 1), bottom = BlockRange(AddrOffset(q, 0, 7, 0), 2, k + 2, 1);
    if (ErrCode err = RangeCheckProtected(top)) return err;
    if (ErrCode err = RangeCheckProtected(bottom)) return err;
    bool intercept = st.interceptZero == 0;
    // With 10 observations and 2 variables, 7 degrees of freedom remain. With 3 observations and 2
    // variables none remain and the fit is refused, unless the intercept is forced to zero, which
    // leaves 1.
    if (n - k - (intercept ? 1 : 0) <= 0) return kErrNoDegreesOfFreedom;
    RegressionResult res;
    if (ErrCode err = RegressionCompute(xs.get(), ys.get(), n, k, intercept, &res)) return err;

    static const char* const kLabels[5] = {"Constant", "Std Err of Y Est", "R Squared", "No. of Observations",
                                           "Degrees of Freedom"};
    if (ErrCode err = CellStoreText(AddrOffset(q, 1, 0, 0), Text(kTextTitle, "Regression Output:"), '\'')) return err;
    // The resource ids run on from kTextFirstLabel in the order of kLabels, and that order must
    // also match values[] below, as all three are paired by index.
    for (int i = 0; i < 5; ++i)
        if (ErrCode err = CellStoreText(AddrOffset(q, 0, 1 + i, 0), Text(kTextFirstLabel + i, kLabels[i]), '\''))
            return err;
    if (ErrCode err = CellStoreText(AddrOffset(q, 0, 7, 0), Text(kTextCoefficients, "X Coefficient(s)"), '\'')) return err;
    if (ErrCode err = CellStoreText(AddrOffset(q, 0, 8, 0), Text(kTextStdErrors, "Std Err of Coef."), '\'')) return err;
    const long double values[5] = {res.constant, res.stdErrY, res.r2, static_cast<long double>(res.n),
                                   static_cast<long double>(res.df)};
    for (int i = 0; i < 5; ++i)
        if (ErrCode err = AnalysisStoreValue(AddrOffset(q, 3, 1 + i, 0), values[i])) return err;
    // Variable j has its coefficient in column 2 + j and the standard error right below it, in the
    // order of the X columns.
    for (int j = 0; j < k; ++j) {
        if (ErrCode err = AnalysisStoreValue(AddrOffset(q, 2 + j, 7, 0), res.coef[j])) return err;
        if (ErrCode err = AnalysisStoreValue(AddrOffset(q, 2 + j, 8, 0), res.stdErr[j])) return err;
    }
    return kErrOk;
}

}  // namespace

ErrCode RegressionSet(const RangeRecord* x, const RangeRecord* y, const RangeRecord* output, int interceptZero,
                      bool run) {
    // The output of the command is a block: a list or collection cannot
    // be kept, and is refused as the run would refuse it.
    if (output && RangeIsSet(*output) && output->kind != kRangeKindPlain) return kErrNotARange;
    // Each range is paired with its own setting name. A null range is passed over, while an unset
    // one reaches AnalysisSettingSet and drops the setting.
    const std::pair<const RangeRecord*, const char*> given[3] = {
        {x, kSetRegressionX}, {y, kSetRegressionY}, {output, kSetRegressionOut}};
    for (const auto& [range, name] : given)
        if (range)
            if (ErrCode err = AnalysisSettingSet(name, *range)) return err;
    // A value other than 0 or 1 leaves the file's choice as it was.
    if (interceptZero == 0 || interceptZero == 1) Files()[FileCurrent()] = static_cast<uint16_t>(interceptZero);
    return run ? RegressionRun() : kErrOk;
}

RegressionSettings RegressionGet() { return Current(); }

ErrCode RegressionRun() {
    return AnalysisEventBracket(kEventRegressionRun, nullptr, [] {
        // Recalculation comes first, so that the fit reads current values.
        RecalcIfNeeded(false);
        return Run(Current());
    });
}

ErrCode RegressionReset() {
    return AnalysisEventBracket(kEventRegressionReset, nullptr, [] {
        // Without an entry the file reads as 0 again, which means a computed intercept.
        Files().erase(FileCurrent());
        for (const char* name : {kSetRegressionX, kSetRegressionY, kSetRegressionOut})
            if (ErrCode err = AnalysisSettingDrop(name)) return err;
        return kErrOk;
    });
}

void RegressionSettingsClear() {
    // This clears the choice of every file, as the call below does for the ranges.
    Files().clear();
    AnalysisSettingsForget({kSetRegressionX, kSetRegressionY, kSetRegressionOut});
}
