// Range justify: the run of labels from the first row of a range is one
// paragraph, re-broken into lines no wider than the range's columns
// together; the cells below follow when the number of lines changes. And
// the page-break line: a row inserted at the cell pointer holding "|::".
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventJustify = 80;

// 9313 another file's range, 9361 a sealed file, 9344 a protected sheet,
// 9338 no room below for a line that has to move down; errors of the
// cell store.
ErrCode JustifyRange(const RangeRecord& range);
// Inserts a row at the pointer and writes the page-break line there, on
// every sheet of the pointer's file when group is set; *next is the cell
// below the pointer.
ErrCode PageBreakInsert(CellAddr pointer, bool group, CellAddr* next);
// The width of a column in characters (the display's view when it has one).
int JustifyColumnWidth(int sheet, int column);
