/*
 * Keeps the ranges selected in a window as a chain of fixed-size chunks, its first chunk held in
 * the window view itself. Ranges are appended after lastUsed, and current marks the one that
 * extending, stepping and replacing work on. A range taken out leaves a free slot behind, so
 * readers go through helpers that skip free entries. selectionFlags caches the shapes of the
 * ranges and has to be rebuilt when an entry changes. The painting half turns the same list into
 * one pixel region and inverts it, and the last function offers the list to add-ins by service
 * number.
 */
#include "display/select/selection.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "display/nav/moves.h"
#include "display/paint/geometry.h"
#include "display/paint/panepaint.h"
#include "display/point/point.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/tabs/tabs.h"
#include "display/services/modelviews.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "frame/keys/keycodes.h"
#include "model/attrs/attrs.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

// Stands in start to mark a slot as free. Freed slots stay in the chain, so pointers to the other
// entries and their numbers keep their meaning.
constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint16_t kShapeMask = kSelRows | kSelColumns | kSelSheets | kSelBlock | kSelWholeRows |
                                kSelWholeColumns | kSelWholeSheet;

// The Enter keys of the key translation.
constexpr uint16_t kKeyCtrlEnter = 0x1882;
constexpr uint16_t kKeyShiftEnter = 0x1898;
constexpr uint16_t kKeyCtrlShiftEnter = 0x1897;

bool Used(const SelEntry& e) { return e.start != kFree; }

// Counts both ends and takes them in either order: 3 and 5 give 3, and so do 5 and 3.
int Span(int a, int b) { return (a > b ? a - b : b - a) + 1; }

// Entries keep their corners as they were given, with the anchor first, so code that compares
// positions needs this ordered copy. The entry itself must not be reordered, or SelExtendFollow
// would lose its anchor.
RangeRecord Normalised(CellAddr a, CellAddr b) {
    RangeRecord r = RangeMake(a, b);
    RangeOrderCorners(&r);
    return r;
}

RangeRecord RangeOf(const SelEntry& e, bool normalise) {
    return normalise ? Normalised(e.start, e.end) : RangeMake(e.start, e.end);
}

// The corners are ordered first, since a range extended up or left is stored backwards and would
// otherwise hold nothing. All three axes include both ends.
bool Holds(const SelEntry& e, CellAddr cell) {
    RangeRecord r = Normalised(e.start, e.end);
    return AddrColumn(cell) >= AddrColumn(r.start) && AddrColumn(cell) <= AddrColumn(r.end) &&
           AddrRow(cell) >= AddrRow(r.start) && AddrRow(cell) <= AddrRow(r.end) &&
           AddrSheet(cell) >= AddrSheet(r.start) && AddrSheet(cell) <= AddrSheet(r.end);
}

// Every entry up to the last used one, in list order (free ones included).
std::vector<SelEntry*> Entries(WindowView* v) {
    std::vector<SelEntry*> out;
    // A null view gives an empty list, which lets callers pass WindowViewCurrent() straight in.
    if (!v || !v->lastUsed) return out;
    for (SelChunk* c = &v->head; c; c = c->next) {
        for (SelEntry& e : c->entries) {
            out.push_back(&e);
            // Slots behind lastUsed in the last chunk have not been handed out, so the walk must
            // end here and not at the chunk's end.
            if (&e == v->lastUsed) return out;
        }
    }
    return out;
}

// The pointers lead into the live chain and dangle once ChainFree has run.
std::vector<SelEntry*> UsedEntries(WindowView* v) {
    std::vector<SelEntry*> all = Entries(v);
    std::vector<SelEntry*> used;
    for (SelEntry* e : all)
        if (Used(*e)) used.push_back(e);
    return used;
}

SelChunk* ChunkOf(WindowView* v, const SelEntry* e) {
    for (SelChunk* c = &v->head; c; c = c->next) {
        if (e >= c->entries && e < c->entries + kSelChunkEntries) return c;
    }
    return nullptr;
}

// Ranges over several sheets are marked on the tabs; a strip that cannot
// repaint says so in the panel.
void TabsTell() {
    if (ErrCode err = TabsNotify(1024, 0, 0)) PanelErrorPost(err);
}

// Empties the list without telling the tabs and without touching extending; callers see to those
// where they need them. The head is part of the view, so it is reset in place while the chunks
// behind it are deleted.
void ChainFree(WindowView* v) {
    SelChunk* c = v->head.next;
    while (c) {
        SelChunk* next = c->next;
        delete c;
        c = next;
    }
    v->head = SelChunk{};
    v->lastUsed = v->current = nullptr;
    v->selectionFlags = 0;
}

