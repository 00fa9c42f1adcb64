/*
 * Sorts records by number alone, leaving it to a table of routines per mode to know what a record
 * is. SortRecords picks the table entry, and SortRecordsWith runs setup, a quicksort for larger
 * inputs, an insertion pass over everything, and finish. The rows and query modes permute an array
 * of record numbers and compare through the value stack; the other modes exchange the entries
 * themselves. Setup and finish must stay paired, because they balance the value stack and own the
 * row index.
 */
#include "calc/analysis/sortengine.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "calc/engine/valstack.h"
#include "core/app/restext.h"
#include "core/text/country.h"

namespace {

// ---- mode 0 ----

void PushKeyValue(const SortRowsContext* c, int record, int key) {
    // The row offset is added first, then the top byte is replaced by the key's column: column 2
    // gives 0x02 there and leaves the lower 24 bits alone.
    CellAddr a = c->firstRow + c->index[record];
    a = (a & 0x00FFFFFFu) | (static_cast<CellAddr>(c->keys[key].column & 0xFF) << 24);
    ValPushCellAt(a);
}

// Compares the two values on top: record i's (top) against record j's.
int CompareTop(bool descending) {
    int r = ValCompare(1);
    return descending ? -r : r;
}

// Between calls at most one value stays on the stack, the primary key of record c->held. Secondary
// keys are fetched only on a tie and are dropped in pairs, so that value is on top again
// afterwards.
int RowsCompare(void* ctx, int i, int j) {
    auto* c = static_cast<SortRowsContext*>(ctx);
    if (c->keyCount == 0) return 0;
    // Record j's primary value stays on the stack while the partition
    // compares every record with the same pivot.
    if (c->held != j) {
        if (c->held >= 0) ValDrop();
        PushKeyValue(c, j, 0);
        c->held = j;
    }
    PushKeyValue(c, i, 0);
    int r = CompareTop(c->keys[0].descending != 0);
    ValDrop();
    for (int k = 1; r == 0 && k < c->keyCount; ++k) {
        PushKeyValue(c, j, k);
        PushKeyValue(c, i, k);
        r = CompareTop(c->keys[k].descending != 0);
        ValDrop2();
    }
    return r;
}

ErrCode RowsSwap(void* ctx, int i, int j) {
    auto* c = static_cast<SortRowsContext*>(ctx);
    uint16_t t = c->index[i];
    c->index[i] = c->index[j];
    c->index[j] = t;
    // held is a position, not a row. The stacked value belongs to the row that just moved, so held
    // follows it; otherwise the next comparison would use a stale key.
    if (c->held == i) c->held = j;
    else if (c->held == j) c->held = i;
    return kErrOk;
}

ErrCode RowsSetup(void* ctx, int n) {
    auto* c = static_cast<SortRowsContext*>(ctx);
    c->index = new (std::nothrow) uint16_t[n > 0 ? n : 1];
    if (c->index == nullptr) return kErrMemFull;
    // Starts from the identity order; sorting moves these offsets, not the cells.
    for (int k = 0; k < n; ++k) c->index[k] = static_cast<uint16_t>(k);
    c->held = -1;
    return kErrOk;
}

// Runs after a failed sort too: the held value is dropped and the index freed either way, but the
// order is applied only on success.
ErrCode RowsFinish(void* ctx, int n, ErrCode result) {
    auto* c = static_cast<SortRowsContext*>(ctx);
    if (c->held >= 0) ValDrop();
    c->held = -1;
    if (result == kErrOk && c->apply != nullptr) result = c->apply(c->applyCtx, c->index, n);
    delete[] c->index;
    c->index = nullptr;
    return result;
}

// ---- mode 1 ----

const uint8_t* QueryField(const SortQueryContext* c, int record, int field) {
    // The lookup goes through the order array, so records stay in place. With 26-byte records,
    // order entry 3 and field 1 lead to byte 3 * 26 + 13 = 91.
    return c->records + static_cast<size_t>(c->order[record]) * c->recordBytes +
           static_cast<size_t>(field) * kQueryFieldBytes;
}

int QueryCompare(void* ctx, int i, int j) {
    auto* c = static_cast<SortQueryContext*>(ctx);
    for (int k = 0; k < c->keyCount; ++k) {
        const uint8_t* fj = QueryField(c, j, c->keys[k].field);
        const uint8_t* fi = QueryField(c, i, c->keys[k].field);
        ValPushTyped(fj[0], fj + 1);
        ValPushTyped(fi[0], fi + 1);
        int r = CompareTop(c->keys[k].order == 1);
        ValDrop2();
        if (r != 0) return r;
    }
    // The partition scan can compare the pivot with itself, which is no duplicate. The flag is
    // only ever cleared here, so the caller has to set it beforehand.
    if (i != j && c->duplicates != nullptr) *c->duplicates = false;
    return 0;
}

ErrCode QuerySwap(void* ctx, int i, int j) {
    auto* c = static_cast<SortQueryContext*>(ctx);
    uint16_t t = c->order[i];
    c->order[i] = c->order[j];
    c->order[j] = t;
    return kErrOk;
}

// The placeholder keeps the stack's shape the same as in the rows mode.
ErrCode QuerySetup(void*, int) {
    ValPushZero();
    return kErrOk;
}
ErrCode QueryFinish(void*, int, ErrCode result) {
    ValDrop();
    return result;
}

// ---- modes 2 and 4 ----

uint8_t* Element(const SortNamesContext* c, int i) { return c->elements + static_cast<size_t>(i) * c->elementBytes; }

int NamesCompare(void* ctx, int i, int j) {
    auto* c = static_cast<SortNamesContext*>(ctx);
    return CtyCollate(1, reinterpret_cast<const char*>(Element(c, i) + c->nameOffset),
                      reinterpret_cast<const char*>(Element(c, j) + c->nameOffset));
}

// The flag outranks the name; names decide only between elements with equal flags.
int FlaggedNamesCompare(void* ctx, int i, int j) {
    auto* c = static_cast<SortNamesContext*>(ctx);
    bool fi = (Element(c, i)[c->flagOffset] & kSortElementFlagLast) != 0;
    bool fj = (Element(c, j)[c->flagOffset] & kSortElementFlagLast) != 0;
    if (fi != fj) return fi ? 1 : -1;
    return NamesCompare(ctx, i, j);
}

// Whole elements are exchanged byte by byte, so a pointer to an element refers to another record's
// contents after a swap.
ErrCode NamesSwap(void* ctx, int i, int j) {
    auto* c = static_cast<SortNamesContext*>(ctx);
    uint8_t* a = Element(c, i);
    uint8_t* b = Element(c, j);
    for (int k = 0; k < c->elementBytes; ++k) {
        uint8_t t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
    return kErrOk;
}

// ---- mode 3 ----

int TextsCompare(void* ctx, int i, int j) {
    auto* c = static_cast<SortTextsContext*>(ctx);
    const char* a = ResTextById(c->ids[i]);
    const char* b = ResTextById(c->ids[j]);
    // An absent text compares as an empty one and so sorts ahead of any non-empty text.
    return std::strcmp(a ? a : "", b ? b : "");
}

ErrCode TextsSwap(void* ctx, int i, int j) {
    auto* c = static_cast<SortTextsContext*>(ctx);
    uint16_t t = c->ids[i];
    c->ids[i] = c->ids[j];
    c->ids[j] = t;
    return kErrOk;
}

// Indexed by mode number, so the order must match the kSortMode constants.
const SortMode kModes[5] = {
    {RowsCompare, RowsSwap, RowsSetup, RowsFinish},
    {QueryCompare, QuerySwap, QuerySetup, QueryFinish},
    {FlaggedNamesCompare, NamesSwap, nullptr, nullptr},
    {TextsCompare, TextsSwap, nullptr, nullptr},
    {NamesCompare, NamesSwap, nullptr, nullptr},
};

constexpr int kStackPairs = 25;
constexpr int kSmallPart = 8;   // high - low at or below this: left to the insertion pass

// Narrows parts until they are small and leaves them unsorted inside; the caller's insertion pass
// is needed to finish the order.
ErrCode Quicksort(int n, const SortMode& m, void* ctx) {
    int16_t stack[kStackPairs][2];
    int sp = 0;
    int lo = 0, hi = n - 1;
    for (;;) {
        int mid = (lo + hi) >> 1;
        ErrCode err;
        // These three comparisons put lo, mid and hi in order, leaving the median at mid.
        if (m.compare(ctx, lo, mid) > 0 && (err = m.swap(ctx, lo, mid))) return err;
        if (m.compare(ctx, lo, hi) > 0 && (err = m.swap(ctx, lo, hi))) return err;
        if (m.compare(ctx, mid, hi) > 0 && (err = m.swap(ctx, mid, hi))) return err;
        // The pivot waits at lo + 1. The record at hi is not below it and the pivot equals itself,
        // so both scans stop without bounds checks.
        if ((err = m.swap(ctx, mid, lo + 1))) return err;
        int pivot = lo + 1;
        int i = lo + 1, j = hi;
        for (;;) {
            do ++i;
            while (m.compare(ctx, i, pivot) < 0);
            do --j;
            while (m.compare(ctx, j, pivot) > 0);
            if (j < i) break;
            // i and j may be the same position here, so a swap routine must accept a record
            // exchanged with itself.
            if ((err = m.swap(ctx, i, j))) return err;
        }
        if ((err = m.swap(ctx, pivot, j))) return err;
        int leftLo = lo, leftHi = j - 1, rightLo = i, rightHi = hi;
        bool leftBig = leftHi - leftLo > kSmallPart;
        bool rightBig = rightHi - rightLo > kSmallPart;
        if (leftBig && rightBig) {
            bool leftLarger = leftHi - leftLo > rightHi - rightLo;
            // Deferring the larger part means work goes on with less than half the range, which
            // keeps the stack shallow: 1000 records need fewer than ten pairs. A part that found
            // no slot would still be ordered by the insertion pass.
            if (sp < kStackPairs) {
                stack[sp][0] = static_cast<int16_t>(leftLarger ? leftLo : rightLo);
                stack[sp][1] = static_cast<int16_t>(leftLarger ? leftHi : rightHi);
                ++sp;
            }
            lo = leftLarger ? rightLo : leftLo;
            hi = leftLarger ? rightHi : leftHi;
        } else if (leftBig) {
            lo = leftLo;
            hi = leftHi;
        } else if (rightBig) {
            lo = rightLo;
            hi = rightHi;
        } else {
            if (sp == 0) return kErrOk;
            --sp;
            lo = stack[sp][0];
            hi = stack[sp][1];
        }
    }
}

}  // namespace

// When setup fails, finish is not called, so setup must clean up after itself. Otherwise finish
// receives the sort's result and its own answer replaces it.
ErrCode SortRecordsWith(int n, const SortMode& m, void* ctx) {
    if (m.setup != nullptr) {
        if (ErrCode err = m.setup(ctx, n)) return err;
    }
    ErrCode err = kErrOk;
    if (n > 9) err = Quicksort(n, m, ctx);
    if (err == kErrOk && n > 1) {
        // Everything right of p is already in order, and record p sinks until its right neighbour
        // is not smaller. Meeting an equal record stops it, which is how the query mode notices
        // duplicates.
        for (int p = n - 2; p >= 0 && err == kErrOk; --p) {
            for (int q = p; q < n - 1 && m.compare(ctx, q, q + 1) > 0; ++q) {
                if ((err = m.swap(ctx, q, q + 1))) break;
            }
        }
    }
    if (m.finish != nullptr) err = m.finish(ctx, n, err);
    return err;
}

ErrCode SortRecords(int n, int mode, void* ctx) {
    // An unknown mode leaves the records untouched and still reports success.
    if (mode < 0 || mode > 4) return kErrOk;
    return SortRecordsWith(n, kModes[mode], ctx);
}
