// Sheet display: what start-up, the main loop and the frame glue need of it.
// Start-up sets the display state up (ViewInit) and opens the first
// worksheet window once the frame exists (ViewInitWindows); the screen
// update finishes pending toolkit painting and runs the update handlers.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

constexpr uint16_t kCursorNormal = 1;
constexpr uint16_t kCursorBusy = 2;

ErrCode ViewInit();
// Second step, after the frame is shown.
ErrCode ViewInitWindows();
// First update of the frame's windows.
void ViewFirstUpdate();
// Task 0: the screen update after a command.
void ViewUpdateNow();
void ViewClockUpdate();
void ViewColoursReload();
void ViewNotifyActive();
void DeviceMetricsLoad();
void SheetDragEnd();
// Sets the cursor kind (low 4 bits; 15 asks for kind 0 at once) and, with
// flag 0x80, begins a busy phase or, with 0x40, ends one; the previous
// kind, which the caller hands back at the end of its work. Busy phases
// nest; while one is open, and in the waiting kinds (0 and kCursorBusy),
// the mouse cursor is the hourglass; kind 5 (pointing) has the program's
// pointing cursor, the others the arrow.
uint16_t CursorSetKind(uint16_t kind);
// Applies the kind to the mouse cursor when it changed since last applied.
void CursorRefresh(uint16_t kind);
// The cursor the kind asks for (the sheet area shows it).
HCURSOR CursorShape();
// True while the hourglass is due; the open busy phases.
bool CursorBusy();
uint16_t CursorBusyNesting();
// The current kind in the low byte (1: not busy).
uint16_t MouseCursorKind();
uint32_t ViewUpdateCount();   // screen updates run so far

// The sheet mouse services (shell services 11 and 400 to 402), which answer
// 0 and only note the call until the mouse tracking is built, and the sheet
// and key-edit window services (500 to 508, display/windows/records.h).
intptr_t SheetMouseService(int n, intptr_t a, intptr_t b);
intptr_t SheetWindowService(int n, intptr_t a, intptr_t b);
struct SheetServiceCall {
    int n;
    intptr_t a;
    intptr_t b;
};
// The last call of either kind; n is 0 before the first.
SheetServiceCall SheetServiceLastCall();
// The charts shown in sheet windows, in lists. ChartSelect makes list n
// current and answers the list current before, or -1 when n names no list
// (nothing changes then). ChartsInUse counts the charts of the current list;
// ChartNotify sends one of them a message (3: refresh).
int ChartSelect(int n);
int ChartsInUse();
void ChartNotify(int index, int message);
constexpr int kChartMsgRefresh = 3;

// The window of the active view (the active sheet window), 0 when none.
HWND ViewActiveWindow();

void DisplayReset();
