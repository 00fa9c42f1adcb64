#include "model/cells/rangeiter.h"

#include "calc/engine/valstack.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"

namespace {

constexpr uint32_t kLastRow = 8191;

bool Filtered(const RangeIter* it) { return it->filter != 0 && it->filter != kFilterEmpty; }

// Whether a column may hold a matching cell (filters other than "every"
// and "empty" skip columns and sheets without stored cells).
bool ColumnMayMatch(const RangeIter* it, uint32_t sheet, uint32_t column) {
    if (!Filtered(it)) return true;
    return ColumnHighestRow(static_cast<int>(sheet), static_cast<int>(column)) >= 0;
}

// Sets it->current to the first matching cell at or after `from` in the
// walk order; false at the end.
bool Seek(RangeIter* it, CellAddr from) {
    uint32_t r0 = AddrRow(it->start), r1 = AddrRow(it->end);
    uint32_t c0 = AddrColumn(it->start), c1 = AddrColumn(it->end);
    uint32_t s1 = AddrSheet(it->end);
    uint32_t row = AddrRow(from), col = AddrColumn(from), sheet = AddrSheet(from);
    while (sheet <= s1) {
        if (Filtered(it)) {
            int next = SheetNextInUse(static_cast<int>(sheet));
            if (next > static_cast<int>(sheet)) {
                if (next > static_cast<int>(s1)) break;
                sheet = static_cast<uint32_t>(next);
                col = c0;
                row = r0;
            }
        }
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
    if (row < AddrRow(it->end)) return AddrMake(col, row + 1, sheet);
    if (col < AddrColumn(it->end)) return AddrMake(col + 1, AddrRow(it->start), sheet);
    if (sheet < AddrSheet(it->end)) return AddrMake(AddrColumn(it->start), AddrRow(it->start), sheet + 1);
    return kAddrNone;
}

void Fetch(const RangeIter* it) {
    if (it->fetch) ValPushCellAt(it->current);
}

}  // namespace

int RangeIterInitCorners(CellAddr start, CellAddr end, uint16_t filter, uint16_t fetch, RangeIter* it) {
    *it = RangeIter{};
    it->filter = filter;
    it->fetch = fetch;
    CellAddr s = start, e = end;
    if (s == kAddrNone || e == kAddrNone) {
        it->error = kErrBadRangeRef;
        return 0;
    }
    AddrOrderCorners(&s, &e);
    it->start = s;
    it->end = e;
    it->cursor = s;
    it->done = 0;
    return 1;
}

int RangeIterInit(FarAddr node, uint16_t filter, uint16_t fetch, RangeIter* it) {
    RangeRecord r;
    ErrCode err = node ? RefNodeToRange(node, &r) : kErrNotIterable;
    if (err) {
        *it = RangeIter{};
        it->error = err;
        return 0;
    }
    return RangeIterInitCorners(r.start, r.end, filter, fetch, it);
}

int RangeIterInitToLastRow(FarAddr node, uint16_t columns, RangeIter* it) {
    RangeRecord r;
    ErrCode err = node ? RefNodeToRange(node, &r) : kErrNotIterable;
    if (err || columns == 0) {
        *it = RangeIter{};
        it->error = err ? err : kErrNotIterable;
        return 0;
    }
    uint32_t lastColumn = AddrColumn(r.start) + columns - 1u;
    if (lastColumn > 255) lastColumn = 255;
    return RangeIterInitCorners(r.start, AddrMake(lastColumn, kLastRow, AddrSheet(r.start)), 0, 0, it);
}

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
CellAddr Base(const RangeIter* it) { return it->current == kAddrNone ? it->start : it->current; }
}  // namespace

int RangeIterNextInRow(RangeIter* it) {
    if (it->current == kAddrNone) return MoveTo(it, it->start);
    CellAddr a = it->current;
    if (AddrColumn(a) >= AddrColumn(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(a) + 1, AddrRow(a), AddrSheet(a)));
}

int RangeIterNextRow(RangeIter* it) {
    CellAddr a = Base(it);
    if (it->current == kAddrNone) return MoveTo(it, it->start);
    if (AddrRow(a) >= AddrRow(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(it->start), AddrRow(a) + 1, AddrSheet(a)));
}

int RangeIterNextColumn(RangeIter* it) {
    CellAddr a = Base(it);
    if (it->current == kAddrNone) return MoveTo(it, it->start);
    if (AddrColumn(a) >= AddrColumn(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(a) + 1, AddrRow(it->start), AddrSheet(a)));
}

int RangeIterNextSheet(RangeIter* it) {
    CellAddr a = Base(it);
    if (it->current == kAddrNone) return MoveTo(it, it->start);
    if (AddrSheet(a) >= AddrSheet(it->end)) return 0;
    return MoveTo(it, AddrMake(AddrColumn(it->start), AddrRow(it->start), AddrSheet(a) + 1));
}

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
    it->cursor = AddrMake(AddrColumn(it->start), AddrRow(a), AddrSheet(a));
}

namespace {
ErrCode StoreRow(RangeIter* it, int count, bool blank) {
    // The row the values go to: the cursor's row (rows are filled in turn).
    CellAddr row = it->done ? kAddrNone : it->cursor;
    if (row == kAddrNone || count <= 0) {
        if (!blank) ValDropN(count);
        return kErrNotIterable;
    }
    ErrCode err = kErrOk;
    uint32_t c0 = AddrColumn(it->start);
    for (int i = count - 1; i >= 0; --i) {
        uint32_t col = c0 + static_cast<uint32_t>(i);
        if (col > AddrColumn(it->end)) {
            if (!blank) ValDrop();
            if (!err) err = kErrNotIterable;
            continue;
        }
        if (blank) ValPushBlank();
        ErrCode e = CellEnterEntry(AddrMake(col, AddrRow(row), AddrSheet(row)));
        if (e && !err) err = e;
    }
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
    uint16_t filter = static_cast<uint16_t>(options >> 16);
    uint16_t fetch = static_cast<uint16_t>(options & 0xFFFF);
    RangeRecord r;
    if (!node || RefNodeToRange(node, &r) != kErrOk) return kErrNotIterable;
    if (filter && filter != kFilterEmpty && !fetch) {
        // The store's column walk visits only stored cells.
        return RangeForEachStoredCell(r.start, r.end, filter, fn, ctx);
    }
    RangeIter it;
    if (!RangeIterInitCorners(r.start, r.end, filter, fetch, &it)) return kErrNotIterable;
    while (RangeIterNext(&it)) {
        if (int answer = fn(ctx, it.current, CellRefGet(it.current))) return answer;
    }
    return 0;
}

namespace {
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
    RangeForEachStoredCell(r.start, r.end, kFilterStored,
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