// Rebuilds the flags from nothing, because a flag gathered with OR can't be taken back when one of
// its ranges changes or goes. With clearWhenEmpty a list of nothing but free slots is freed;
// without it the slots and current stay, ready to be filled again.
void FlagsRecompute(WindowView* v, bool clearWhenEmpty) {
    std::vector<SelEntry*> used = UsedEntries(v);
    uint16_t flags = 0;
    for (SelEntry* e : used) flags |= SelShapeFlags(RangeMake(e->start, e->end));
    if (used.size() > 1) {
        flags |= kSelSeveral;
        // Two one-cell ranges each bring the single-cell flag, but together they are no single
        // cell.
        flags &= static_cast<uint16_t>(~kSelSingleCell);
    }
    v->selectionFlags = flags;
    if (used.empty() && clearWhenEmpty) ChainFree(v);
    TabsTell();
}

// The cell pointer can stand on a cell of a visible column.
bool Reachable(CellAddr cell) {
    // A sheet without a view counts as reachable; a column width of 0 means hidden.
    SheetView* view = SheetViewOf(0, AddrSheet(cell));
    return !view || view->widths[AddrColumn(cell)] != 0;
}

// One Enter step inside a range with ordered corners; false when the step
// leaves the range (forwards past its last cell or backwards past its first).
bool StepInRange(const RangeRecord& r, int forward, int* column, int* row, int* sheet) {
    int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    int r0 = AddrRow(r.start), r1 = AddrRow(r.end);
    int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    // Works like an odometer: rows turn fastest, then columns, then sheets. In B2:C3 a forward
    // step from B3 sets the row back to 2 and moves on to C2. When the result is false the three
    // values have wrapped to the opposite corner, so the caller must set them anew.
    if (forward > 0) {
        if (*row < r1) { ++*row; return true; }
        *row = r0;
        if (*column < c1) { ++*column; return true; }
        *column = c0;
        if (*sheet < s1) { ++*sheet; return true; }
        return false;
    }
    if (*row > r0) { --*row; return true; }
    *row = r1;
    if (*column > c0) { --*column; return true; }
    *column = c1;
    if (*sheet > s0) { --*sheet; return true; }
    return false;
}

}  // namespace

// The three whole-something flags exclude one another, while the plain ones add up: a 2 by 2 range
// gets columns, rows and block, and one full column gets whole columns and rows. The corners may
// come in either order.
uint16_t SelShapeFlags(const RangeRecord& r) {
    int columns = Span(AddrColumn(r.start), AddrColumn(r.end));
    int rows = Span(AddrRow(r.start), AddrRow(r.end));
    int sheets = Span(AddrSheet(r.start), AddrSheet(r.end));
    uint16_t f = 0;
    if (columns == 256 && rows == 8192) {
        f |= kSelWholeSheet;
    } else if (columns == 256) {
        f |= kSelWholeRows;
    } else if (rows == 8192) {
        f |= kSelWholeColumns;
    }
    if (columns > 1) f |= kSelColumns;
    if (rows > 1) f |= kSelRows;
    if (sheets > 1) f |= kSelSheets;
    if (columns > 1 && rows > 1) f |= kSelBlock;
    if (r.start == r.end) f |= kSelSingleCell;
    return f;
}

// Puts the range behind the last slot handed out and makes it current; free slots further up are
// not filled again. Returns 0 without a window or memory.
int SelListAppend(const RangeRecord& range) {
    WindowView* v = WindowViewCurrent();
    if (!v) return 0;
    SelEntry* slot = nullptr;
    if (!v->lastUsed) {
        slot = &v->head.entries[0];
    } else {
        SelChunk* last = &v->head;
        while (last->next) last = last->next;
        // The last slot of the last chunk is taken, so a new chunk is needed: with 8 slots to a
        // chunk, the ninth range opens the second one.
        if (v->lastUsed == &last->entries[kSelChunkEntries - 1]) {
            SelChunk* chunk = new (std::nothrow) SelChunk;
            // Nothing has been linked or flagged yet, so a failed allocation leaves the list as it
            // was.
            if (!chunk) return 0;
            chunk->previous = last;
            last->next = chunk;
            slot = &chunk->entries[0];
        } else {
            slot = v->lastUsed + 1;
        }
        v->selectionFlags |= kSelSeveral;
        v->selectionFlags &= static_cast<uint16_t>(~kSelSingleCell);
    }
    v->lastUsed = slot;
    v->selectionFlags |= SelShapeFlags(range);
    slot->start = range.start;
    slot->end = range.end;
    v->current = slot;
    if (AddrSheet(range.start) != AddrSheet(range.end)) TabsTell();
    return 1;
}

