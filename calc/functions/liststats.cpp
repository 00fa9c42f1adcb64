// @functions that reduce lists of values and ranges (sum, average, count,
// minimum, maximum, variance, standard deviation, signed sums, sum of
// products) and the database @functions that reduce one field over the
// matching records.
#include "calc/functions/liststats.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif


#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"

namespace {

// How a reference contributes its cells.
enum class Walk { Standard, NumbersOnly };

// Accumulation over the contributed values: the running value is always
// the top of the stack when a contributed value is pushed above it.
enum class Acc { Sum, Count, MinMax, NonNeg, NonPos, SquaredDev, Status };

struct WalkState {
    Walk walk;
    Acc acc;
    bool max = false;
    bool first = true;      // MinMax: no value seen yet
    uint32_t count = 0;
    bool failed = false;    // a reference did not resolve
    uint8_t status = 0;     // Status: 3 ERR seen, 1 only NA seen
    int meanDepth = 2;      // SquaredDev: places from the value down to the mean
};

// Combines the value on top with the running value beneath it.
void Combine(WalkState& w) {
    ++w.count;
    switch (w.acc) {
        case Acc::Sum:
            ValAdd();
            break;
        case Acc::Count:
            ValDrop();
            break;
        case Acc::MinMax:
            if (w.first) {
                w.first = false;
                ValArg1Numeric();  // a label counts 0; ERR and NA stay
                ValCollapse(1);    // replaces the placeholder
            } else if (w.max) {
                ValMax();
            } else {
                ValMin();
            }
            break;
        case Acc::NonNeg:
        case Acc::NonPos: {
            int sign = (ValTopTag() & kTagNumber) ? ValSign() : 0;
            if ((w.acc == Acc::NonNeg && sign < 0) || (w.acc == Acc::NonPos && sign > 0)) {
                ValDrop();
            } else {
                ValAdd();
            }
            break;
        }
        case Acc::Status: {
            uint8_t tag = ValTopTag();
            if (tag & kTagErr) {
                w.status |= 3;
                --w.count;
            } else if (tag & kTagNa) {
                w.status |= 1;
                --w.count;
            }
            ValDrop();
            break;
        }
        case Acc::SquaredDev:
            // stack: mean, [copied arguments,] sum, value
            if (ValArg1Numeric()) {
                ValPick(w.meanDepth);
                ValSub();
                ValDup();
                ValMul();
            }
            ValAdd();
            break;
    }
}

// Pushes a contributed cell value and combines it; in the numbers-only walk
// blanks, labels and strings are skipped.
void ContributeCell(WalkState& w, CellAddr addr, CellRef ref) {
    if (CellRefIsEmpty(ref)) return;
    int before = ValDepth();
    ValPushCellRef(ref);
    if (ValDepth() == before) return;
    ValSetSource(addr);
    uint8_t tag = ValTopTag();
    if (w.walk == Walk::NumbersOnly && ((tag & kTagStringMask) || tag == kTagBlank)) {
        ValDrop();
        return;
    }
    Combine(w);
}

int StoredCallback(void* ctx, CellAddr addr, CellRef ref) {
    ContributeCell(*static_cast<WalkState*>(ctx), addr, ref);
    return ValFault() ? 1 : 0;
}

// ---- the processor engine's sums over stored words ----
// Sums and counts over plain columns are the bulk of most sheets. With the
// processor engine the running value is a long double on the stack, and the
// general step (push the cell, add) is only a long double addition, so it is
// done here in place. Whole packed numbers are summed in 64-bit integers
// while the running value is whole: every partial sum is then an integer
// below 2^64, which the 64-bit significand holds exactly, so adding the
// integer sum once gives the same bits as adding the numbers one by one.
// Everything else takes the general step.

constexpr long double kWholeLimit = 4611686018427387904.0L;  // 2^62

// A whole packed number and its value; packed numbers are below 2^24.
inline bool PackedWhole(uint16_t p, int64_t* v) {
    int16_t s = static_cast<int16_t>(p);
    if (!(p & 1)) {
        *v = s >> 1;
        return true;
    }
    switch ((p >> 1) & 7) {
        case 0: *v = static_cast<int64_t>(s >> 4) * 5000; return true;
        case 1: *v = static_cast<int64_t>(s >> 4) * 500; return true;
        default: return false;
    }
}

inline bool RunningIsNumber() { return g_valStack.tag[g_valStack.sp] == kTagNumber; }
inline long double& Running() { return g_valStack.num[g_valStack.sp]; }

// What the processor engine keeps as a number: zero or a normal number
// (the general step makes anything else ERR).
inline bool ValidSum(long double r) {
    long double m = fabsl(r);
    return (m >= LDBL_MIN && m <= LDBL_MAX) || r == 0;
}

// Adds v to the running value as the processor engine's addition does; false
// when the result is not a valid number.
inline bool AddInPlace(long double v) {
    long double r = Running() + v;
    if (!ValidSum(r)) return false;
    Running() = r;
    return true;
}

// Stored reals whose sums need no check. A normal number with a biased
// exponent of at least 64 is a multiple of 2^-16382, so a nonzero sum of
// such numbers is never below the smallest normal number; and a stretch (at
// most 512 cells) of numbers below 2^16001 added to a running value below
// 2^16000 stays far below the largest number. Zero is always plain.
constexpr uint16_t kPlainExpLow = 64;
constexpr uint16_t kPlainExpHigh = 16383 + 16000;
constexpr long double kPlainRunningLow = 0x1p-16319L;  // 2^(64 - 16383)
constexpr long double kPlainRunningHigh = 0x1p16000L;

inline bool StoredRealPlain(const uint8_t* p) {
    uint64_t m;
    uint16_t se;
    std::memcpy(&m, p, 8);
    std::memcpy(&se, p + 8, 2);
    uint16_t e = se & 0x7FFF;
    return (e >= kPlainExpLow && e <= kPlainExpHigh && (m >> 63)) || (e == 0 && m == 0);
}

inline bool RunningPlain(long double r) {
    long double m = fabsl(r);
    return r == 0 || (m >= kPlainRunningLow && m < kPlainRunningHigh);
}

// The stored real as a long double: loaded straight from the cell's bytes,
// which the processor's own load does without a round trip through memory.
inline long double StoredReal(const uint8_t* p) {
#if defined(__x86_64__) || defined(__i386__)
    long double v;
    __asm__("fldt %1" : "=t"(v) : "m"(*reinterpret_cast<const uint8_t(*)[10]>(p)));
    return v;
#else
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
#endif
}

// fldt issues slowly (about 0.8 G loads/s here), which caps two sums added
// side by side below what their adds allow. A real whose exponent a double
// can scale is loaded through its 64-bit significand instead: the integer
// load (which takes the top bit for a sign), + 2^64, times the signed power
// of two. Each step is exact, so the value has the bits fldt gives; that
// holds while the processor keeps 64-bit significands (its default), which
// the walks check once before they use it.
inline bool ProcessorKeeps64Bits() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t cw;
    __asm__("fnstcw %0" : "=m"(cw));
    return (cw & 0x300) == 0x300;
#else
    return false;
#endif
}

