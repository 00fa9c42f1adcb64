/*
 * Keeps the pointer on the unprotected cells of a stored range. RangeInputBegin and
 * RangeInputPosition both put the range's corners into the one static State and then ask
 * RangeInputMove for the first cell. Later moves go through RangeInputMove too and read the same
 * corners, so one of the two must have run before. A move starts from Current, steps until it
 * meets an unprotected cell, and hands that cell to the view's hook or to the model's own go-to.
 * RangeInputEnd then leaves the mode in a way that depends on who started it.
 */
#include "model/find/rangeinput.h"

#include "core/app/hooks.h"
#include "model/attrs/attrs.h"
#include "model/cells/selection.h"

namespace {

// Moves treat both kinds alike; the kind decides only what RangeInputEnd does.
enum Kind : uint8_t { kInteractive = 0, kMacro = 1 };

struct State {
    int firstColumn = 0, lastColumn = 0;
    int firstRow = 0, lastRow = 0;
    int firstSheet = 0, lastSheet = 0;
    bool active = false;
    uint8_t kind = kInteractive;
    bool endRequested = false;
    bool checked = false;
    CellAddr cell = kAddrNone;
    RangeInputHooks hooks;
};

State& S() {
    static State s;
    return s;
}

// Answers false and leaves *out untouched for a range without a start or of another kind. Callers
// that ignore the answer have already had the same range pass UnprotectedCheck.
bool Ordered(const RangeRecord& range, RangeRecord* out) {
    if (range.start == kAddrNone || range.kind != kRangeKindPlain) return false;
    *out = range;
    // A range with only a start means that one cell; the end has to be filled in before the
    // corners can be compared.
    if (out->end == kAddrNone) out->end = out->start;
    if (!RangeCornersOrdered(out->start, out->end)) RangeOrderCorners(out);
    return true;
}

bool Unprotected(CellAddr a) {
    AttrWord w = 0;
    CellAttrResolve(a, &w, nullptr);
    return (w & kAttrProtected) == 0;
}

// 0 when the range holds an unprotected cell; 9313 or 9274 otherwise.
ErrCode UnprotectedCheck(const RangeRecord& range) {
    RangeRecord r;
    if (!Ordered(range, &r)) return kErrNotARange;
    // Stops at the first unprotected cell, so a fully protected range costs the most: each of its
    // cells is resolved.
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s)
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row)
            for (int c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
                if (Unprotected(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row), static_cast<uint32_t>(s))))
                    return kErrOk;
    return kErrNoUnprotectedCell;
}

void Store(const RangeRecord& r) {
    State& s = S();
    s.firstColumn = AddrColumn(r.start);
    s.lastColumn = AddrColumn(r.end);
    s.firstRow = AddrRow(r.start);
    s.lastRow = AddrRow(r.end);
    s.firstSheet = AddrSheet(r.start);
    s.lastSheet = AddrSheet(r.end);
}

// Signed on purpose: Step counts past the edge before it wraps, so left from column 0 gives -1 for
// a moment, which must still compare as below the first column.
struct Pos {
    int column, row, sheet;
};

Pos PosOf(CellAddr a) { return Pos{AddrColumn(a), AddrRow(a), AddrSheet(a)}; }
CellAddr AddrOf(const Pos& p) {
    return AddrMake(static_cast<uint32_t>(p.column), static_cast<uint32_t>(p.row), static_cast<uint32_t>(p.sheet));
}

void NextSheet(Pos* p, int delta) {
    const State& s = S();
    p->sheet += delta;
    // One correction is enough because delta is 1 or -1; in a range of a single sheet both
    // directions come back to that sheet.
    if (p->sheet > s.lastSheet) p->sheet = s.firstSheet;
    if (p->sheet < s.firstSheet) p->sheet = s.lastSheet;
}

Pos FirstCell(int sheet) { return Pos{S().firstColumn, S().firstRow, sheet}; }
Pos LastCell(int sheet) { return Pos{S().lastColumn, S().lastRow, sheet}; }

