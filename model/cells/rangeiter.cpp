/*
 * Walks the cells of a range, in the program's sheets or in the cached copy of a linked file, and
 * turns reference text into ranges. An iterator keeps two places: current, the cell last
 * delivered, and cursor, where the next search begins; a step seeks from the cursor and then moves
 * it past the hit. The plain walk runs down a column, then across the columns, then through the
 * sheets. Callback walks, a batch walk over the value stack and row-wise storing build on this.
 * Parsing takes a file prefix first, then tries an address and last a range name.
 */
#include "model/cells/rangeiter.h"

#include <cstring>

#include "calc/engine/valstack.h"
#include "core/files/links.h"
#include "core/files/filename.h"
#include "model/cells/selection.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/links/linkcache.h"

namespace {

constexpr uint32_t kLastRow = 8191;

// Filter 0 and the empty filter must also see cells the store does not hold, so they may not use
// the shortcuts that skip unused columns and sheets.
bool Filtered(const RangeIter* it) { return it->filter != 0 && it->filter != kFilterEmpty; }

// Whether a column may hold a matching cell (filters other than "every"
// and "empty" skip columns and sheets without stored cells).
bool ColumnMayMatch(const RangeIter* it, uint32_t sheet, uint32_t column) {
    if (!Filtered(it)) return true;
    return ColumnHighestRow(static_cast<int>(sheet), static_cast<int>(column)) >= 0;
}

// Whether a cell word passes a cell filter.
bool RefMatches(CellRef ref, uint16_t filter) {
    switch (filter) {
    case 0: return true;
    case kFilterEmpty: return CellRefIsEmpty(ref);
    case kFilterFormulas: return CellRefType(ref) == kCellTypeFormula;
    case kFilterLabels: {
        uint8_t t = CellRefType(ref);
        return t == kCellTypeLabel || t == kCellTypeLabelAlt;
    }
    // A filter with no case of its own accepts whatever is not empty.
    default: return !CellRefIsEmpty(ref);
    }
}

LinkCacheEntry* LinkOf(const RangeIter* it) { return static_cast<LinkCacheEntry*>(it->link); }

CellAddr After(const RangeIter* it, CellAddr a);

// The cached copy of a closed linked file is walked cell by cell; filters
// that want stored cells go from one cell the copy holds to the next.
bool SeekLinked(RangeIter* it, CellAddr from) {
    if (Filtered(it)) {
        // The cache only says which cells it holds; the word must still pass the filter, since a
        // held number is no match for the label filter.
        for (CellAddr a = LinkCellNextStored(LinkOf(it), from, it->start, it->end); a != kAddrNone;) {
            if (RefMatches(LinkCellRefAt(LinkOf(it), a), it->filter)) {
                it->current = a;
                return true;
            }
            // Past the last cell there is no address to search from, so the end is tested before
            // the cache is asked again.
            const CellAddr next = After(it, a);
            a = next == kAddrNone ? kAddrNone : LinkCellNextStored(LinkOf(it), next, it->start, it->end);
        }
        it->current = kAddrNone;
        return false;
    }
    for (CellAddr a = from; a != kAddrNone; a = After(it, a)) {
        if (RefMatches(LinkCellRefAt(LinkOf(it), a), it->filter)) {
            it->current = a;
            return true;
        }
    }
    it->current = kAddrNone;
    return false;
}

// Sets it->current to the first matching cell at or after `from` in the
// walk order; false at the end.
bool Seek(RangeIter* it, CellAddr from) {
    if (it->link) return SeekLinked(it, from);
    uint32_t r0 = AddrRow(it->start), r1 = AddrRow(it->end);
    uint32_t c0 = AddrColumn(it->start), c1 = AddrColumn(it->end);
    uint32_t s1 = AddrSheet(it->end);
    uint32_t row = AddrRow(from), col = AddrColumn(from), sheet = AddrSheet(from);
    while (sheet <= s1) {
        if (Filtered(it)) {
            // Jumps over sheets without stored cells. On a later sheet the walk starts again at
            // the first column and row, because the place in `from` belongs to its own sheet only.
            int next = SheetNextInUse(static_cast<int>(sheet));
            if (next > static_cast<int>(sheet)) {
                if (next > static_cast<int>(s1)) break;
                sheet = static_cast<uint32_t>(next);
                col = c0;
                row = r0;
            }
        }
        // The starting row holds for the first column alone; the loop step sets it back, also
        // after a skipped column. With rows 2 to 5 and a start at column 1, row 4, column 1 is
        // searched from row 4 and column 2 from row 2.
        for (; col <= c1; ++col, row = r0) {
            if (!ColumnMayMatch(it, sheet, col)) continue;
            if (it->filter == 0) {
                if (row <= r1) {
                    it->current = AddrMake(col, row, sheet);
                    return true;
                }
                continue;
            }
            CellAddr a = AddrMake(col, row, sheet);
            // ColumnNextCell moves the address down the column and is not told where the range
            // ends, so a hit below the last row has to be refused here.
            if (row <= r1 && ColumnNextCell(&a, it->filter) && AddrRow(a) <= r1) {
                it->current = a;
                return true;
            }
        }
        ++sheet;
        col = c0;
        row = r0;
    }
    it->current = kAddrNone;
    return false;
}

// The address after `a` in the walk order (-1 past the end).
CellAddr After(const RangeIter* it, CellAddr a) {
    uint32_t row = AddrRow(a), col = AddrColumn(a), sheet = AddrSheet(a);
    // With rows 0 to 2 and columns 0 to 1, row 2 of column 0 is followed by row 0 of column 1, and
    // row 2 of column 1 by the next sheet or the end.
    if (row < AddrRow(it->end)) return AddrMake(col, row + 1, sheet);
    if (col < AddrColumn(it->end)) return AddrMake(col + 1, AddrRow(it->start), sheet);
    if (sheet < AddrSheet(it->end)) return AddrMake(AddrColumn(it->start), AddrRow(it->start), sheet + 1);
    return kAddrNone;
}

void Fetch(const RangeIter* it) {
    if (!it->fetch) return;
    // A linked cell is pushed by its word, because its address counts in the linked file's sheets
    // and would name another cell in the store.
    if (it->link) ValPushCellRef(LinkCellRefAt(LinkOf(it), it->current));
    else ValPushCellAt(it->current);
}

}  // namespace