// Biased exponents whose scale 2^(e - 16446) is a normal double.
constexpr uint32_t kQuickExpLow = 16383 + 63 - 1022;
constexpr uint32_t kQuickExpSpan = 2045;

// From the top eight bytes h of a real (bytes 2-9: the significand's high
// 48 bits, then sign and exponent) its quick code: e - kQuickExpLow, with
// kQuickNegative added for a negative real. A real that is not normal or
// whose exponent is not quick gets a code QuickValid refuses.
constexpr uint32_t kQuickNegative = 0x8000;
inline uint32_t QuickCode(uint64_t h) {
    // sign, exponent and the significand's top bit, less the lowest quick
    // exponent with that bit set: even for every normal real.
    const uint32_t v = static_cast<uint32_t>(h >> 47) - (2 * kQuickExpLow + 1);
    return (v >> 1) | (v << 31);
}
inline bool QuickValid(uint32_t code) { return (code & ~kQuickNegative) <= kQuickExpSpan; }

// The signed scale of every valid code.
struct QuickScales {
    double scale[kQuickNegative + kQuickExpSpan + 1];
    QuickScales() {
        for (uint32_t c = 0; c <= kQuickExpSpan; ++c) {
            const uint64_t bits = static_cast<uint64_t>(c + 1) << 52;
            std::memcpy(&scale[c], &bits, 8);
            scale[c + kQuickNegative] = -scale[c];
        }
    }
};
const QuickScales gQuickScales;

inline long double QuickLoad(const uint8_t* p, uint32_t code) {
    const double scale = gQuickScales.scale[code];
#if defined(__x86_64__) || defined(__i386__)
    long double m;
    __asm__("fildll %1" : "=t"(m) : "m"(*reinterpret_cast<const uint8_t(*)[8]>(p)));
#else
    int64_t w;
    std::memcpy(&w, p, 8);
    long double m = static_cast<long double>(w);
#endif
    return (m + 0x1p64L) * scale;
}

// How many of the words w[0..limit) point at numbers that lie one after the
// other in one segment of the heap, and in *data the first one's bytes; 0
// when w[0] is no stored real.
inline uint32_t InOrderRun(const CellRef* w, uint32_t limit, uint8_t* const* base, const uint8_t* tags,
                           const uint8_t** data) {
    const CellRef w0 = w[0];
    if (!CellRefIsData(w0) || tags[w0 >> 16] != kCellTypeNumber) return 0;
    *data = base[w0 >> 16] + (w0 & 0xFFFF);
    // Blocks never cross the end of a segment.
    const uint32_t room = (0x10000u - 10 - (w0 & 0xFFFFu)) / 10 + 1;
    if (limit > room) limit = room;
    uint32_t i = 1;
#if defined(__SSE2__)
    const __m128i step = _mm_set1_epi32(40);
    __m128i want = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(w0)), _mm_setr_epi32(10, 20, 30, 40));
    for (; i + 4 <= limit; i += 4) {
        const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(got, want));
        if (same != 0xFFFF) return i + static_cast<uint32_t>(__builtin_ctz(~same & 0xFFFF)) / 4;
        want = _mm_add_epi32(want, step);
    }
#endif
    for (; i < limit && w[i] == w0 + 10 * i; ++i) {
    }
    return i;
}

// A plain stored real (StoredRealPlain) as a long double.
inline long double PlainRealLoad(const uint8_t* p, bool quick) {
    uint64_t h;
    std::memcpy(&h, p + 2, 8);
    const uint32_t code = QuickCode(h);
    if (quick && QuickValid(code)) return QuickLoad(p, code);
    return StoredReal(p);
}

