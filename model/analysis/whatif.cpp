/*
 * Fills a what-if table by entering values from the table's edges into one, two or three input
 * cells, recalculating, and storing the formula's value in the table. The public calls turn away
 * unset ranges, then go through Bracket to One or TwoOrThree, which check the ranges, store them
 * as settings with Keep and take the inputs out through TakenInputs. Once all inputs are taken, an
 * error leaves the loops instead of returning, so that Restore still runs. WhatIfAgain feeds the
 * kept settings back into the same calls, chosen by the current file's last kind.
 */
#include "model/analysis/whatif.h"

#include <map>

#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/analysis/common.h"
#include "model/analysis/settings.h"
#include "model/analysis/whatif_labeled.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"

namespace {

// The last table kind of each file; the ranges are settings.
std::map<int, int>& LastKinds() {
    static std::map<int, int> kinds;
    return kinds;
}

// Callers count inputs from 0, the setting names from 1.
std::string InputName(int i) { return AnalysisSettingNumbered(kSetTableInput, i + 1); }

// Keeps the ranges of a table run as the file's settings.
ErrCode Keep(int kind, const RangeRecord& table, const RangeRecord* formula, const RangeRecord* inputs) {
    LastKinds()[FileCurrent()] = kind;
    if (ErrCode err = AnalysisSettingSet(kSetTable, table)) return err;
    if (formula)
        if (ErrCode err = AnalysisSettingSet(kSetTableFormula, *formula)) return err;
    // A run writes as many inputs as its kind. A one-input table after a three-input one leaves
    // inputs 2 and 3 as they were, and WhatIfAgain does not pass those on for kind 1.
    for (int i = 0; i < kind; ++i)
        if (ErrCode err = AnalysisSettingSet(InputName(i), inputs[i])) return err;
    return kErrOk;
}

// The input cells are out of the sheet while the table runs.
struct TakenInputs {
    CellAddr cell[3] = {kAddrNone, kAddrNone, kAddrNone};
    CellRef saved[3] = {0, 0, 0};
    int count = 0;

    ErrCode Take(CellAddr a) {
        cell[count] = a;
        ErrCode err = CellTake(a, &saved[count], true);
        // Counted after a successful take, so Restore touches just the cells whose contents are in
        // saved.
        if (err == kErrOk) ++count;
        return err;
    }
    // Puts back what each cell held, the last taken first (an input named
    // twice comes back as it was before the first take).
    void Restore() {
        for (int i = count - 1; i >= 0; --i) {
            // A cell that was empty has no contents to put back, so the value the run entered is
            // erased instead.
            if (saved[i] != kCellRefEmpty) CellReplaceRef(cell[i], saved[i]);
            else CellErase(cell[i]);
        }
        count = 0;
        // The dependants still hold results for the last value tried; this brings them back to the
        // original inputs.
        RecalcIfNeeded(true);
    }
};

// Enters the value of one cell into another, as a plain value.
ErrCode EnterValueOf(CellAddr from, CellAddr to) {
    ValPushCellAt(from);
    return CellEnterEntry(to);
}

// Stores the formula's value into a table cell; a blank result is 0.
ErrCode StoreResult(CellAddr formula, CellAddr to) {
    ValPushCellAt(formula);
    // With A5 empty, a formula +A5 gives a blank, and the table shows 0 rather than an empty cell.
    if (ValTopTag() == kTagBlank) {
        ValDrop();
        ValPushZero();
    }
    return CellEnterEntry(to);
}

// Row 0 of the table holds the formulas and column 0 the values, so both loops start at 1 and one
// recalculation serves a whole row. With A2 as +A1*2 and a formula +A2+1, the value 10 entered in
// A1 stores 21. A table of one row is still kept as the last table but stores nothing.
ErrCode One(const RangeRecord& tableIn, const RangeRecord& inputIn) {
    if (!RangeIsPlain(tableIn) || !RangeIsPlain(inputIn)) return kErrTableNotRange;
    if (ErrCode err = Keep(1, tableIn, nullptr, &inputIn)) return err;
    RangeRecord t = RangeOrdered(tableIn);
    CellAddr input = RangeOrdered(inputIn).start;
    RecalcIfNeeded(false);
    TakenInputs taken;
    if (ErrCode err = taken.Take(input)) return err;
    ErrCode err = kErrOk;
    int rows = RangeRowCount(t), cols = RangeColumnCount(t);
    for (int r = 1; r < rows && err == kErrOk; ++r) {
        if ((err = EnterValueOf(AddrOffset(t.start, 0, r, 0), input))) break;
        RecalcIfNeeded(true);
        for (int c = 1; c < cols && err == kErrOk; ++c)
            err = StoreResult(AddrOffset(t.start, c, 0, 0), AddrOffset(t.start, c, r, 0));
    }
    taken.Restore();
    return err;
}

ErrCode TwoOrThree(int kind, const RangeRecord& tableIn, const RangeRecord* formulaIn, const RangeRecord* inputsIn) {
    if (!RangeIsPlain(tableIn)) return kErrTableNotRange;
    if (kind == 3 && !RangeIsPlain(*formulaIn)) return kErrTableNotRange;
    for (int i = 0; i < kind; ++i)
        if (!RangeIsPlain(inputsIn[i])) return kErrTableNotRange;
    RangeRecord t = RangeOrdered(tableIn);
    int rows = RangeRowCount(t), cols = RangeColumnCount(t), sheets = RangeSheetCount(t);
    // Tested before Keep, so a table too small to hold a result does not replace the file's last
    // one.
    if (rows < 2 || cols < 2) return kAnalysisNothing;
    if (ErrCode err = Keep(kind, tableIn, kind == 3 ? formulaIn : nullptr, inputsIn)) return err;
    CellAddr input[3];
    for (int i = 0; i < kind; ++i) input[i] = RangeOrdered(inputsIn[i]).start;
    RecalcIfNeeded(false);
    // If a later input cannot be taken, the earlier ones are already out of the sheet; rolling
    // back to this mark returns them.
    void* mark = UndoFlushPending();
    TakenInputs taken;
    for (int i = 0; i < kind; ++i) {
        if (ErrCode err = taken.Take(input[i])) {
            UndoRollBackTo(mark);
            return err;
        }
    }
    ErrCode err = kErrOk;
    for (int s = 0; s < sheets && err == kErrOk; ++s) {
        CellAddr corner = AddrOffset(t.start, 0, 0, s);
        // With two inputs each sheet's own corner is the formula. With three, the formula is one
        // fixed cell and the corner is the sheet's value for input 3.
        CellAddr formula = kind == 3 ? RangeOrdered(*formulaIn).start : corner;
        for (int c = 1; c < cols && err == kErrOk; ++c) {
            for (int r = 1; r < rows && err == kErrOk; ++r) {
                // The order counts when two inputs name the same cell: the value entered last
                // stays. For +A1*100+B1*10+C1, a corner of 1, a row value of 3 and a column value
                // of 2 give 321.
                if (kind == 3 && (err = EnterValueOf(corner, input[2]))) break;
                if ((err = EnterValueOf(AddrOffset(corner, 0, r, 0), input[0]))) break;
                if ((err = EnterValueOf(AddrOffset(corner, c, 0, 0), input[1]))) break;
                RecalcIfNeeded(true);
                err = StoreResult(formula, AddrOffset(corner, c, r, 0));
            }
        }
    }
    taken.Restore();
    return err;
}

template <class Body>
ErrCode Bracket(uint16_t e, const RangeRecord& table, Body body) {
    // A missing table is no table at all: nothing happens.
    if (!RangeIsSet(table)) return kAnalysisNothing;
    return AnalysisEventBracket(e, &table, body);
}

}  // namespace

