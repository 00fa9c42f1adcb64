/*
 * Runs a what-if table whose labels choose the formulas and whose down, across and sheet variables
 * supply values to input cells. The setters store ranges and input cells as settings, and Load
 * gathers them for a run or a picker. Ranges must be set before input cells, because setting a
 * variable's range drops the inputs of its kind. WhatIfLabeled passes one Run through Check,
 * BuildPositions, CheckCrossing and Fill, and only Fill changes cells. The pickers walk the same
 * variables and share the current one through the file's FileState.
 */
#include "model/analysis/whatif_labeled.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "model/analysis/common.h"
#include "model/analysis/settings.h"
#include "model/analysis/whatif.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"

namespace {

constexpr ResTextId kTextFillChar = 10869;

// The table's ranges as its settings hold them for a run.
struct LabeledSettings {
    // var and inputs are indexed by kind: down, across, sheet.
    RangeRecord formula, table, var[3];
    std::vector<CellAddr> inputs[3];   // per variable; kAddrNone when not set
    // 0 means no character was chosen; WhatIfLabeled then puts in the default.
    char fill = 0;
};

// What a file keeps beside its settings: the label-fill character and the
// pickers' current variable.
struct FileState {
    char fill = 0;
    // It is a plain number, so it can point past the last variable once a range is set with fewer
    // of them; readers pass it through VariableAt, which then answers false.
    int picked = -1;   // the current variable, counted down, across, sheet
};

std::map<int, FileState>& Files() {
    static std::map<int, FileState> files;
    return files;
}
FileState& State() { return Files()[FileCurrent()]; }

constexpr char kKindLetter[3] = {'D', 'A', 'S'};

// The name of a variable's input cell: 0x19, the high byte of w, 0x19, the
// low byte of w, "DTL" and the kind's letter, where w = 2 * index | 0x8001
// keeps both bytes clear of zero.
std::string InputName(int kind, int index) {
    // Index 0 gives 0x8001, index 1 gives 0x8003 and index 128 gives 0x8101. A zero byte would end
    // the string early when name becomes a std::string. The names stay distinct up to index 16383;
    // 16384 would give 0x8001 again.
    uint16_t w = static_cast<uint16_t>((2 * index) | 0x8001);
    char name[9] = {0x19, static_cast<char>(w >> 8), 0x19, static_cast<char>(w & 0xFF), 'D', 'T', 'L',
                    kKindLetter[kind], 0};
    return name;
}

char DefaultFill() {
    // The first character of the text resource, or a space when the text is missing or empty.
    const char* t = ResTextById(kTextFillChar);
    return t != nullptr && *t ? t[0] : ' ';
}

// The number of variables a range holds: one per column for down, one per row for across. A sheet
// range counts its columns if it has more than one, otherwise its rows. So B5..C7 holds two down
// variables and E3..F3 one across variable.
int CountOf(int kind, const RangeRecord& in) {
    if (!RangeIsSet(in)) return 0;
    RangeRecord r = RangeOrdered(in);
    if (kind == kVarDown) return RangeColumnCount(r);
    if (kind == kVarAcross) return RangeRowCount(r);
    return RangeColumnCount(r) > 1 ? RangeColumnCount(r) : RangeRowCount(r);
}

// The settings read together.
LabeledSettings Load() {
    LabeledSettings st;
    st.formula = AnalysisSettingGet(kSetLabeledFormula);
    st.table = AnalysisSettingGet(kSetLabeledTable);
    for (int k = 0; k < 3; ++k) {
        st.var[k] = AnalysisSettingGet(kSetLabeledVar[k]);
        int n = CountOf(k, st.var[k]);
        for (int i = 0; i < n; ++i) {
            RangeRecord in = AnalysisSettingGet(InputName(k, i));
            // An input that is not set still gets an entry, so that inputs[k][i] belongs to
            // variable i and the size of inputs[k] is the number of variables.
            st.inputs[k].push_back(RangeIsSet(in) ? RangeOrdered(in).start : kAddrNone);
        }
    }
    st.fill = State().fill;
    return st;
}

// Variable n counted over the kinds in the order down, across, sheet;
// false past the last.
bool VariableAt(const LabeledSettings& st, int n, int* kind, int* index) {
    // Covers the state before the first pick, where the current variable is -1.
    if (n < 0) return false;
    for (int k = 0; k < 3; ++k) {
        int count = static_cast<int>(st.inputs[k].size());
        if (n < count) {
            *kind = k;
            *index = n;
            return true;
        }
        // With two down variables and one across, n = 2 passes the down kind, becomes 0 and lands
        // on across variable 0.
        n -= count;
    }
    return false;
}

// The reverse of VariableAt: across variable 0 after two down variables is number 2.
int VariableNumber(const LabeledSettings& st, int kind, int index) {
    int n = index;
    for (int k = 0; k < kind; ++k) n += static_cast<int>(st.inputs[k].size());
    return n;
}

// The column (down), row (across) or column or row (sheet) of a variable's
// range that belongs to it.
RangeRecord VariableLine(const LabeledSettings& st, int kind, int index) {
    RangeRecord v = RangeOrdered(st.var[kind]);
    // The same choice of columns or rows as in CountOf, so that each index it counts has a line
    // here. Down variable 1 of B5..C7 is C5..C7.
    bool byColumn = kind == kVarDown || (kind == kVarSheet && RangeColumnCount(v) > 1);
    if (byColumn) {
        int c = AddrColumn(v.start) + index;
        return RangeMake(AddrMake(c, AddrRow(v.start), AddrSheet(v.start)), AddrMake(c, AddrRow(v.end), AddrSheet(v.end)));
    }
    int r = AddrRow(v.start) + index;
    return RangeMake(AddrMake(AddrColumn(v.start), r, AddrSheet(v.start)), AddrMake(AddrColumn(v.end), r, AddrSheet(v.end)));
}

// Binds the current-variable setting to a range and notes the variable.
ErrCode Pick(const LabeledSettings& st, int kind, int index, const RangeRecord& range) {
    // The setting goes first: if it cannot be stored, the earlier variable stays current.
    if (ErrCode err = AnalysisSettingSet(kSetLabeledPick, range)) return err;
    State().picked = VariableNumber(st, kind, index);
    return kErrOk;
}

// Binds the setting to a variable's line of its range.
ErrCode PickLine(const LabeledSettings& st, int n) {
    int kind = 0, index = 0;
    if (!VariableAt(st, n, &kind, &index)) return kErrTableNoVariable;
    return Pick(st, kind, index, VariableLine(st, kind, index));
}

bool Blank(CellAddr a) { return CellKind(CellRefGet(a)) == kCellBlank; }

// Takes the fill character off both ends and keeps it inside: with '-', "--Product--" becomes
// "Product" and "-a-b-" becomes "a-b". A string of nothing but fill becomes empty.
std::string Strip(const std::string& s, char fill) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == fill) ++b;
    while (e > b && s[e - 1] == fill) --e;
    return s.substr(b, e - b);
}