// Sixteen stored words that are all small packed integers (bit 0 clear):
// true with their sum (at most 16 x 16,383 in magnitude).
inline bool SmallIntegers16(const CellRef* w, int32_t* sum) {
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFFFF0001u));
    const __m128i want = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    __m128i ok = _mm_set1_epi32(-1);
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < 16; k += 4) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
        ok = _mm_and_si128(ok, _mm_cmpeq_epi32(_mm_and_si128(x, mask), want));
        // The low 16 bits as a signed number, halved: the packed integer.
        acc = _mm_add_epi32(acc, _mm_srai_epi32(_mm_slli_epi32(x, 16), 17));
    }
    if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    *sum = _mm_cvtsi128_si32(acc);
    return true;
#else
    uint32_t bad = 0;
    int32_t part = 0;
    for (int k = 0; k < 16; ++k) {
        bad |= (w[k] & 0xFFFF0001u) ^ 0xFFFF0000u;
        part += static_cast<int16_t>(w[k] & 0xFFFFu) >> 1;
    }
    *sum = part;
    return bad == 0;
#endif
}

int SumRun(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    WalkState& w = *static_cast<WalkState*>(ctx);
    uint32_t i = 0;
    while (i < count) {
        CellRef ref = words[i];
        if (CellRefIsEmpty(ref)) {
            ++i;
            continue;
        }
        if (CellRefIsImmediate(ref) && RunningIsNumber()) {
            int64_t whole;
            long double r = Running();
            if (PackedWhole(CellRefPacked(ref), &whole) && fabsl(r) < kWholeLimit && r == truncl(r)) {
                int64_t sum = 0;
                uint32_t n = 0;
                // Sixteen small integers (bit 0 clear) at a time, the
                // commonest column of all, branch-free.
                while (i + 16 <= count) {
                    int32_t part = 0;
                    if (!SmallIntegers16(words + i, &part)) break;
                    sum += part;
                    n += 16;
                    i += 16;
                }
                for (; i < count; ++i) {
                    CellRef x = words[i];
                    if (CellRefIsEmpty(x)) continue;
                    if (!CellRefIsImmediate(x) || !PackedWhole(CellRefPacked(x), &whole)) break;
                    sum += whole;
                    ++n;
                }
                Running() = r + static_cast<long double>(sum);
                w.count += n;
                continue;
            }
            if (AddInPlace(NumPackedToLd(CellRefPacked(ref)))) {
                ++w.count;
                ++i;
                continue;
            }
        } else if (CellRefIsCompact(ref) && RunningIsNumber() && RunningPlain(Running())) {
            // A stretch of compact words: plain reals too (2^-7 to 2^26, or
            // zero), read from the words themselves.
            long double r = Running();
            uint32_t n = 0;
            for (; i < count; ++i) {
                CellRef x = words[i];
                if (CellRefIsEmpty(x)) continue;
                if (!CellRefIsCompact(x)) break;
                r += CellRefCompactValue(x);
                ++n;
            }
            Running() = r;
            w.count += n;  // at least the first
            continue;
        } else if (RunningIsNumber() && g_calcModel.heapSegBase && RunningPlain(Running())) {
            // A stretch of plain stored reals, with the running value in a
            // register and no check of the sums (see above).
            uint8_t* const* base = *g_calcModel.heapSegBase;
            const uint8_t* tags = *g_calcModel.heapSegTag;
            long double r = Running();
            uint32_t n = 0;
            for (; i < count; ++i) {
                CellRef x = words[i];
                if (CellRefIsEmpty(x)) continue;
                if (!CellRefIsData(x)) break;
                uint8_t type = tags[x >> 16];
                const uint8_t* data = base[x >> 16] + (x & 0xFFFF);
                if ((type != kCellTypeNumber && type != kCellTypeNumberAlt) || !StoredRealPlain(data)) break;
                r += StoredReal(data);
                ++n;
            }
            Running() = r;
            w.count += n;
            if (n) continue;
            if (i == count) break;
            ref = words[i];
        }
        ContributeCell(w, first + i, ref);  // a stretch stays in one column
        if (ValFault()) return 1;
        ++i;
    }
    return 0;
}

// Counting: every stored word of the standard walk counts, and in the
// numbers-only walk every packed number; anything else takes the general
// step.
int CountRun(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    WalkState& w = *static_cast<WalkState*>(ctx);
    for (uint32_t i = 0; i < count; ++i) {
        CellRef ref = words[i];
        if (CellRefIsEmpty(ref)) continue;
        if (w.walk == Walk::Standard || CellRefIsImmediate(ref) || CellRefIsCompact(ref)) {
            ++w.count;
            continue;
        }
        ContributeCell(w, first + i, ref);  // a stretch stays in one column
        if (ValFault()) return 1;
    }
    return 0;
}

int RunCallback(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    WalkState& w = *static_cast<WalkState*>(ctx);
    return w.acc == Acc::Count ? CountRun(ctx, first, words, count) : SumRun(ctx, first, words, count);
}

// ---- two column sums side by side ----
// The adds of one sum form a chain, each waiting for the one before, so a
// sum runs at the processor's add latency however fast its cells arrive. A
// row of sums over neighbouring columns is common (a total under every
// column), and such sums are independent: when a one-column range of plain
// reals is summed, the same rows of the column to its right are summed in
// the same loop on a second chain, from zero and in their own order, and
// the result is kept. A later sum over exactly that range takes it: it has
// the bits that sum's own walk would give, as long as no stored word and no
// number has changed since (the model's change count) and the sum follows
// within a few evaluations. Only columns of plain stored reals and blanks
// are kept, so no formula result is among the cells.