int RangeIterInitCorners(CellAddr start, CellAddr end, uint16_t filter, uint16_t fetch, RangeIter* it) {
    *it = RangeIter{};
    it->filter = filter;
    it->fetch = fetch;
    CellAddr s = start, e = end;
    if (s == kAddrNone || e == kAddrNone) {
        it->error = kErrBadRef;
        return 0;
    }
    // The corners may come in any order; the walk relies on start being the lowest column, row and
    // sheet and end the highest.
    AddrOrderCorners(&s, &e);
    it->start = s;
    it->end = e;
    it->cursor = s;
    it->done = 0;
    return 1;
}

namespace {

// The link whose cached copy a node is read from (0 when none).
int16_t ListLink(FarAddr node, int depth = 0) {
    // A reference is read the way its target is.
    if (RefNodeKind(node) == kNodeNameRef && depth < 16) {
        FarAddr t = RefNodeTarget(node);
        // Names can refer to names. The depth bound ends a chain that loops, and the node reached
        // then answers with its own file id.
        if (t && RefNodeIsList(t)) return ListLink(t, depth + 1);
    }
    return RefNodeIsList(node) ? RefNodeFileId(node) : 0;
}

}  // namespace

// Resolves the node and chooses the source of the cells: the link cache when the node leads to a
// linked file, else the store. A null node keeps the preset kErrNotIterable. On failure the result
// is 0 and the iterator holds only the error.
int RangeIterInit(FarAddr node, uint16_t filter, uint16_t fetch, RangeIter* it) {
    RangeRecord r;
    int16_t link = node ? ListLink(node) : 0;
    LinkCacheEntry* entry = nullptr;
    ErrCode err = kErrNotIterable;
    if (node && LinkIdIsLink(link)) {
        // Resolved in the linked file's own sheet numbering, read from the
        // cells the cache holds.
        err = RefNodeToRange(node, &r, kResolveLoadLinked);
        if (!err) {
            entry = LinkCacheGet(link, true, &err);
            // The cache may give no entry and no error; that is reported as lack of memory, so
            // that the iterator never starts on a missing copy.
            if (!entry && !err) err = kErrMemFull;
        }
    } else if (node) {
        err = RefNodeToRange(node, &r, kResolveNoLinked);
    }
    if (err) {
        *it = RangeIter{};
        it->error = err;
        return 0;
    }
    int ok = RangeIterInitCorners(r.start, r.end, filter, fetch, it);
    // Set only now, because RangeIterInitCorners clears the whole iterator.
    it->link = entry;
    return ok;
}