// The cells of a kind's label line, in walk order.
std::vector<CellAddr> LabelLine(int kind, const RangeRecord& r) {
    // The line is the last column for down, the last row for across, and one cell on each sheet
    // for sheet. The order matters to BuildPositions, where an empty value falls back on the
    // position before.
    std::vector<CellAddr> cells;
    int sheet = AddrSheet(r.start);
    if (kind == kVarDown) {
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) cells.push_back(AddrMake(AddrColumn(r.end), row, sheet));
    } else if (kind == kVarAcross) {
        for (int c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c) cells.push_back(AddrMake(c, AddrRow(r.end), sheet));
    } else {
        bool wide = RangeColumnCount(r) > 1;
        for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s)
            cells.push_back(wide ? AddrMake(AddrColumn(r.end), AddrRow(r.start), s) : AddrMake(AddrColumn(r.start), AddrRow(r.end), s));
    }
    return cells;
}

std::vector<CellAddr> NonEmpty(const std::vector<CellAddr>& cells) {
    std::vector<CellAddr> out;
    for (CellAddr a : cells)
        if (!Blank(a)) out.push_back(a);
    return out;
}

// One row, column or sheet of the results. A down, an across and a sheet position together fix one
// result cell and the values entered for it.
struct Position {
    CellAddr own = kAddrNone;        // the position's cell (row, column or sheet)
    std::vector<CellAddr> values;    // one value cell per variable
    CellAddr formula = kAddrNone;    // own kind only
};

// What the steps of a run hand on: Check sets table, ownKind and header, BuildPositions reads them
// and fills pos, and Fill works from pos.
struct Run {
    LabeledSettings st;
    RangeRecord table;
    // The kind whose positions carry the labels that name formulas.
    int ownKind = kVarDown;
    // True when those labels are read from the table itself, false when they come from the last
    // line of the own variable's range.
    bool header = false;
    std::vector<Position> pos[3];
};

