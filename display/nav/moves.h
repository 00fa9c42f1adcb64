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
// Goes to a file's first visible sheet unless the file is the active one.
ErrCode FileGotoSavedSheet(int file);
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
