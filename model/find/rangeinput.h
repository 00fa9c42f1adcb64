// Range input: the cell pointer is held to the unprotected cells of a
// range, so that a form is filled in with the movement keys. Every move
// goes to the next or previous unprotected cell inside the range, wrapping
// row by row, column by column and sheet by sheet. The mode runs for the
// user (started by a command, ended by a key) or as a one-shot positioning
// for macros.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventRangeInput = 88;

// Movement commands the mode takes.
constexpr uint16_t kCmdFirstCell = 6145;
constexpr uint16_t kCmdLastCell = 6147;
constexpr uint16_t kCmdUp = 6148;
constexpr uint16_t kCmdDown = 6149;
constexpr uint16_t kCmdLeft = 6150;
constexpr uint16_t kCmdRight = 6151;
constexpr uint16_t kCmdNextSheet = 6158;
constexpr uint16_t kCmdPrevSheet = 6159;

// What the mode needs of the view, the edit line and macros; an empty slot
// behaves as if that part were absent (every sheet shown, every column
// wide, the pointer moved by the model's go-to).
struct RangeInputHooks {
    bool (*sheetShown)(int sheet) = nullptr;
    bool (*columnShown)(int sheet, int column) = nullptr;
    void (*viewSave)() = nullptr;
    void (*viewRestore)() = nullptr;
    void (*pointerMove)(CellAddr cell) = nullptr;
    void (*panelShow)() = nullptr;
    int (*macroGoOn)() = nullptr;      // nonzero: the macro's range input ends
    void (*editLineRefresh)() = nullptr;
    void (*cursorSet)(int kind) = nullptr;
};
void RangeInputSetHooks(const RangeInputHooks& hooks);

// Interactive mode: 0; 9274 no unprotected cell, 9313 no range, or 2 when
// the listener of event 88 took the command.
ErrCode RangeInputBegin(const RangeRecord& range);
// Macro kind: positions on the range (its first cell with toStart, else
// the current cell must lie in it) and on the first unprotected cell.
ErrCode RangeInputPosition(const RangeRecord& range, bool toStart);
// 0, 9274, 9313, or 9323 when a sheet of the range is not shown or a
// column has no width.
ErrCode RangeInputCheck(const RangeRecord& range);
// 0 when the command is one the mode takes, else -1.
int RangeInputKey(uint16_t command);
// Moves to the next unprotected cell in the command's direction.
ErrCode RangeInputMove(uint16_t command);
void RangeInputEnd();
void RangeInputRequestEnd();
void RangeInputRefresh();

bool RangeInputActive();
CellAddr RangeInputCell();
void RangeInputReset();