// Uses only the start corner of the node's range; its own end is ignored in favour of the given
// width and the last row.
int RangeIterInitToLastRow(FarAddr node, uint16_t columns, RangeIter* it) {
    RangeRecord r;
    ErrCode err = node ? RefNodeToRange(node, &r, kResolveNoLinked) : kErrNotIterable;
    if (err || columns == 0) {
        *it = RangeIter{};
        it->error = err ? err : kErrNotIterable;
        return 0;
    }
    // Starting at column 250, 10 columns would end at 259 and are cut to 255.
    uint32_t lastColumn = AddrColumn(r.start) + columns - 1u;
    if (lastColumn > 255) lastColumn = 255;
    return RangeIterInitCorners(r.start, AddrMake(lastColumn, kLastRow, AddrSheet(r.start)), 0, 0, it);
}

// Once the walk has ended, done is set and the cursor cleared, so further calls keep answering 0
// until a rewind. With fetch set, each successful step leaves one more value on the stack for the
// caller to consume.
int RangeIterNext(RangeIter* it) {
    if (it->done || it->cursor == kAddrNone || !Seek(it, it->cursor)) {
        it->done = 1;
        it->cursor = kAddrNone;
        return 0;
    }
    it->cursor = After(it, it->current);
    Fetch(it);
    return 1;
}

CellAddr RangeIterNextAddr(RangeIter* it) { return RangeIterNext(it) ? it->current : kAddrNone; }

namespace {
// Lands on the given address without asking the filter, so the moves by row, column and sheet also
// deliver cells the plain walk would skip.
int MoveTo(RangeIter* it, CellAddr a) {
    if (a == kAddrNone || it->done) {
        it->done = 1;
        it->cursor = kAddrNone;
        return 0;
    }
    it->current = a;
    it->cursor = After(it, a);
    Fetch(it);
    return 1;
}
// Lets a rewind work when nothing is current: it then counts from the range's start.
CellAddr Base(const RangeIter* it) { return it->current == kAddrNone ? it->start : it->current; }
}  // namespace

// With nothing current (after the initialisation or a rewind) the first
// move lands on the cursor: the start, or the rewound place.
int RangeIterNextInRow(RangeIter* it) {
    if (it->current == kAddrNone) return MoveTo(it, it->cursor);
    CellAddr a = it->current;
    // The last column answers 0 but leaves done clear, so the caller can go on with the next row.
    if (AddrColumn(a) >= AddrColumn(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(a) + 1, AddrRow(a), AddrSheet(a)));
}

int RangeIterNextRow(RangeIter* it) {
    CellAddr a = Base(it);
    if (it->current == kAddrNone) return MoveTo(it, it->cursor);
    if (AddrRow(a) >= AddrRow(it->end)) return 0;
    // A new row begins at the first column again, ready for moves along it.
    return MoveTo(it, AddrMake(AddrColumn(it->start), AddrRow(a) + 1, AddrSheet(a)));
}

int RangeIterNextColumn(RangeIter* it) {
    CellAddr a = Base(it);
    if (it->current == kAddrNone) return MoveTo(it, it->cursor);
    if (AddrColumn(a) >= AddrColumn(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(a) + 1, AddrRow(it->start), AddrSheet(a)));
}

int RangeIterNextSheet(RangeIter* it) {
    CellAddr a = Base(it);
    if (it->current == kAddrNone) return MoveTo(it, it->cursor);
    if (AddrSheet(a) >= AddrSheet(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(it->start), AddrRow(it->start), AddrSheet(a) + 1));
}

// Goes back to the top of the same column. Nothing is current afterwards, so the next move
// delivers the top cell itself and not the one after it; clearing done makes a finished iterator
// usable again.
void RangeIterRewindRows(RangeIter* it) {
    CellAddr a = Base(it);
    it->done = 0;
    it->current = kAddrNone;
    it->cursor = AddrMake(AddrColumn(a), AddrRow(it->start), AddrSheet(a));
}

void RangeIterRewindColumns(RangeIter* it) {
    CellAddr a = Base(it);
    it->done = 0;
    it->current = kAddrNone;
    // Keeps the row and returns to the first column, as the counterpart of the rewind above.
    it->cursor = AddrMake(AddrColumn(it->start), AddrRow(a), AddrSheet(a));
}