ErrCode WhatIfOne(const RangeRecord& table, const RangeRecord& input) {
    // Returns before Keep, so a call without an input leaves the last table as it was.
    if (!RangeIsSet(input)) return kAnalysisNothing;
    return Bracket(kEventWhatIfOne, table, [&] { return One(table, input); });
}

ErrCode WhatIfTwo(const RangeRecord& table, const RangeRecord& input1, const RangeRecord& input2) {
    const RangeRecord inputs[2] = {input1, input2};
    for (const RangeRecord& r : inputs)
        if (!RangeIsSet(r)) return kAnalysisNothing;
    return Bracket(kEventWhatIfTwo, table, [&] { return TwoOrThree(2, table, nullptr, inputs); });
}

ErrCode WhatIfThree(const RangeRecord& table, const RangeRecord& formula, const RangeRecord& input1,
                    const RangeRecord& input2, const RangeRecord& input3) {
    const RangeRecord inputs[3] = {input1, input2, input3};
    for (const RangeRecord& r : inputs)
        if (!RangeIsSet(r)) return kAnalysisNothing;
    if (!RangeIsSet(formula)) return kAnalysisNothing;
    return Bracket(kEventWhatIfThree, table, [&] { return TwoOrThree(3, table, &formula, inputs); });
}

ErrCode WhatIfAgain() {
    RangeRecord table = AnalysisSettingGet(kSetTable), formula = AnalysisSettingGet(kSetTableFormula);
    RangeRecord in[3];
    for (int i = 0; i < 3; ++i) in[i] = AnalysisSettingGet(InputName(i));
    switch (WhatIfLastKind()) {
        case 1: return WhatIfOne(table, in[0]);
        case 2: return WhatIfTwo(table, in[0], in[1]);
        case 3: return WhatIfThree(table, formula, in[0], in[1], in[2]);
        // Nothing is passed on, since the labelled table reads settings of its own.
        case 4: return WhatIfLabeled();
        default: return kAnalysisNothing;
    }
}

int WhatIfLastKind() {
    auto it = LastKinds().find(FileCurrent());
    // Looked up with find, so that asking about a file that has run no table adds no entry for it.
    return it == LastKinds().end() ? 0 : it->second;
}
void WhatIfNoteLastKind(int kind) { LastKinds()[FileCurrent()] = kind; }

void WhatIfSettingsClear() {
    // The kinds of every file go, not just the current one's.
    LastKinds().clear();
    AnalysisSettingsForget({kSetTable, kSetTableFormula, InputName(0), InputName(1), InputName(2)});
    WhatIfLabeledSettingsClear();
}
