// The labelled what-if table: the table's rows, columns and sheets are
// matched to formulas and input values by their labels. The table range is
// one row, one column or one cell; its own direction picks the formulas:
// each of its header labels names a formula by the label above it in the
// formula range. Down variables (one per column of their range, labels in
// its last column), across variables (one per row, labels in its last row)
// and sheet variables (one per column or row, one label per sheet) give
// the values their input cells take for each row, column and sheet of the
// result.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventWhatIfLabeled = 223;
constexpr uint16_t kEventWhatIfLabeledReset = 216;

enum WhatIfVariableKind : int { kVarDown = 0, kVarAcross = 1, kVarSheet = 2 };

// Stores the ranges given (null: keep; an unset record drops one). Setting
// a variable range forgets the input cells of its kind and counts its
// variables anew. 9299 a list or collection; the name layer's errors.
ErrCode WhatIfLabeledSetRanges(const RangeRecord* formula, const RangeRecord* table, const RangeRecord* down,
                            const RangeRecord* across, const RangeRecord* sheet);
// The input cell of variable index (from 0) of a kind; 9299 not a range,
// 9307 no such variable.
ErrCode WhatIfLabeledSetInput(int kind, int index, const RangeRecord& cell);
int WhatIfLabeledVariableCount(int kind);
void WhatIfLabeledSetFillChar(char c);
// The variable pickers of the table's dialog: they bind its current-
// variable setting and make one variable current. Variables are counted
// over the kinds in the order down, across, sheet.
//
// A cell: the variable whose column (down), row (across) or column or row
// (sheet) holds it, the down, across and sheet ranges tried in turn; the
// setting takes that variable's input cell, or the cell itself while the
// variable has none. 9299 no range, 9308 a cell in no variable range.
ErrCode WhatIfLabeledPickCell(const RangeRecord& cell);
// Variable n: the setting takes its column or row of its range. -1: the
// first variable without an input cell, kWhatIfPickPast when every one
// has one. 9307 no such variable.
constexpr ErrCode kWhatIfPickPast = 2;
ErrCode WhatIfLabeledPickIndex(int n);
// The stepping walk over every variable: back to the first, the current
// one again, or the next; kWhatIfPickPast behind the last, 9307 when there
// is none.
constexpr int kWhatIfPickReset = 0;
constexpr int kWhatIfPickCurrent = 1;
constexpr int kWhatIfPickNext = 2;
ErrCode WhatIfLabeledPickStep(int how);
// The current variable and the range the setting holds; false when none.
bool WhatIfLabeledPicked(int* kind, int* index, RangeRecord* bound);
// Checks and fills (the messages of the checks, 9299 .. 9321, and of the
// cell store).
ErrCode WhatIfLabeled();
// Drops the settings together, the fill character back to its default.
ErrCode WhatIfLabeledReset();
