#include "model/recalc/recalc.h"

#include <cstring>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/slice.h"
#include "model/cells/store.h"
#include "model/formula/bytecode.h"

RecalcHooks g_recalcHooks;

namespace {

constexpr uint16_t kEventRecalc = 306;

struct RecalcStateT {
    bool automatic = true;
    uint8_t order = kRecalcNatural;
    uint16_t iterations = 1;
    bool pending = false;
    bool running = false;
    bool deferred = false;
    FarAddr head = 0;
    FarAddr tail = 0;
    FarAddr resume = 0;
    int count = 0;
    uint16_t changeFlags = 0;
    bool orderRebuild = false;
    bool circular = false;
    CellAddr circularAt = kAddrNone;
    int pass = 0;
    int passesRun = 0;
    int lastPasses = 0;
    int scanSheet = 0;
    bool scanResume = false;
    uint64_t evaluations = 0;
};

RecalcStateT& St() {
    static RecalcStateT s;
    return s;
}

inline FormulaRecord* Rec(FarAddr f) { return reinterpret_cast<FormulaRecord*>(CellFarPtr(f)); }

bool MacroRunning() { return g_recalcHooks.macroRunning && g_recalcHooks.macroRunning() == 1; }

void FreeText(const uint8_t* v) {
    if (FormulaValueTag(v) != kFormulaValueText) return;
    FarAddr t = FormulaValueTextFar(v);
    uint16_t len = static_cast<uint16_t>(v[4] | (v[5] << 8));
    if (t) CellHeapFree(t, len);
}

bool SameValue(const uint8_t* a, const uint8_t* b) {
    uint8_t ta = FormulaValueTag(a), tb = FormulaValueTag(b);
    if (ta != tb) return false;
    if (ta == 1) return std::memcmp(a, b, 10) == 0;
    if (ta == kFormulaValueText) {
        const char* sa = reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(a)));
        const char* sb = reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(b)));
        return sa && sb && std::strcmp(sa, sb) == 0;
    }
    return true;
}

// Evaluates a formula and stores its value; true when the value changed.
bool EvaluateStore(FarAddr f) {
    RecalcStateT& st = St();
    FormulaRecord* rec = Rec(f);
    if (!(rec->flags & kFormulaVolatile)) rec->flags &= static_cast<uint8_t>(~kFormulaDirty);
    ++st.evaluations;
    int depth = ValDepth();
    EvalSetCurrentCell(rec->addr);
    FormulaEval(rec->code, rec->CodeLength());
    uint8_t v[10];
    if (ValDepth() != depth + 1) {
        // The evaluation must leave exactly one value; anything else is ERR.
        ValStackReset(depth);
        FormulaValueSetTag(v, kFormulaValueErr);
    } else {
        char* text = nullptr;
        ValPayload ref = 0;
        uint8_t kind = ValPopResult(v, &text, &ref);
        if (kind == kPopNumber) {
            // v holds the real
        } else if (kind == kPopText && text) {
            size_t len = std::strlen(text) + 1;
            FarAddr t = len <= 0xFFFF ? CellHeapAlloc(0x30, static_cast<uint32_t>(len)) : 0;
            if (t) {
                std::memcpy(CellFarPtr(t), text, len);
                FormulaValueSetTag(v, kFormulaValueText);
                CodePutU32(v, t);
                CodePutU16(v + 4, static_cast<uint16_t>(len));
            } else {
                FormulaValueSetTag(v, kFormulaValueErr);
            }
            StrPoolFree(text);
        } else if (kind == kPopNa) {
            FormulaValueSetTag(v, kFormulaValueNa);
        } else {
            FormulaValueSetTag(v, kFormulaValueErr);
        }
    }
    rec = Rec(f);  // the evaluation does not move cell data, but re-read anyway
    if (SameValue(rec->value, v)) {
        FreeText(v);
        if (FormulaValueIsNumber(v)) EvalResultCacheSet(rec->addr, v);
        return false;
    }
    FreeText(rec->value);
    std::memcpy(rec->value, v, 10);
    if (FormulaValueIsNumber(v)) EvalResultCacheSet(rec->addr, v);
    return true;
}

struct RefsCtx {
    bool changed = false;
};

bool RefsChanged(const FormulaRecord* rec) {
    const uint8_t* p = rec->code;
    const uint8_t* end = p + rec->CodeLength();
    while (p && p < end && *p != kOpEnd) {
        if (*p == kOpCell) {
            if (ChangedBitTest(AddrStripRelFlags(CodeGetU32(p + 1)))) return true;
        } else if (*p == kOpRange) {
            FarAddr node = CodeGetU32(p + 1);
            if (RefNodeIsChanged(node)) return true;
            RangeRecord r;
            if (RefNodeToRange(node, &r) == kErrOk && ChangedRangeAny(r.start, r.end)) return true;
        }
        p = FormulaTokenEnd(p, end);
    }
    return false;
}

