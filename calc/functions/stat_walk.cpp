// Walking the values of @function arguments.
#include "calc/functions/stat_walk.h"

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"

namespace {

struct StoredVisit {
    StoredCellFn fn;
    void* ctx;
    bool unreadable = false;
};

int VisitStored(void* ctx, CellAddr addr, CellRef ref) {
    auto* v = static_cast<StoredVisit*>(ctx);
    if (CellRefIsEmpty(ref)) return 0;
    int depth = ValDepth();
    ValPushCellRef(ref);
    if (ValDepth() != depth + 1) {
        v->unreadable = true;
        return 1;
    }
    uint8_t tag = ValTopTag();
    long double value = ValNumberAt(0);
    ValDrop();
    return v->fn(v->ctx, addr, tag, value);
}

struct RunVisit {
    StoredVisit* visit;
    const RangeRecord* range;
};

// A column stretch of stored words; a stretch stays in one column, so the
// cells' addresses follow from the first. With the processor engine a
// number held in the word itself is read from it, as the stack would read
// it, without a trip over the stack.
int VisitRun(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    auto* v = static_cast<RunVisit*>(ctx);
    const bool processor = NumEngineMode() == kNumEngineProcessor;
    for (uint32_t i = 0; i < count; ++i) {
        CellRef ref = words[i];
        if (CellRefIsEmpty(ref)) continue;
        int answer;
        if (processor && CellRefIsCompact(ref)) {
            answer = v->visit->fn(v->visit->ctx, first + i, kTagNumber, CellRefCompactValue(ref));
        } else if (processor && CellRefIsImmediate(ref)) {
            answer = v->visit->fn(v->visit->ctx, first + i, kTagNumber, NumPackedToLd(CellRefPacked(ref)));
        } else {
            answer = VisitStored(v->visit, first + i, ref);
        }
        if (answer) return answer;
    }
    return 0;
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

uint32_t RangeCellCount(const RangeRecord& r) {
    uint32_t rows = AddrRow(r.end) - AddrRow(r.start) + 1u;
    uint32_t cols = AddrColumn(r.end) - AddrColumn(r.start) + 1u;
    uint32_t sheets = AddrSheet(r.end) - AddrSheet(r.start) + 1u;
    return rows * cols * sheets;
}

CellAddr RangeCellAt(const RangeRecord& r, uint32_t i) {
    uint32_t rows = AddrRow(r.end) - AddrRow(r.start) + 1u;
    uint32_t cols = AddrColumn(r.end) - AddrColumn(r.start) + 1u;
    uint32_t row = i % rows;
    uint32_t col = (i / rows) % cols;
    uint32_t sheet = i / (rows * cols);
    return AddrMake(AddrColumn(r.start) + col, AddrRow(r.start) + row, AddrSheet(r.start) + sheet);
}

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
    if (ValDepth() != depth + 1) {
        *tag = kTagErr;
        return;
    }
    *tag = ValTopTag();
    *value = ValNumberAt(0);
    ValDrop();
}

bool WalkStoredCells(const RangeRecord& r, StoredCellFn fn, void* ctx) {
    StoredVisit visit{fn, ctx};
    // The stretches of stored words are the model's quickest walk; a linked
    // file's cached cells come one at a time.
    if (r.link == 0 && g_calcModel.forEachRun) {
        RunVisit run{&visit, &r};
        g_calcModel.forEachRun(r, VisitRun, &run);
        return !visit.unreadable;
    }
    if (g_calcModel.forEachStored) {
        g_calcModel.forEachStored(r, VisitStored, &visit);
        return !visit.unreadable;
    }
    if (!g_calcModel.cellRefAt) return true;
    uint32_t count = RangeCellCount(r);
    for (uint32_t i = 0; i < count; ++i) {
        CellAddr a = RangeCellAt(r, i);
        if (VisitStored(&visit, a, ValCellRefIn(r, a))) break;
    }
    return !visit.unreadable;
}

bool WalkArgValues(int pos, ValueVisitFn fn, void* ctx) {
    uint8_t tag = ValTagAt(pos);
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
    for (int i = n - 1; i >= 0; --i) CollectArg(i, out);
}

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
