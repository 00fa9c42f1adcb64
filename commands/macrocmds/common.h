// What the bodies of this folder share: reading the argument block (given
// or not, numbers of either width) and the ranges a command works on when
// the macro names none.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "commands/runner/runner.h"
#include "core/errcode.h"

namespace macrocmds {

const ArgSlot& Arg(int i);
bool Given(int i);
bool IsRange(int i);
// A number argument as an integer (either width, or the real rounded);
// `absent` when the argument was not given.
int32_t Int(int i, int32_t absent);
// A keyword argument's position in its run; `absent` when not given.
int Keyword(int i, int absent);

// The current entry of the window's selection list, else the cell pointer.
RangeRecord SelectionOrPointer();
// Argument i when it is a range, else SelectionOrPointer().
RangeRecord RangeOrSelection(int i);

// 9361 when the file holding the sheet is sealed or reserved.
ErrCode SealedCheck(int sheet);

// Calls fn for every range a format command works on: argument `rangeArg`
// when given, else every range of the selection list, else the cell
// pointer. Sealed files are refused before anything changes; the first
// error stops the walk.
using TargetFn = ErrCode (*)(const RangeRecord& r, void* ctx);
ErrCode ForEachTarget(int rangeArg, TargetFn fn, void* ctx);

// The window's split as the set-information command sets it: the kind by
// its keyword's position (0 and 4 one pane, 1 above, 2 side by side, 3
// perspective, 5 unchanged) and the place of a split in pixels.
ErrCode SplitKindSet(int value);
ErrCode SplitPlaceSet(bool above, int value);

void CellCommandsInstall();
void InfoSetCommandInstall();
void SelectCommandsInstall();
void FormatCommandsInstall();
void FlowCommandsInstall();
void AddinCommandsInstall();
void WindowCommandsInstall();
void SortCommandsInstall();
void FileCommandsInstall();
void SystemCommandsInstall();
void AppWindowCommandsInstall();
void ModeIndicatorCommandInstall();
// Last: the dialog commands that have no body of their own run through
// their dialogs.
void DialogCommandsInstall();

}  // namespace macrocmds
