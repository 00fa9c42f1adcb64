// The readers index: for every cell a formula reads through a cell
// operand, the formulas that read it, so that a change to a few cells
// finds the formulas to look at without walking the whole chain. Formulas
// with range operands are kept in a list of their own (a range may cover
// thousands of cells) and are tested against the changed cell.
//
// The index is built from the chain when a small change first needs it
// and dropped whenever formulas are added, the order is rebuilt or code
// may have changed wholesale; a removed formula is struck out in place.
// It lives outside the cell heap: 4 bytes per cell operand, plus 8 bytes
// for every 16-row stretch of a column that some formula reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "model/cells/cellheap.h"
#include "model/cells/formularec.h"

bool ReadersIndexReady();
void ReadersIndexDrop();
// Indexes every record of the chain from head (linked through `next`);
// `formulas` is how many there are, a hint for the room to take.
void ReadersIndexBuild(FarAddr head, size_t formulas);
// Strikes a record out (it leaves the chain; its code is still whole).
void ReadersIndexRemove(FarAddr rec);
// The formulas with a cell operand in the 16-row stretch of a: the caller
// checks which of them read a itself. Struck-out entries are 0.
void ReadersIndexStretch(CellAddr a, const FarAddr** first, size_t* count);
// Every formula with a range operand (0 for struck-out ones).
const std::vector<FarAddr>& ReadersIndexRanged();
// Bytes the index holds.
size_t ReadersIndexBytes();
// Changes with every build of the index and every record struck out: what
// was learnt from the index holds while it stays the same.
uint64_t ReadersIndexGeneration();

// Whether a formula's code has a cell operand naming a.
bool FormulaReadsCell(const FormulaRecord* rec, CellAddr a);
// Whether one of a formula's range operands covers a.
bool FormulaRangeHolds(const FormulaRecord* rec, CellAddr a);
