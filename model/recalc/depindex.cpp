/*
 * Turns the formula chain into sorted arrays that answer "who reads near this cell" by binary
 * search. ReadersIndexBuild packs one pair per cell operand, sorts the pairs and cuts them into
 * stretches; ReadersIndexStretch then hands out a slice of candidates, which the caller confirms
 * with FormulaReadsCell, as FormulaRangeHolds confirms those with ranges. All state sits in one
 * static ReadersIndex, so a slice is good only until the next build or drop. Removal writes zeros
 * instead of erasing, which keeps the offsets valid.
 */
#include "model/recalc/depindex.h"

#include <algorithm>

#include "base/bytecode.h"
#include "model/cells/refnode.h"

namespace {

// Stretches of 16 rows keep the table of stretches small in a dense sheet
// while a lookup looks at few readers of neighbouring cells.
inline uint32_t StretchKey(CellAddr a) { return (a & 0xFFFF0000u) | ((a & 0x1FFFu) >> 4); }

struct ReadersIndex {
    bool ready = false;
    std::vector<uint32_t> keys;     // stretch keys, ascending
    std::vector<uint32_t> starts;   // keys.size() + 1 offsets into readers
    // A formula reading two cells of one stretch stands here twice.
    std::vector<FarAddr> readers;   // grouped by stretch
    std::vector<FarAddr> ranged;
    // Dropping leaves this alone, so a number noted before a drop cannot match after the rebuild.
    uint64_t generation = 0;
};

ReadersIndex& X() {
    static ReadersIndex x;
    return x;
}

inline const FormulaRecord* Rec(FarAddr f) { return reinterpret_cast<const FormulaRecord*>(CellFarPtr(f)); }

// Hands fn each cell or range operand in code order; fn returns true to stop the walk.
template <typename Fn>
void ForEachOperand(const FormulaRecord* rec, Fn fn) {
    const uint8_t* p = rec->code;
    const uint8_t* end = p + rec->CodeLength();
    while (p && p < end && *p != kOpEnd) {
        if (*p == kOpCell || *p == kOpRange) {
            if (fn(*p, CodeGetU32(p + 1))) return;
        }
        p = FormulaTokenEnd(p, end);
    }
}

// Index of the stretch of a, or -1.
long FindStretch(uint32_t key) {
    const ReadersIndex& x = X();
    auto it = std::lower_bound(x.keys.begin(), x.keys.end(), key);
    // lower_bound lands on the next larger key when the wanted one is absent, hence the second
    // test.
    if (it == x.keys.end() || *it != key) return -1;
    return it - x.keys.begin();
}

template <typename T>
void Release(std::vector<T>& v) {
    // clear() would keep the capacity; the swap gives the memory back.
    std::vector<T>().swap(v);
}

}  // namespace

bool ReadersIndexReady() { return X().ready; }

void ReadersIndexDrop() {
    ReadersIndex& x = X();
    // An index built from an empty chain has no keys but is ready, so both are tested.
    if (!x.ready && x.keys.empty()) return;
    x.ready = false;
    Release(x.keys);
    Release(x.starts);
    Release(x.readers);
    Release(x.ranged);
}