constexpr int kStretchesMax = 16;          // one per 512-row block of a column
constexpr uint32_t kKeptEvaluations = 4;   // how soon a kept sum must be taken
constexpr uint32_t kKeptTailMax = 512;     // cells summed alone to finish one
constexpr uint32_t kRunMin = 8;            // in-order cells worth the run loop
constexpr uint32_t kLookedUpMax = 64;      // cells looked up before runs are tried

struct Stretches {
    uint8_t* const* base = nullptr;
    const uint8_t* tags = nullptr;
    int n = 0;
    bool refused = false;  // full, or the first cells lie apart
    CellAddr first[kStretchesMax];
    const CellRef* words[kStretchesMax];
    uint32_t count[kStretchesMax];
};

// Collects a column's stretches; stops at once when its first cells are no
// run of numbers in order.
int CollectStretch(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    Stretches& s = *static_cast<Stretches*>(ctx);
    const uint8_t* data = nullptr;
    if (s.n == kStretchesMax ||
        (s.n == 0 && (count < kRunMin || InOrderRun(words, kRunMin, s.base, s.tags, &data) < kRunMin))) {
        s.refused = true;
        return 1;
    }
    s.first[s.n] = first;
    s.words[s.n] = words;
    s.count[s.n] = count;
    ++s.n;
    return 0;
}

struct KeptSum {
    bool held = false;
    CellAddr start = kAddrNone;
    CellAddr end = kAddrNone;
    uint32_t generation = 0;
    uint32_t serial = 0;
    long double sum = 0;
    uint32_t count = 0;
};
KeptSum gKept;

// 0 blank, 1 a number the single walk adds without a check (*v set): a
// plain stored real, a packed number or a compact real; 2 anything else.
__attribute__((noinline)) int PlainValue(CellRef x, uint8_t* const* base, const uint8_t* tags, bool quick, long double* v) {
    if (CellRefIsEmpty(x)) return 0;
    if (CellRefIsImmediate(x)) {
        *v = NumPackedToLd(CellRefPacked(x));
        return 1;
    }
    if (CellRefIsCompact(x)) {
        *v = CellRefCompactValue(x);
        return 1;
    }
    if (!CellRefIsData(x)) return 2;
    const uint8_t type = tags[x >> 16];
    const uint8_t* p = base[x >> 16] + (x & 0xFFFF);
    if ((type != kCellTypeNumber && type != kCellTypeNumberAlt) || !StoredRealPlain(p)) return 2;
    *v = PlainRealLoad(p, quick);
    return 1;
}

// The kept sum of exactly this range, while it holds and the running value
// is +0 (the value the kept chain started from).
bool TakeKeptSum(WalkState& w, const RangeRecord& r) {
    KeptSum& k = gKept;
    if (!k.held || k.start != r.start || k.end != r.end) return false;
    k.held = false;
    if (!g_calcModel.cellsGeneration || *g_calcModel.cellsGeneration != k.generation ||
        EvalSerial() - k.serial > kKeptEvaluations || !RunningIsNumber() || Running() != 0 ||
        std::signbit(Running()))
        return false;
    Running() = k.sum;
    w.count += k.count;
    return true;
}

// Finishes the right column's chain alone from stretch i, offset o; false
// when a cell or the running value is not plain.
bool FinishKeptChain(const Stretches& s, int i, uint32_t o, long double* sum, uint32_t* count, bool quick) {
    uint8_t* const* base = *g_calcModel.heapSegBase;
    const uint8_t* tags = *g_calcModel.heapSegTag;
    long double r = *sum;
    uint32_t n = *count;
    for (; i < s.n; ++i, o = 0) {
        if (o == 0 && !RunningPlain(r)) return false;
        for (uint32_t j = o; j < s.count[i]; ++j) {
            long double v;
            int kind = PlainValue(s.words[i][j], base, tags, quick, &v);
            if (kind == 2) return false;
            if (kind) {
                r += v;
                ++n;
            }
        }
    }
    *sum = r;
    *count = n;
    return true;
}