namespace {
ErrCode StoreRow(RangeIter* it, int count, bool blank) {
    // The row the values go to: the cursor's row (rows are filled in turn).
    CellAddr row = it->done ? kAddrNone : it->cursor;
    if (row == kAddrNone || count <= 0) {
        // The values are dropped even though no row takes them, so the stack ends as it would
        // after a store.
        if (!blank) ValDropN(count);
        return kErrNotIterable;
    }
    ErrCode err = kErrOk;
    uint32_t c0 = AddrColumn(it->start);
    // The last value lies on top of the stack, so the row is filled from right to left: three
    // values from column 2 on go to columns 4, 3 and 2 in that order.
    for (int i = count - 1; i >= 0; --i) {
        uint32_t col = c0 + static_cast<uint32_t>(i);
        if (col > AddrColumn(it->end)) {
            // A value beyond the last column is dropped and the rest of the row still stored.
            // These columns come first in this loop, so their error is the one reported even when
            // a later store fails too.
            if (!blank) ValDrop();
            if (!err) err = kErrNotIterable;
            continue;
        }
        // CellEnterEntry erases the cell when it finds a blank on the stack, so clearing can share
        // the path of storing.
        if (blank) ValPushBlank();
        ErrCode e = CellEnterEntry(AddrMake(col, AddrRow(row), AddrSheet(row)));
        if (e && !err) err = e;
    }
    // The first cell of the row becomes current, and the cursor moves on by a whole row, passing
    // to the first row of the next sheet after the last one.
    it->current = AddrMake(c0, AddrRow(row), AddrSheet(row));
    if (AddrRow(row) < AddrRow(it->end)) {
        it->cursor = AddrMake(c0, AddrRow(row) + 1, AddrSheet(row));
    } else if (AddrSheet(row) < AddrSheet(it->end)) {
        it->cursor = AddrMake(c0, AddrRow(it->start), AddrSheet(row) + 1);
    } else {
        it->cursor = kAddrNone;
        it->done = 1;
    }
    return err;
}
}  // namespace

ErrCode RangeIterStoreRow(RangeIter* it, int count) { return StoreRow(it, count, false); }
ErrCode RangeIterClearRow(RangeIter* it, int count) { return StoreRow(it, count, true); }

int RangeForEach(FarAddr node, uint32_t options, RangeCellFn fn, void* ctx) {
    // The options carry the filter in the upper half and the fetch flag in the lower: 0x00020001
    // is filter 2 with fetch 1.
    uint16_t filter = static_cast<uint16_t>(options >> 16);
    uint16_t fetch = static_cast<uint16_t>(options & 0xFFFF);
    RangeRecord r;
    if (!node) return kErrNotIterable;
    if (LinkIdIsLink(ListLink(node))) {
        RangeIter it;
        if (!RangeIterInit(node, filter, fetch, &it)) return kErrNotIterable;
        while (RangeIterNext(&it)) {
            // Both address and word are the linked file's own. A nonzero answer from the callback
            // ends the walk and is returned unchanged.
            if (int answer = fn(ctx, it.current, LinkCellRefAt(static_cast<LinkCacheEntry*>(it.link), it.current)))
                return answer;
        }
        return 0;
    }
    if (RefNodeToRange(node, &r, kResolveNoLinked) != kErrOk) return kErrNotIterable;
    // Only without fetch: the iterator is what pushes each value before the callback runs.
    if (filter && filter != kFilterEmpty && !fetch) {
        // The store's column walk visits only stored cells.
        return RangeForEachStored(r.start, r.end, filter, fn, ctx);
    }
    RangeIter it;
    if (!RangeIterInitCorners(r.start, r.end, filter, fetch, &it)) return kErrNotIterable;
    while (RangeIterNext(&it)) {
        if (int answer = fn(ctx, it.current, CellRefGet(it.current))) return answer;
    }
    return 0;
}

// Takes its range from the top of the value stack. On success the operand is gone; when it is no
// usable reference an ERR value stands in its place, or is pushed if the stack was empty.
int RangeForEachValue(RangeCellFn fn, void* ctx) {
    RangeRecord r;
    if (ValDepth() < 1 || ValTopTag() != kTagRef || ValRefToRange(ValPayloadAt(0), &r) != kErrOk ||
        r.start == kAddrNone) {
        if (ValDepth() >= 1) ValTopToErr();
        else ValPushErr();
        return kErrBadRef;
    }
    // The range has been copied, so the operand can go before the walk and callbacks find the
    // stack without it.
    ValDrop();
    RangeIter it;
    if (!RangeIterInitCorners(r.start, r.end, 0, 0, &it)) return kErrNotIterable;
    while (RangeIterNext(&it)) {
        if (int answer = fn ? fn(ctx, it.current, CellRefGet(it.current)) : 0) return answer;
    }
    return 0;
}

