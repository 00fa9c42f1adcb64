// Formulas copied by the copy commands, within a file or into another
// open file. Relative parts of each reference move by the copy's offset;
// every file shares the program's sheet numbering, so a copy into another
// file must also say what an absolute sheet means there: it moves by the
// distance between the two files' first sheets, and every sheet a copied
// reference of the source file lands on stays inside the target file. A
// cell or range of the source file that has a range name is what the name
// stands for, so across files an absolute reference to it keeps pointing
// into the source file instead of being re-based: through the link to the
// source when the source has a file name, so that the copy outlives the
// source's close as a typed link does. A reference to a name
// not yet defined goes on naming it (across files, the name of that text
// in the target file), and a reference that died stays dead.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"

struct CopyContext {
    FileId source = -1;
    FileId target = -1;
    int sheetOffset = 0;     // target's first sheet minus source's first sheet
    int sourceFirst = 0;     // the source file's sheets
    int sourceLast = 0;
    int targetFirst = 0;     // the target file's sheets
    int targetLast = 0;
    bool Across() const { return source != target; }
};
// The context of a copy from the file of one sheet to the file of
// another (the same file or not); false when a sheet lies in no file.
bool CopyContextBegin(int sourceSheet, int targetSheet, CopyContext* out);

// Stores at dest the formula of source (another cell) re-based for the
// copy; the cell layer's copy (CellCopyTo) calls it for every formula it
// copies. The range operands get nodes of their own. 0, 9218 (the cell is
// left as it was), 9305 when source holds no formula.
ErrCode FormulaCopyRebased(const CopyContext& cx, CellAddr source, CellAddr dest);
// Re-bases the formula at `at` as if it had been copied there from
// rowShift rows away: its relative references move by rowShift rows, its
// absolute ones stay (a sorted record's formula moved with its cells).
// 0, 9218 (the cell is left as it was), 9305 when `at` holds no formula.
ErrCode FormulaRebaseInPlace(const CopyContext& cx, CellAddr at, int rowShift);