// `referenced`: whether another formula may read this one. The natural
// order knows it (first dependant); the scan orders always assume so.
void AfterEvaluation(FarAddr f, bool changed, bool referenced = true) {
    FormulaRecord* rec = Rec(f);
    if (changed || (rec->flags & kFormulaReportAlways)) CellMarkChanged(rec->addr);
    if (changed && referenced) {
        ChangedBitSet(rec->addr);
        St().changeFlags |= kChangeCheckRefs | kChangeBits;
    }
}

// One walk of the chain: 0 done, 1 the slice ran out (resume kept).
int RecalcPass(bool sliced) {
    RecalcStateT& st = St();
    FarAddr f = st.resume ? st.resume : st.head;
    st.resume = 0;
    while (f) {
        FormulaRecord* rec = Rec(f);
        FarAddr next = rec->next;
        bool check = (st.changeFlags & kChangeCheckRefs) || st.circular;
        if ((rec->flags & (kFormulaDirty | kFormulaVolatile)) || (check && RefsChanged(rec))) {
            bool changed = EvaluateStore(f);
            // A formula nothing refers to needs no changed bit for others.
            AfterEvaluation(f, changed, st.circular || st.orderRebuild || Rec(f)->firstDependant != 0);
        }
        f = next;
        if (sliced && f && SliceOver()) {
            st.resume = f;
            return 1;
        }
    }
    st.changeFlags &= static_cast<uint16_t>(~kChangeDirty);
    return 0;
}

void ChildrenOf(const FormulaRecord* rec, std::vector<FarAddr>* kids) {
    kids->clear();
    const uint8_t* p = rec->code;
    const uint8_t* end = p + rec->CodeLength();
    while (p && p < end && *p != kOpEnd) {
        if (*p == kOpCell) {
            CellRef r = CellRefGet(AddrStripRelFlags(CodeGetU32(p + 1)));
            if (CellRefType(r) == kCellTypeFormula) kids->push_back(r);
        } else if (*p == kOpRange) {
            RangeRecord range;
            if (RefNodeToRange(CodeGetU32(p + 1), &range) == kErrOk) {
                RangeForEachStoredCell(range.start, range.end, kFilterFormulas,
                                       [](void* ctx, CellAddr, CellRef r) {
                                           static_cast<std::vector<FarAddr>*>(ctx)->push_back(r);
                                           return 0;
                                       },
                                       kids);
            }
        }
        p = FormulaTokenEnd(p, end);
    }
}

void RelinkChain(const std::vector<FarAddr>& order) {
    RecalcStateT& st = St();
    st.head = st.tail = 0;
    for (FarAddr f : order) {
        FormulaRecord* rec = Rec(f);
        rec->lenBits &= 0x0FFF;
        rec->prevOrKey = st.tail;
        rec->next = 0;
        if (st.tail) Rec(st.tail)->next = f;
        else st.head = f;
        st.tail = f;
    }
}

// Rebuilds the natural order: each formula after the formulas it refers
// to. A formula met again while it is still being expanded closes a cycle.
void OrderBuild() {
    RecalcStateT& st = St();
    st.orderRebuild = false;
    st.circular = false;
    st.circularAt = kAddrNone;
    for (FarAddr f = st.head; f; f = Rec(f)->next) {
        Rec(f)->lenBits &= 0x0FFF;
        Rec(f)->firstDependant = 0;
    }
    std::vector<FarAddr> order;
    order.reserve(static_cast<size_t>(st.count));
    struct Frame {
        FarAddr rec;
        std::vector<FarAddr> kids;
        size_t i;
    };
    std::vector<Frame> stack;
    for (FarAddr root = st.head; root; root = Rec(root)->next) {
        if (Rec(root)->lenBits & kOrdPlaced) continue;
        Rec(root)->lenBits |= kOrdVisited | kOrdExpanding;
        stack.push_back(Frame{root, {}, 0});
        ChildrenOf(Rec(root), &stack.back().kids);
        while (!stack.empty()) {
            Frame& fr = stack.back();
            if (fr.i < fr.kids.size()) {
                FarAddr c = fr.kids[fr.i++];
                FormulaRecord* cr = Rec(c);
                if (!cr->firstDependant) cr->firstDependant = fr.rec;
                if (cr->lenBits & kOrdPlaced) continue;
                if (cr->lenBits & kOrdExpanding) {
                    if (!st.circular) st.circularAt = cr->addr;
                    st.circular = true;
                    cr->flags |= kFormulaDirty | kFormulaPropagate;
                    continue;
                }
                cr->lenBits |= kOrdVisited | kOrdExpanding;
                stack.push_back(Frame{c, {}, 0});
                ChildrenOf(cr, &stack.back().kids);
                continue;
            }
            FormulaRecord* r = Rec(fr.rec);
            r->lenBits = static_cast<uint16_t>((r->lenBits & ~kOrdExpanding) | kOrdPlaced);
            order.push_back(fr.rec);
            stack.pop_back();
        }
    }
    RelinkChain(order);
    st.resume = 0;
}

