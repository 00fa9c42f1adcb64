// Walking the values of @function arguments: a reference gives the values
// of its cells in range order (down each column, then across, then through
// the sheets), a direct argument gives itself. The list functions keep the
// numbers, skip labels, strings and blanks, and remember ERR (which wins)
// and NA.
#pragma once

#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "base/cellref.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"

// One value seen: its tag (from-cell flag removed) and its number slot.
using ValueVisitFn = void (*)(void* ctx, uint8_t tag, long double value);

// Visits the values of the argument pos places down; references walk their
// stored cells only. False when a reference does not resolve.
bool WalkArgValues(int pos, ValueVisitFn fn, void* ctx);

// A stored word's value as the stack reads it: its tag (from-cell flag
// removed) and number slot. With the processor engine a number held in the
// word itself is read from it without a trip over the stack. False when the
// cell cannot be read (a full stack).
bool StoredWordValueSlow(CellRef ref, uint8_t* tag, long double* value);
inline bool WordHoldsNumber(CellRef ref) {
    return NumEngineMode() == kNumEngineProcessor && (CellRefIsCompact(ref) || CellRefIsImmediate(ref));
}
// The number of a word that holds one (WordHoldsNumber).
inline long double WordNumber(CellRef ref) {
    return CellRefIsCompact(ref) ? CellRefCompactValue(ref) : NumPackedToLd(CellRefPacked(ref));
}
inline bool StoredWordValue(CellRef ref, uint8_t* tag, long double* value) {
    if (WordHoldsNumber(ref)) {
        *tag = kTagNumber;
        *value = WordNumber(ref);
        return true;
    }
    return StoredWordValueSlow(ref, tag, value);
}

// A column stretch of a range's stored words in range order, empty words
// among them; the cells' addresses follow from the first. A nonzero answer
// stops the walk.
using StoredRunFn = int (*)(void* ctx, CellAddr first, const CellRef* words, uint32_t count);
// Visits a range by such stretches: the model's own where it keeps them,
// else each stored cell as a stretch of one.
void WalkStoredRuns(const RangeRecord& r, StoredRunFn fn, void* ctx);

// One stored cell of a range: its address, tag (from-cell flag removed)
// and number slot. A nonzero answer stops the walk.
using StoredCellFn = int (*)(void* ctx, CellAddr addr, uint8_t tag, long double value);
// Visits the stored cells of a range in range order, through the model's
// walk of stored cells where it has one, so blanks cost nothing. False when
// a cell could not be read (the walk stops there).
bool WalkStoredCells(const RangeRecord& r, StoredCellFn fn, void* ctx);

// Number of cells of a range (rows x columns x sheets).
uint32_t RangeCellCount(const RangeRecord& r);
// The cell at index i of a range in range order.
CellAddr RangeCellAt(const RangeRecord& r, uint32_t i);
// The place of a cell of a range in range order (RangeCellAt's inverse).
uint32_t RangeIndexOf(const RangeRecord& r, CellAddr a);
// The tag and number of one cell (blank for an empty cell).
void CellValue(CellAddr a, uint8_t* tag, long double* value);

// The numbers of the top n arguments (first argument deepest) in order.
struct NumberList {
    std::vector<long double> values;
    bool err = false;   // an ERR value or a reference that does not resolve
    bool na = false;
};
void CollectNumbers(int n, NumberList* out);
// Adds the numbers of the argument pos places down.
void CollectArg(int pos, NumberList* out);
// Replaces the top n values by ERR or NA when the list saw one; false then.
bool ListAnswerFault(int n, const NumberList& list);
// Collects the numbers of the top n arguments; when an ERR or NA was seen
// the arguments are replaced by it and the answer is false.
bool CollectOrAnswer(int n, NumberList* out);
