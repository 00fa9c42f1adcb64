// A sheet's whole view as the undo log keeps it: the cell pointer, the
// top-left cell, the titles and the column layout, as bytes. Grouping
// keeps each view it replaces this way, and deleting sheets keeps the
// views of the sheets that go, so that undo gives them back as they were.
// The display keeps the views; it lends them through one table of slots
// (an empty slot: no views, nothing is kept).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/views/sheetviews.h"

struct ViewAccessHooks {
    bool (*titlesOf)(int table, int sheet, ViewTitles* out) = nullptr;   // false: no such view
    int (*activeSheet)() = nullptr;                                     // the active pane's sheet
    bool (*split)() = nullptr;                                          // table 1 is in use
    void (*redraw)() = nullptr;                                         // panes laid out again
    bool (*viewMake)(int table, int sheet) = nullptr;                   // makes the view when missing
    void (*viewFree)(int table, int sheet) = nullptr;
};
void ViewAccessHooksSet(const ViewAccessHooks& hooks);
const ViewAccessHooks& ViewAccessHooksGet();

// Pointer and title fields (12 bytes), widths, saved widths, explicit
// words, hidden count and default width.
constexpr uint16_t kViewImageBytes = kViewTitleBytes + 256 + 256 + 32 + 2;
// False when the view does not exist (out is left alone).
bool ViewImageTake(int table, int sheet, uint8_t* out);
bool ViewImagePut(int table, int sheet, const uint8_t* in);

// Sheets first..last are about to be deleted: the view of each, in both
// tables, goes to the undo log (0, or 9218 when the log refused).
ErrCode ViewsKeepForDelete(int first, int last);
constexpr uint16_t kViewUndoSheetViewKept = 26;
void ViewImagesUndoRegister();