int ScanCallback(void*, CellAddr, CellRef ref) {
    bool changed = EvaluateStore(ref);
    AfterEvaluation(ref, changed);
    return 0;
}

// Column-wise and row-wise orders: every formula, in store order.
int RecalcScanOrder(bool sliced) {
    RecalcStateT& st = St();
    for (; st.pass < st.iterations; ++st.pass) {
        for (int sheet = SheetNextInUse(st.scanSheet); sheet < 256; sheet = SheetNextInUse(sheet + 1)) {
            uint16_t flags = kScanFormulasOnly;
            if (sliced) flags |= kScanSliced;
            if (st.scanResume) flags |= kScanResume;
            st.scanResume = false;
            int r = SheetScanCells(sheet, st.order == kRecalcRowWise, flags, ScanCallback, nullptr);
            if (r == 1) {
                st.scanSheet = sheet;
                st.scanResume = true;
                return 1;
            }
            st.scanSheet = sheet + 1;
        }
        st.scanSheet = 0;
        ++st.passesRun;
    }
    return 0;
}

void RecalcDone() {
    RecalcStateT& st = St();
    st.pending = false;
    st.running = false;
    st.lastPasses = st.passesRun;
    st.passesRun = 0;
    st.pass = 0;
    st.scanSheet = 0;
    st.scanResume = false;
    st.resume = 0;
    ChangedBitsClearAll();
    st.changeFlags = 0;
    for (FarAddr f = st.head; f; f = Rec(f)->next) Rec(f)->flags &= static_cast<uint8_t>(~kFormulaPropagate);
    if (g_recalcHooks.requestTask) g_recalcHooks.requestTask(0);
}

// Manual mode: mark what would be recalculated, evaluate nothing.
void RecalcMarkPass() {
    RecalcStateT& st = St();
    for (FarAddr f = st.head; f; f = Rec(f)->next) {
        FormulaRecord* rec = Rec(f);
        if (RefsChanged(rec)) {
            rec->flags |= kFormulaDirty;
            st.changeFlags |= kChangeDirty;
        }
    }
    ChangedBitsClearAll();
    st.changeFlags &= static_cast<uint16_t>(~(kChangeCheckRefs | kChangeBits));
}

}  // namespace

void RecalcSetAutomatic(bool automatic) { St().automatic = automatic; }
bool RecalcIsAutomatic() { return St().automatic; }
void RecalcSetOrder(uint8_t order) {
    St().order = order <= static_cast<uint8_t>(kRecalcRowWise) ? order : static_cast<uint8_t>(kRecalcNatural);
    St().scanResume = false;
    St().resume = 0;
}
uint8_t RecalcGetOrder() { return St().order; }
void RecalcSetIterations(uint16_t count) { St().iterations = count ? count : 1; }
uint16_t RecalcGetIterations() { return St().iterations; }
bool RecalcPending() { return St().pending; }
void RecalcFlagsAdd(uint16_t flags) { St().changeFlags |= flags; }
int RecalcFormulaCount() { return St().count; }
int RecalcLastPassCount() { return St().lastPasses; }
uint64_t RecalcEvaluationCount() { return St().evaluations; }

bool RecalcCircular(CellAddr* where) {
    if (where) *where = St().circularAt;
    return St().circular;
}

void RecalcTaskWake() {
    if (!g_recalcHooks.requestTask) return;
    g_recalcHooks.requestTask(St().automatic && MacroRunning() ? kRecalcTaskForeground : kRecalcTaskIdle);
}

void RecalcRequest() {
    RecalcStateT& st = St();
    if (!st.pending || (MacroRunning() && st.automatic)) {
        if (st.running) {
            st.deferred = true;
        } else {
            st.pending = true;
            RecalcTaskWake();
        }
    } else if (!st.automatic && (ChangedListCount() || (st.changeFlags & kChangeDirty))) {
        RecalcTaskWake();
    }
    if (st.running) st.deferred = true;
}

