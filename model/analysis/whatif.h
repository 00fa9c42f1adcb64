// What-if tables: a block of cells filled with the values of formulas
// recalculated for many values of one, two or three input cells. The input
// cells are taken out of the sheet for the run (undoably) and always get
// their contents back at the end, also after an error. Each file remembers
// its last table kind, and keeps the table's ranges as command settings
// (settings.h), so that the table can be run again.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventWhatIfOne = 241;
constexpr uint16_t kEventWhatIfTwo = 513;
constexpr uint16_t kEventWhatIfThree = 248;

// The table's first column holds the input values, its first row the
// formulas; every other cell gets the formula of its column recalculated
// with the value of its row. 9299 an argument that is no range.
ErrCode WhatIfOne(const RangeRecord& table, const RangeRecord& input);
// The formula is the table's top-left cell; the first column feeds input 1,
// the first row input 2. kAnalysisNothing for a table of fewer than 2 rows
// or 2 columns.
ErrCode WhatIfTwo(const RangeRecord& table, const RangeRecord& input1, const RangeRecord& input2);
// One table per sheet: each sheet's top-left cell feeds input 3, and the
// formula is a cell of its own.
ErrCode WhatIfThree(const RangeRecord& table, const RangeRecord& formula, const RangeRecord& input1,
                    const RangeRecord& input2, const RangeRecord& input3);
// Runs the current file's last table again with its arguments;
// kAnalysisNothing when it has none.
ErrCode WhatIfAgain();
// The current file's last table kind: 0 none, 1, 2 or 3 inputs, 4 the
// labelled table.
int WhatIfLastKind();
void WhatIfNoteLastKind(int kind);
// Forgets the labelled tables' settings (whatif_labeled.cpp).
void WhatIfLabeledSettingsClear();
void WhatIfSettingsClear();
