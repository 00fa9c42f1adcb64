// Cell entry: the single road by which values get into cells. Stores
// labels, numbers (packed when they have a packed form, else in the word
// as a compact real when it holds them exactly), formulas and the ERR and
// NA constants, replaces or erases cell data and reports each
// change to the display's changed-cell map and to recalculation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/cellheap.h"
#include "base/cellref.h"


// Stores the value on top of the value stack (popped): number, label or
// string, ERR, NA; anything else erases the cell.
ErrCode CellEnterEntry(CellAddr a);
// The next CellEnterEntry changes nothing when the cell holds an equal value.
void CellEntrySkipIfEqualOnce();

ErrCode CellStoreText(CellAddr a, const char* text, char prefix);
ErrCode CellStoreNumberValue(CellAddr a, long double v);
ErrCode CellStoreRealValue(CellAddr a, long double v);  // never packed (compact may be)
ErrCode CellStoreSpecial(CellAddr a, uint16_t code);   // 192 ERR, 208 NA
// Store the value on top of the value stack (popped): a number, ERR or NA;
// CellStoreReal never in packed form. 0 or 9218.
ErrCode CellStoreNumber(CellAddr a);
ErrCode CellStoreReal(CellAddr a);
// Replaces a cell's word by `ref` (0 erases), saving or releasing the old
// data, and reports the change. 0 or 9218 (the cell keeps its content).
ErrCode CellStoreData(CellAddr a, CellRef ref);
// The same for any cell data; a formula record takes the address and joins
// the recalculation chain.
ErrCode CellReplaceRef(CellAddr a, CellRef ref);
// Removes a cell's word and hands it to the caller (*out, 0 when empty): a
// formula leaves the recalculation chain, its data stays alive. With
// saveUndo the log keeps a copy first. 0 or 9218.
ErrCode CellTake(CellAddr a, CellRef* out, bool saveUndo);
// Compiles and stores, as an entered formula (in manual mode it shows its
// value at once): the compiler's result (0, -1, an ErrCode) or 9218.
int CellStoreFormulaText(CellAddr a, const char* text, size_t* consumed);
ErrCode FormulaCellStore(CellAddr a, const uint8_t* code, size_t length, uint8_t formulaFlags);
ErrCode CellErase(CellAddr a);
// Frees a word's data; a formula leaves the recalculation chain and gives
// back its range nodes.
void CellDataRelease(CellRef ref);

// Classifies typed text as the edit line does and stores it: a label when
// its first character is a label prefix or starts no value (a currency or
// month name may still start one), a number (format and currency applied)
// when the number reader takes the whole text but trailing blanks, else a
// formula. 0 or an ErrCode; -1 when the text neither reads as a number nor
// compiles (*errorPos: where the compiler stopped). Defined beside the
// reader it shares with the edit line (typedentry.cpp).
int CellEnterTyped(CellAddr a, const char* typed, size_t* errorPos = nullptr);

// Read side helpers.
const char* TextCellAt(CellAddr a);      // label text past the prefix, nullptr when no label
char LabelPrefixAt(CellAddr a);          // 0 when no label
FarAddr FormulaRecordAt(CellAddr a);     // 0 when no formula
// A formula cell's code and its length; nullptr when no formula.
const uint8_t* FormulaCodeAt(CellAddr a, size_t* length);
struct FormulaRecord;
// 1 when a formula's value is a number, else its tag: 224 text (*text gets
// it), 192 ERR, 208 NA, 0 not computed.
uint8_t FormulaValueKind(const FormulaRecord* rec, const char** text);
// The value of a cell as a number (formulas: their value); false when it is
// no number.
bool CellNumberAt(CellAddr a, long double* out);

// The change report and the changed list.
void CellChanged(CellAddr a);
void ChangedListFlush();
int ChangedListCount();

// Range edits.
constexpr uint16_t kRangeUndoSave = 1;    // save the range's cells for undo once
constexpr uint16_t kRangeChangeSilent2 = 2;
constexpr uint16_t kRangeUndoRemove = 4;  // with kRangeUndoSave: remove them too
constexpr uint16_t kRangeChangeSilent8 = 8;
// Opens the bracket: 0, or 9218 when the range could not be saved for undo
// (nothing is open then; the caller rolls the log back).
ErrCode RangeChangeBegin(const RangeRecord& r, uint16_t flags);
void RangeEditFinish();
// With kRangeUndoSave and the log recording: every stored cell of the range
// goes into the log once, then one range record; per-cell undo stays off
// until UndoSaveRangeEnd. kRangeUndoRemove empties the range, recording
// or not.
ErrCode UndoSaveRangeBegin(const RangeRecord& r, uint16_t flags);
void UndoSaveRangeEnd();

// Undo records of cell entry.
constexpr uint16_t kUndoCellCreated = 17;      // {addr}: erase the cell
constexpr uint16_t kUndoCellData = 18;         // {addr, type, data}: store it back
constexpr uint16_t kUndoFormulaReplaced = 20;  // {addr, flags, value, file code}
constexpr uint16_t kUndoLabelPrefix = 21;      // {addr, prefix}
constexpr uint16_t kUndoRangeSaved = 64;       // {RangeRecord}: erase the range
// Registers the replays of the records above with the undo log (start-up).
void CellEntryUndoRegister();
// Copies one cell for the copy commands: an empty source erases the
// destination; a formula's relative references move by the copy offset
// (its ranges get nodes of their own, references to undefined names and
// dead ranges are carried as they are, and a copy into another file stays
// inside it) and it is recalculated; with
// valuesOnly a formula gives its value (a text result as a label).
// Copying a formula onto itself only renews its value.
ErrCode CellCopyTo(CellAddr source, CellAddr dest, bool valuesOnly = false);
// Moves a cell's word to another cell (what was there is released): a
// formula takes its new address and is ordered again; its references are
// left to the reference adjustment of the structure change that moves it.
ErrCode CellMoveRef(CellAddr from, CellAddr to);
// Changes a label's prefix character (undoable); 0 when the cell holds no
// label, 9218 when the log refuses.
ErrCode CellLabelPrefixSet(CellAddr a, char prefix);
ErrCode RangeClear(const RangeRecord& r);

// Protection test installed by the attribute layer (true: refuse).
void CellEntrySetProtectionTest(bool (*isProtected)(CellAddr a));
// Temporary store: no reports at all.
void CellEntrySetTemporary(bool on);
// The next formula stored is evaluated at once in manual mode; that store
// clears the flag, whether it succeeds or not. Formulas entered as text set
// it themselves.
void CellEntrySetNewFormula(bool on);