int SelListClear() {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->lastUsed) return 0;
    // Read before ChainFree, which sets the flags to 0.
    bool severalSheets = (v->selectionFlags & kSelSheets) != 0;
    ChainFree(v);
    v->extending = 0;
    if (severalSheets) TabsTell();
    return 1;
}

// Without normalise the corners come in stored order, anchor first. When there is no current range
// the result is 0 and out is left untouched.
int SelListCurrent(RangeRecord* out, bool normalise) {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->current || !Used(*v->current)) return 0;
    *out = RangeOf(*v->current, normalise);
    return 1;
}

// The iterator holds a pointer to a chunk, so the list must not be cleared or restored between two
// calls of one walk.
int SelListNext(bool first, RangeRecord* out, SelIter* it, bool normalise) {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->lastUsed) return 0;
    if (first) {
        *it = SelIter{&v->head, 0, false};
    } else if (it->done || !it->chunk) {
        return 0;
    }
    while (it->chunk) {
        SelEntry& e = it->chunk->entries[it->index];
        // Compared before the index moves on, while the entry at hand is still known.
        bool last = &e == v->lastUsed;
        if (++it->index == kSelChunkEntries) {
            it->chunk = it->chunk->next;
            it->index = 0;
        }
        // Set even when the entry is returned below, so that the next call ends the walk instead
        // of reading slots behind lastUsed.
        if (last) it->done = true;
        if (Used(e)) {
            *out = RangeOf(e, normalise);
            return 1;
        }
        if (last) return 0;
    }
    return 0;
}

// Writes into the current slot even if it is free, which brings that slot back into use. Without a
// current slot nothing happens.
void SelListSetCurrent(const RangeRecord& range) {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->current) return;
    v->current->start = range.start;
    v->current->end = range.end;
    FlagsRecompute(v, false);
}

// current goes on pointing at the emptied slot, so other code has to test Used(*current) and not
// just for null.
void SelListDropCurrent() {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->current) return;
    *v->current = SelEntry{};
    FlagsRecompute(v, false);
}

// Makes the first range found that holds the cell current. The search starts at the first slot of
// the current range's chunk and wraps round: with 10 slots and slot 9 current the order is 8, 9, 0
// to 7. Where ranges overlap, this decides which one wins.
int SelListFindCell(CellAddr cell) {
    WindowView* v = WindowViewCurrent();
    std::vector<SelEntry*> all = Entries(v);
    // Covers a missing window too, so v can be used below.
    if (all.empty()) return 0;
    size_t from = 0;
    if (v->current) {
        SelChunk* c = ChunkOf(v, v->current);
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == &c->entries[0]) {
                from = i;
                break;
            }
        }
    }
    for (size_t k = 0; k < all.size(); ++k) {
        SelEntry* e = all[(from + k) % all.size()];
        if (Used(*e) && Holds(*e, cell)) {
            v->current = e;
            return 1;
        }
    }
    return 0;
}

// Looks at slots and not at the count: when the first of two ranges has been dropped, SelListCount
// gives 1 but this is still false.
bool SelListIsSingle() {
    WindowView* v = WindowViewCurrent();
    return v && v->lastUsed == &v->head.entries[0] && Used(v->head.entries[0]);
}

int SelListCount() { return static_cast<int>(UsedEntries(WindowViewCurrent()).size()); }

uint16_t SelListFlags() {
    WindowView* v = WindowViewCurrent();
    return v ? v->selectionFlags : 0;
}

void SelCurrentPair(CellAddr* start, CellAddr* end) {
    WindowView* v = WindowViewCurrent();
    bool have = v && v->current && Used(*v->current);
    *start = have ? v->current->start : kFree;
    *end = have ? v->current->end : kFree;
}

// Each corner takes four bytes: column, sheet, then the row with its low byte first. A row value
// of 300 (0x012C) is written as 2C 01. All eight bytes are FF when there is no current range.
void SelCurrentCorners(uint8_t out[8]) {
    RangeRecord r;
    if (!SelListCurrent(&r, true)) {
        for (int i = 0; i < 8; ++i) out[i] = 0xFF;
        return;
    }
    out[0] = AddrColumn(r.start);
    out[1] = AddrSheet(r.start);
    out[2] = static_cast<uint8_t>(AddrRow(r.start));
    out[3] = static_cast<uint8_t>(AddrRow(r.start) >> 8);
    out[4] = AddrColumn(r.end);
    out[5] = AddrSheet(r.end);
    out[6] = static_cast<uint8_t>(AddrRow(r.end));
    out[7] = static_cast<uint8_t>(AddrRow(r.end) >> 8);
}