// 9309 .. 9243 as the checks find them.
ErrCode Check(Run& run) {
    LabeledSettings& st = run.st;
    if (!RangeIsSet(st.formula) || !RangeIsSet(st.table)) return kErrTableRangeMissing;
    for (const RangeRecord* r : {&st.formula, &st.table, &st.var[0], &st.var[1], &st.var[2]})
        if (RangeIsSet(*r) && r->kind != kRangeKindPlain) return kErrTableNotRange;
    // A run needs at least one variable, and each variable needs an input cell. Both are settled
    // before the shape of the table is looked at.
    int variables = 0;
    for (int k = 0; k < 3; ++k) variables += static_cast<int>(st.inputs[k].size());
    if (variables == 0) return kErrTableNoVariable;
    for (int k = 0; k < 3; ++k)
        for (CellAddr a : st.inputs[k])
            if (a == kAddrNone) return kErrTableInputMissing;
    RangeRecord t = run.table = RangeOrdered(st.table);
    int rows = RangeRowCount(t), cols = RangeColumnCount(t), sheets = RangeSheetCount(t);
    bool oneCell = rows == 1 && cols == 1;
    // The table is a single row or column on one sheet, or a single cell that may run through
    // several sheets. D5..D7 passes, D5..E7 does not.
    if (!oneCell && (sheets != 1 || (rows != 1 && cols != 1))) return kErrTableShape;
    if (oneCell && sheets == 1 && !RangeIsSet(st.var[kVarDown]) && !RangeIsSet(st.var[kVarAcross])) return kErrTableOneCell;
    // A column names formulas row by row and a row names them column by column. One cell through
    // several sheets names one per sheet. One cell on one sheet takes the direction the down
    // variable leaves free: across if a down range is set, otherwise down.
    if (!oneCell) run.ownKind = cols == 1 ? kVarDown : kVarAcross;
    else if (sheets > 1) run.ownKind = kVarSheet;
    else run.ownKind = RangeIsSet(st.var[kVarDown]) ? kVarAcross : kVarDown;
    const RangeRecord& own = st.var[run.ownKind];
    if (RangeIsSet(own)) {
        RangeRecord v = RangeOrdered(own);
        // The own variable's values must cover the same rows, columns or sheets as the table, so
        // that each label meets its own values. A table D5..D7 goes with C5..C7 but not with
        // C5..C8.
        bool lined = run.ownKind == kVarDown   ? AddrRow(v.start) == AddrRow(t.start) && AddrRow(v.end) == AddrRow(t.end)
                     : run.ownKind == kVarAcross ? AddrColumn(v.start) == AddrColumn(t.start) && AddrColumn(v.end) == AddrColumn(t.end)
                                                 : AddrSheet(v.start) == AddrSheet(t.start) && AddrSheet(v.end) == AddrSheet(t.end);
        if (!lined) return kErrTableShape;
        bool byColumn = run.ownKind == kVarDown || (run.ownKind == kVarSheet && RangeRowCount(v) == 1);
        // A table that ends beyond the value range holds the labels itself: with values in C5..C7
        // and the table in D5..D7, C is less than D and header is true.
        run.header = byColumn ? AddrColumn(v.end) < AddrColumn(t.end) : AddrRow(v.end) < AddrRow(t.end);
    } else {
        // Without an own variable range the table is the one place left for the labels.
        run.header = true;
    }
    if (RangeIsSet(st.var[kVarSheet])) {
        RangeRecord v = RangeOrdered(st.var[kVarSheet]);
        // On each sheet the range must be a single row or column, since CountOf would count the
        // columns of a block and pass over its rows.
        if (RangeRowCount(v) > 1 && RangeColumnCount(v) > 1) return kErrTableSheetVariable;
    }
    // One non-empty cell is enough. BuildPositions relies on it: a kind without a range takes its
    // positions from the table's non-empty cells.
    bool any = false;
    for (int s = AddrSheet(t.start); s <= AddrSheet(t.end) && !any; ++s)
        for (int c = AddrColumn(t.start); c <= AddrColumn(t.end) && !any; ++c)
            for (int r = AddrRow(t.start); r <= AddrRow(t.end) && !any; ++r) any = !Blank(AddrMake(c, r, s));
    if (!any) return kErrTableEmpty;
    for (int k = 0; k < 3; ++k) {
        // Labels read from the table are covered by the test above. With both tests passed each
        // kind gets at least one position, without which the nested loops in Fill would store
        // nothing.
        if (!RangeIsSet(st.var[k]) || (k == run.ownKind && run.header)) continue;
        if (NonEmpty(LabelLine(k, RangeOrdered(st.var[k]))).empty()) return kErrTableLabelsEmpty;
    }
    return kErrOk;
}

