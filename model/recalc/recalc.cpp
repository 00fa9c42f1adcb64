#include "model/recalc/recalc.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/slice.h"
#include "model/cells/store.h"
#include "model/recalc/depindex.h"
#include "model/recalc/watch.h"
#include "base/bytecode.h"

RecalcHooks g_recalcHooks;

namespace {

constexpr uint16_t kEventRecalc = 306;

// The rebuild's first-dependant links: for a visited record, the formula
// that reached it; once placed, the first formula placed after it that
// reads it. Only records with kFormulaHasDependant have one, and only
// while their first dependant is not placed yet do they need an entry
// here (after that, which formula it is no longer matters); so a sheet
// whose formulas read no formulas never touches the table, and a long
// chain keeps few entries. Open addressing over far addresses (never 0),
// 8 bytes a slot; the table lives only while the rebuild runs.
class DependantTable {
public:
    FarAddr Get(FarAddr f) const {
        if (slots_.empty()) return 0;
        for (size_t i = Hash(f);; i = (i + 1) & mask_) {
            if (slots_[i].key == f) return slots_[i].value;
            if (!slots_[i].key) return 0;
        }
    }
    void Set(FarAddr f, FarAddr value) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Hash(f);
        while (slots_[i].key && slots_[i].key != f) i = (i + 1) & mask_;
        if (!slots_[i].key) ++used_;
        slots_[i] = {f, value};
    }
    void Erase(FarAddr f) {
        if (slots_.empty()) return;
        size_t i = Hash(f);
        for (; slots_[i].key != f; i = (i + 1) & mask_)
            if (!slots_[i].key) return;
        // Entries behind the hole move into it when their home slot lies
        // at or before it, so that every probe still finds them.
        for (size_t j = i;;) {
            j = (j + 1) & mask_;
            if (!slots_[j].key) break;
            if (((j - Hash(slots_[j].key)) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {0, 0};
        --used_;
    }
    void Clear() {
        std::vector<Slot>().swap(slots_);
        used_ = 0;
        mask_ = 0;
    }

private:
    struct Slot {
        FarAddr key;
        FarAddr value;
    };
    size_t Hash(FarAddr f) const { return (static_cast<size_t>(f) * 0x9E3779B1u >> 7) & mask_; }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0});
        mask_ = slots_.size() - 1;
        used_ = 0;
        for (const Slot& o : old)
            if (o.key) Set(o.key, o.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;
};

struct OrderBuildState {
    bool active = false;
    // The old chain, taken from its head: the records not expanded yet,
    // still linked through their own fields (a record leaves it when its
    // expansion starts, so the rebuild needs no list of its own).
    FarAddr oldHead = 0;
    FarAddr oldTail = 0;
    std::vector<FarAddr> front;  // records moved to the head of the old chain
    std::vector<FarAddr> kids;   // scratch
    FarAddr newHead = 0;
    FarAddr newTail = 0;
    uint32_t lastKey = 1;
    uint32_t step = 1;
    DependantTable dependants;
};

// The chain's records in chain order, beside the chain. A sheet filled row
// by row lays its records out in the heap in chain order, and the walk's
// reads stream; when the order rebuild interleaves formulas from all over
// the heap (readers placed after what they read), every step of the walk
// waits for the record it has just learnt the address of. The array lets
// the walk fetch records a few steps ahead. It is only a hint: the walk
// still follows the records' own links, and drops the array the moment an
// entry differs from the record it has reached.
struct WalkOrder {
    std::vector<FarAddr> records;
    bool valid = false;
    // Chain edits since the program started: a walk that saw none while it
    // ran may keep what it learnt.
    uint64_t edits = 0;
};

struct RecalcState {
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
    FarAddr firstVolatile = 0;
    // Evaluate-and-pass-on for every evaluated formula in the next pass
    // (after a rebuild, or a formula evaluated out of turn).
    bool propagate = false;
    // A formula left the chain since the order was built: until the next
    // rebuild every changed formula passes its change on through its
    // changed bit.
    bool depsStale = false;
    bool resumeForced = false;
    FarAddr markResume = 0;  // where an interrupted manual marking goes on
    // Records marked dirty one by one since the last whole pass; when they
    // were marked wholesale (or too many), only a walk of the chain finds
    // them all.
    std::vector<FarAddr> dirty;
    bool dirtyUntracked = true;
    // Every record of the chain counts as dirty: marking them one by one is
    // left to the walk that evaluates them, so a full recalculation reads
    // each record once and writes only the values that changed.
    bool allDirty = false;
    OrderBuildState build;
    WalkOrder walk;
};

constexpr size_t kDirtyListMax = 4096;

// A plain global: the walk asks for it once per formula and should not pay
// for a guarded local.
RecalcState gRecalc;
inline RecalcState& St() { return gRecalc; }

inline FormulaRecord* Rec(FarAddr f) { return reinterpret_cast<FormulaRecord*>(CellFarPtr(f)); }

static_assert(offsetof(FormulaRecord, value) == kFormulaValueOffset, "the evaluator reads values there");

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
    if (ta == 1) {
        // Two words instead of a 10-byte memcmp: this runs once per evaluated
        // formula, and the library call dominated a full recalculation.
        uint64_t lo_a, lo_b;
        uint16_t hi_a, hi_b;
        std::memcpy(&lo_a, a, 8);
        std::memcpy(&lo_b, b, 8);
        std::memcpy(&hi_a, a + 8, 2);
        std::memcpy(&hi_b, b + 8, 2);
        return lo_a == lo_b && hi_a == hi_b;
    }
    if (ta == kFormulaValueText) {
        const char* sa = reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(a)));
        const char* sb = reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(b)));
        return sa && sb && std::strcmp(sa, sb) == 0;
    }
    return true;
}