// One range has to cover the column from row 0 to kMaxRow; two ranges that cover half of it each
// don't count. The sheet is not looked at.
bool SelColumnWhole(int column) {
    for (SelEntry* e : UsedEntries(WindowViewCurrent())) {
        RangeRecord r = RangeOf(*e, true);
        if (AddrRow(r.start) == 0 && AddrRow(r.end) == kMaxRow && column >= AddrColumn(r.start) &&
            column <= AddrColumn(r.end)) {
            return true;
        }
    }
    return false;
}

bool SelRowWhole(int row) {
    for (SelEntry* e : UsedEntries(WindowViewCurrent())) {
        RangeRecord r = RangeOf(*e, true);
        if (AddrColumn(r.start) == 0 && AddrColumn(r.end) == 255 && row >= AddrRow(r.start) && row <= AddrRow(r.end)) {
            return true;
        }
    }
    return false;
}

// Returns -1 when there is no list, 0 when no range was accepted and 1 when out was filled. accept
// gets an ordered copy and must not clear the list, since the loop holds pointers into it.
int SelListFind(RangeRecord* out, bool (*accept)(const RangeRecord& range, void* arg), void* arg) {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->lastUsed) return -1;
    for (SelEntry* e : UsedEntries(v)) {
        RangeRecord r = RangeOf(*e, true);
        if (accept(r, arg)) {
            *out = r;
            return 1;
        }
    }
    return 0;
}

// Changes the first match and no other. An exact match compares corners in stored order, so B2:A1
// does not match A1:B2; otherwise a range matches when it holds both corners of old. A replacement
// whose start is kFree removes the range, and old then receives the corners it had.
int SelListReplace(RangeRecord* old, const RangeRecord& replacement, bool exact) {
    WindowView* v = WindowViewCurrent();
    for (SelEntry* e : UsedEntries(v)) {
        bool match = exact ? e->start == old->start && e->end == old->end
                           : Holds(*e, old->start) && Holds(*e, old->end);
        if (!match) continue;
        if (replacement.start == kFree) {
            // The pointer leaves the range before it goes.
            v->current = e;
            SelPointerStep(kKeyCtrlShiftEnter);
            *old = RangeMake(e->start, e->end);
        }
        e->start = replacement.start;
        e->end = replacement.start == kFree ? kFree : replacement.end;
        FlagsRecompute(v, true);
        // The loop can't go on from here: the recompute may have freed the chunks its pointers
        // lead into.
        return 1;
    }
    return 0;
}

// The protected flag goes into the returned copy and is not stored in the window, so it is worked
// out anew at each call.
uint16_t SelListProtection() {
    WindowView* v = WindowViewCurrent();
    if (!v) return 0;
    uint16_t flags = v->selectionFlags;
    if (!v->current || !Used(*v->current)) {
        // With no current range, the cell under the pointer is what gets checked.
        if (CellCheckProtected(CellPointerGet()) != kErrOk) flags |= kSelProtected;
        return flags;
    }
    for (SelEntry* e : UsedEntries(v)) {
        if (RangeCheckProtected(RangeOf(*e, true)) != kErrOk) {
            flags |= kSelProtected;
            break;
        }
    }
    return flags;
}

namespace {

// An entry's number over the chain (chunk index * 8 + slot), -1 for null.
int EntryNumber(WindowView* v, const SelEntry* e) {
    if (!e) return -1;
    int base = 0;
    for (SelChunk* c = &v->head; c; c = c->next, base += kSelChunkEntries) {
        if (e >= c->entries && e < c->entries + kSelChunkEntries) return base + static_cast<int>(e - c->entries);
    }
    return -1;
}

// The reverse of EntryNumber: 9 skips one chunk and takes slot 1 of the next. A negative number,
// or one past the end of the chain, gives null.
SelEntry* EntryAt(SelChunk* first, int number) {
    if (number < 0) return nullptr;
    SelChunk* c = first;
    for (int i = 0; c && i < number / kSelChunkEntries; ++i) c = c->next;
    return c ? &c->entries[number % kSelChunkEntries] : nullptr;
}

}  // namespace