int RecalcRun(uint16_t flags) {
    RecalcStateT& st = St();
    bool sliced = flags & kRecalcSliced;
    if (!st.running) {
        // A listener may take the recalculation over: it counts as finished.
        if (EventBeforeBit(kEventRecalc) && EventNotify(kEventRecalc)) {
            RecalcDone();
            return 0;
        }
        st.running = true;
        st.passesRun = 0;
        st.pass = 0;
    }
    if (st.deferred) {
        // Cells changed between slices: start the pass again from the head
        // (changed bits are kept until the run ends, so nothing is lost).
        st.deferred = false;
        st.resume = 0;
        st.pass = 0;
        st.scanSheet = 0;
        st.scanResume = false;
    }
    ChangedListFlush();
    if (st.order == kRecalcNatural) {
        if (st.orderRebuild && !st.resume) OrderBuild();
        for (;;) {
            if (RecalcPass(sliced)) return flags ? flags : 1;
            ++st.passesRun;
            if (st.circular && st.pass + 1 < st.iterations) {
                ++st.pass;
                continue;
            }
            break;
        }
    } else {
        if (RecalcScanOrder(sliced)) return flags ? flags : 1;
    }
    RecalcDone();
    if (EventAfterBit(kEventRecalc)) EventNotifyPost(kEventRecalc, 0);
    if (st.deferred) {
        st.deferred = false;
        RecalcRequest();
    }
    return 0;
}

int RecalcSliceStart() {
    RecalcStateT& st = St();
    SliceBegin(kSliceMs);
    if (!st.pending) return 0;
    if (st.automatic) {
        if (RecalcRun(kRecalcSliced)) {
            RecalcTaskWake();
            return 1;
        }
        return 0;
    }
    ChangedListFlush();
    if (st.orderRebuild) OrderBuild();
    RecalcMarkPass();
    return 0;
}

int RecalcForeground() {
    if (!MacroRunning()) {
        if (St().pending) RecalcTaskWake();
        return 0;
    }
    return RecalcSliceStart();
}

int RecalcOrderSlice() {
    if (St().orderRebuild && !St().running) OrderBuild();
    return 0;
}

void RecalcIfNeeded(bool forced) {
    RecalcStateT& st = St();
    if (forced || (st.automatic && st.pending)) {
        if (forced && !st.pending) st.pending = true;
        while (RecalcRun(0)) {
        }
    }
}

void FormulaRecordLink(FarAddr f) {
    RecalcStateT& st = St();
    FormulaRecord* rec = Rec(f);
    rec->prevOrKey = st.tail;
    rec->next = 0;
    if (st.tail) Rec(st.tail)->next = f;
    else st.head = f;
    st.tail = f;
    ++st.count;
}

void FormulaRecordUnlink(FarAddr f) {
    RecalcStateT& st = St();
    FormulaRecord* rec = Rec(f);
    if (st.resume == f) st.resume = rec->next;
    FarAddr prev = rec->prevOrKey, next = rec->next;
    if (prev) Rec(prev)->next = next;
    else if (st.head == f) st.head = next;
    if (next) Rec(next)->prevOrKey = prev;
    else if (st.tail == f) st.tail = prev;
    rec->next = rec->prevOrKey = 0;
    --st.count;
}

void RecalcOrderRequest(uint16_t flags) {
    if (flags & 1) {
        St().orderRebuild = true;
        if (g_recalcHooks.requestTask) g_recalcHooks.requestTask(kRecalcTaskOrder);
    }
}

void FormulaMarkDirty(FarAddr f) {
    if (!f) return;
    Rec(f)->flags |= kFormulaDirty;
    St().changeFlags |= kChangeDirty;
}

void FormulaMarkAllDirty() {
    for (FarAddr f = St().head; f; f = Rec(f)->next) Rec(f)->flags |= kFormulaDirty;
    St().changeFlags |= kChangeDirty;
}

void FormulasMarkFlagged() {
    for (FarAddr f = St().head; f; f = Rec(f)->next)
        if (Rec(f)->flags & kFormulaClock) Rec(f)->flags |= kFormulaDirty;
    St().changeFlags |= kChangeDirty;
}

void FormulaMarkDirtyAt(CellAddr a) {
    CellRef r = CellRefGet(a);
    if (CellRefType(r) == kCellTypeFormula) {
        FormulaMarkDirty(r);
        Rec(r)->flags |= kFormulaPropagate;
    }
}

bool FormulaEvaluateNow(FarAddr f) {
    bool changed = EvaluateStore(f);
    if (changed) CellMarkChanged(Rec(f)->addr);
    return changed;
}

void RecalcStateReset() {
    RecalcStateT& st = St();
    bool automatic = st.automatic;
    uint8_t order = st.order;
    uint16_t iterations = st.iterations;
    st = RecalcStateT{};
    st.automatic = automatic;
    st.order = order;
    st.iterations = iterations;
    ChangedListFlush();
    ChangedBitsClearAll();
}