// Sums a one-column range with the same rows of the column to its right on
// a second chain, and keeps that sum. False when it does not apply (nothing
// walked); true when the range was walked (a fault stops it, as the single
// walk would).
bool WalkColumnPair(WalkState& w, const RangeRecord& r) {
    const uint32_t col = AddrColumn(r.start);
    if (!g_calcModel.cellsGeneration || !g_calcModel.heapSegBase || !g_calcModel.cellRefAt ||
        AddrColumn(r.end) != col || col >= kMaxColumn || AddrSheet(r.start) != AddrSheet(r.end) || !RunningIsNumber())
        return false;
    RangeRecord right = r;
    right.start = AddrMake(col + 1, AddrRow(r.start), AddrSheet(r.start));
    right.end = AddrMake(col + 1, AddrRow(r.end), AddrSheet(r.end));
    // Only columns of stored reals that lie in order are paired: with
    // numbers apart in the heap each cell waits for memory, and a paired
    // walk measured slower there. The first cells of each column tell; the
    // very first, looked up, turns other columns away at once.
    uint8_t* const* base = *g_calcModel.heapSegBase;
    const uint8_t* tags = *g_calcModel.heapSegTag;
    const CellRef firstA = g_calcModel.cellRefAt(r.start);
    if (!CellRefIsData(firstA) || tags[firstA >> 16] != kCellTypeNumber) return false;
    const CellRef firstB = g_calcModel.cellRefAt(right.start);
    if (!CellRefIsData(firstB) || tags[firstB >> 16] != kCellTypeNumber) return false;
    // The quick loads are what make two chains pay.
    if (!ProcessorKeeps64Bits()) return false;
    Stretches sa, sb;
    sa.base = sb.base = base;
    sa.tags = sb.tags = tags;
    g_calcModel.forEachRun(right, CollectStretch, &sb);
    if (sb.refused || sb.n == 0) return false;
    g_calcModel.forEachRun(r, CollectStretch, &sa);
    if (sa.refused || sa.n == 0) return false;
    const bool quick = true;  // checked above
    long double ra = Running(), rb = 0.0L;
    uint32_t na = 0, nb = 0;
    int ia = 0, ib = 0;
    uint32_t oa = 0, ob = 0;
    bool aInterrupted = false, bLive = true;
    while (ia < sa.n && ib < sb.n) {
        // Each chain checks its running value where the single walk would.
        if (oa == 0 && !RunningPlain(ra)) {
            aInterrupted = true;
            break;
        }
        if (ob == 0 && !RunningPlain(rb)) {
            bLive = false;
            break;
        }
        const CellRef* wa = sa.words[ia] + oa;
        const CellRef* wb = sb.words[ib] + ob;
        const uint32_t k = std::min(sa.count[ia] - oa, sb.count[ib] - ob);
        uint32_t j = 0;
        int ka = 0, kb = 0;
        while (j < k) {
            // Runs of numbers that lie one after the other (a column
            // entered in order): both chains in registers and no look-up
            // per cell.
            const uint8_t* pa = nullptr;
            const uint8_t* pb = nullptr;
            uint32_t n = InOrderRun(wa + j, k - j, base, tags, &pa);
            if (n) n = InOrderRun(wb + j, n, base, tags, &pb);
            const uint32_t from = j;
            if (n >= kRunMin) {
                const uint32_t stop = j + n;
#pragma GCC unroll 2
                for (; j < stop; ++j, pa += 10, pb += 10) {
                    uint64_t ha, hb;
                    std::memcpy(&ha, pa + 2, 8);
                    std::memcpy(&hb, pb + 2, 8);
                    const uint32_t qa = QuickCode(ha), qb = QuickCode(hb);
                    if (!QuickValid(qa) || !QuickValid(qb)) break;
                    ra += QuickLoad(pa, qa);
                    rb += QuickLoad(pb, qb);
                }
            } else {
                // Numbers apart (a column entered across the rows): each
                // looked up, a short stretch before runs are tried again.
                const uint32_t stop = std::min(k, j + kLookedUpMax);
                for (; j < stop; ++j) {
                    const CellRef x = wa[j], y = wb[j];
                    if (!CellRefIsData(x) || !CellRefIsData(y)) break;
                    if ((tags[x >> 16] ^ kCellTypeNumber) | (tags[y >> 16] ^ kCellTypeNumber)) break;
                    const uint8_t* qpa = base[x >> 16] + (x & 0xFFFF);
                    const uint8_t* qpb = base[y >> 16] + (y & 0xFFFF);
                    uint64_t ha, hb;
                    std::memcpy(&ha, qpa + 2, 8);
                    std::memcpy(&hb, qpb + 2, 8);
                    const uint32_t qa = QuickCode(ha), qb = QuickCode(hb);
                    if (!QuickValid(qa) || !QuickValid(qb)) break;
                    ra += QuickLoad(qpa, qa);
                    rb += QuickLoad(qpb, qb);
                }
                if (j == stop && j < k) {
                    na += j - from;
                    nb += j - from;
                    continue;
                }
            }
            na += j - from;
            nb += j - from;
            if (j == k) break;
            // One cell of each by the general step.
            long double va = 0, vb = 0;
            ka = PlainValue(wa[j], base, tags, quick, &va);
            kb = PlainValue(wb[j], base, tags, quick, &vb);
            if ((ka | kb) & 2) break;
            if (ka) {
                ra += va;
                ++na;
            }
            if (kb) {
                rb += vb;
                ++nb;
            }
            ++j;
        }
        oa += j;
        ob += j;
        if (j < k) {
            // Cell j of neither column was added.
            if (kb & 2) bLive = false;
            if (ka & 2) aInterrupted = true;
            break;
        }
        if (oa == sa.count[ia]) ++ia, oa = 0;
        if (ob == sb.count[ib]) ++ib, ob = 0;
    }
    Running() = ra;
    w.count += na;

    // The right column is kept when its chain is complete, or can be
    // completed alone at little cost once this column is done.
    bool kept = bLive && ib == sb.n;
    if (bLive && !kept && !aInterrupted && ia == sa.n) {
        uint32_t left = sb.count[ib] - ob;
        for (int i = ib + 1; i < sb.n; ++i) left += sb.count[i];
        kept = left <= kKeptTailMax && FinishKeptChain(sb, ib, ob, &rb, &nb, quick);
    }
    if (kept) {
        gKept.held = true;
        gKept.start = right.start;
        gKept.end = right.end;
        gKept.generation = *g_calcModel.cellsGeneration;
        gKept.serial = EvalSerial();
        gKept.sum = rb;
        gKept.count = nb;
    }

    // The rest of this column by the single walk.
    if (ia < sa.n) {
        if (SumRun(&w, sa.first[ia] + oa, sa.words[ia] + oa, sa.count[ia] - oa)) return true;
        for (++ia; ia < sa.n; ++ia)
            if (SumRun(&w, sa.first[ia], sa.words[ia], sa.count[ia])) return true;
    }
    return true;
}