int SelListSave(SelListSaved* saved) {
    *saved = SelListSaved{};
    WindowView* v = WindowViewCurrent();
    // An empty selection is a successful save with no chunks; 0 is kept for lack of memory.
    if (!v || !v->lastUsed) return 1;
    SelChunk* previous = nullptr;
    for (SelChunk* c = &v->head; c; c = c->next) {
        SelChunk* copy = new (std::nothrow) SelChunk;
        if (!copy) {
            // Frees the chunks copied so far, so a failed save leaves nothing for the caller to
            // release.
            SelListFree(saved);
            return 0;
        }
        std::copy(std::begin(c->entries), std::end(c->entries), std::begin(copy->entries));
        copy->previous = previous;
        if (previous) {
            previous->next = copy;
        } else {
            saved->first = copy;
        }
        previous = copy;
    }
    // Numbers are kept because pointers would lead into the live chain and not into the copy.
    saved->lastUsed = EntryNumber(v, v->lastUsed);
    saved->current = EntryNumber(v, v->current);
    return 1;
}

// Takes over the saved chunks and leaves saved empty on every path, so one save can be restored
// once. If no chunks were saved, the present selection stays as it is.
void SelListRestore(SelListSaved* saved) {
    WindowView* v = WindowViewCurrent();
    if (!saved->first || !v) {
        SelListFree(saved);
        return;
    }
    SelEntry* current = EntryAt(saved->first, saved->current);
    if (current && Used(*current)) GotoCell(current->start);
    ChainFree(v);
    // The first saved chunk becomes the head; the rest stay chained to it.
    SelChunk* first = saved->first;
    std::copy(std::begin(first->entries), std::end(first->entries), std::begin(v->head.entries));
    v->head.next = first->next;
    // The second chunk still points back at the saved first one, which is deleted next.
    if (v->head.next) v->head.next->previous = &v->head;
    delete first;
    // The numbers are looked up in the window's own chain, so this has to wait until the head is
    // filled and linked.
    v->lastUsed = EntryAt(&v->head, saved->lastUsed);
    v->current = EntryAt(&v->head, saved->current);
    *saved = SelListSaved{};
    // Flags are not part of the save, so they are worked out from the restored ranges.
    FlagsRecompute(v, true);
}

void SelListFree(SelListSaved* saved) {
    SelChunk* c = saved->first;
    while (c) {
        SelChunk* next = c->next;
        delete c;
        c = next;
    }
    *saved = SelListSaved{};
}

// Moves the cell pointer through the selected ranges for the Enter keys, cell by cell or, with
// Ctrl, range by range. Returns 1 when the pointer moved, and 0 when the key is another one, the
// pointer is outside the selection or no other cell can be reached.
int SelPointerStep(uint16_t key) {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->current || !Used(*v->current)) return 0;
    CellAddr pointer = CellPointerGet();
    // If the pointer has left the current range, SelListFindCell makes the range under it current,
    // so the index below must be taken after this.
    if (!Holds(*v->current, pointer) && !SelListFindCell(pointer)) return 0;
    std::vector<SelEntry*> used = UsedEntries(v);
    size_t at = static_cast<size_t>(std::find(used.begin(), used.end(), v->current) - used.begin());
    int forward = key == kKeyEnter || key == kKeyCtrlEnter ? 1 : -1;
    bool jump = key == kKeyCtrlEnter || key == kKeyCtrlShiftEnter;
    if (!jump && key != kKeyEnter && key != kKeyShiftEnter) return 0;
    // Every cell of every range at most once: then the walk has come round.
    size_t budget = 0;
    // A 2 by 3 range and a single cell on one sheet give 7. The bound ends the walk even if every
    // column in the ranges is hidden.
    for (SelEntry* e : used) {
        RangeRecord r = RangeOf(*e, true);
        budget += static_cast<size_t>(Span(AddrColumn(r.start), AddrColumn(r.end))) *
                  Span(AddrRow(r.start), AddrRow(r.end)) * Span(AddrSheet(r.start), AddrSheet(r.end));
    }
    RangeRecord r = RangeOf(*used[at], true);
    int column = AddrColumn(pointer), row = AddrRow(pointer), sheet = AddrSheet(pointer);
    for (size_t n = 0; n <= budget + used.size(); ++n) {
        // A range jump skips the step on the first pass and is then switched off, so that a hidden
        // corner is followed by ordinary steps. The next index adds the size before the -1: from
        // range 0 of 3, going back gives 0 + 3 - 1 = 2.
        if (jump || !StepInRange(r, forward, &column, &row, &sheet)) {
            // On to the next (previous) range: its top-left (bottom-right)
            // cell, or its top-left one for the range jumps.
            at = (at + used.size() + static_cast<size_t>(forward)) % used.size();
            r = RangeOf(*used[at], true);
            CellAddr corner = forward > 0 || jump ? r.start : r.end;
            column = AddrColumn(corner);
            row = AddrRow(corner);
            sheet = AddrSheet(corner);
            jump = false;
        }
        CellAddr target = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                                   static_cast<uint32_t>(sheet));
        // The walk carries on from the hidden cell, so column, row and sheet must keep its
        // position.
        if (!Reachable(target)) continue;
        // Back at the starting cell: there is nowhere else to go.
        if (target == pointer) return 0;
        v->current = used[at];
        return GotoCell(target) == 0 ? 1 : 0;
    }
    return 0;
}

