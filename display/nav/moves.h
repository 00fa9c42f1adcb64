// The larger pointer moves: END navigation, jumps to a cell with their
// three placements, the keep-window operations, page moves, Home and End
// with the file prefix, and the record highlight of the database find.
//
// A jump places the target in the window in one of three ways: kind 0
// scrolls only as far as needed, kind 1 makes the cell the window's top-left
// cell when it was not visible, kind 2 always does. Add-ins may change a
// move through events 608, 616, 626 and 640; what they answer is brought
// within the sheet (rows 0..8191, columns 0..255, a sheet of an open file)
// before it is used.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr ErrCode kErrSheetBeyondLast = 9390;

// END directions (and what the cell store's END navigation answers).
constexpr int kEndActiveArea = 0;
constexpr int kEndLeft = 1;
constexpr int kEndDown = 2;
constexpr int kEndRight = 3;
constexpr int kEndUp = 4;
constexpr int kEndPrevSheet = 6;
constexpr int kEndNextSheet = 8;
constexpr int kEndFileArea = 10;

// Placements of a jump.
constexpr int kPlaceAsNeeded = 0;
constexpr int kPlaceTopLeftIfHidden = 1;
constexpr int kPlaceTopLeft = 2;

// What the listeners of the move events read and may change in place.
struct EndMoveEvent {       // 640
    CellAddr pointer;
    CellAddr target;
    uint16_t direction;
};
struct PointerInWindowEvent {   // 626
    uint16_t inWindow;
};
struct PageRowsEvent {      // 616
    uint16_t topRow;
    uint16_t pointerRow;
    int16_t pages;
};
struct PageColumnsEvent {   // 608
    uint16_t leftColumn;
    int16_t pages;
};

// Makes a sheet current in the active pane (activating the window that
// shows its file when another one does); 9390 beyond the last sheet in use.
ErrCode PaneGotoSheet(int sheet);
// Goes to the sheet a file was last left on (its first visible sheet when
// it was never left) unless the file is the active one.
ErrCode FileGotoSavedSheet(int file);
// Forgets the sheets the files were left on (a new session, tests).
void FileSavedSheetsForget();
// The first sheet after `sheet` (before it for a negative direction) that
// is not hidden; the last sheet in use + 1 when none is.
int SheetNextVisible(int sheet, int direction);
// Moves the active pane n sheets on (back when negative), over hidden
// sheets, with the pointer where that sheet left it; a move before the
// first or after the last sheet is refused with the deferred beep.
void SheetMoveBy(int n);
// The next (+1) or previous (-1) open file's saved sheet; the file prefix
// goes off. Refused with the deferred beep when there is no such file.
ErrCode FileMoveBy(int direction);
// The sheet keys: Ctrl+PgUp (n > 0, the next sheets) and Ctrl+PgDn (n < 0).
// After Ctrl+End they move by files; in END mode they make the END move
// through the sheets of the file (refused at its first or last sheet).
ErrCode SheetMoveKey(int n);
// The file holding the last sheet in use.
ErrCode LastFileGoto();

int PointerEndMove(int direction);
ErrCode PointerMoveTo(CellAddr target, int kind);
ErrCode GotoCellShow(CellAddr target);
ErrCode GotoCellTopLeft(CellAddr target);
ErrCode GotoCellKeepWindow(CellAddr target);
ErrCode GotoCellAtTopLeft(CellAddr target);
int PointerSetKeepWindow(CellAddr target);
ErrCode WindowScrollToCell(CellAddr target);
void WindowFollowPointer(int flag);

// Page Up / Page Down: the row delta, 0 when refused.
int PagePointerMove(int pages);
// Ctrl+Right / Ctrl+Left: the columns the window moved, 0 when refused.
int PageColumnsMove(int pages);

int HomeKey();
int FileHomeKey();
int EndKey();
int FilePrefixToggle();
void PointerHome();

// Flag 1: the window's top-left cell of a sheet; flag 0: its Home cell.
CellAddr TopLeftHomeCell(int sheet, int flag);
// The pointer of a sheet's view in table 1 or 2; with the flag also goes there.
CellAddr SheetPointerCell(int sheet, int table, int flag);

ErrCode RecordHighlightBegin();
ErrCode RecordHighlightEnd();
ErrCode RecordHighlightGoto(CellAddr record, int columns);
