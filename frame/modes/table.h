// The program's mode table: the ready mode and its keys, the return to
// ready, the typed cell entry, the goto prompt (F5), the calculate node
// (F9) and the error acknowledgement, written with the table writer, and
// the routines they name.
#pragma once

#include <cstdint>

#include "core/app/restext.h"
#include "core/errcode.h"
#include "frame/keys/keycodes.h"

constexpr ResTextId kTextModeIndicatorBase = 4880;   // + the indicator
constexpr ResTextId kTextGotoPrompt = 4900;

// Builds the table, registers its routines and names its modes.
void ModeTableBuild();

// Moves the cell pointer as the current key asks, MoveRepeatCount times
// (then the count is 1 again). Answers 0, or -1 when the key is no move.
int CellPointerKeyMove();
// Goes to the reference the text names; 0 or the error. A listener of the
// goto event is told before (with the range; answering 1 takes the goto
// over, which then succeeds without moving the pointer, another answer is
// the error) and after (with the result, which it may replace).
constexpr uint16_t kEventGoto = 264;
ErrCode GotoRangeText(const char* text);
// Drops the range highlight.
int HighlightClear();
// The classic menu key of the ready mode (':'): the listener of the cell
// entry start takes it first (answering 1 runs the classic menus); else
// the routine installed here, which answers 1 when it ran them; else ':'
// starts a typed entry as any character does.
constexpr uint16_t kEventCellEntryStart = 345;
void ClassicMenuKeySet(int (*routine)(KeyEvent key));
