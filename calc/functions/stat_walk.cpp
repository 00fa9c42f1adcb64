// Walking the values of @function arguments.
#include "calc/functions/stat_walk.h"

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"

namespace {

// Carries the caller's callback through the run walk. The flag tells a cell that could not be read
// from a stop the callback asked for, since both end the walk with a nonzero answer.
struct StoredVisit {
    StoredCellFn fn;
    void* ctx;
    bool unreadable = false;
};

// A column stretch of stored words; a stretch stays in one column, so the
// cells' addresses follow from the first.
int VisitRun(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    auto* v = static_cast<StoredVisit*>(ctx);
    for (uint32_t i = 0; i < count; ++i) {
        // The index still advances over an empty word, which keeps first + i the right address for
        // the words after it.
        if (CellRefIsEmpty(words[i])) continue;
        uint8_t tag;
        long double value;
        if (!StoredWordValue(words[i], &tag, &value)) {
            v->unreadable = true;
            return 1;
        }
        if (int answer = v->fn(v->ctx, first + i, tag, value)) return answer;
    }
    return 0;
}

struct OneCellRuns {
    StoredRunFn fn;
    void* ctx;
};

// Turns one stored cell into a stretch of length one, so the same run callback serves models
// without runs of their own.
int OneCellRun(void* ctx, CellAddr addr, CellRef ref) {
    auto* v = static_cast<OneCellRuns*>(ctx);
    return v->fn(v->ctx, addr, &ref, 1);
}

struct ValueVisit {
    ValueVisitFn fn;
    void* ctx;
};

int VisitValue(void* ctx, CellAddr addr, uint8_t tag, long double value) {
    (void)addr;
    auto* v = static_cast<ValueVisit*>(ctx);
    v->fn(v->ctx, tag, value);
    return 0;
}

}  // namespace

// Both corners count, hence the 1 added on each axis; the start must not lie past the end. Three
// rows, two columns and two sheets make 12.
uint32_t RangeCellCount(const RangeRecord& r) {
    uint32_t rows = AddrRow(r.end) - AddrRow(r.start) + 1u;
    uint32_t cols = AddrColumn(r.end) - AddrColumn(r.start) + 1u;
    uint32_t sheets = AddrSheet(r.end) - AddrSheet(r.start) + 1u;
    return rows * cols * sheets;
}

// Rows vary fastest, then columns, then sheets. In a range of 3 rows, 2 columns and 2 sheets,
// index 7 is row offset 1, column offset 0, sheet offset 1.
CellAddr RangeCellAt(const RangeRecord& r, uint32_t i) {
    uint32_t rows = AddrRow(r.end) - AddrRow(r.start) + 1u;
    uint32_t cols = AddrColumn(r.end) - AddrColumn(r.start) + 1u;
    uint32_t row = i % rows;
    uint32_t col = (i / rows) % cols;
    uint32_t sheet = i / (rows * cols);
    return AddrMake(AddrColumn(r.start) + col, AddrRow(r.start) + row, AddrSheet(r.start) + sheet);
}

// The cell must lie inside the range. With the same 3 by 2 by 2 range, offsets row 1, column 0,
// sheet 1 give (1 * 2 + 0) * 3 + 1 = 7.
uint32_t RangeIndexOf(const RangeRecord& r, CellAddr a) {
    uint32_t rows = AddrRow(r.end) - AddrRow(r.start) + 1u;
    uint32_t cols = AddrColumn(r.end) - AddrColumn(r.start) + 1u;
    uint32_t sheet = AddrSheet(a) - AddrSheet(r.start);
    uint32_t col = AddrColumn(a) - AddrColumn(r.start);
    uint32_t row = AddrRow(a) - AddrRow(r.start);
    return (sheet * cols + col) * rows + row;
}

