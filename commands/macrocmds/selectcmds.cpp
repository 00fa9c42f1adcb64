// Selecting ranges and scrolling the active pane. One routine carries out
// every selection request: replace the window's selection list or add to
// it, move the cell pointer, take a range out again, scroll or keep the
// window where it is; on failure the panes go back to where they were.
#include <cstring>

#include "commands/macro/interp.h"
#include "commands/macrocmds/common.h"
#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "display/views.h"
#include "model/attrs/fmtcmds.h"
#include "model/cells/store.h"

namespace macrocmds {
namespace {

constexpr uint16_t kNoScroll = 0x01;
constexpr uint16_t kReplace = 0x02;
constexpr uint16_t kSelect = 0x04;
constexpr uint16_t kRemove = 0x08;

// Positions in the keyword runs of the select-all types.
constexpr int kAllActiveArea = 0;
constexpr int kAllSheets = 1;
constexpr int kTypeRange = 0;

bool SingleCell(const RangeRecord& r) { return r.start == r.end || r.end == kAddrNone; }

ErrCode SelectApply(RangeRecord target, CellAddr pointer, uint16_t flags) {
    RangeRecordNormalize(&target);
    if (target.start == kAddrNone) return kErrInputNotShown;
    uint8_t saved[kPanePositionsSize];
    PanePositionsSave(saved);
    ErrCode err = kErrOk;
    if (flags & kReplace) {
        SelListClear();
    } else if ((flags & kSelect) && SelListCount() == 0) {
        // The selection so far is the cell pointer: it stays in the list.
        CellAddr p = CellPointerGet();
        if (SelListAppend(RangeMake(p, p)) != 1) err = kErrMemFull;
    }
    if (err == 0 && (flags & kSelect)) {
        CellAddr at = pointer != kAddrNone ? pointer : target.start;
        err = CellCheckReachable(at);
        if (err == 0) {
            if (flags & kNoScroll) {
                err = GotoCellKeepWindow(at);
            } else if (GotoCell(at) != 0) {
                err = kErrInputNotShown;
            }
        }
        if (err == 0 && !(SingleCell(target) && (flags & kReplace))) {
            if (SelListAppend(target) != 1) err = kErrMemFull;
        }
    }
    if (err == 0 && (flags & kRemove)) {
        RangeRecord gone = RangeMake(kAddrNone, kAddrNone);
        if (SelListReplace(&target, gone, true) != 1) err = kErrInputNotShown;
    }
    if (err != 0) PanePositionsRestore(saved);
    WindowInvalidate(ViewActiveSheetWindow());
    return err;
}

// A range argument as it stands, or a text read as a reference in the
// sheet of the cell pointer.
ErrCode Resolve(int i, RangeRecord* out) {
    const ArgSlot& a = Arg(i);
    if ((a.type & (kArgRange | kArgRangeOrText)) != 0 && a.range.start != kAddrNone) {
        *out = a.range;
        RangeRecordNormalize(out);
        return kErrOk;
    }
    if (a.text == nullptr || *a.text == 0) return kErrInputNotShown;
    if (MacroRefParse(a.text, false, out) != 0) return kErrBadRef;
    RangeRecordNormalize(out);
    return kErrOk;
}

// Drawn objects by name need the drawing layer: only ranges are taken.
ErrCode RangeTypeOnly(int typeArg) { return Keyword(typeArg, kTypeRange) == kTypeRange ? kErrOk : kErrFontNotSet; }

// name;[part];[type]: part, a single cell inside name, is where the
// pointer goes.
ErrCode SelectByName(uint16_t flags, bool hasPart, int typeArg) {
    if (typeArg >= 0) {
        if (ErrCode err = RangeTypeOnly(typeArg)) return err;
    }
    RangeRecord target;
    if (ErrCode err = Resolve(0, &target)) return err;
    CellAddr pointer = kAddrNone;
    if (hasPart && Given(1)) {
        RangeRecord part;
        if (ErrCode err = Resolve(1, &part)) return err;
        if (!SingleCell(part) || !AddrInRange(part.start, target.start, target.end)) return kErrFontNotSet;
        pointer = part.start;
    }
    return SelectApply(target, pointer, flags);
}

ErrCode CmdSelect() { return SelectByName(kReplace | kSelect, true, 2); }
ErrCode CmdSelectQuiet() { return SelectByName(kReplace | kSelect | kNoScroll, true, 2); }
ErrCode CmdSelectRange() { return SelectByName(kReplace | kSelect, false, -1); }
ErrCode CmdSelectAdd() { return SelectByName(kSelect, false, -1); }
ErrCode CmdSelectText() { return SelectByName(kReplace | kSelect | kNoScroll, false, -1); }
ErrCode CmdCollectionAdd() { return SelectByName(kSelect, true, -1); }
ErrCode CmdCollectionRemove() { return SelectByName(kRemove, false, -1); }

ErrCode CmdCollectionReplace() {
    if (!IsRange(0) || !IsRange(1)) return kErrInputNotShown;
    RangeRecord old = RangeOrSelection(0);
    RangeRecord replacement = RangeOrSelection(1);
    if (SelListReplace(&old, replacement, true) != 1) return kErrInputNotShown;
    WindowInvalidate(ViewActiveSheetWindow());
    return kErrOk;
}

RangeRecord AllSheetsOfFile() {
    const int sheet = PaneCurrentSheet();
    const FileId file = FileOfSheet(sheet);
    int first = sheet;
    int last = sheet;
    if (file >= 0) {
        first = FileFirstSheet(file);
        last = first + FileLastSheetIndex(file);
    }
    return RangeMake(AddrMake(0, 0, first), AddrMake(kMaxColumn, kMaxRow, last));
}

ErrCode CmdSelectAll() {
    const int type = Keyword(0, kAllActiveArea);
    if (type == kAllActiveArea) {
        const CellAddr home = AddrMake(0, 0, PaneCurrentSheet());
        CellAddr end = ActiveAreaEnd(home, 0, false);
        if (end == kAddrNone) end = home;
        return SelectApply(RangeMake(home, AddrMake(AddrColumn(end), AddrRow(end), AddrSheet(home))), kAddrNone,
                           kReplace | kSelect);
    }
    if (type == kAllSheets) return SelectApply(AllSheetsOfFile(), kAddrNone, kReplace | kSelect);
    // All charts or all drawn objects need the drawing layer.
    return kErrFontNotSet;
}

ErrCode CmdSelectSheets() { return SelectApply(AllSheetsOfFile(), kAddrNone, kReplace | kSelect); }

int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// A range given by offsets from the cell pointer: the cp offsets move the
// start, the others reach from there to the other corner.
ErrCode CmdSelectRelative() {
    const CellAddr p = CellPointerGet();
    const FileId file = FileOfSheet(AddrSheet(p));
    const int firstSheet = file >= 0 ? FileFirstSheet(file) : AddrSheet(p);
    const int lastSheet = file >= 0 ? firstSheet + FileLastSheetIndex(file) : AddrSheet(p);
    const int c = Clamp(AddrColumn(p) + Int(3, 0), 0, kMaxColumn);
    const int r = Clamp(AddrRow(p) + Int(4, 0), 0, kMaxRow);
    const int s = Clamp(AddrSheet(p) + Int(5, 0), firstSheet, lastSheet);
    const CellAddr start = AddrMake(c, r, s);
    const CellAddr end = AddrMake(Clamp(c + Int(0, 0), 0, kMaxColumn), Clamp(r + Int(1, 0), 0, kMaxRow),
                                  Clamp(s + Int(2, 0), firstSheet, lastSheet));
    RangeRecord range = RangeMake(start, end);
    RangeRecordNormalize(&range);
    if (GotoCell(start) != 0) return kErrInputNotShown;
    SelListClear();
    if (!SingleCell(range) && SelListAppend(range) != 1) return kErrMemFull;
    WindowInvalidate(ViewActiveSheetWindow());
    return kErrOk;
}

// Scrolls the active pane; the pointer stays on its cell.
ErrCode ScrollBy(int columns, int rows) {
    const CellAddr p = CellPointerGet();
    if (SheetViewSelectActive() == nullptr) return kErrOk;
    const int pane = ViewWindowActivePane(ViewActiveSheetWindow());
    const CellAddr topLeft = TopLeftCell();
    columns = Clamp(AddrColumn(topLeft) + columns, 0, kMaxColumn) - AddrColumn(topLeft);
    rows = Clamp(AddrRow(topLeft) + rows, 0, kMaxRow) - AddrRow(topLeft);
    if (columns != 0) PaneScrollColumns(pane, columns);
    if (rows != 0) PaneScrollRows(pane, rows);
    PointerSetKeepWindow(p);
    return kErrOk;
}

ErrCode CmdScrollColumns() { return ScrollBy(Int(0, 1), 0); }
ErrCode CmdScrollRows() { return ScrollBy(0, Int(0, 1)); }

// Scrolls so that location's first cell (its column, its row) is the
// pane's top-left one.
ErrCode ScrollTo(bool column, bool row) {
    const CellAddr start = RangeOrSelection(0).start;
    const CellAddr topLeft = TopLeftCell();
    if (column && row && AddrSheet(start) != PaneCurrentSheet()) return kErrNotOnCurrentSheet;
    const CellAddr at = AddrMake(column ? AddrColumn(start) : AddrColumn(topLeft), row ? AddrRow(start) : AddrRow(topLeft),
                                 PaneCurrentSheet());
    if (ErrCode err = CellCheckReachable(at)) return err;
    const CellAddr p = CellPointerGet();
    if (ErrCode err = WindowScrollToCell(at)) return err;
    PointerSetKeepWindow(p);
    return kErrOk;
}

ErrCode CmdScrollTo() { return ScrollTo(true, true); }
ErrCode CmdScrollToColumn() { return ScrollTo(true, false); }
ErrCode CmdScrollToRow() { return ScrollTo(false, true); }

}  // namespace

void SelectCommandsInstall() {
    CmdBodySet(3794, CmdSelectAll);
    CmdBodySet(3795, CmdSelectRange);
    CmdBodySet(3796, CmdSelectAdd);
    CmdBodySet(3797, CmdSelect);
    CmdBodySet(3798, CmdCollectionAdd);
    CmdBodySet(3799, CmdCollectionRemove);
    CmdBodySet(3800, CmdCollectionReplace);
    CmdBodySet(3801, CmdSelectSheets);
    CmdBodySet(3802, CmdSelectQuiet);
    CmdBodySet(3803, CmdSelectText);
    CmdBodySet(3804, CmdSelectRelative);
    CmdBodySet(3805, CmdScrollColumns);
    CmdBodySet(3806, CmdScrollRows);
    CmdBodySet(3807, CmdScrollTo);
    CmdBodySet(3808, CmdScrollToColumn);
    CmdBodySet(3809, CmdScrollToRow);
}

}  // namespace macrocmds
