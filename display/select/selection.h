// The selection list of a worksheet window: besides its cell pointer a
// window may hold several selected ranges (blocks, possibly over several
// sheets), kept in the window's view as an ordered list of entries in
// chunks of eight, one of them current. Commands walk it, Shift with the
// movement keys and the mouse build it, Enter steps the pointer through it.
//
// An entry keeps the two corners in the order they were given: the start
// is where an extension is anchored, the end follows the cell pointer. A
// removed range leaves a free entry (start = all bits set) that every walk
// skips; only clearing the list gives chunks back.
//
// The list is shown inverted over the cells. The painter inverts it as it
// paints a pane, so a change of the selection only has to invalidate what
// changed; the cell the pointer stands on stays uninverted inside its box.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "display/views/windowview.h"
#include "platform/types.h"

struct PaneGeometry;
struct PaneLayout;

// Flag word of the list, recomputed from every used entry.
constexpr uint16_t kSelRows = 0x0001;          // a range of more than one row
constexpr uint16_t kSelColumns = 0x0002;       // ... of more than one column
constexpr uint16_t kSelSheets = 0x0004;        // ... of more than one sheet
constexpr uint16_t kSelBlock = 0x0008;         // ... of several rows and columns
constexpr uint16_t kSelWholeRows = 0x0010;     // all 256 columns, not the whole sheet
constexpr uint16_t kSelWholeColumns = 0x0020;  // all 8192 rows, not the whole sheet
constexpr uint16_t kSelWholeSheet = 0x0040;
constexpr uint16_t kSelSeveral = 0x0080;       // more than one range
constexpr uint16_t kSelSingleCell = 0x0400;    // the range last added is one cell

// The shape bits of one range.
uint16_t SelShapeFlags(const RangeRecord& range);

// ---- the list of the current view (WindowViewCurrent) ----
// Appends and makes current: 1, or 0 when no view or no memory (the list
// stays as it was).
int SelListAppend(const RangeRecord& range);
// Empties the list; 0 when there was nothing to clear.
int SelListClear();
// 1 and the current range (ordered corners with normalise), 0 when there
// is no current entry or it is free.
int SelListCurrent(RangeRecord* out, bool normalise = false);
// A walk over the used ranges; first starts at the head.
struct SelIter {
    SelChunk* chunk = nullptr;
    int index = 0;
    bool done = false;
};
int SelListNext(bool first, RangeRecord* out, SelIter* it, bool normalise = false);
// Overwrites the current entry / marks it free; both recompute the flags.
void SelListSetCurrent(const RangeRecord& range);
void SelListDropCurrent();
// The first used entry holding the cell, searched from the chunk of the
// current entry on and round; it becomes current. 0 when none holds it.
int SelListFindCell(CellAddr cell);
// True when the list holds exactly one range, in the head's first entry.
bool SelListIsSingle();
// Used entries in the list (free ones not counted).
int SelListCount();
uint16_t SelListFlags();

// The current entry's corners as given (both all bits set when none).
void SelCurrentPair(CellAddr* start, CellAddr* end);
// The current range, ordered, as the display's 8-byte corner record (all
// 0xFF when there is none).
void SelCurrentCorners(uint8_t out[8]);
// True when a selected range holds the column over all 8192 rows, or the
// row over all 256 columns (on any sheet).
bool SelColumnWhole(int column);
bool SelRowWhole(int row);
// The first used range the predicate accepts (given the range, normalised,
// and arg): 1 and the range, 0 when none does, -1 when the list is empty.
int SelListFind(RangeRecord* out, bool (*accept)(const RangeRecord& range, void* arg), void* arg);
// The first used entry that is the old range (exact: the same corners) or
// holds both its corners takes the new range; a new start of all bits set
// removes the entry, the pointer first stepping back to the range before
// it, and the removed range is handed back in old. 1 when one matched.
int SelListReplace(RangeRecord* old, const RangeRecord& replacement, bool exact);
// The flag word, with 0x0100 when protection applies: to the pointer's
// cell when nothing is selected, else to any selected range (0 without a
// view).
constexpr uint16_t kSelProtected = 0x0100;
uint16_t SelListProtection();

// A copy of the list that a command keeps while it changes the selection
// and puts back at its end. Save answers 1 (an empty list gives an empty
// copy), 0 when memory ran out (nothing kept). Restore takes the copy over
// (the pointer goes to the saved current range's start); Free drops it.
struct SelListSaved {
    SelChunk* first = nullptr;
    int lastUsed = -1;    // entry numbers over the chain, -1 none
    int current = -1;
};
int SelListSave(SelListSaved* saved);
void SelListRestore(SelListSaved* saved);
void SelListFree(SelListSaved* saved);

// The Enter keys inside the selection: Enter and Shift+Enter step the
// pointer down and up the columns of the current range (on to the next
// column, sheet and range), Ctrl+Enter and Ctrl+Shift+Enter jump to the
// next or previous range. Hidden columns are stepped over. 1 when the
// pointer moved.
int SelPointerStep(uint16_t key);

// ---- extending a range from an anchor ----
// Before a move that extends (Shift): a list without a current range gets
// the pointer's cell as its first range, which anchors the extension.
void SelExtendBegin();
// After the move: the current range runs from its start to the pointer.
void SelExtendFollow();
// The extension is over (the mouse button is up); a list left with only
// the pointer's own cell is emptied.
void SelExtendEnd();
bool SelExtending();

// ---- the outline of a held corner ----
// While the selection's corner handle is held, the block the mouse drags
// (the current range) shows as a hollow outline two pixels wide rather
// than filled, over the selection as it was at the press (held, null when
// only the pointer's cell was there), which stays filled. Where the block
// lies over the held range without growing past it, its outline inverts
// the filled cells back, so that it stays visible. End shows the
// selection filled again.
void SelOutlineBegin(const RangeRecord* held);
void SelOutlineEnd();
bool SelOutlineShown();

// ---- the highlight ----
// Inverts, inside dirty, what the selection covers in a pane just painted
// (all but the pointer's own cell; whole columns and rows with their
// letters and numbers).
void SelHighlightPaint(HDC dc, const PaneGeometry& g, const PaneLayout& l, const RECT& dirty);
// True when the pane point lies on a selected range.
bool SelHitTest(const PaneGeometry& g, int x, int y);

// ---- for the program's wiring ----
// A collection of ranges becomes the window's selection, the last one
// current; the window shows it.
void DisplaySelectionApply(const RangeRecord* ranges, int count);
// The interaction drops the selection and find's mark (Escape, a goto, a
// movement key); a key typed with Shift keeps the selection, which the
// key extends. The answer is SelListClear's.
int DisplayHighlightDrop();

// Enters the selection's services in the add-in host's table: 381 clear,
// 800 the current range into a 10-byte operand, 803 append one, 823 the
// protection flag word, 824 the current range normalised or not.
void SelHostServicesInstall();

// Gives back the chunks chained after a view's head (the view goes away).
void SelChainFree(WindowView* view);