// The formula below the first label of the formula range that matches.
CellAddr MatchFormula(const Run& run, CellAddr header) {
    RangeRecord f = RangeOrdered(run.st.formula);
    ValPushCellAt(header);
    uint8_t tag = ValTopTag();
    std::string label;
    bool isLabel = (tag & kTagStringMask) != 0;
    // The fill character is taken off the table's label but not off the formula range's, so
    // "--Product--" in the table finds "Product" there.
    if (isLabel) label = Strip(ValStringAt(0), run.st.fill);
    ValDrop();
    for (int c = AddrColumn(f.start); c <= AddrColumn(f.end); ++c) {
        CellAddr a = AddrMake(c, AddrRow(f.start), AddrSheet(f.start));
        ValPushCellAt(a);
        uint8_t ft = ValTopTag();
        bool match = false;
        // Text is compared with text and numbers with numbers; a mixed pair does not match. Each
        // pass drops what it pushed, so the value stack is level again before the next column.
        if (isLabel && (ft & kTagStringMask)) {
            ValPushString(label.c_str());
            match = ValCompare(1) == 0;
            ValDrop();
        } else if (!isLabel && (tag & kTagNumber) && (ft & kTagNumber)) {
            ValPushCellAt(header);
            match = ValCompare(1) == 0;
            ValDrop();
        }
        ValDrop();
        // The leftmost match wins, and the formula is in the row below its label.
        if (match) return a + 1;
    }
    // Fill skips a position without a formula and leaves its result cells alone.
    return kAddrNone;
}

void BuildPositions(Run& run) {
    const LabeledSettings& st = run.st;
    const RangeRecord& t = run.table;
    for (int k = 0; k < 3; ++k) {
        std::vector<Position>& out = run.pos[k];
        // The own kind gets a position for each label and looks up its formula. Another kind
        // without a range gets a single position, which supplies the row, column or sheet of the
        // result.
        bool own = k == run.ownKind;
        if (!RangeIsSet(st.var[k])) {
            if (own) {
                for (CellAddr a : NonEmpty(LabelLine(k, t))) out.push_back(Position{a, {}, kAddrNone});
            } else {
                // The table's first non-empty cell.
                std::vector<CellAddr> cells;
                for (int s = AddrSheet(t.start); s <= AddrSheet(t.end); ++s)
                    for (int c = AddrColumn(t.start); c <= AddrColumn(t.end); ++c)
                        for (int r = AddrRow(t.start); r <= AddrRow(t.end); ++r) cells.push_back(AddrMake(c, r, s));
                for (CellAddr a : cells)
                    if (!Blank(a)) {
                        out.push_back(Position{a, {}, kAddrNone});
                        break;
                    }
            }
        } else {
            RangeRecord v = RangeOrdered(st.var[k]);
            bool fromTable = own && run.header;
            std::vector<CellAddr> line = NonEmpty(LabelLine(k, fromTable ? t : v));
            int n = static_cast<int>(st.inputs[k].size());
            for (size_t p = 0; p < line.size(); ++p) {
                Position pos{line[p], {}, kAddrNone};
                for (int i = 0; i < n; ++i) {
                    CellAddr cell;
                    if (k == kVarDown) {
                        // With labels in the table, the values are in the n columns just left of
                        // it: for a table in column D and two variables, B and C. Otherwise the
                        // range's own columns are used. In both cases i runs from left to right.
                        int lastColumn = fromTable ? AddrColumn(t.start) - 1 : AddrColumn(v.end);
                        cell = AddrMake(lastColumn - (n - 1) + i, AddrRow(line[p]), AddrSheet(v.start));
                    } else if (k == kVarAcross) {
                        cell = AddrMake(AddrColumn(line[p]), AddrRow(v.start) + i, AddrSheet(v.start));
                    } else if (RangeColumnCount(v) > 1) {
                        cell = AddrMake(AddrColumn(v.start) + i, AddrRow(v.start), AddrSheet(line[p]));
                    } else {
                        cell = AddrMake(AddrColumn(v.start), AddrRow(v.start) + i, AddrSheet(line[p]));
                    }
                    // An empty value cell takes the one of the position before.
                    if (p > 0 && Blank(cell)) cell = out.back().values[static_cast<size_t>(i)];
                    pos.values.push_back(cell);
                }
                out.push_back(pos);
            }
        }
        if (own)
            for (Position& p : out) p.formula = MatchFormula(run, p.own);
    }
}

