// Titles and hidden sheets. Rows above and columns left of the cell pointer
// can be frozen as titles of the active pane's view; whole sheets can be
// hidden from the windows. The display keeps the views and the hidden-sheet
// set; the model reaches them through one table of slots, records every
// change as a view undo record before it is made, and checks what must
// stay: a visible title column, a visible sheet in every file.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The fields of the active pane's view that the titles use.
struct ViewTitles {
    uint16_t* pointerRow = nullptr;
    uint8_t* pointerColumn = nullptr;
    uint16_t* topRow = nullptr;
    uint8_t* leftColumn = nullptr;
    uint16_t* firstTitleRow = nullptr;
    uint16_t* titleRows = nullptr;
    uint8_t* firstTitleColumn = nullptr;
    uint8_t* titleColumns = nullptr;
    const uint8_t* widths = nullptr;   // 256 column widths, 0 = hidden
};

struct SheetViewHooks {
    bool (*activeTitles)(ViewTitles* out) = nullptr;   // false: no active view
    bool (*sheetHidden)(int sheet) = nullptr;
    void (*sheetHiddenSet)(int sheet, bool hidden) = nullptr;
    void (*relayout)() = nullptr;                      // panes laid out again, tabs told
};
void SheetViewHooksSet(const SheetViewHooks& hooks);

// Event numbers of the sheet commands.
constexpr uint16_t kEventSheetUnhide = 153;
constexpr uint16_t kEventSheetHide = 154;

// The pointer and title fields of a view as undo records keep them: pointer
// row, top row, first title row, title rows (u16 each), then pointer
// column, left column, first title column and title columns.
constexpr uint16_t kViewTitleBytes = 12;
void ViewTitlesSave(const ViewTitles& v, uint8_t* out);
void ViewTitlesLoad(const ViewTitles& v, const uint8_t* in);

// The titles commands on the active pane. 9264 when a column that would
// become a title is hidden; 9218 when the undo record was refused.
ErrCode TitlesSetRows();
ErrCode TitlesSetColumns();
ErrCode TitlesSetBoth();
ErrCode TitlesClear();
void TitlesGet(int* columns, int* rows);

// Sheets first..last of one file. 9313 when they are not all of one file,
// 9524 when hiding would leave the file without a visible sheet.
ErrCode SheetHide(int first, int last);
ErrCode SheetUnhide(int first, int last);

// The view undo subtypes kept here: titles (4), sheet unhidden (13),
// sheet hidden (14).
constexpr uint16_t kViewUndoTitles = 4;
constexpr uint16_t kViewUndoSheetUnhidden = 13;
constexpr uint16_t kViewUndoSheetHidden = 14;
void SheetViewsUndoRegister();