namespace {
// Treats a null node like one that does not resolve, so the small readers below need one test for
// both.
bool Resolve(FarAddr node, RangeRecord* r) { return node && RefNodeToRange(node, r) == kErrOk; }
}  // namespace

CellAddr RefNodeStart(FarAddr node) {
    RangeRecord r;
    return Resolve(node, &r) ? r.start : kAddrNone;
}
CellAddr RefNodeEnd(FarAddr node) {
    RangeRecord r;
    return Resolve(node, &r) ? r.end : kAddrNone;
}
void RefNodeCorners(FarAddr node, CellAddr* start, CellAddr* end) {
    RangeRecord r;
    bool ok = Resolve(node, &r);
    if (start) *start = ok ? r.start : kAddrNone;
    if (end) *end = ok ? r.end : kAddrNone;
}
int RefNodeRows(FarAddr node) {
    RangeRecord r;
    // Both end rows belong to the range, so rows 3 to 7 give 5; 0 is left to mean unresolved.
    return Resolve(node, &r) ? static_cast<int>(AddrRow(r.end) - AddrRow(r.start)) + 1 : 0;
}
int RefNodeColumns(FarAddr node) {
    RangeRecord r;
    return Resolve(node, &r) ? static_cast<int>(AddrColumn(r.end) - AddrColumn(r.start)) + 1 : 0;
}
int RefNodeSheets(FarAddr node) {
    RangeRecord r;
    return Resolve(node, &r) ? static_cast<int>(AddrSheet(r.end) - AddrSheet(r.start)) + 1 : 0;
}
int RefNodeCountCells(FarAddr node) {
    RangeRecord r;
    if (!Resolve(node, &r)) return 0;
    int n = 0;
    // Counts stored cells, not the area: a range of 100 cells with three filled gives 3.
    RangeForEachStored(r.start, r.end, kFilterStored,
                           [](void* c, CellAddr, CellRef) {
                               ++*static_cast<int*>(c);
                               return 0;
                           },
                           &n);
    return n;
}
bool RefNodeIsSingleCell(FarAddr node) {
    RangeRecord r;
    return Resolve(node, &r) && r.start == r.end;
}

RangeRecord RefNodeToRangeOrEmpty(FarAddr node) {
    RangeRecord r;
    return Resolve(node, &r) ? r : RangeRecord{};
}

int RefNodeIsRangeForm(FarAddr node) {
    RangeRecord r;
    // A node that does not resolve counts as range form. The answer is the flag bit itself, so
    // test it against 0, not 1.
    return Resolve(node, &r) ? (r.flags & kRangeForm) : kRangeForm;
}

bool RefNodeUnresolvedOrRangeForm(FarAddr node) { return RefNodeIsRangeForm(node) != 0; }

