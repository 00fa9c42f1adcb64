// The records of the program's MDI children: a list (newest first) of
// worksheet windows, windows of a caller's class and key-edit windows, and
// beside it the slots of the open worksheet windows, as many as the window
// limit (16 under Windows 3.0, else 32). The frame reaches these through
// its shell services 500 to 508.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "display/windows/sheetwin.h"

constexpr uint16_t kTextDefaultTitle = 3387;

struct SheetWindowCreateRequest {
    uint8_t kind = kKindWorksheet;
    uint16_t activate = 1;
    bool withView = false;          // kind 0: the window owns a WindowView
    const char* title = "";
    const char* className = nullptr;   // kind 1
    uint32_t style = 0;                // kind 1
    SheetWindowRoutine createRoutine = nullptr;
    SheetWindowRoutine sizeRoutine = nullptr;
    SheetWindowRoutine paintRoutine = nullptr;
    SheetWindowRoutine activateRoutine = nullptr;
    SheetWindowRoutine scrollRoutine = nullptr;
    SheetWindowRoutine destroyRoutine = nullptr;
};

// The MDI create record's placement for a request (class, style, position).
struct WindowPlacement {
    const char* className = nullptr;
    uint32_t style = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};
// screen and client sizes, caption height: where the next window goes.
bool SheetWindowPlace(const SheetWindowCreateRequest& request, int screenW, int screenH, int clientW, int clientH,
                      int caption, WindowPlacement* out);

SheetWindowRecord* SheetWindowCreate(const SheetWindowCreateRequest* request);
int SheetWindowDestroy(SheetWindowRecord* record);
int SheetWindowActivate(SheetWindowRecord* record, int flags);
SheetWindowRecord* SheetWindowActive();
int SheetWindowCount();
SheetWindowRecord* SheetWindowNext(SheetWindowRecord* record);
int SheetWindowTitleGet(SheetWindowRecord* record, char* buffer, int size);
int SheetWindowTitleSet(SheetWindowRecord* record, const char* text);
// The active worksheet window's title follows the file it shows: the file's
// name with its extension once it has one, else the untitled title. Called
// from the idle update, so opens, saves under a name and closes by any road
// (menus, macros, add-ins) show in the title bar.
void SheetWindowTitleFollowFile();
// Closes the worksheet windows whose file is no longer open (all but the
// last window, which the file layer binds to the untitled file it leaves).
void SheetWindowsFollowFiles();
// A file just opened or created is shown: the window already showing it
// becomes current, else a new worksheet window opens on the file's first
// sheet, titled with its name, and is made current.
ErrCode FileWindowShow(FileId file);
// The record being created (its WM_CREATE runs before it is listed) or
// destroyed (its last messages run after it was taken off the list).
void SheetWindowPending(SheetWindowRecord* record);
SheetWindowRecord* SheetWindowPendingGet();
// A listed window destroyed by the window manager (its frame closed, not
// through SheetWindowDestroy): its record is taken off the list and freed.
void SheetWindowGone(SheetWindowRecord* record);

// The window limit from the Windows version word; the open worksheet windows.
void WindowLimitSet(uint32_t versionWord);
int WindowLimit();
int WorksheetWindowsOpen();
void WindowSlotsInit();
ErrCode FirstWindowOpen();
ErrCode SheetWindowOpen(int file, const char* title);
int SheetWindowPaint(SheetWindowRecord* record);
// The size routine of worksheet windows: the grid follows the new size,
// the panes are fitted to it and the children laid out around them.
int SheetWindowSized(SheetWindowRecord* record);
// The grid of a window's display state from its sheet area's size.
struct WindowDisplayState;
void WindowGridSet(const SheetWindowRecord* record, WindowDisplayState* state);
// The shell services 500 to 508 by number.
intptr_t SheetWindowServiceRun(int n, intptr_t a, intptr_t b);
// Destroys every window and forgets every record (shut-down and tests).
void SheetWindowsCloseAll();

// The argument of services 507 and 508: the record and the title buffer
// (507 fills it, at most size bytes; 508 reads it).
struct SheetWindowTitleArgs {
    SheetWindowRecord* record = nullptr;
    char* buffer = nullptr;
    int size = 0;
};