bool CanWalkRuns(const WalkState& w) {
    // A full stack makes the general step fail; keep that path for it.
    return g_calcModel.forEachRun && NumEngineMode() == kNumEngineProcessor &&
           (w.acc == Acc::Sum || w.acc == Acc::Count) && ValDepth() < kValStackMax;
}

// Walks the cells of a range in range order: down the column, then the next
// column, then the next sheet.
void WalkRange(WalkState& w, const RangeRecord& r) {
    if (r.link == 0 && CanWalkRuns(w)) {
        if (w.acc == Acc::Sum && (TakeKeptSum(w, r) || WalkColumnPair(w, r))) return;
        g_calcModel.forEachRun(r, RunCallback, &w);
        return;
    }
    if (g_calcModel.forEachStored) {
        g_calcModel.forEachStored(r, StoredCallback, &w);
        return;
    }
    if (!g_calcModel.cellRefAt) return;
    for (unsigned sh = AddrSheet(r.start); sh <= AddrSheet(r.end); ++sh)
        for (unsigned c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
            for (unsigned row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
                CellAddr a = AddrMake(c, row, sh);
                ContributeCell(w, a, ValCellRefIn(r, a));
                if (ValFault()) return;
            }
}

// Walks argument i of n (the running value on top, so argument i of the
// original order sits at n - i places down).
void WalkArgument(WalkState& w, int pos) {
    uint8_t tag = ValTagAt(pos);
    if (tag == kTagRef) {
        RangeRecord r;
        if (ValRefToRange(ValPayloadAt(pos), &r) != kErrOk) {
            w.failed = true;
            ValPushErr();
            Combine(w);
            return;
        }
        WalkRange(w, r);
        return;
    }
    if (w.walk == Walk::NumbersOnly && ((tag & kTagStringMask) || tag == kTagBlank)) return;
    ValPick(pos);
    Combine(w);
}

// Walks all n arguments with the running value on top of them.
void WalkAll(WalkState& w, int n) {
    for (int i = 0; i < n; ++i) WalkArgument(w, n - i);
}

void SumLike(int n, Walk walk, Acc acc) {
    WalkState w{walk, acc};
    ValPushZero();
    WalkAll(w, n);
    ValCollapse(n);
}

// Average: leaves sum / count in place of the arguments (the arguments stay
// when keep is set, with the mean above them). Answers the count.
uint32_t Average(int n, Walk walk, bool keep) {
    WalkState w{walk, Acc::Sum};
    ValPushZero();
    WalkAll(w, n);
    ValPushLong(static_cast<int32_t>(w.count));
    ValDiv();
    if (!keep) ValCollapse(n);
    return w.count;
}

void FnSum(int n) { SumLike(n, Walk::Standard, Acc::Sum); }
void FnSumNonNeg(int n) { SumLike(n, Walk::Standard, Acc::NonNeg); }
void FnSumNonPos(int n) { SumLike(n, Walk::Standard, Acc::NonPos); }

void CountLike(int n, Walk walk) {
    WalkState w{walk, Acc::Count};
    // a placeholder running value keeps the argument positions as elsewhere
    ValPushZero();
    WalkAll(w, n);
    ValDrop();
    ValDropN(n);
    if (w.failed) ValPushErr();
    else ValPushLong(static_cast<int32_t>(w.count));
}
void FnCount(int n) { CountLike(n, Walk::Standard); }
void FnCountNumbers(int n) { CountLike(n, Walk::NumbersOnly); }

void FnAverage(int n) { Average(n, Walk::Standard, false); }
void FnAverageNumbers(int n) { Average(n, Walk::NumbersOnly, false); }

void MinMax(int n, Walk walk, bool max) {
    WalkState w{walk, Acc::MinMax};
    w.max = max;
    ValPushZero();  // placeholder, replaced by the first value
    WalkAll(w, n);
    if (w.first) {
        ValDrop();
        ValDropNPushErr(n);
        return;
    }
    ValCollapse(n);
}
void FnMin(int n) { MinMax(n, Walk::Standard, false); }
void FnMax(int n) { MinMax(n, Walk::Standard, true); }
void FnMinNumbers(int n) { MinMax(n, Walk::NumbersOnly, false); }
void FnMaxNumbers(int n) { MinMax(n, Walk::NumbersOnly, true); }

constexpr int kVarianceMaxArgs = 96;

}  // namespace

