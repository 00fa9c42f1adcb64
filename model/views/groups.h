// Group mode: all sheets of a file show one view and change together.
// Grouping gives every sheet of the active pane's file the active sheet's
// view (pointer, top-left cell, titles and column layout), in both view
// tables while the window is split in two, after the attribute store has
// aligned the sheets' formats; ungrouping lets each sheet go its own way
// again. Every view that grouping replaces is kept in the undo log, so
// undo gives each sheet its old view back. The views are reached through
// the view access slots (viewimage.h); without them grouping only aligns
// the formats and sets the file's group word.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/views/viewimage.h"


constexpr uint16_t kEventSheetsUngroup = 161;
constexpr uint16_t kEventSheetsGroup = 162;

// 0 (also when the file is grouped already), 9361 for a sealed file, 9218.
ErrCode SheetsGroup();
// 0 (also when the file is not grouped), 9361 for a sealed file.
ErrCode SheetsUngroup();
// Every grouped open file ungrouped (before windows are rearranged).
void SheetsUngroupAll();

// The view undo subtypes kept here: a sheet's own view before grouping
// replaced it (8), ungroup (15), group (23).
constexpr uint16_t kViewUndoGroupReplaced = 8;
constexpr uint16_t kViewUndoUngroup = 15;
constexpr uint16_t kViewUndoGroup = 23;
void SheetGroupsUndoRegister();