// One step in a command's direction, wrapping within the range.
void Step(Pos* p, uint16_t command) {
    const State& s = S();
    switch (command) {
    case kCmdRight:
        // In B2..C3, right from C2 gives B3, and right from C3 gives B2 of the next sheet.
        // Repeated steps visit the whole range before a cell comes round again, which the search
        // in RangeInputMove relies on.
        if (++p->column > s.lastColumn) {
            p->column = s.firstColumn;
            if (++p->row > s.lastRow) {
                NextSheet(p, 1);
                *p = FirstCell(p->sheet);
            }
        }
        break;
    case kCmdLeft:
        if (--p->column < s.firstColumn) {
            p->column = s.lastColumn;
            if (--p->row < s.firstRow) {
                NextSheet(p, -1);
                *p = LastCell(p->sheet);
            }
        }
        break;
    case kCmdDown:
        // Here the rows run fastest: in B2..C3, down from B3 gives C2.
        if (++p->row > s.lastRow) {
            p->row = s.firstRow;
            if (++p->column > s.lastColumn) {
                NextSheet(p, 1);
                *p = FirstCell(p->sheet);
            }
        }
        break;
    case kCmdUp:
        if (--p->row < s.firstRow) {
            p->row = s.lastRow;
            if (--p->column < s.firstColumn) {
                NextSheet(p, -1);
                *p = LastCell(p->sheet);
            }
        }
        break;
    case kCmdNextSheet:
        // Column and row stay as they are, so the move lands on the same place of the neighbouring
        // sheet.
        NextSheet(p, 1);
        break;
    case kCmdPrevSheet:
        NextSheet(p, -1);
        break;
    default:
        break;
    }
}

// The command's direction among the pairs of numbers that mean the same.
uint16_t Direction(uint16_t command) {
    switch (command) {
    case 6249: return kCmdFirstCell;
    case 6250: return kCmdLastCell;
    case 6256: return kCmdRight;
    case 6255: return kCmdLeft;
    case 6258: return kCmdDown;
    case 6257: return kCmdUp;
    case 6265: return kCmdNextSheet;
    case 6266: return kCmdPrevSheet;
    default: return command;
    }
}

void MoveTo(CellAddr a) {
    State& s = S();
    // Set before the hook runs, so that a hook asking RangeInputCell already gets the new cell.
    s.cell = a;
    if (s.hooks.pointerMove) s.hooks.pointerMove(a);
    else RefGotoRange(RangeMake(a, a));
}

bool InRange(CellAddr a) {
    const State& s = S();
    if (a == kAddrNone) return false;
    Pos p = PosOf(a);
    return p.column >= s.firstColumn && p.column <= s.lastColumn && p.row >= s.firstRow && p.row <= s.lastRow &&
           p.sheet >= s.firstSheet && p.sheet <= s.lastSheet;
}

// The current cell: the pointer when it stands in the range, else the
// cell the mode moved to last.
CellAddr Current() {
    CellAddr pointer = RefCellPointer();
    if (InRange(pointer)) return pointer;
    // The remembered cell may belong to an earlier range, so it is tested against the present
    // corners too; the range's first cell is the last resort.
    return InRange(S().cell) ? S().cell : AddrOf(FirstCell(S().firstSheet));
}

}  // namespace

void RangeInputSetHooks(const RangeInputHooks& hooks) { S().hooks = hooks; }

ErrCode RangeInputCheck(const RangeRecord& range) {
    if (ErrCode e = UnprotectedCheck(range)) return e;
    RangeRecord r;
    Ordered(range, &r);
    const RangeInputHooks& h = S().hooks;
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        if (h.sheetShown && !h.sheetShown(sheet)) return kErrInputNotShown;
        for (int c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
            if (h.columnShown && !h.columnShown(sheet, c)) return kErrInputNotShown;
    }
    S().checked = true;
    return kErrOk;
}

// Takes both numbers of each pair, since RangeInputMove translates them itself.
int RangeInputKey(uint16_t command) {
    static const uint16_t kAllowed[] = {6145, 6147, 6148, 6149, 6150, 6151, 6158, 6159, 6162,
                                        6249, 6250, 6255, 6256, 6257, 6258, 6265, 6266};
    for (uint16_t c : kAllowed)
        if (c == command) return 0;
    return -1;
}