// A down position in the rows of the across range, or an across position
// in the columns of the down range, would write results over the values.
ErrCode CheckCrossing(const Run& run) {
    const RangeRecord& down = run.st.var[kVarDown];
    const RangeRecord& across = run.st.var[kVarAcross];
    // With across values in E6..F6 and labels in D5..D7, the position D6 lies in row 6, so its
    // results would land on the values being read. This is found before an input cell is taken.
    if (RangeIsSet(across)) {
        RangeRecord a = RangeOrdered(across);
        for (const Position& p : run.pos[kVarDown])
            if (AddrRow(p.own) >= AddrRow(a.start) && AddrRow(p.own) <= AddrRow(a.end)) return kErrTableSameLine;
    }
    if (RangeIsSet(down)) {
        RangeRecord d = RangeOrdered(down);
        for (const Position& p : run.pos[kVarAcross])
            if (AddrColumn(p.own) >= AddrColumn(d.start) && AddrColumn(p.own) <= AddrColumn(d.end)) return kErrTableSameLine;
    }
    return kErrOk;
}

// Enters a variable's value; for down and across variables the value cell
// is taken on the sheet of the current sheet position.
ErrCode EnterVariable(const Run& run, int kind, CellAddr value, CellAddr input, int sheet) {
    // BuildPositions notes these cells on the first sheet of their range; moving them to the
    // result's sheet lets each sheet bring its own values. Sheet variables already carry the right
    // sheet.
    if (kind != kVarSheet) value = AddrMake(AddrColumn(value), AddrRow(value), sheet);
    ValPushCellAt(value);
    if (kind == kVarAcross && (ValTopTag() & kTagStringMask)) {
        std::string s = ValStringAt(0);
        char fill = run.st.fill;
        // Across values can double as padded column headings, so text with fill at either end is
        // entered without it. The stripped text replaces the pushed value, which leaves one value
        // for CellEnterEntry.
        if (!s.empty() && (s.front() == fill || s.back() == fill)) {
            ValDrop();
            ValPushString(Strip(s, fill).c_str());
        }
    }
    return CellEnterEntry(input);
}

ErrCode Fill(Run& run) {
    const LabeledSettings& st = run.st;
    std::vector<CellAddr> inputs;
    // Runs parallel to inputs but is shorter when a take fails, so the loop at the end puts back
    // just what was taken.
    std::vector<CellRef> saved;
    for (int k = 0; k < 3; ++k)
        for (CellAddr a : st.inputs[k]) inputs.push_back(a);
    ErrCode err = kErrOk;
    for (CellAddr a : inputs) {
        CellRef ref = 0;
        if ((err = CellTake(a, &ref, true))) break;
        saved.push_back(ref);
    }
    for (const Position& sp : run.pos[kVarSheet]) {
        for (const Position& ap : run.pos[kVarAcross]) {
            for (const Position& dp : run.pos[kVarDown]) {
                // This leaves the innermost loop only; err stays set, so the outer loops end each
                // further pass here until they run out.
                if (err) break;
                // In kind order, to match the first index of st.inputs. If two variables share an
                // input cell, the value entered last stays.
                const Position* ps[3] = {&dp, &ap, &sp};
                int sheet = AddrSheet(sp.own);
                for (int k = 0; k < 3 && !err; ++k)
                    for (size_t i = 0; i < ps[k]->values.size() && !err; ++i)
                        err = EnterVariable(run, k, ps[k]->values[i], st.inputs[k][i], sheet);
                if (err) break;
                RecalcIfNeeded(true);
                // Only the own kind's position carries a formula.
                CellAddr formula = ps[run.ownKind]->formula;
                if (formula == kAddrNone) continue;
                // The column comes from the across position, the row from the down position: F3
                // and D6 give F6.
                CellAddr target = AddrMake(AddrColumn(ap.own), AddrRow(dp.own), sheet);
                ValPushCellAt(formula);
                if (ValTopTag() == kTagBlank) {
                    ValDrop();
                    ValPushZero();
                }
                err = CellEnterEntry(target);
            }
        }
    }
    // Backwards, because a cell taken twice must end with what the first take saved. The test
    // comes before the decrement, so the unsigned index reaches 0 without wrapping inside the
    // loop.
    for (size_t i = saved.size(); i-- > 0;) {
        if (saved[i] != kCellRefEmpty) CellReplaceRef(inputs[i], saved[i]);
        else CellErase(inputs[i]);
    }
    RecalcIfNeeded(true);
    return err;
}

}  // namespace