void ReadersIndexBuild(FarAddr head, size_t formulas) {
    ReadersIndexDrop();
    ReadersIndex& x = X();
    // (stretch key, record) pairs sorted by key, then split into the three
    // arrays; the pairs are let go at once.
    std::vector<uint64_t> pairs;
    pairs.reserve(formulas);
    for (FarAddr f = head; f; f = Rec(f)->next) {
        bool ranged = false;
        ForEachOperand(Rec(f), [&](uint8_t op, uint32_t operand) {
            // With the key in the high half, plain integer order groups the pairs by stretch: key
            // 0x00010002 and record 0x500 give 0x0001000200000500.
            if (op == kOpCell) pairs.push_back((static_cast<uint64_t>(StretchKey(AddrStripRelFlags(operand))) << 32) | f);
            else ranged = true;
            return false;
        });
        // Added after the operand walk, so a formula with several ranges is listed once.
        if (ranged) x.ranged.push_back(f);
    }
    // Formulas filled down a column come in the order of what they read.
    if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
    x.readers.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        uint32_t key = static_cast<uint32_t>(pairs[i] >> 32);
        // Pairs with keys 5, 5, 9 give keys {5, 9} and starts {0, 2, 3}; the closing 3 is added
        // after the loop and ends the last stretch.
        if (x.keys.empty() || x.keys.back() != key) {
            x.keys.push_back(key);
            x.starts.push_back(static_cast<uint32_t>(i));
        }
        x.readers.push_back(static_cast<FarAddr>(pairs[i]));
    }
    x.starts.push_back(static_cast<uint32_t>(pairs.size()));
    x.keys.shrink_to_fit();
    x.starts.shrink_to_fit();
    x.ranged.shrink_to_fit();
    x.ready = true;
    ++x.generation;
}

void ReadersIndexRemove(FarAddr rec) {
    ReadersIndex& x = X();
    if (!x.ready) return;
    ++x.generation;
    bool ranged = false;
    // The operands are read again to find the stretches holding the record, so its code must still
    // be what was indexed.
    ForEachOperand(Rec(rec), [&](uint8_t op, uint32_t operand) {
        if (op != kOpCell) {
            ranged = true;
            return false;
        }
        long s = FindStretch(StretchKey(AddrStripRelFlags(operand)));
        if (s < 0) return false;
        for (uint32_t i = x.starts[s]; i < x.starts[s + 1]; ++i)
            if (x.readers[i] == rec) x.readers[i] = 0;
        return false;
    });
    if (ranged) std::replace(x.ranged.begin(), x.ranged.end(), rec, FarAddr{0});
}

void ReadersIndexStretch(CellAddr a, const FarAddr** first, size_t* count) {
    const ReadersIndex& x = X();
    // An index that is not ready answers like an empty stretch; ReadersIndexReady tells the two
    // apart.
    long s = x.ready ? FindStretch(StretchKey(a)) : -1;
    if (s < 0) {
        *first = nullptr;
        *count = 0;
        return;
    }
    *first = x.readers.data() + x.starts[s];
    *count = x.starts[s + 1] - x.starts[s];
}

const std::vector<FarAddr>& ReadersIndexRanged() { return X().ranged; }

uint64_t ReadersIndexGeneration() { return X().generation; }

size_t ReadersIndexBytes() {
    const ReadersIndex& x = X();
    return (x.keys.capacity() + x.starts.capacity()) * sizeof(uint32_t) +
           (x.readers.capacity() + x.ranged.capacity()) * sizeof(FarAddr);
}

bool FormulaReadsCell(const FormulaRecord* rec, CellAddr a) {
    bool found = false;
    ForEachOperand(rec, [&](uint8_t op, uint32_t operand) {
        found = op == kOpCell && AddrStripRelFlags(operand) == a;
        return found;
    });
    return found;
}

bool FormulaRangeHolds(const FormulaRecord* rec, CellAddr a) {
    bool found = false;
    ForEachOperand(rec, [&](uint8_t op, uint32_t operand) {
        if (op != kOpRange) return false;
        RangeRecord r;
        // A range that does not resolve counts as not holding the cell.
        if (RefNodeToRange(operand, &r, kResolveNoLinked) != kErrOk) return false;
        // The corners may come in either order: rows 9 to 3 hold row 5, since 3 <= 5 <= 9.
        auto inside = [](unsigned v, unsigned x, unsigned y) { return std::min(x, y) <= v && v <= std::max(x, y); };
        found = inside(AddrSheet(a), AddrSheet(r.start), AddrSheet(r.end)) &&
                inside(AddrColumn(a), AddrColumn(r.start), AddrColumn(r.end)) &&
                inside(AddrRow(a), AddrRow(r.start), AddrRow(r.end));
        return found;
    });
    return found;
}