// A current range that is in use is extended from its own anchor; otherwise a one-cell range at
// the pointer becomes the anchor. Extending is not switched on if that range can't be added.
void SelExtendBegin() {
    WindowView* v = WindowViewCurrent();
    if (!v) return;
    if (!v->current || !Used(*v->current)) {
        CellAddr pointer = CellPointerGet();
        if (!SelListAppend(RangeMake(pointer, pointer))) return;
    }
    v->extending = 1;
}

void SelExtendFollow() {
    WindowView* v = WindowViewCurrent();
    if (!v || !v->current || !Used(*v->current)) return;
    // start stays the anchor and just the end moves, so the corners can be stored backwards:
    // anchor D5 with the pointer on B2 gives D5:B2.
    SelListSetCurrent(RangeMake(v->current->start, CellPointerGet()));
}

void SelExtendEnd() {
    WindowView* v = WindowViewCurrent();
    if (!v) return;
    v->extending = 0;
    CellAddr pointer = CellPointerGet();
    // An extension that ends where it began has selected one cell, the pointer's own, and leaves
    // no selection behind.
    if (SelListIsSingle() && v->head.entries[0].start == pointer && v->head.entries[0].end == pointer) {
        SelListClear();
    }
}

bool SelExtending() {
    WindowView* v = WindowViewCurrent();
    return v && v->extending;
}

// Works on the view it is given, which need not be the current window, and does not notify the
// tabs.
void SelChainFree(WindowView* view) {
    if (view) ChainFree(view);
}

namespace {

// The pixel rectangle of the part of a range the pane shows (clipped to
// its cells); false when it shows none of it.
bool RangeInPane(const PaneGeometry& g, const SelEntry& e, RECT* out) {
    RangeRecord r = Normalised(e.start, e.end);
    if (g.sheet < AddrSheet(r.start) || g.sheet > AddrSheet(r.end)) return false;
    // Both corners are put on the pane's own sheet, since a range over several sheets shows its
    // part on each of them.
    CellAddr a = AddrMake(AddrColumn(r.start), AddrRow(r.start), static_cast<uint32_t>(g.sheet));
    CellAddr b = AddrMake(AddrColumn(r.end), AddrRow(r.end), static_cast<uint32_t>(g.sheet));
    return PaneRangeRect(g, a, b, out);
}

// The same rectangle reaching over the column letters for whole columns
// and over the row numbers for whole rows.
bool RangeInPaneWithFrame(const PaneGeometry& g, const PaneLayout& l, const SelEntry& e, RECT* out) {
    if (!RangeInPane(g, e, out)) return false;
    RangeRecord r = Normalised(e.start, e.end);
    if (AddrRow(r.start) == 0 && AddrRow(r.end) == kMaxRow) out->top = l.pane.top;
    if (AddrColumn(r.start) == 0 && AddrColumn(r.end) == 255) out->left = l.pane.left;
    return true;
}

}  // namespace