// Variance with the mean kept under the running sum. Written out of line of
// the generic walk because the mean must not be walked.
namespace {

void VarianceOf(int n, Walk walk, int b, bool root) {
    if (n > kVarianceMaxArgs) {
        ValDropNPushErr(n);
        return;
    }
    uint32_t count = Average(n, walk, true);  // args, mean
    WalkState w{walk, Acc::SquaredDev};
    ValPushZero();                            // args, mean, sum
    for (int i = 0; i < n; ++i) WalkArgument(w, n + 1 - i);
    // sum / (count - b)
    int32_t divisor = static_cast<int32_t>(count) - b;
    if (divisor <= 0) {
        ValDropNPushErr(n + 2);
        return;
    }
    ValPushLong(divisor);
    ValDiv();
    if (root) NumPrimTable.sqrt();
    ValCollapse(n + 1);
}

void FnVarPop(int n) { VarianceOf(n, Walk::Standard, 0, false); }
void FnStdPop(int n) { VarianceOf(n, Walk::Standard, 0, true); }
void FnVarSample(int n) { VarianceOf(n, Walk::Standard, 1, false); }
void FnStdSample(int n) { VarianceOf(n, Walk::Standard, 1, true); }
void FnVarPopNumbers(int n) { VarianceOf(n, Walk::NumbersOnly, 0, false); }
void FnStdPopNumbers(int n) { VarianceOf(n, Walk::NumbersOnly, 0, true); }
void FnVarSampleNumbers(int n) { VarianceOf(n, Walk::NumbersOnly, 1, false); }
void FnStdSampleNumbers(int n) { VarianceOf(n, Walk::NumbersOnly, 1, true); }

// Sum over cell positions of the products of the corresponding cells.
void FnSumProduct(int n) {
    // A reference that does not resolve is an error even beside an NA
    // argument: NA is the result only when nothing else is wrong.
    if (n >= 1 && ValDepth() >= n) {
        for (int i = 0; i < n; ++i) {
            RangeRecord probe;
            if (ValTagAt(i) == kTagRef && ValRefToRange(ValPayloadAt(i), &probe) != kErrOk) {
                ValDropNPushErr(n);
                return;
            }
        }
    }
    if (n < 1 || !FnArgsScreenNoRefs(n)) {
        if (n < 1) ValPushErr();
        return;
    }
    // every argument sits on the value stack, so it bounds the count
    constexpr int kMaxRanges = kValStackMax;
    RangeRecord r[kMaxRanges];
    if (n > kMaxRanges) {
        ValDropNPushErr(n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (ValRefToRange(ValPayloadAt(n - 1 - i), &r[i]) != kErrOk) {
            ValDropNPushErr(n);
            return;
        }
    }
    auto span = [](const RangeRecord& x, int axis) {
        switch (axis) {
            case 0: return AddrRow(x.end) - AddrRow(x.start);
            case 1: return AddrColumn(x.end) - AddrColumn(x.start);
            default: return AddrSheet(x.end) - AddrSheet(x.start);
        }
    };
    for (int i = 1; i < n; ++i)
        for (int axis = 0; axis < 3; ++axis)
            if (span(r[i], axis) != span(r[0], axis)) {
                ValDropNPushErr(n);
                return;
            }
    ValPushZero();
    int sheets = span(r[0], 2), cols = span(r[0], 1), rows = span(r[0], 0);
    for (int sh = 0; sh <= sheets; ++sh)
        for (int c = 0; c <= cols; ++c)
            for (int row = 0; row <= rows; ++row) {
                for (int i = 0; i < n; ++i) {
                    CellAddr a = AddrMake(AddrColumn(r[i].start) + c, AddrRow(r[i].start) + row,
                                          AddrSheet(r[i].start) + sh);
                    ValPushCellIn(r[i], a);
                    if (i > 0) ValMul();
                }
                ValAdd();
                if (ValFault()) return;
            }
    ValCollapse(n);
}

}  // namespace

uint32_t ListCountNumbers(int n, uint8_t* status) {
    WalkState w{Walk::NumbersOnly, Acc::Status};
    ValPushZero();  // the running value the argument positions count from
    WalkAll(w, n);
    ValDrop();
    *status = w.status;
    return w.count;
}

namespace {

// ---- database @functions ----

struct DbState {
    Acc acc;
    bool max = false;
    bool first = true;
    uint32_t count = 0;
    uint32_t strings = 0;
    bool replace = false;  // keep the last value (opcode 127)
    int meanDepth = 2;
};

void DbStep(void* ctx) {
    DbState& d = *static_cast<DbState*>(ctx);
    if (d.replace) {
        ++d.count;
        ValCollapse(1);
        return;
    }
    if (d.acc == Acc::Count) {
        ++d.count;
        if (ValTopTag() == kTagOwnedStr) ++d.strings;
        ValDrop();
        return;
    }
    WalkState w{Walk::Standard, d.acc};
    w.max = d.max;
    w.meanDepth = d.meanDepth;
    w.first = d.first;
    Combine(w);
    d.first = w.first;
    d.count += w.count;
}

// Checks the arguments; on success answers true with the arguments still
// on the stack.
bool DbScreen(int n) {
    uint8_t tag = FnDbArgScreen(n);
    if (tag & kTagErrNaMask) {
        EvalDbDepthLower();
        ValDropN(n);
        if (tag & kTagErr) ValPushErr();
        else ValPushNa();
        return false;
    }
    return true;
}

// Delivers the matching records' field values into the running value on
// top of the arguments; answers the count delivered, -1 on failure.
int DbDeliver(int n, DbState& d) {
    if (!g_evalHooks.dbDeliver) return -1;
    return g_evalHooks.dbDeliver(n, DbStep, &d);
}

void DbFinish(int n) {
    EvalDbDepthLower();
    ValCollapse(n);
}

// A failed delivery: the running value goes and an error takes the
// arguments' place.
void DbFail(int n) {
    ValDrop();
    EvalDbDepthLower();
    ValDropNPushErr(n);
}

void DbSumLike(int n, bool average) {
    if (!DbScreen(n)) return;
    DbState d{Acc::Sum};
    ValPushZero();
    int delivered = DbDeliver(n, d);
    if (delivered < 0) {
        DbFail(n);
        return;
    }
    if (average) {
        ValPushLong(delivered);
        ValDiv();
    }
    DbFinish(n);
}
void FnDbSum(int n) { DbSumLike(n, false); }
void FnDbAverage(int n) { DbSumLike(n, true); }

void FnDbCount(int n) {
    if (!DbScreen(n)) return;
    DbState d{Acc::Count};
    // Every delivery finds its arguments under one running value.
    ValPushZero();
    int delivered = DbDeliver(n, d);
    ValDrop();
    EvalDbDepthLower();
    ValDropN(n);
    if (delivered < 0) ValPushErr();
    else ValPushLong(delivered);
}

void DbMinMax(int n, bool max) {
    if (!DbScreen(n)) return;
    DbState d{Acc::MinMax};
    d.max = max;
    ValPushZero();
    int delivered = DbDeliver(n, d);
    if (delivered <= 0 || d.first) {
        DbFail(n);
        return;
    }
    DbFinish(n);
}
void FnDbMin(int n) { DbMinMax(n, false); }
void FnDbMax(int n) { DbMinMax(n, true); }

void DbVariance(int n, int b, bool root) {
    if (!DbScreen(n)) return;
    // mean over a first delivery
    DbState d{Acc::Sum};
    ValPushZero();
    int count = DbDeliver(n, d);
    if (count < 0) {
        DbFail(n);
        return;
    }
    ValPushLong(count);
    ValDiv();                 // args, mean
    // The second delivery finds its arguments right beneath the running
    // value as the first did: a copy of them goes above the mean.
    for (int i = 0; i < n; ++i) ValPick(n);
    DbState s{Acc::SquaredDev};
    s.meanDepth = n + 2;
    ValPushZero();            // args, mean, copies, sum
    int again = DbDeliver(n, s);
    ValCollapse(n);           // args, mean, sum
    int32_t divisor = count - b;
    if (again != count || divisor <= 0) {
        EvalDbDepthLower();
        ValDropNPushErr(n + 2);
        return;
    }
    ValPushLong(divisor);
    ValDiv();
    if (root) NumPrimTable.sqrt();
    ValCollapse(1);
    DbFinish(n);
}
void FnDbVarPop(int n) { DbVariance(n, 0, false); }
void FnDbStdPop(int n) { DbVariance(n, 0, true); }
void FnDbVarSample(int n) { DbVariance(n, 1, false); }
void FnDbStdSample(int n) { DbVariance(n, 1, true); }

void FnDbGet(int n) {
    if (!DbScreen(n)) return;
    DbState d{Acc::Sum};
    d.replace = true;
    ValPushBlank();
    int delivered = DbDeliver(n, d);
    if (delivered != 1) {
        DbFail(n);
        return;
    }
    DbFinish(n);
}

// Count of the matching records whose field value is not a string.
void FnDbCountNumbers(int n) {
    if (n > 3 || n < 2 || (n == 3 && ValTagAt(0) != kTagRef)) {
        FnBadArgExit();
        return;
    }
    if (!DbScreen(n)) return;
    DbState d{Acc::Count};
    ValPushZero();
    int delivered = DbDeliver(n, d);
    ValDrop();
    EvalDbDepthLower();
    ValDropN(n);
    if (delivered < 0) ValPushErr();
    else ValPushLong(delivered - static_cast<int32_t>(d.strings));
}

}  // namespace

void FnRegisterListStatistics() {
    FnRegisterOpcode(80, FnSum);
    FnRegisterOpcode(81, FnAverage);
    FnRegisterOpcode(82, FnCount);
    FnRegisterOpcode(83, FnMin);
    FnRegisterOpcode(84, FnMax);
    FnRegisterOpcode(87, FnVarPop);
    FnRegisterOpcode(88, FnStdPop);
    FnRegisterOpcode(135, FnVarSample);
    FnRegisterOpcode(136, FnStdSample);
    FnRegisterOpcode(153, FnAverageNumbers);
    FnRegisterOpcode(154, FnCountNumbers);
    FnRegisterOpcode(155, FnMaxNumbers);
    FnRegisterOpcode(156, FnMinNumbers);
    FnRegisterOpcode(157, FnStdPopNumbers);
    FnRegisterOpcode(158, FnVarPopNumbers);
    FnRegisterOpcode(159, FnStdSampleNumbers);
    FnRegisterOpcode(160, FnVarSampleNumbers);
    FnRegisterExtended(288, FnSumNonNeg);
    FnRegisterExtended(289, FnSumNonPos);
    FnRegisterOpcode(125, FnSumProduct);
    FnRegisterOpcode(91, FnDbSum);
    FnRegisterOpcode(92, FnDbAverage);
    FnRegisterOpcode(93, FnDbCount);
    FnRegisterOpcode(94, FnDbMin);
    FnRegisterOpcode(95, FnDbMax);
    FnRegisterOpcode(96, FnDbVarPop);
    FnRegisterOpcode(97, FnDbStdPop);
    FnRegisterOpcode(133, FnDbVarSample);
    FnRegisterOpcode(134, FnDbStdSample);
    FnRegisterOpcode(127, FnDbGet);
    FnRegisterExtended(243, FnDbCountNumbers);
}
