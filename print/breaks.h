// Page breaks as the print job and the sheet display see them: forced row
// and column breaks, and the breaks that pagination computes for the print
// area (area and compressed breaks).
#pragma once

#include "base/addr.h"

// The break mark a cell carries for printing: 0 none, else the kind of a
// page break before its row (tested in the range's first column) or
// before its column (tested in the range's first row).
int PrintBreakKind(CellAddr cell);
bool PrintRowBreakBefore(int sheet, int row, int column);
bool PrintColumnBreakBefore(int sheet, int column, int row);
// Recomputes every sheet's page breaks.
void PrintRepaginateAll();
