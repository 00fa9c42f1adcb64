/*
 * Small helpers shared by the analysis commands: corner ordering, block limits, cell numbers in
 * and out, and single calls that pass undo registration and settings clearing on to the commands
 * concerned.
 */
#include "model/analysis/common.h"

#include <cmath>

#include "core/files/openfiles.h"
#include "model/analysis/fillcmd.h"
#include "model/analysis/parsecmd.h"
#include "model/analysis/regressioncmd.h"
#include "model/analysis/sortcmd.h"
#include "model/analysis/whatif.h"
#include "model/cells/entry.h"

RangeRecord RangeOrdered(const RangeRecord& r) {
    RangeRecord o = r;
    if (RangeIsSet(o)) RangeRecordNormalize(&o);
    return o;
}

bool BlockFits(CellAddr topLeft, int rows, int columns, int sheets) {
    // The start cell counts as one, hence the - 1: 3 columns from column 5 end at column 7.
    if (AddrColumn(topLeft) + columns - 1 > kMaxColumn) return false;
    if (AddrRow(topLeft) + rows - 1 > kMaxRow) return false;
    int lastSheet = AddrSheet(topLeft) + sheets - 1;
    if (lastSheet > kMaxSheet) return false;
    FileId file = FileOfSheet(AddrSheet(topLeft));
    // Without a file only the overall limits apply; with one, the block may not run past its last
    // sheet, even below kMaxSheet.
    if (file < 0) return true;
    int first = 0, last = 0;
    if (!FileSheetRange(file, &first, &last)) return true;
    return lastSheet <= last;
}

RangeRecord BlockRange(CellAddr topLeft, int rows, int columns, int sheets) {
    return RangeMake(topLeft, AddrOffset(topLeft, columns - 1, rows - 1, sheets - 1));
}

bool AnalysisNumberAt(CellAddr a, long double* v) { return CellNumberAt(a, v); }

ErrCode AnalysisStoreValue(CellAddr a, long double v) {
    if (!std::isfinite(v)) return CellStoreSpecial(a, 192);
    return CellStoreNumberValue(a, v);
}

void AnalysisRegisterUndo() {
    SortRegisterUndo();
    FillRegisterUndo();
}

void AnalysisSettingsClear() {
    SortSettingsClear();
    FillSettingsClear();
    RegressionSettingsClear();
    WhatIfSettingsClear();
    ParseSettingsClear();
}