namespace {

constexpr int kPushBatch = 32;

// State of one batch walk. The count tells how many values of the open batch lie on the stack;
// cells holds their addresses in push order, the last one belonging to the top value, and is valid
// only up to the count.
struct PushWalk {
    int16_t link = 0;   // a link id, or 0 for the store
    uint16_t flags = 0;
    RangeBatchFn fn = nullptr;
    void* ctx = nullptr;
    CellAddr cells[kPushBatch];
    int count = 0;
};

// Room for a batch on the value stack, leaving what is already there.
int BatchRoom() {
    int room = kValStackMax - ValDepth();
    return room < kPushBatch ? room : kPushBatch;
}

int Flush(PushWalk* w) {
    if (w->count == 0) return 0;
    int n = w->count;
    // Cleared before the callback takes over the values. If the callback stops the walk, PushRange
    // drops only what the count still claims and does not touch the stack a second time.
    w->count = 0;
    return w->fn(w->ctx, n, w->cells);
}

CellRef ReadCell(const PushWalk* w, CellAddr a) { return w->link ? LinkCellRead(w->link, a) : CellRefGet(a); }

int Visit(PushWalk* w, CellAddr a, CellRef ref) {
    if (w->flags & kPushFormulasOnly) {
        if (CellRefType(ref) != kCellTypeFormula) return 0;
        // Formula walks push nothing: the callback gets a count of 0 and the address of one cell.
        return w->fn(w->ctx, 0, &a);
    }
    if (!(w->flags & kPushEveryCell) && CellRefIsEmpty(ref)) return 0;
    // The room is measured with the open batch already on the stack. With 20 slots free at the
    // start the batch is handed over at 10 values; with 64 or more it reaches the full 32.
    if (w->count >= BatchRoom()) {
        if (int answer = Flush(w)) return answer;
        if (BatchRoom() <= 0) return kErrNotIterable;  // the caller left the stack full
    }
    if (w->link) ValPushCellRef(ref);
    else ValPushCellAt(a);
    w->cells[w->count++] = a;
    return 0;
}

int PushRange(PushWalk* w, const RangeRecord& range) {
    RangeRecord r = range;
    if (r.start == kAddrNone) return kErrBadRef;
    // A range without an end corner is a single cell.
    if (r.end == kAddrNone) r.end = r.start;
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    int answer = 0;
    if (!w->link && !(w->flags & kPushEveryCell)) {
        // Stored cells only: the store's column walk.
        answer = RangeForEachStored(r.start, r.end, kFilterStored,
                                        [](void* c, CellAddr a, CellRef ref) { return Visit(static_cast<PushWalk*>(c), a, ref); },
                                        w);
    } else {
        // The iterator serves here only as a source of addresses; for a link, ReadCell fetches the
        // word from the linked file. Filter 0 delivers empty cells too, and Visit drops them
        // unless they were asked for.
        RangeIter it;
        RangeIterInitCorners(r.start, r.end, 0, 0, &it);
        while (!answer && RangeIterNext(&it)) answer = Visit(w, it.current, ReadCell(w, it.current));
    }
    if (answer) {
        // Values pushed for a batch that will not be handed over are dropped.
        ValDropN(w->count);
        return answer;
    }
    // Hands over the last, partly filled batch; when nothing was pushed the callback is not
    // called.
    return Flush(w);
}

}  // namespace

int RangeValuesPush(const RangeRecord& r, uint16_t flags, RangeBatchFn fn, void* ctx) {
    PushWalk w;
    w.flags = flags;
    w.fn = fn;
    w.ctx = ctx;
    return PushRange(&w, r);
}

int RangeValuesPushLinked(int16_t link, const RangeRecord& r, uint16_t flags, RangeBatchFn fn, void* ctx) {
    // An id that is no link is read from the program's own sheets.
    if (!LinkIdIsLink(link)) return RangeValuesPush(r, flags, fn, ctx);
    PushWalk w;
    w.link = link;
    w.flags = flags;
    w.fn = fn;
    w.ctx = ctx;
    return PushRange(&w, r);
}

CellAddr RangeCellAtOffset(FarAddr node, int column, int row, int sheet) {
    RangeRecord r;
    // Negative offsets are refused before the casts, which would turn them into huge unsigned
    // numbers.
    if (!Resolve(node, &r) || column < 0 || row < 0 || sheet < 0) return kAddrNone;
    uint32_t c = AddrColumn(r.start) + static_cast<uint32_t>(column);
    uint32_t w = AddrRow(r.start) + static_cast<uint32_t>(row);
    uint32_t s = AddrSheet(r.start) + static_cast<uint32_t>(sheet);
    // Offsets count from 0: in columns 2 to 4, offset 2 is column 4 and offset 3 lies outside.
    if (c > AddrColumn(r.end) || w > AddrRow(r.end) || s > AddrSheet(r.end)) return kAddrNone;
    return AddrMake(c, w, s);
}

int RangePushCellAt(FarAddr node, int column, int row, int sheet) {
    CellAddr a = RangeCellAtOffset(node, column, row, sheet);
    // On failure nothing is pushed, so the caller must not pop a value after -1.
    if (a == kAddrNone) return -1;
    ValPushCellAt(a);
    return 0;
}

int RangeFirstCellPush(FarAddr node, bool singleOnly) {
    RangeRecord r;
    if (!Resolve(node, &r) || (singleOnly && r.start != r.end)) return -1;
    ValPushCellAt(r.start);
    return 0;
}

// ---- reference text ----

namespace {
constexpr size_t kPrefixNameMax = 156;
}  // namespace