// A null pointer leaves that range as it is. All ranges are tested before the first is stored, so
// one of the wrong kind changes none of them.
ErrCode WhatIfLabeledSetRanges(const RangeRecord* formula, const RangeRecord* table, const RangeRecord* down,
                               const RangeRecord* across, const RangeRecord* sheet) {
    FileState& fs = State();
    if (fs.fill == 0) fs.fill = DefaultFill();
    // A list or a collection cannot be kept as a block.
    for (const RangeRecord* r : {formula, table, down, across, sheet})
        if (r && RangeIsSet(*r) && r->kind != kRangeKindPlain) return kErrTableNotRange;
    if (formula)
        if (ErrCode err = AnalysisSettingSet(kSetLabeledFormula, *formula)) return err;
    if (table)
        if (ErrCode err = AnalysisSettingSet(kSetLabeledTable, *table)) return err;
    const RangeRecord* vars[3] = {down, across, sheet};
    for (int k = 0; k < 3; ++k) {
        if (!vars[k]) continue;
        // The variables of the kind are counted anew: their input cells go.
        int old = CountOf(k, AnalysisSettingGet(kSetLabeledVar[k]));
        int count = CountOf(k, *vars[k]);
        // Runs to the larger count. Going from two variables to one drops both old names; when the
        // old range is already gone, the new count still catches names left from before.
        for (int i = 0; i < (old > count ? old : count); ++i)
            if (ErrCode err = AnalysisSettingDrop(InputName(k, i))) return err;
        if (ErrCode err = AnalysisSettingSet(kSetLabeledVar[k], *vars[k])) return err;
    }
    return kErrOk;
}

ErrCode WhatIfLabeledSetInput(int kind, int index, const RangeRecord& cell) {
    if (!RangeIsPlain(cell)) return kErrTableNotRange;
    // The index is measured against the variable's stored range, so that range has to be set
    // first.
    if (kind < 0 || kind > 2 || index < 0 || index >= WhatIfLabeledVariableCount(kind)) return kErrTableNoVariable;
    RangeRecord one = RangeOrdered(cell);
    // Of a larger range just the top-left cell is kept as the input.
    return AnalysisSettingSet(InputName(kind, index), RangeMake(one.start, one.start));
}

int WhatIfLabeledVariableCount(int kind) {
    return kind >= 0 && kind <= 2 ? CountOf(kind, AnalysisSettingGet(kSetLabeledVar[kind])) : 0;
}

// A value of 0 hands the choice back to the default at the next run or the next setting of ranges.
void WhatIfLabeledSetFillChar(char c) { State().fill = c; }

ErrCode WhatIfLabeledPickCell(const RangeRecord& cell) {
    if (!RangeIsPlain(cell)) return kErrTableNotRange;
    LabeledSettings st = Load();
    CellAddr a = RangeOrdered(cell).start;
    // Down is tried before across and across before sheet, so a cell in two ranges belongs to the
    // earlier kind.
    for (int k = 0; k < 3; ++k) {
        if (!RangeIsSet(st.var[k])) continue;
        RangeRecord v = RangeOrdered(st.var[k]);
        if (AddrColumn(a) < AddrColumn(v.start) || AddrColumn(a) > AddrColumn(v.end) || AddrRow(a) < AddrRow(v.start) ||
            AddrRow(a) > AddrRow(v.end) || AddrSheet(a) < AddrSheet(v.start) || AddrSheet(a) > AddrSheet(v.end))
            continue;
        bool byColumn = k == kVarDown || (k == kVarSheet && RangeColumnCount(v) > 1);
        // C6 in the down range B5..C7 is column C less column B, so index 1. The cell lies inside
        // the range, which keeps the index within inputs.
        int index = byColumn ? AddrColumn(a) - AddrColumn(v.start) : AddrRow(a) - AddrRow(v.start);
        CellAddr input = st.inputs[k][static_cast<size_t>(index)];
        // A variable with an input cell is bound to that cell; one without is bound to the cell
        // pointed at.
        CellAddr bound = input != kAddrNone ? input : a;
        return Pick(st, k, index, RangeMake(bound, bound));
    }
    return kErrTableCellNotVariable;
}