namespace {

// The ordered range as it was when the outline began. SelHighlightPaint takes kAddrNone in start
// to mean that no range is held.
RangeRecord g_outlineHeld;

// Compares columns and rows but not sheets, and expects ordered corners in both ranges.
bool Contains(const RangeRecord& outer, const RangeRecord& inner) {
    return AddrColumn(outer.start) <= AddrColumn(inner.start) && AddrColumn(outer.end) >= AddrColumn(inner.end) &&
           AddrRow(outer.start) <= AddrRow(inner.start) && AddrRow(outer.end) >= AddrRow(inner.end);
}

bool Shown(const std::vector<int>& list, int n) { return std::find(list.begin(), list.end(), n) != list.end(); }

// The outline of a range's rectangle r as the pane shows it: a band two
// pixels wide inside its grid lines. A side where the range runs on
// beyond what the pane shows has no band: the outline is cut there, not
// closed.
void OutlineBand(const PaneLayout& l, const SelEntry& e, const RECT& r, HRGN out, HRGN work) {
    RangeRecord n = Normalised(e.start, e.end);
    // With r from 10 to 50 across, the outer region covers pixels 11 to 49 and the inner one 13 to
    // 47, which leaves 11, 12, 48 and 49 as the band. For a side that is not shown, the inner edge
    // is pushed past the outer one and the band there is cut away.
    RECT inner{r.left + 3, r.top + 3, r.right - 2, r.bottom - 2};
    if (!Shown(l.columns, AddrColumn(n.start))) inner.left = r.left - 1;
    if (!Shown(l.rows, AddrRow(n.start))) inner.top = r.top - 1;
    if (!Shown(l.columns, AddrColumn(n.end))) inner.right = r.right + 1;
    if (!Shown(l.rows, AddrRow(n.end))) inner.bottom = r.bottom + 1;
    SetRectRgn(out, r.left + 1, r.top + 1, r.right, r.bottom);
    // A rectangle too small to have an inside stays filled.
    if (inner.left < inner.right && inner.top < inner.bottom) {
        SetRectRgn(work, inner.left, inner.top, inner.right, inner.bottom);
        CombineRgn(out, out, work, RGN_DIFF);
    }
}

}  // namespace

void SelOutlineBegin(const RangeRecord* held) {
    g_outlineHeld = held ? Normalised(held->start, held->end) : RangeRecord{};
    DisplayStateLive().viewFlags |= kVfOutline;
    SheetAreaInvalidateActive();
}

void SelOutlineEnd() {
    g_outlineHeld = RangeRecord{};
    // The held range is dropped in any case, but the repaint is needed just when an outline was
    // showing.
    if (!(DisplayStateLive().viewFlags & kVfOutline)) return;
    DisplayStateLive().viewFlags &= ~kVfOutline;
    SheetAreaInvalidateActive();
}

bool SelOutlineShown() { return (DisplayStateLive().viewFlags & kVfOutline) != 0; }

// Gathers all ranges in one region and inverts it once. Inverting range by range would flip
// overlapping cells twice and make them look unselected.
void SelHighlightPaint(HDC dc, const PaneGeometry& g, const PaneLayout& l, const RECT& dirty) {
    WindowView* v = const_cast<WindowView*>(g.view);
    // While an entry points at a range, the block from its anchor to the
    // pointer shows as a selection does (in the pane with the pointer).
    CellAddr anchor = kAddrNone;
    bool pointing = g.pointerColumn >= 0 && PointAnchorIfAnchored(&anchor) && anchor != kAddrNone;
    if (!pointing && (!v || !v->lastUsed)) return;
    HRGN area = CreateRectRgn(0, 0, 0, 0);
    HRGN one = CreateRectRgn(0, 0, 0, 0);
    HRGN band = CreateRectRgn(0, 0, 0, 0);
    if (area == 0 || one == 0 || band == 0) {
        if (area) DeleteObject(area);
        if (one) DeleteObject(one);
        if (band) DeleteObject(band);
        return;
    }
    bool any = false;
    std::vector<SelEntry*> shown = UsedEntries(v);
    // Declared out here because shown keeps its address until the painting loop; the same goes for
    // held below.
    SelEntry pointed;
    if (pointing) {
        pointed.start = anchor;
        pointed.end = AddrMake(static_cast<uint32_t>(g.pointerColumn), static_cast<uint32_t>(g.pointerRow),
                               static_cast<uint32_t>(g.sheet));
        shown.push_back(&pointed);
    }
    // A held corner: the block it drags is the current range, drawn as an
    // outline below; the range as it was at the press stays filled.
    SelEntry* block = nullptr;
    SelEntry held;
    if (SelOutlineShown() && v && v->current && Used(*v->current)) {
        block = v->current;
        shown.erase(std::remove(shown.begin(), shown.end(), block), shown.end());
        if (g_outlineHeld.start != kAddrNone) {
            held.start = g_outlineHeld.start;
            held.end = g_outlineHeld.end;
            shown.push_back(&held);
        }
    }
    for (SelEntry* e : shown) {
        RECT r;
        if (!RangeInPaneWithFrame(g, l, *e, &r)) continue;
        // The grid line above and left of the range stays as it is.
        SetRectRgn(one, r.left + 1, r.top + 1, r.right, r.bottom);
        CombineRgn(area, area, one, RGN_OR);
        any = true;
    }
    RECT cell;
    if (any && g.pointerColumn >= 0 && PaneCellRect(l, g.pointerColumn, g.pointerRow, &cell)) {
        // The pointer's own cell keeps its colours inside the pointer box.
        SetRectRgn(one, cell.left, cell.top, cell.right, cell.bottom);
        CombineRgn(area, area, one, RGN_DIFF);
    }
    RECT r;
    if (block && RangeInPaneWithFrame(g, l, *block, &r)) {
        OutlineBand(l, *block, r, band, one);
        // The block's rectangle can reach over the column letters and row numbers, but its outline
        // must stay on the cells.
        SetRectRgn(one, l.cells.left, l.cells.top, l.cells.right, l.cells.bottom);
        CombineRgn(band, band, one, RGN_AND);
        // A block that grows past the held range only adds its outline
        // around it; one that equals it, shrinks it or crosses it inverts
        // its outline over the filled cells, or the outline would vanish
        // in them.
        RangeRecord b = Normalised(block->start, block->end);
        // With B2:C3 held, a block of B2:D5 grows and is joined with OR; B2:B3 shrinks and is
        // combined with XOR, which cuts its outline out of the filled cells.
        bool grows = g_outlineHeld.start != kAddrNone && Contains(b, g_outlineHeld) &&
                     !(b.start == g_outlineHeld.start && b.end == g_outlineHeld.end);
        CombineRgn(area, area, band, grows ? RGN_OR : RGN_XOR);
        any = true;
    }
    RECT clip;
    // Inversion has to stay within the area being repainted: pixels outside it may already be
    // inverted and would flip back.
    if (any && IntersectRect(&clip, &dirty, &l.pane)) {
        SetRectRgn(one, clip.left, clip.top, clip.right, clip.bottom);
        CombineRgn(area, area, one, RGN_AND);
        SaveDC(dc);
        // Lifts the clipping of the device context, so the region alone decides what is inverted;
        // RestoreDC brings the old clipping back.
        SelectClipRgn(dc, 0);
        InvertRgn(dc, area);
        RestoreDC(dc, -1);
    }
    DeleteObject(band);
    DeleteObject(one);
    DeleteObject(area);
}