// Answers 0 for a named file, 1 when there is no prefix, 2 for a lone question mark as the name,
// which stands for any file, and 3 for a malformed prefix. The cursor moves past the prefix only
// for 0 and 2.
int RefParseFilePrefix(const char** cursor, FileSpec* spec) {
    const char* p = *cursor;
    if (p[0] != '<' || p[1] != '<') return 1;
    const char* name = p + 2;
    const char* close = std::strstr(name, ">>");
    if (!close) return 3;
    size_t len = static_cast<size_t>(close - name);
    if (len == 1 && name[0] == '?') {
        *cursor = close + 2;
        return 2;
    }
    // The length is checked before the copy: 156 characters and the terminator just fill the
    // buffer.
    if (len == 0 || len > kPrefixNameMax || (len == 1 && name[0] == '*')) return 3;
    char text[kPrefixNameMax + 1];
    std::memcpy(text, name, len);
    text[len] = '\0';
    if (FileSpecFromText(spec, text) != kErrOk) return 3;
    *cursor = close + 2;
    return 0;
}

namespace {

void PutAddr(uint8_t* p, CellAddr a) {
    // Written byte by byte, low byte first, so the field may start at an odd offset.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(a >> (8 * i));
}

// A name node of kind 4 (8 for a link whose file is not open) for a range
// of file `id`; 0 when memory fails.
FarAddr NameNodeForRange(const RangeRecord& r, int16_t id) {
    bool closedLink = LinkIdIsLink(id) && !LinkIdIsOpen(id);
    FarAddr node = RefNodeAlloc(closedLink ? kNodeLinkedNameOfFile : kNodeNameOfFile);
    if (!node) return 0;
    FarAddr target = RefNodeAlloc(kNodePlain);
    if (!target) {
        // A name node without a target is of no use, so the first allocation is given back when
        // the second fails.
        RefNodeRelease(node);
        return 0;
    }
    uint8_t* t = CellFarPtr(target);
    // The plain node holds the flags in byte 1, the corners in bytes 2 to 5 and 6 to 9, and the
    // file id in bytes 10 and 11.
    t[1] = r.flags;
    PutAddr(t + 2, r.start);
    PutAddr(t + 6, r.end);
    t[10] = static_cast<uint8_t>(id);
    t[11] = static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8);
    RefNodeSetTarget(node, target);
    RefNodeSetHeader(node, 0, id);
    // Its first use.
    uint8_t* d = CellFarPtr(node);
    // The use count is 16 bits wide with the low byte first: bytes 0xFF, 0x00 become 0x00, 0x01.
    uint16_t uses = static_cast<uint16_t>(d[12] | (d[13] << 8));
    ++uses;
    d[12] = static_cast<uint8_t>(uses);
    d[13] = static_cast<uint8_t>(uses >> 8);
    return node;
}

}  // namespace