// Evaluates a formula and stores its value; true when the value changed.
// Inlined into the walk, which runs it once per formula.
inline __attribute__((always_inline)) bool EvaluateStore(FarAddr f) {
    RecalcState& st = St();
    FormulaRecord* rec = Rec(f);
    if ((rec->flags & (kFormulaDirty | kFormulaVolatile)) == kFormulaDirty)
        rec->flags &= static_cast<uint8_t>(~kFormulaDirty);
    ++st.evaluations;
    EvalSetCurrentCell(rec->addr);
    uint8_t v[10];
    int depth;
    if (FormulaEvalNumber(rec->code, rec->CodeLength(), v)) {
        // Plain arithmetic on numbers: evaluated without the value stack.
    } else if (depth = ValDepth(), FormulaEval(rec->code, rec->CodeLength()), ValDepth() != depth + 1) {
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
            // A closed linked file's range holds none of the program's cells
            // (refused): its changes come as the node's change mark.
            RangeRecord r;
            if (RefNodeToRange(node, &r, kResolveNoLinked) == kErrOk && ChangedRangeTest(r.start, r.end)) return true;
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

void KeepStillDirty() {
    std::vector<FarAddr>& d = St().dirty;
    d.erase(std::remove_if(d.begin(), d.end(), [](FarAddr f) { return !(Rec(f)->flags & kFormulaDirty); }), d.end());
}

void DirtyUntracked() {
    RecalcState& st = St();
    st.dirtyUntracked = true;
    st.dirty.clear();
}

void MaterializeAllDirty();

// The chain's links changed: the walk order no longer matches it.
void ChainEdited() {
    WalkOrder& w = St().walk;
    ++w.edits;
    if (!w.valid && w.records.empty()) return;
    w.valid = false;
    std::vector<FarAddr>().swap(w.records);
}

// How far ahead the walk fetches records: a few memory latencies' worth of
// evaluations.
constexpr size_t kWalkAhead = 16;
// Below this many formulas the chain stays in the caches anyway.
constexpr size_t kWalkOrderMin = 4096;

// Whether the step from one record to the next one of the chain reads on
// in the heap (where the processor fetches ahead unasked).
inline bool NearStep(FarAddr from, FarAddr to) { return to - from + 256u <= 512u; }

inline void FetchAhead(FarAddr f) {
    const uint8_t* p = CellFarPtr(f);
    __builtin_prefetch(p);
    __builtin_prefetch(p + kFormulaRecordBytes + 16);  // a record may span two lines
}

// Records the chain in the walk order when its steps jump about the heap.
void WalkOrderLearn(size_t steps, size_t farSteps) {
    RecalcState& st = St();
    WalkOrder& w = st.walk;
    if (steps < kWalkOrderMin || farSteps * 4 < steps) return;
    w.records.clear();
    w.records.reserve(static_cast<size_t>(st.count));
    for (FarAddr f = st.head; f; f = Rec(f)->next) w.records.push_back(f);
    w.valid = true;
}

// One walk of the chain: 0 done, 1 the slice ran out (resume kept).
int RecalcPass(bool sliced) {
    RecalcState& st = St();
    // A walk that may stop part way marks every record first.
    if (st.allDirty && (sliced || st.resume)) MaterializeAllDirty();
    FarAddr f;
    bool forced = false;
    if (st.resume) {
        f = st.resume;
        forced = st.resumeForced;
    } else if ((st.changeFlags & (kChangeDirty | kChangeCheckRefs)) || st.circular || st.propagate) {
        f = st.head;
        // The walk from the head meets every dirty record; what is marked
        // wholesale from now on makes the list incomplete again.
        st.dirtyUntracked = false;
    } else {
        f = st.firstVolatile;  // only volatile formulas can need work
    }
    st.resume = 0;
    st.resumeForced = false;
    // A walk from the head follows the walk order while it matches; one
    // without an order counts how often the chain jumps in the heap.
    WalkOrder& w = st.walk;
    const bool fromHead = f && f == st.head;
    const uint64_t editsBefore = w.edits;
    const FarAddr* order = fromHead && w.valid ? w.records.data() : nullptr;
    const FarAddr* orderEnd = order ? order + w.records.size() : nullptr;
    size_t steps = 0, farSteps = 0;
    while (f) {
        FormulaRecord* rec = Rec(f);
        FarAddr next = rec->next;
        if (order) {
            if (order < orderEnd && *order == f) {
                if (orderEnd - order > static_cast<ptrdiff_t>(kWalkAhead)) FetchAhead(order[kWalkAhead]);
                ++order;
            } else {
                order = nullptr;
            }
        } else {
            ++steps;
            if (next && !NearStep(f, next)) ++farSteps;
        }
        bool check = (st.changeFlags & kChangeCheckRefs) || st.circular;
        bool forceNext = false;
        if (forced || st.allDirty || (rec->flags & (kFormulaDirty | kFormulaVolatile)) || (check && RefsChanged(rec))) {
            bool changed = EvaluateStore(f);
            rec = Rec(f);
            if (changed || (rec->flags & kFormulaReportAlways) || st.propagate) {
                // Formulas reading this one are found through its changed
                // bit; a record chained behind it is evaluated directly.
                bool referenced = st.circular || st.orderRebuild || st.depsStale ||
                                  (rec->flags & (kFormulaPropagate | kFormulaChained));
                if (changed || (rec->flags & kFormulaReportAlways)) CellMarkChanged(rec->addr);
                if (referenced) {
                    ChangedBitSet(rec->addr);
                    st.changeFlags |= kChangeCheckRefs | kChangeBits;
                }
                forceNext = (rec->flags & kFormulaChained) != 0;
            }
        }
        forced = forceNext;
        f = next;
        if (sliced && f && SliceOver()) {
            st.resume = f;
            st.resumeForced = forced;
            // The records ahead may be dirty without being listed.
            st.dirtyUntracked = true;
            return 1;
        }
    }
    if (fromHead && !w.valid && w.edits == editsBefore) WalkOrderLearn(steps, farSteps);
    st.changeFlags &= static_cast<uint16_t>(~kChangeDirty);
    st.propagate = false;
    st.allDirty = false;
    KeepStillDirty();
    // A cycle may leave records behind the walk dirty.
    if (st.circular) st.dirtyUntracked = true;
    return 0;
}

// ---- small changes ----
//
// When few cells changed, the formulas they can reach are found through
// the readers index instead of walking the chain: a depth-first search
// from the dirty records and the readers of the changed cells along
// "is read by", whose finishing order reversed puts every formula after
// the formulas it reads, as the natural order does. Each is then treated
// as the walk treats it: evaluated when dirty or when something it reads
// changed. The search gives up, having changed nothing, when it meets a
// cycle or reaches too many formulas; the walk then does the work.

struct AffectedScratch {
    struct Frame {
        FarAddr f;
        uint32_t begin, next, end;  // its readers: kids[begin .. end)
    };
    std::vector<Frame> stack;
    std::vector<FarAddr> kids;
    std::vector<FarAddr> seen;
    std::vector<FarAddr> finished;
    std::vector<FarAddr> seeds;
    // The seeds of the last search given up, and the index it searched: the
    // same change made again (a value typed over and over at the start of a
    // long chain) reaches as far again, and goes to the walk at once.
    std::vector<FarAddr> gaveUp;
    uint64_t gaveUpIndex = 0;
};

AffectedScratch& Scratch() {
    static AffectedScratch s;
    return s;
}

// Range operands are tested against every changed cell, so a sheet full
// of them is left to the walk.
constexpr size_t kRangedMax = 256;

void ReadersOf(CellAddr a, std::vector<FarAddr>* out) {
    const FarAddr* first;
    size_t n;
    ReadersIndexStretch(a, &first, &n);
    for (size_t i = 0; i < n; ++i)
        if (first[i] && FormulaReadsCell(Rec(first[i]), a)) out->push_back(first[i]);
    for (FarAddr r : ReadersIndexRanged())
        if (r && FormulaRangeHolds(Rec(r), a)) out->push_back(r);
}

// Readers-after-read order of what the seeds reach; false on a cycle or
// when more than `cap` formulas are reached. Marks are cleared either way.
bool AffectedOrder(size_t cap) {
    AffectedScratch& x = Scratch();
    x.stack.clear();
    x.kids.clear();
    x.seen.clear();
    x.finished.clear();
    auto discover = [&](FarAddr f) {
        FormulaRecord* r = Rec(f);
        r->lenBits |= kOrdVisited;
        x.seen.push_back(f);
        uint32_t begin = static_cast<uint32_t>(x.kids.size());
        ReadersOf(r->addr, &x.kids);
        x.stack.push_back({f, begin, begin, static_cast<uint32_t>(x.kids.size())});
    };
    bool ok = true;
    for (size_t i = 0; ok && i < x.seeds.size(); ++i) {
        if (Rec(x.seeds[i])->lenBits & kOrdVisited) continue;
        if (x.seen.size() >= cap) {
            ok = false;
            break;
        }
        discover(x.seeds[i]);
        while (ok && !x.stack.empty()) {
            AffectedScratch::Frame& top = x.stack.back();
            if (top.next == top.end) {
                FarAddr f = top.f;
                x.kids.resize(top.begin);
                Rec(f)->lenBits |= kOrdPlaced;
                x.finished.push_back(f);
                x.stack.pop_back();
                continue;
            }
            FarAddr k = x.kids[top.next++];
            uint16_t bits = Rec(k)->lenBits;
            if (bits & kOrdPlaced) continue;
            if (bits & kOrdVisited) ok = false;  // still open: a cycle
            else if (x.seen.size() >= cap) ok = false;
            else discover(k);
        }
    }
    for (FarAddr f : x.seen) Rec(f)->lenBits &= 0x0FFF;
    return ok;
}

// True when done; false when not attempted or given up (nothing changed).
bool RecalcAffectedPass() {
    RecalcState& st = St();
    if (st.order != kRecalcNatural || st.build.active || st.orderRebuild || st.circular || st.propagate ||
        st.resume || st.firstVolatile || st.dirtyUntracked || st.allDirty)
        return false;
    const CellAddr* changed;
    int nChanged = ChangedBitsLogged(&changed);
    if (nChanged < 0) return false;
    if (!ReadersIndexReady()) ReadersIndexBuild(st.head, static_cast<size_t>(st.count));
    const std::vector<FarAddr>& ranged = ReadersIndexRanged();
    if (ranged.size() > kRangedMax) return false;

    AffectedScratch& x = Scratch();
    x.seeds.clear();
    for (FarAddr f : st.dirty)
        if (Rec(f)->flags & kFormulaDirty) x.seeds.push_back(f);
    // Whether references are checked is decided per formula below, as the
    // walk decides it; the readers of every changed cell are reached.
    for (int i = 0; i < nChanged; ++i) {
        const FarAddr* first;
        size_t n;
        ReadersIndexStretch(changed[i], &first, &n);
        for (size_t j = 0; j < n; ++j)
            if (first[j] && FormulaReadsCell(Rec(first[j]), changed[i])) x.seeds.push_back(first[j]);
    }
    // Changed range nodes and changed cells inside ranges.
    for (FarAddr r : ranged)
        if (r && RefsChanged(Rec(r))) x.seeds.push_back(r);
    if (!x.gaveUp.empty() && x.gaveUpIndex == ReadersIndexGeneration() && x.gaveUp == x.seeds) return false;
    // Giving up costs a fraction of the walk that follows.
    if (!AffectedOrder(64 + static_cast<size_t>(st.count) / 256)) {
        x.gaveUp = x.seeds;
        x.gaveUpIndex = ReadersIndexGeneration();
        return false;
    }
    x.gaveUp.clear();

    for (size_t i = x.finished.size(); i-- > 0;) {
        FarAddr f = x.finished[i];
        FormulaRecord* rec = Rec(f);
        bool check = (st.changeFlags & kChangeCheckRefs) != 0;
        if (!(rec->flags & kFormulaDirty) && !(check && RefsChanged(rec))) continue;
        bool changed = EvaluateStore(f);
        rec = Rec(f);
        if (!changed && !(rec->flags & kFormulaReportAlways)) continue;
        CellMarkChanged(rec->addr);
        bool referenced = st.depsStale || (rec->flags & (kFormulaPropagate | kFormulaChained));
        if (referenced) {
            ChangedBitSet(rec->addr);
            st.changeFlags |= kChangeCheckRefs | kChangeBits;
        }
        // The record chained behind it reads it, so it comes later here.
        if ((rec->flags & kFormulaChained) && rec->next) FormulaMarkDirty(rec->next);
    }
    st.changeFlags &= static_cast<uint16_t>(~kChangeDirty);
    KeepStillDirty();
    return true;
}

// The formulas a record refers to, in code order: the formula of every
// referenced cell and every formula inside a referenced range.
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
            if (RefNodeToRange(CodeGetU32(p + 1), &range, kResolveNoLinked) == kErrOk) {
                RangeForEachStored(range.start, range.end, kFilterFormulas,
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

// ---- natural order rebuild ----
//
// Records are taken from the head of the old chain. Expanding a record
// moves the formulas it refers to to the head, so they are expanded and
// placed first. Placing gives every record an order key: appended records
// leave step - 1 free keys behind them, so a record whose only chained
// predecessor is P can be put right after P (P then evaluates it whenever
// P itself is evaluated, flag 0x80). While the rebuild runs, field 3 of a
// record holds its key once placed; while it is expanded, the placed
// formula with the highest key that it refers to; and before that, its
// predecessor in the old chain, which the records not reached yet keep.

inline uint32_t Key(FarAddr f) { return Rec(f)->prevOrKey; }

// What DependantOf answers for a first dependant that is placed already:
// it then only matters that there is one, and that it is no record being
// expanded or placed now.
constexpr FarAddr kDependantPlaced = 1;

inline FarAddr DependantOf(FarAddr f) {
    if (!(Rec(f)->flags & kFormulaHasDependant)) return 0;
    DependantTable& t = St().build.dependants;
    FarAddr d = t.Get(f);
    if (d && (Rec(d)->lenBits & kOrdPlaced)) {
        t.Erase(f);
        d = 0;
    }
    return d ? d : kDependantPlaced;
}
// d: the record's first dependant, 0 none, kDependantPlaced one that is
// placed (or is being placed now).
void DependantSet(FarAddr f, FarAddr d) {
    FormulaRecord* r = Rec(f);
    DependantTable& t = St().build.dependants;
    if (r->flags & kFormulaHasDependant) t.Erase(f);
    if (d) r->flags |= kFormulaHasDependant;
    else r->flags &= static_cast<uint8_t>(~kFormulaHasDependant);
    if (d > kDependantPlaced) t.Set(f, d);
}
inline bool Placed(const FormulaRecord* r) { return (r->lenBits & kOrdPlaced) != 0; }
inline bool InOldChain(const FormulaRecord* r) { return (r->lenBits & (kOrdExpanding | kOrdPlaced)) == 0; }

void OldChainAppend(FarAddr f) {
    OrderBuildState& b = St().build;
    FormulaRecord* r = Rec(f);
    r->prevOrKey = b.oldTail;
    r->next = 0;
    if (b.oldTail) Rec(b.oldTail)->next = f;
    else b.oldHead = f;
    b.oldTail = f;
}

// Takes a record out of the old chain before its link fields get the
// rebuild's meanings.
void OldChainRemove(FarAddr f) {
    OrderBuildState& b = St().build;
    FormulaRecord* r = Rec(f);
    FarAddr prev = r->prevOrKey, next = r->next;
    if (prev) Rec(prev)->next = next;
    else b.oldHead = next;
    if (next) Rec(next)->prevOrKey = prev;
    else b.oldTail = prev;
    r->prevOrKey = 0;
    r->next = 0;
}

void BuildAppend(FarAddr f) {
    OrderBuildState& b = St().build;
    FormulaRecord* r = Rec(f);
    b.lastKey += b.step;
    r->prevOrKey = b.lastKey;
    r->next = 0;
    if (b.newTail) Rec(b.newTail)->next = f;
    else b.newHead = f;
    b.newTail = f;
}

void BuildInsertAfter(FarAddr p, FarAddr f) {
    OrderBuildState& b = St().build;
    FormulaRecord* pr = Rec(p);
    FormulaRecord* r = Rec(f);
    pr->flags |= kFormulaChained;
    r->prevOrKey = pr->prevOrKey + 1;
    r->next = pr->next;
    pr->next = f;
    if (b.newTail == p) b.newTail = f;
}

// The placed formula with the highest key among those a record refers to
// (recomputed when the record missed some while it waited).
FarAddr BestPlacedRef(FarAddr f) {
    std::vector<FarAddr>& kids = St().build.kids;
    ChildrenOf(Rec(f), &kids);
    FarAddr best = 0;
    for (FarAddr k : kids)
        if (k != f && Placed(Rec(k)) && (!best || Key(k) > Key(best))) best = k;
    return best;
}

void BuildPlace(FarAddr f) {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    FormulaRecord* r = Rec(f);
    FarAddr p = r->prevOrKey;
    if (r->lenBits & kOrdReferredAgain) {
        p = BestPlacedRef(f);
        r = Rec(f);
    }
    // A key with no free key behind it cannot take an inserted record.
    auto roomAfter = [&](FarAddr q) { return b.step > 1 && Key(q) % b.step != 0; };
    if (!b.newHead || !p) {
        BuildAppend(f);
    } else {
        FormulaRecord* pr = Rec(p);
        FarAddr first = DependantOf(p);
        if (!first) {
            DependantSet(p, kDependantPlaced);  // f, placed below
            BuildAppend(f);
        } else if (first == f) {
            if ((pr->flags & kFormulaChained) || !roomAfter(p)) {
                DependantSet(p, kDependantPlaced);
                BuildAppend(f);
            } else {
                DependantSet(p, 0);
                BuildInsertAfter(p, f);
            }
        } else if ((pr->flags & kFormulaChained) || !roomAfter(p)) {
            pr->flags |= kFormulaPropagate;
            BuildAppend(f);
        } else {
            // P keeps its propagate flag: other formulas that read it may
            // sit elsewhere in the chain.
            BuildInsertAfter(p, f);
        }
    }
    r = Rec(f);
    r->lenBits = static_cast<uint16_t>((r->lenBits & 0x0FFF) | kOrdVisited | kOrdPlaced);
    // The formula that visited this one learns it as a predecessor.
    FarAddr referrer = DependantOf(f);
    if (referrer > kDependantPlaced && referrer != f) {
        FormulaRecord* rr = Rec(referrer);
        if ((rr->lenBits & kOrdExpanding) && !Placed(rr) && (!rr->prevOrKey || Key(rr->prevOrKey) < Key(f)))
            rr->prevOrKey = f;
    }
}

void BuildExpand(FarAddr f) {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    OldChainRemove(f);
    FormulaRecord* r = Rec(f);
    r->lenBits |= kOrdVisited | kOrdExpanding;
    std::vector<FarAddr> kids;
    kids.swap(b.kids);
    ChildrenOf(r, &kids);
    for (FarAddr k : kids) {
        FormulaRecord* kr = Rec(k);
        r = Rec(f);
        if (k == f) {
            // A formula reading its own cell closes a cycle on itself. It is
            // not placed before the rest of its references are expanded,
            // and is no predecessor of itself.
            if (!st.circular) st.circularAt = r->addr;
            st.circular = true;
            r->flags |= kFormulaDirty | kFormulaPropagate;
            st.changeFlags |= kChangeDirty;
            DirtyUntracked();
            continue;
        }
        if (Placed(kr)) {
            if (DependantOf(k) != f) kr->lenBits |= kOrdReferredAgain, kr->flags |= kFormulaPropagate;
            if (!r->prevOrKey || Key(k) > Key(r->prevOrKey)) r->prevOrKey = k;
        } else if (kr->lenBits & kOrdExpanding) {
            // Still being expanded: the reference closes a cycle.
            if (!st.circular) st.circularAt = kr->addr;
            st.circular = true;
            kr->flags |= kFormulaDirty | kFormulaPropagate;
            st.changeFlags |= kChangeDirty;
            DirtyUntracked();
            BuildPlace(k);
            r = Rec(f);
            if (!r->prevOrKey || Key(k) > Key(r->prevOrKey)) r->prevOrKey = k;
        } else if (kr->lenBits & kOrdVisited) {
            // Waiting to be expanded for another referrer: it is read from
            // several places, and must be placed before this one too.
            if (DependantOf(k) != f) {
                kr->lenBits |= kOrdReferredAgain;
                kr->flags |= kFormulaPropagate;
                r->lenBits |= kOrdReferredAgain;
            }
            b.front.push_back(k);
        } else {
            kr->lenBits |= kOrdVisited;
            DependantSet(k, f);
            b.front.push_back(k);
        }
    }
    kids.swap(b.kids);
}

void BuildStart() {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    ReadersIndexDrop();  // codes and cells may have moved since it was built
    ChainEdited();
    st.orderRebuild = false;
    st.circular = false;
    st.circularAt = kAddrNone;
    b.front.clear();
    b.dependants.Clear();
    // The chain itself becomes the old chain: its prev and next links stay.
    uint32_t n = 1;
    FarAddr prev = 0;
    for (FarAddr f = st.head; f; f = Rec(f)->next) {
        FormulaRecord* r = Rec(f);
        r->lenBits &= 0x0FFF;
        r->flags &= static_cast<uint8_t>(~(kFormulaChained | kFormulaPropagate | kFormulaHasDependant));
        if (st.allDirty) r->flags |= kFormulaDirty;
        r->prevOrKey = prev;
        prev = f;
        ++n;
    }
    b.oldHead = st.head;
    b.oldTail = prev;
    st.allDirty = false;
    b.step = 1;
    while (static_cast<uint64_t>(b.step) * 2 * n < 16777215u) b.step *= 2;
    b.lastKey = 1;
    b.newHead = b.newTail = 0;
    b.active = true;
    st.head = st.tail = 0;
    st.resume = 0;
    st.markResume = 0;  // marking starts again on the new chain
}

// Links the new chain (prev pointers from the keys' place) and ends the
// rebuild.
void BuildFinish() {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    ChainEdited();
    st.head = b.newHead;
    st.tail = 0;
    // The first volatile formula in chain order: a record inserted after
    // its predecessor may come before volatile records placed ahead of it.
    st.firstVolatile = 0;
    for (FarAddr f = st.head; f; f = Rec(f)->next) {
        FormulaRecord* r = Rec(f);
        r->lenBits &= 0x0FFF;
        // A formula that keeps a first dependant is read by a formula that
        // is not chained behind it. When the record behind it reads it all
        // the same (a chain entered top down), it is evaluated with it, as
        // an inserted one is; otherwise its changed bit tells the reader.
        if (r->flags & kFormulaHasDependant) {
            r->flags &= static_cast<uint8_t>(~kFormulaHasDependant);
            if (r->next && !(r->flags & kFormulaChained) && FormulaReadsCell(Rec(r->next), r->addr))
                r->flags |= kFormulaChained;
            else
                r->flags |= kFormulaPropagate;
        }
        r->prevOrKey = st.tail;
        if ((r->flags & kFormulaVolatile) && !st.firstVolatile) st.firstVolatile = f;
        st.tail = f;
    }
    b.active = false;
    b.oldHead = b.oldTail = 0;
    b.front.clear();
    b.dependants.Clear();
    st.propagate = true;
    if (g_recalcHooks.requestTask) g_recalcHooks.requestTask(kTaskScreenUpdate);
}

// Runs the rebuild (started when requested); true when it is complete.
bool BuildRun(bool sliced) {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    if (!b.active) {
        if (!st.orderRebuild) return true;
        BuildStart();
    }
    for (;;) {
        FarAddr f;
        if (!b.front.empty()) {
            f = b.front.back();
        } else {
            // Every record the front held is placed by now, so the old
            // chain's head is a record nobody has reached yet.
            if (!b.oldHead) break;
            f = b.oldHead;
            b.front.push_back(f);
        }
        FormulaRecord* r = Rec(f);
        if (Placed(r)) {
            b.front.pop_back();
            continue;
        }
        if (!(r->lenBits & kOrdExpanding)) {
            BuildExpand(f);
            continue;
        }
        b.front.pop_back();
        BuildPlace(f);
        if (sliced && SliceOver()) return false;
    }
    st.depsStale = false;
    BuildFinish();
    return true;
}

// Ends a rebuild in progress at once: the records not placed yet follow
// the placed ones, and a new rebuild is requested. `skip` leaves the chain.
void BuildAbandon(FarAddr skip) {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    if (!b.active) return;
    if (skip && InOldChain(Rec(skip))) OldChainRemove(skip);
    auto take = [&](FarAddr f) {
        if (f == skip || Placed(Rec(f))) return;
        if (InOldChain(Rec(f))) OldChainRemove(f);
        Rec(f)->lenBits |= kOrdPlaced;
        BuildAppend(f);
    };
    for (size_t i = b.front.size(); i-- > 0;) take(b.front[i]);
    while (b.oldHead) take(b.oldHead);
    BuildFinish();
    st.orderRebuild = true;
}

// Calls fn for every record, also while a rebuild runs (a record may then
// be seen twice).
template <typename Fn>
void ForEachRecord(Fn fn) {
    RecalcState& st = St();
    OrderBuildState& b = st.build;
    if (!b.active) {
        for (FarAddr f = st.head; f; f = Rec(f)->next) fn(f);
        return;
    }
    for (FarAddr f = b.newHead; f; f = Rec(f)->next) fn(f);
    for (FarAddr f : b.front)
        if (!Placed(Rec(f))) fn(f);
    for (FarAddr f = b.oldHead; f; f = Rec(f)->next) fn(f);
}

void MaterializeAllDirty() {
    RecalcState& st = St();
    if (!st.allDirty) return;
    st.allDirty = false;
    ForEachRecord([](FarAddr f) { Rec(f)->flags |= kFormulaDirty; });
}

int ScanCallback(void*, CellAddr, CellRef ref) {
    bool changed = EvaluateStore(ref);
    AfterEvaluation(ref, changed);
    return 0;
}

// Column-wise and row-wise orders: every formula, in store order.
int RecalcScanOrder(bool sliced) {
    RecalcState& st = St();
    MaterializeAllDirty();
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
    RecalcState& st = St();
    MaterializeAllDirty();  // a refused recalculation leaves them dirty
    st.pending = false;
    st.running = false;
    st.lastPasses = st.passesRun;
    st.passesRun = 0;
    st.pass = 0;
    st.scanSheet = 0;
    st.scanResume = false;
    st.resume = 0;
    st.resumeForced = false;
    st.propagate = false;
    ChangedBitsClearAll();
    // Nodes marked changed have been looked at by every formula now.
    if (st.changeFlags & (kChangeFileNodes | kChangeGlobalNodes | kChangeNames))
        RefNodeClearChangeMarks(st.changeFlags & kChangeFileNodes, st.changeFlags & kChangeGlobalNodes,
                                st.changeFlags & kChangeNames);
    st.changeFlags = 0;
    if (g_recalcHooks.requestTask) g_recalcHooks.requestTask(kTaskScreenUpdate);
}

// Manual mode: mark what would be recalculated, evaluate nothing. Sliced
// marking looks at the clock every 50 formulas: 1 when it stopped early
// (the place is kept), 0 when done.
int RecalcMarkPass(bool sliced) {
    RecalcState& st = St();
    MaterializeAllDirty();
    FarAddr f = st.markResume ? st.markResume : st.head;
    st.markResume = 0;
    int n = 0;
    for (; f; f = Rec(f)->next) {
        FormulaRecord* rec = Rec(f);
        if (RefsChanged(rec)) {
            rec->flags |= kFormulaDirty;
            st.changeFlags |= kChangeDirty;
            st.dirtyUntracked = true;
        }
        if (sliced && ++n % 50 == 0 && Rec(f)->next && SliceOver()) {
            st.markResume = Rec(f)->next;
            return 1;
        }
    }
    ChangedBitsClearAll();
    st.changeFlags &= static_cast<uint16_t>(~(kChangeCheckRefs | kChangeBits));
    return 0;
}

}  // namespace

void RecalcMarkChanged() {
    ReadersIndexDrop();  // after copies and moves, which rewrite codes
    ChangedListFlush();
    St().markResume = 0;  // a whole pass from the head
    RecalcMarkPass(false);
}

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
uint8_t FormulaFlagsOf(const FormulaRecord* rec) {
    return St().allDirty ? static_cast<uint8_t>(rec->flags | kFormulaDirty) : rec->flags;
}
int RecalcLastPassCount() { return St().lastPasses; }
uint64_t RecalcEvaluationCount() { return St().evaluations; }

int RecalcChainCells(CellAddr* out, int max) {
    RecalcState& st = St();
    if (st.build.active) return -1;
    int n = 0;
    for (FarAddr f = st.head; f; f = Rec(f)->next, ++n)
        if (n < max) out[n] = Rec(f)->addr;
    return n;
}

int RecalcWalkOrderCells(CellAddr* out, int max) {
    const WalkOrder& w = St().walk;
    if (!w.valid) return -1;
    int n = 0;
    for (FarAddr f : w.records) {
        if (n < max) out[n] = Rec(f)->addr;
        ++n;
    }
    return n;
}

bool RecalcCircular(CellAddr* where) {
    if (where) *where = St().circularAt;
    return St().circular;
}

void RecalcTaskWake() {
    if (!g_recalcHooks.requestTask) return;
    g_recalcHooks.requestTask(St().automatic && MacroRunning() ? kRecalcTaskForeground : kRecalcTaskIdle);
}

void RecalcRequest() {
    RecalcState& st = St();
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
    // Manual marking stopped part way goes on from the head: formulas it
    // has passed may read what changed now.
    st.markResume = 0;
}

int RecalcRun(uint16_t flags) {
    RecalcState& st = St();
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
    // Watched ranges note their changed cells before the passes clear them.
    RangeWatchWalk(false);
    if (st.order == kRecalcNatural) {
        if ((st.build.active || st.orderRebuild) && !st.resume) {
            if (!BuildRun(sliced)) return flags ? flags : 1;
        }
        if (RecalcAffectedPass()) {
            ++st.passesRun;
        } else {
            for (;;) {
                if (RecalcPass(sliced)) return flags ? flags : 1;
                ++st.passesRun;
                if (st.circular && st.pass + 1 < st.iterations) {
                    ++st.pass;
                    continue;
                }
                break;
            }
        }
    } else {
        if (RecalcScanOrder(sliced)) return flags ? flags : 1;
    }
    RecalcDone();
    RangeWatchWalk(true);
    if (EventAfterBit(kEventRecalc)) EventNotifyPost(kEventRecalc, 0);
    if (st.deferred) {
        st.deferred = false;
        RecalcRequest();
    }
    return 0;
}

int RecalcSliceStart() {
    RecalcState& st = St();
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
    if (!st.markResume) BuildRun(false);
    if (RecalcMarkPass(true)) {
        RecalcTaskWake();
        return 1;
    }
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
    RecalcState& st = St();
    if (st.running || (!st.orderRebuild && !st.build.active)) return 0;
    SliceBegin(kSliceMs);
    if (BuildRun(true)) return 0;
    if (g_recalcHooks.requestTask) g_recalcHooks.requestTask(kRecalcTaskOrder);
    return 1;
}

void RecalcIfNeeded(bool forced) {
    RecalcState& st = St();
    if (forced || (st.automatic && st.pending)) {
        if (forced && !st.pending) st.pending = true;
        while (RecalcRun(0)) {
        }
    }
}

void FormulaRecordLink(FarAddr f) {
    RecalcState& st = St();
    FormulaRecord* rec = Rec(f);
    rec->lenBits &= 0x0FFF;
    ReadersIndexDrop();
    ChainEdited();
    MaterializeAllDirty();  // only the records there now were marked
    if (rec->flags & kFormulaDirty) DirtyUntracked();
    if ((rec->flags & kFormulaVolatile) && !st.firstVolatile) st.firstVolatile = f;
    if (st.build.active) {
        // A rebuild in progress takes it at the end of the old chain.
        OldChainAppend(f);
        ++st.count;
        return;
    }
    rec->prevOrKey = st.tail;
    rec->next = 0;
    if (st.tail) Rec(st.tail)->next = f;
    else st.head = f;
    st.tail = f;
    ++st.count;
}

void FormulaRecordUnlink(FarAddr f) {
    RecalcState& st = St();
    FormulaRecord* rec = Rec(f);
    st.depsStale = true;
    // A formula leaving may break the cycle: the order is built again, which
    // finds out.
    if (st.circular) st.orderRebuild = true;
    ReadersIndexRemove(f);
    ChainEdited();
    auto listed = std::find(st.dirty.begin(), st.dirty.end(), f);
    if (listed != st.dirty.end()) st.dirty.erase(listed);
    if (st.build.active) {
        bool inChain = Placed(rec);
        BuildAbandon(f);
        rec = Rec(f);
        rec->flags &= static_cast<uint8_t>(~kFormulaHasDependant);
        if (!inChain) {
            rec->next = rec->prevOrKey = 0;
            --st.count;
            return;
        }
    }
    if (st.firstVolatile == f) st.firstVolatile = rec->next;
    if (st.resume == f) st.resume = rec->next;
    if (st.markResume == f) st.markResume = rec->next;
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
        ReadersIndexDrop();
        if (g_recalcHooks.requestTask) g_recalcHooks.requestTask(kRecalcTaskOrder);
    }
}

void FormulaMarkDirty(FarAddr f) {
    if (!f) return;
    RecalcState& st = St();
    FormulaRecord* rec = Rec(f);
    if (!(rec->flags & kFormulaDirty) && !st.dirtyUntracked) {
        if (st.dirty.size() < kDirtyListMax) st.dirty.push_back(f);
        else DirtyUntracked();
    }
    rec->flags |= kFormulaDirty;
    st.changeFlags |= kChangeDirty;
}

void FormulaMarkAllDirty() {
    if (St().build.active) ForEachRecord([](FarAddr f) { Rec(f)->flags |= kFormulaDirty; });
    else St().allDirty = true;
    St().changeFlags |= kChangeDirty;
    DirtyUntracked();
    ReadersIndexDrop();  // structure changes rewrite codes, then mark all
}

void FormulasMarkFlagged() {
    ForEachRecord([](FarAddr f) {
        if (Rec(f)->flags & kFormulaClock) Rec(f)->flags |= kFormulaDirty;
    });
    St().changeFlags |= kChangeDirty;
    DirtyUntracked();
}

void FormulaMarkDirtyAt(CellAddr a) {
    CellRef r = CellRefGet(a);
    if (CellRefType(r) == kCellTypeFormula) {
        FormulaMarkDirty(r);
        St().propagate = true;  // its readers are checked in the next pass
    }
}

void RefNodeChanged(FarAddr node) {
    if (!node) return;
    uint8_t* d = CellFarPtr(node);
    uint8_t kind = d[0] & 0x0F;
    uint16_t flags;
    switch (kind) {
    case kNodeFormulaRange:
    case kNodeNameRef:
    case kNodeInvalid:
        flags = (d[0] & kNodeGlobal) ? (kChangeDirty | kChangeCheckRefs | kChangeGlobalNodes)
                                     : (kChangeDirty | kChangeCheckRefs | kChangeFileNodes);
        break;
    case 4:
    case 6:
    case 8:
        flags = kChangeNames;
        break;
    case 9:
    case 12:
        flags = 0;
        break;
    default:
        flags = kChangeDirty | kChangeCheckRefs | kChangeNames;
        break;
    }
    RefNodeMarkChanged(node, true);
    St().changeFlags |= flags;
    if (flags & kChangeDirty) RecalcRequest();
}

bool FormulaEvaluateNow(FarAddr f) {
    bool changed = EvaluateStore(f);
    St().propagate = true;  // evaluated out of turn
    if (changed) CellMarkChanged(Rec(f)->addr);
    return changed;
}

void RecalcStateReset() {
    RecalcState& st = St();
    bool automatic = st.automatic;
    uint8_t order = st.order;
    uint16_t iterations = st.iterations;
    st = RecalcState{};
    ReadersIndexDrop();
    st.automatic = automatic;
    st.order = order;
    st.iterations = iterations;
    ChangedListFlush();
    ChangedBitsClearAll();
}
