// One structure change at a time: a source block of cells that moves by
// three deltas onto a destination block. Inserting rows, columns or sheets,
// deleting them and moving a range are all such a change; reversing it
// (source and destination exchanged) is its undo.
//
// Addresses inside the source block follow the cells; addresses that lie
// only in the destination block name cells that are overwritten or deleted,
// so formula references to them become error references and range nodes
// shrink or die. Error references keep their four address bytes, so that
// undo can give the old reference back exactly.
//
// Undo replays the block record (53) as the reverse change, which moves
// cells and cell references back. Error references are recorded before it
// and so turned back after it; range nodes are recorded after it and so put
// back before it, which is why the reverse change leaves nodes alone.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/cells/cellheap.h"

enum StructMode : uint16_t {
    kStructMove = 32,          // copy/move of a range
    kStructColumns = 772,      // whole columns
    kStructColumnsIn = 812,    // columns within a range's rows
    kStructRows = 1284,        // whole rows
    kStructRowsIn = 1324,      // rows within a range's columns
    kStructSheets = 1796,
    kStructStretch = 2048,     // only range ends move
};

struct StructChange {
    CellAddr srcStart = kAddrNone;
    CellAddr srcEnd = kAddrNone;
    bool srcEmpty = true;
    CellAddr dstStart = kAddrNone;
    CellAddr dstEnd = kAddrNone;
    bool dstEmpty = true;
    int16_t dRow = 0;
    int16_t dColumn = 0;
    int16_t dSheet = 0;
    uint16_t mode = kStructMove;
    // The file whose sheets the change touches (-1 when none): references
    // of other files that reach it through a link follow the change too.
    int16_t file = -1;
};

// The change in hand (program-wide; valid during one command).
StructChange& StructChangeCurrent();
// Sets a change from an ordered source block and the destination's start;
// the destination block is the source moved by the deltas, cut at the
// sheet's edge. A source start of kAddrNone gives an empty source; a
// destination start of kAddrNone an empty destination (everything in the
// source is lost).
void StructChangeSet(CellAddr srcStart, CellAddr srcEnd, CellAddr dstStart, uint16_t mode);
// Source and destination exchanged, deltas negated: the reverse change.
void StructChangeSwap();

// Where an address goes: 0 outside both blocks; 1 inside the source block
// (*a shifted); 2 inside the source while the destination is empty or past
// the sheet's edge (*a unchanged); 4 only inside the destination (its cell
// is overwritten or deleted).
constexpr int kShiftNone = 0;
constexpr int kShiftMoved = 1;
constexpr int kShiftLost = 2;
constexpr int kShiftOverwritten = 4;
int AddrShift(CellAddr* a);
// The shifted address, or kAddrNone when its cell goes away.
CellAddr AddrAdjustForMove(CellAddr a);

// The formula walk: every cell reference of every formula follows its cell
// or becomes an error reference (a formula takes its own new address when
// the cells move). With `recordErrors` each new error reference is written
// to the undo log (record 16) so that undo can turn it back. 0 or 9218 (no
// record could be written: nothing has changed then).
ErrCode FormulasAdjust(bool recordErrors);
// The range-node walk, after the cells moved: formula range operands,
// range names' ranges and every other node of the pools follow the change;
// each node is written to the undo log (record 28) before it changes.
ErrCode RangeNodesAdjust();
// Moves the stored cells of the source block by the deltas, formulas
// taking their new addresses (the destination's own cells must be gone).
// 0 or 9218.
ErrCode StructCellsMove();

// What the column layout does with a change.
constexpr int16_t kViewShiftNone = 0;
constexpr int16_t kViewShiftColumns = 1;
struct StructViewShift {
    int16_t kind = kViewShiftNone;
    int16_t firstSheet = 0;
    int16_t lastSheet = 0;
    int16_t at = 0;      // column
    int16_t count = 0;   // > 0 inserted, < 0 removed
};

// The whole reversible core of a change once the cells that vanish are
// gone: formula walk, record 53, cell move, views, node walk; then every
// formula is marked for recalculation. When a step fails, what was done is
// taken back (while the log records) and the error answered.
ErrCode StructChangeApply(const StructViewShift& views);

// Ranges that end on the last row (rows) or column of `range` stretch by
// delta, as when that range grows or shrinks at its end; their starts stay.
// Each node is recorded for undo first. 0 or 9218.
ErrCode StretchRanges(const RangeRecord& range, int delta, bool rows);

// Every cell reference to `from` (relative parts kept) now names `to`;
// each token is written to the undo log first (record 19). 0 or 9218
// (nothing changed).
ErrCode CellRefRetarget(CellAddr from, CellAddr to);
// Whether two range nodes resolve to ranges that share a cell.
bool RangeIntersect(FarAddr first, FarAddr second);

// Undo records of the change.
constexpr uint16_t kUndoErrorRef = 16;     // {formula cell, u16 token offset}
constexpr uint16_t kUndoRefRetarget = 19;  // {formula cell, u16 token offset, old address}
constexpr uint16_t kUndoNodeFixup = 28;    // {node far, 12 or 16 node bytes} or a shared node's token
constexpr uint16_t kUndoBlockMove = 53;    // the change, replayed in reverse
// Registers the replays above (start-up, after the undo log).
void StructChangeUndoRegister();

// What the views must do when columns come and go, and whether a sheet is
// hidden; the display installs it (an empty slot does nothing, and no
// sheet counts as hidden). The views follow sheets through the open-file
// list, whose sheet shifts they hear of already.
struct StructViewHooks {
    // count > 0 inserted at column, < 0 removed there, on sheets first..last;
    // the slot records what undo needs to put the layout back.
    void (*columnsShift)(int firstSheet, int lastSheet, int column, int count) = nullptr;
    bool (*sheetHidden)(int sheet) = nullptr;
};
void StructViewHooksSet(const StructViewHooks& hooks);
const StructViewHooks& StructViewHooksGet();

// The data-exchange layer's link records, which keep ranges of the sheets
// (an empty slot: there are none).
struct StructLinkHooks {
    // 1 when a link record's range meets `range` without lying inside it,
    // so that changing the range (whole: its whole rows or columns) would
    // cut the link's range in two.
    int (*cutCheck)(const RangeRecord* range, int whole) = nullptr;
    // Sheets first..last are about to be deleted: the links onto them end.
    void (*sheetsDeleted)(int first, int last) = nullptr;
};
void StructLinkHooksSet(const StructLinkHooks& hooks);
const StructLinkHooks& StructLinkHooksGet();
// 9479 when changing the range would cut a link record's range, else 0.
ErrCode StructLinksCutCheck(const RangeRecord& range, bool whole);

// Sheets inserted beside a named sheet may be named after it: the name of
// the neighbour (the sheet before them, or the first one they were put in
// front of), the first new sheet, their count and whether they follow it.
// An empty slot leaves them unnamed.
struct StructSheetNameHooks {
    ErrCode (*seriesFill)(const char* name, int first, int count, bool after) = nullptr;
};
void StructSheetNameHooksSet(const StructSheetNameHooks& hooks);
const StructSheetNameHooks& StructSheetNameHooksGet();

// A running or paused macro reads its lines from cells and keeps cells to
// return to; they must follow a change as formulas do. The slot runs once
// the change has been made (the change in hand still describes it), after
// undo of one too; an empty slot: no macro follows.
struct StructMacroHooks {
    void (*cellsAdjust)() = nullptr;
};
void StructMacroHooksSet(const StructMacroHooks& hooks);
const StructMacroHooks& StructMacroHooksGet();