ErrCode RefParseText(FarAddr* node, const char** cursor, int16_t fileId, RangeRecord* result, uint16_t options) {
    *node = 0;
    *result = RangeRecord{};
    // Works on a copy of the cursor; the caller's own is moved only on success, so a failed text
    // can be read again in another way.
    const char* p = *cursor;
    FileSpec spec;
    int prefix = RefParseFilePrefix(&p, &spec);
    if (prefix == 3) return kErrFileBadPath;
    CellAddr base = RefBaseGet();
    int16_t id;
    int defaultSheet;
    if (prefix == 0) {
        FileId link = 0;
        if (LinkFindOrAdd(&link, &spec) != kErrOk) return kErrFileBadPath;
        id = link;
        defaultSheet = -1;
    } else if (prefix == 2) {
        id = kFileAny;
        defaultSheet = -1;
    } else {
        // A file id of -1 means the file of the base address, if there is one.
        id = fileId == -1 && base != kAddrNone ? FileOfSheet(AddrSheet(base)) : fileId;
        // An address without a sheet belongs to the base's sheet when that lies in the same file,
        // else to the file's first sheet.
        if (base != kAddrNone && FileOfSheet(AddrSheet(base)) == id) defaultSheet = AddrSheet(base);
        else defaultSheet = FileFirstSheet(id);
        if (defaultSheet < 0) defaultSheet = 0;
    }
    if ((options & kRefParseNoDefault) || (prefix == 0 && (options & kRefParsePrefixPlain))) defaultSheet = -1;
    const char* q = p;
    RangeRecord r;
    int st = RangeParseText(&q, defaultSheet, &r, id);
    bool parsed = !(st == kParseBadSecond || st == kParseBad || st == kParseEndAfterDots || st == kParseSheetOnly);
    // The any-file prefix is refused with an address here and is not looked up as a name below, so
    // it ends in kErrBadRef either way.
    if (parsed && (prefix == 2 || (st == kParseSheetOverflow && !(options & kRefParseSheetBeyond)))) return kErrBadRef;
    // The text must be used up, or stop at a terminator when the caller allows one; an address
    // with other characters behind it is tried as a name.
    bool ends = *q == '\0' || ((options & kRefParseTerminated) && CharIsRefTerminator(*q));
    if (!parsed || !ends || r.start == kAddrNone) {
        // A text that is no range may be a range name of the file.
        const char* n = p;
        // The name is read from just after the prefix, not from where the address reader stopped.
        RangeRecord named;
        FarAddr name = 0;
        int k = prefix == 2 ? 0 : RangeNameParse(&n, id, false, &named, &name);
        bool nameEnds = *n == '\0' || ((options & kRefParseTerminated) && CharIsRefTerminator(*n));
        if ((k != 1 && k != 2) || !nameEnds) return kErrBadRef;
        r = named;
        q = n;
    }
    if (!(options & kRefParseAsWritten) && !RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    r.kind = kNodePlain;
    *result = r;
    // A node is made on request, or for a prefixed text unless the caller wants the plain range;
    // otherwise it stays 0.
    if ((options & kRefParseNameNode) || (prefix == 0 && !(options & kRefParsePrefixPlain))) {
        *node = NameNodeForRange(r, id);
        if (!*node) return kErrMemFull;
    }
    *cursor = q;
    return kErrOk;
}

ErrCode RefParseAndResolve(const char* text, int16_t fileId, RangeRecord* out, uint16_t options) {
    FarAddr node = 0;
    const char* p = text;
    RangeRecord r;
    // With these two option bits RefParseText makes no node, so there is nothing to release here.
    ErrCode e = RefParseText(&node, &p, fileId, &r, static_cast<uint16_t>((options & ~kRefParseNameNode) | kRefParsePrefixPlain));
    if (e) return e;
    // A prefixed file's sheets: into the program's numbering (open files
    // only; a closed file has no program sheets).
    FileSpec spec;
    const char* t = text;
    // The prefix is read a second time because RefParseText does not report which link it used,
    // and the rebase needs the id.
    if (RefParseFilePrefix(&t, &spec) == 0) {
        FileId link = 0;
        if (LinkFindOrAdd(&link, &spec) != kErrOk || !LinkIdIsOpen(link) || !LinkRangeRebase(&r.start, &r.end, link))
            return kErrBadRef;
    }
    *out = r;
    return kErrOk;
}

// The constant below calls this from its initialiser, so no start-up code has to.
void RefNodeInstallLinkServices() { RefNodeSetLinkServices(LinkIdIsOpen, LinkRangeRebase, LinkNamesLoad); }

namespace {
// Resolution sees links wherever the iterators are part of the program.
const bool kLinkServicesInstalled = (RefNodeInstallLinkServices(), true);
}  // namespace

int GotoRefText(const char* text) {
    if (!text || !*text) return -1;
    CellAddr pointer = RefCellPointer();
    int16_t file = pointer == kAddrNone ? 0 : FileOfSheet(AddrSheet(pointer));
    // Parsed in the cell pointer's sheet: the pointer is the base.
    RefBaseBegin();
    RefBaseSetCurrent(pointer);
    RangeRecord r;
    ErrCode e = RefParseAndResolve(text, file, &r, 0);
    // Ended before the error is looked at, so the earlier base returns on both paths.
    RefBaseEnd();
    if (e) return -1;
    RefGotoRange(r);
    return 0;
}

bool RefTextIsRange(const char* text) {
    // An absent or empty text counts as a range.
    if (!text || !*text) return true;
    FarAddr node = 0;
    RangeRecord r;
    const char* p = text;
    if (RefParseText(&node, &p, -1, &r, 0) != kErrOk) return false;
    bool usable = !node || RefNodeNotRange(node) == 0;
    if (node) {
        // The target goes first, because its address can only be read while the name node is still
        // there.
        RefNodeRelease(RefNodeTarget(node));
        RefNodeRelease(node);
    }
    return usable;
}
