// Sheet display: what start-up, the main loop and the frame glue need of it.
// Until the display itself is built, its start-up steps succeed, the screen
// update finishes pending toolkit painting and the cursor kind is kept.
#pragma once

#include <cstdint>

#include "core/errcode.h"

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
// Begins or ends a busy phase and sets the cursor kind; the previous kind,
// which the caller hands back at the end of its work.
uint16_t CursorSetKind(uint16_t kind);
void CursorRefresh(uint16_t kind);
// The current kind in the low byte (1: not busy).
uint16_t MouseCursorKind();
uint32_t ViewUpdateCount();   // screen updates run so far
void DisplayReset();