ErrCode RangeInputMove(uint16_t command) {
    State& s = S();
    uint16_t dir = Direction(command);
    Pos p = PosOf(Current());
    uint16_t onward = dir;
    // The two corner commands set the position without a step, so the corner itself can be the
    // answer; the other directions step first and so leave the current cell.
    if (dir == kCmdFirstCell) {
        p = FirstCell(s.firstSheet);
        onward = kCmdRight;
    } else if (dir == kCmdLastCell) {
        p = LastCell(s.lastSheet);
        onward = kCmdLeft;
    } else {
        Step(&p, dir);
    }
    // Onward until an unprotected cell; a sheet move goes on to the right.
    if (onward == kCmdNextSheet || onward == kCmdPrevSheet) onward = kCmdRight;
    // The number of cells in the range, and so the length of one full lap in any direction.
    long cells = static_cast<long>(s.lastColumn - s.firstColumn + 1) * (s.lastRow - s.firstRow + 1) *
                 (s.lastSheet - s.firstSheet + 1);
    // With A1..C1 and only A1 unprotected, right from A1 steps to B1, then C1, then wraps to A1
    // and stops there. The count ends the loop when no cell is unprotected.
    for (long i = 0; i <= cells && !Unprotected(AddrOf(p)); ++i) Step(&p, onward);
    // The loop may have ended on its count, so the cell is tested again; on failure the pointer
    // has not moved.
    if (!Unprotected(AddrOf(p))) return kErrNoUnprotectedCell;
    MoveTo(AddrOf(p));
    return kErrOk;
}

ErrCode RangeInputBegin(const RangeRecord& range) {
    if (ErrCode e = UnprotectedCheck(range)) return e;
    // The listener hears only of ranges that passed the check, and sees the range as given,
    // corners not yet ordered. If it takes the command, no state has changed.
    if (EventBeforeBit(kEventRangeInput) && EventNotify(kEventRangeInput, &range) == 1) return 2;
    RangeRecord r;
    Ordered(range, &r);
    Store(r);
    State& s = S();
    // Before the first move, so that the view restored at the end is the one the user started
    // from.
    if (s.hooks.viewSave) s.hooks.viewSave();
    s.kind = kInteractive;
    s.endRequested = false;
    s.active = true;
    if (ErrCode e = RangeInputMove(kCmdFirstCell)) return e;
    if (s.hooks.panelShow) s.hooks.panelShow();
    return kErrOk;
}

ErrCode RangeInputPosition(const RangeRecord& range, bool toStart) {
    RangeRecord r;
    if (!Ordered(range, &r)) return kErrNotARange;
    // The corners are needed by the calls below, so they are replaced even when a later check
    // refuses the range.
    Store(r);
    State& s = S();
    if (toStart) {
        if (ErrCode e = UnprotectedCheck(range)) return e;
        MoveTo(r.start);
    } else {
        ErrCode e = RangeInputCheck(range);
        if (e) return e;
        if (!InRange(Current())) return kErrNotARange;
    }
    s.kind = kMacro;
    s.endRequested = false;
    s.active = true;
    // Onto the first unprotected cell, as the first-cell key does.
    return RangeInputMove(kCmdFirstCell);
}

void RangeInputEnd() {
    State& s = S();
    if (!s.active) return;
    if (s.kind == kInteractive) {
        if (s.hooks.viewRestore) s.hooks.viewRestore();
        s.active = false;
        if (EventAfterBit(kEventRangeInput)) EventNotifyPost(kEventRangeInput, 0, nullptr);
        return;
    }
    // A macro's mode stays active while macroGoOn answers 0. An end requested beforehand skips the
    // question, and without the hook the mode simply ends.
    if (!s.endRequested && s.hooks.macroGoOn && s.hooks.macroGoOn() == 0) return;
    s.active = false;
}

void RangeInputRequestEnd() { S().endRequested = true; }

void RangeInputRefresh() {
    const RangeInputHooks& h = S().hooks;
    if (h.editLineRefresh) h.editLineRefresh();
    if (h.cursorSet) h.cursorSet(1);
}

bool RangeInputActive() { return S().active; }
CellAddr RangeInputCell() { return S().cell; }

void RangeInputReset() {
    // The hooks belong to the installed view, not to a session, so they outlive the reset.
    RangeInputHooks hooks = S().hooks;
    S() = State{};
    S().hooks = hooks;
}