bool SelHitTest(const PaneGeometry& g, int x, int y) {
    WindowView* v = const_cast<WindowView*>(g.view);
    if (!v) return false;
    for (SelEntry* e : UsedEntries(v)) {
        RECT r;
        // Uses the rectangle without the frame, so a point on the column letters or row numbers is
        // no hit. The right and bottom edges are exclusive.
        if (RangeInPane(g, *e, &r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

// Replaces the selection, and the last range added becomes current. If memory runs out, the ranges
// added before that stay; a count of 0 just clears.
void DisplaySelectionApply(const RangeRecord* ranges, int count) {
    SelListClear();
    for (int i = 0; i < count; ++i) {
        if (!SelListAppend(ranges[i])) break;
    }
    SheetAreaInvalidateActive();
}

int DisplayHighlightDrop() {
    FindMatchShow(kAddrNone, 0, 0);
    // The interaction drops the highlight before every movement key; with
    // Shift held the key extends the selection instead (the key's own
    // move decides).
    if (GetKeyState(VK_SHIFT) & 0x8000) return 0;
    int cleared = SelListClear();
    // Repaints just when there was a selection to remove, as this runs before each movement key.
    if (cleared) SheetAreaInvalidateActive();
    return cleared;
}

namespace {

// The far address of a 10-byte range operand in the argument words.
uint8_t* Operand(const uint16_t* w) { return static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w))); }

// Writes to the caller's record just when there is a current range; a null address or no range
// gives 0.
uint32_t CurrentInto(const uint16_t* w, bool normalise) {
    uint8_t* out = Operand(w);
    RangeRecord r;
    if (!out || !SelListCurrent(&r, normalise)) return 0;
    RangeRecordWrite(r, out);
    return 1;
}

}  // namespace

// The last argument of each call matches the argument words its handler reads: two for the far
// address of a range, and a third in 824 that chooses ordered corners. 800 hands the corners out
// as stored.
void SelHostServicesInstall() {
    HostServiceInstall(381, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(SelListClear()); }, 0);
    HostServiceInstall(800, [](const uint16_t* w) -> uint32_t { return CurrentInto(w, false); }, 2);
    HostServiceInstall(803, [](const uint16_t* w) -> uint32_t {
        const uint8_t* in = Operand(w);
        if (!in) return 0;
        return static_cast<uint32_t>(SelListAppend(RangeRecordRead(in)));
    }, 2);
    HostServiceInstall(823, [](const uint16_t*) -> uint32_t { return SelListProtection(); }, 0);
    HostServiceInstall(824, [](const uint16_t* w) -> uint32_t { return CurrentInto(w, w[2] != 0); }, 3);
}