void CellValue(CellAddr a, uint8_t* tag, long double* value) {
    *tag = kTagBlank;
    *value = 0;
    if (!g_calcModel.cellRefAt) return;
    CellRef ref = g_calcModel.cellRefAt(a);
    if (CellRefIsEmpty(ref)) return;
    int depth = ValDepth();
    ValPushCellRef(ref);
    // A push that left the depth unchanged has nothing to read or drop, so the cell is reported as
    // ERR.
    if (ValDepth() != depth + 1) {
        *tag = kTagErr;
        return;
    }
    *tag = ValTopTag();
    *value = ValNumberAt(0);
    ValDrop();
}

// Tag and number are read before the drop, and the stack ends at the depth it had on entry.
bool StoredWordValueSlow(CellRef ref, uint8_t* tag, long double* value) {
    int depth = ValDepth();
    ValPushCellRef(ref);
    if (ValDepth() != depth + 1) return false;
    *tag = ValTopTag();
    *value = ValNumberAt(0);
    ValDrop();
    return true;
}

void WalkStoredRuns(const RangeRecord& r, StoredRunFn fn, void* ctx) {
    // The stretches of stored words are the model's quickest walk; a linked
    // file's cached cells come one at a time.
    if (r.link == 0 && g_calcModel.forEachRun) {
        g_calcModel.forEachRun(r, fn, ctx);
        return;
    }
    // This adapter lives on the stack of this call, which is enough because the walk ends before
    // the function returns.
    OneCellRuns one{fn, ctx};
    if (g_calcModel.forEachStored) {
        g_calcModel.forEachStored(r, OneCellRun, &one);
        return;
    }
    if (!g_calcModel.cellRefAt) return;
    // Last resort: with no walk in the model, the range is looked up cell by cell and empty cells
    // are skipped here.
    uint32_t count = RangeCellCount(r);
    for (uint32_t i = 0; i < count; ++i) {
        CellAddr a = RangeCellAt(r, i);
        CellRef ref = ValCellRefIn(r, a);
        if (CellRefIsEmpty(ref)) continue;
        if (fn(ctx, a, &ref, 1)) return;
    }
}

bool WalkStoredCells(const RangeRecord& r, StoredCellFn fn, void* ctx) {
    StoredVisit visit{fn, ctx};
    WalkStoredRuns(r, VisitRun, &visit);
    return !visit.unreadable;
}

bool WalkArgValues(int pos, ValueVisitFn fn, void* ctx) {
    uint8_t tag = ValTagAt(pos);
    // A direct argument is visited once with its own tag, whatever that is, so the callback
    // decides what labels and blanks mean.
    if (tag != kTagRef) {
        fn(ctx, tag, ValNumberAt(pos));
        return true;
    }
    RangeRecord r;
    if (ValRefToRange(ValPayloadAt(pos), &r) != kErrOk) return false;
    ValueVisit visit{fn, ctx};
    WalkStoredCells(r, VisitValue, &visit);
    return true;
}

namespace {
// The number test is a bit test while ERR and NA are compared whole. Any other tag leaves the list
// as it was.
void CollectOne(void* ctx, uint8_t tag, long double value) {
    auto* list = static_cast<NumberList*>(ctx);
    if (tag & kTagNumber) list->values.push_back(value);
    else if (tag == kTagErr) list->err = true;
    else if (tag == kTagNa) list->na = true;
}
}  // namespace

void CollectArg(int pos, NumberList* out) {
    if (!WalkArgValues(pos, CollectOne, out)) out->err = true;
}

void CollectNumbers(int n, NumberList* out) {
    // The first argument lies deepest, so counting down from n - 1 keeps the numbers in argument
    // order.
    for (int i = n - 1; i >= 0; --i) CollectArg(i, out);
}

// On a fault the n arguments are already replaced by the answer, so a caller that gets false must
// return without touching the stack.
bool ListAnswerFault(int n, const NumberList& list) {
    if (!list.err && !list.na) return true;
    ValDropN(n);
    if (list.err) ValPushErr();
    else ValPushNa();
    return false;
}

bool CollectOrAnswer(int n, NumberList* out) {
    CollectNumbers(n, out);
    return ListAnswerFault(n, *out);
}