ErrCode WhatIfLabeledPickIndex(int n) {
    LabeledSettings st = Load();
    if (n >= 0) return PickLine(st, n);
    int kind = 0, index = 0;
    // Tells a table with no variables apart from one whose variables all have input cells; the
    // second ends in kWhatIfPickPast.
    if (!VariableAt(st, 0, &kind, &index)) return kErrTableNoVariable;
    for (int v = 0; VariableAt(st, v, &kind, &index); ++v)
        if (st.inputs[kind][static_cast<size_t>(index)] == kAddrNone) return PickLine(st, v);
    return kWhatIfPickPast;
}

ErrCode WhatIfLabeledPickStep(int how) {
    LabeledSettings st = Load();
    int kind = 0, index = 0;
    if (!VariableAt(st, 0, &kind, &index)) return kErrTableNoVariable;
    // Anything but reset and next stays on the current variable. Before the first pick the number
    // is -1, so next gives 0, and staying is raised to 0 below.
    int n = how == kWhatIfPickReset ? 0 : State().picked + (how == kWhatIfPickNext ? 1 : 0);
    if (n < 0) n = 0;
    // The current variable is not moved, so a further next answers the same again.
    if (!VariableAt(st, n, &kind, &index)) return kWhatIfPickPast;
    return PickLine(st, n);
}

bool WhatIfLabeledPicked(int* kind, int* index, RangeRecord* bound) {
    LabeledSettings st = Load();
    // The number is read against the ranges as they are now, not as they were when it was picked.
    if (!VariableAt(st, State().picked, kind, index)) return false;
    *bound = AnalysisSettingGet(kSetLabeledPick);
    return RangeIsSet(*bound);
}

ErrCode WhatIfLabeled() {
    return AnalysisEventBracket(kEventWhatIfLabeled, nullptr, [] {
        // Noted before the checks, so WhatIfAgain comes back to the labelled table even if this
        // run is refused.
        WhatIfNoteLastKind(4);
        Run run;
        run.st = Load();
        // Goes into the run's copy; the file's own state is not changed.
        if (run.st.fill == 0) run.st.fill = DefaultFill();
        if (ErrCode err = Check(run)) return err;
        // BuildPositions compares the values of labels, which may come from formulas, so they must
        // be up to date first.
        RecalcIfNeeded(false);
        BuildPositions(run);
        if (ErrCode err = CheckCrossing(run)) return err;
        return Fill(run);
    });
}

ErrCode WhatIfLabeledReset() {
    return AnalysisEventBracket(kEventWhatIfLabeledReset, nullptr, [] {
        // The input cells go with the ranges that count them.
        for (int k = 0; k < 3; ++k) {
            // Must come before the ranges are dropped: without them the count is 0 and the input
            // names would stay behind.
            int count = WhatIfLabeledVariableCount(k);
            for (int i = 0; i < count; ++i)
                if (ErrCode err = AnalysisSettingDrop(InputName(k, i))) return err;
        }
        for (const char* name : {kSetLabeledFormula, kSetLabeledTable, kSetLabeledVar[0], kSetLabeledVar[1],
                                 kSetLabeledVar[2], kSetLabeledPick})
            if (ErrCode err = AnalysisSettingDrop(name)) return err;
        FileState& fs = State();
        // Also sets the current variable back to none.
        fs = FileState{};
        fs.fill = DefaultFill();
        return kErrOk;
    });
}

void WhatIfLabeledSettingsClear() {
    // Drops the fill character and the current variable of every file.
    Files().clear();
    // Input cells need no forgetting: a variable range set anew drops
    // every input name it counts.
    AnalysisSettingsForget({kSetLabeledFormula, kSetLabeledTable, kSetLabeledVar[0], kSetLabeledVar[1],
                            kSetLabeledVar[2], kSetLabeledPick});
}
