// Cell entry: the single road by which values get into cells. Stores
// labels, numbers (compact when they have a packed form), formulas and the
// ERR and NA constants, replaces or erases cell data and reports each
// change to the display's changed-cell map and to recalculation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "model/cells/addr.h"
#include "model/cells/cellheap.h"
#include "model/cells/cellref.h"

constexpr ErrCode kErrProtectedCell = 9284;

// Stores the value on top of the value stack (popped): number, label or
// string, ERR, NA; anything else erases the cell.
ErrCode CellEnterEntry(CellAddr a);
// The next CellEnterEntry changes nothing when the cell holds an equal value.
void CellEntrySkipIfEqualOnce();

ErrCode CellStoreText(CellAddr a, const char* text, char prefix);
ErrCode CellStoreNumberValue(CellAddr a, long double v);
ErrCode CellStoreRealValue(CellAddr a, long double v);  // never packed
ErrCode CellStoreSpecial(CellAddr a, uint16_t code);   // 192 ERR, 208 NA
// Compiles and stores: the compiler's result (0, -1, an ErrCode) or 9218.
int CellStoreFormulaText(CellAddr a, const char* text, size_t* consumed);
ErrCode FormulaCellStore(CellAddr a, const uint8_t* code, size_t length, uint8_t formulaFlags);
ErrCode CellErase(CellAddr a);
// Frees a word's data; a formula leaves the recalculation chain and gives
// back its range nodes.
void CellDataRelease(CellRef ref);

// Classifies typed text as a label, a number or a formula and stores it:
// "123" a number, "'text" a label with its prefix, "+A1*2" and "@SUM(..)"
// formulas; other text becomes a label with the default prefix "'".
// Formula errors come back as the compiler's result.
int CellEnterTyped(CellAddr a, const char* typed, size_t* errorPos = nullptr);

// Read side helpers.
const char* TextCellAt(CellAddr a);      // label text past the prefix, nullptr when no label
char LabelPrefixAt(CellAddr a);          // 0 when no label
FarAddr FormulaRecordAt(CellAddr a);     // 0 when no formula
// The value of a cell as a number (formulas: their value); false when it is
// no number.
bool CellNumberAt(CellAddr a, long double* out);

// The change report and the changed list.
void CellChanged(CellAddr a);
void ChangedListFlush();
int ChangedListCount();

// Range edits.
constexpr uint16_t kRangeChangeSilent2 = 2;
constexpr uint16_t kRangeChangeSilent8 = 8;
void RangeChangeBegin(const RangeRecord& r, uint16_t flags);
void RangeEditFinish();
ErrCode RangeClear(const RangeRecord& r);

// Protection test installed by the attribute layer (true: refuse).
void CellEntrySetProtectionTest(bool (*isProtected)(CellAddr a));
// Temporary store: no reports at all.
void CellEntrySetTemporary(bool on);
// A new formula is evaluated at once in manual mode.
void CellEntrySetNewFormula(bool on);
