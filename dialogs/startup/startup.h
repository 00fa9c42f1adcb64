// Toolkit start-up and shut-down, the dialog window class, the decoration
// library, the input filter every main window applies to WM_NCHITTEST,
// GDI and resource wrappers that fall back to stock objects, and the zoom
// animation of dialogs that open out of a control.
#pragma once

#include <cstdint>

#include "dialogs/hooks.h"
#include "dialogs/object/object.h"
#include "core/errcode.h"

constexpr char kDlgWindowClass[] = "ZADirivar";
constexpr uint16_t kDlgPagePointerOffset = 30;
constexpr uint16_t kDlgContextId = 409;
constexpr uint16_t kDlgMsgHelpOpenDialog = 2173;

int16_t DlgStartup(HINSTANCE program, HINSTANCE resourceLibrary);
// The menus' message filter (WH_MSGFILTER): installed by the start-up, and
// by the frame alone when the toolkit's definitions are not there; once.
void DlgMenuFilterInstall();
int16_t DlgMainSetup(HMENU menu, HACCEL accel);
int16_t DlgShutdown();
HINSTANCE DlgProgramInstance();
HINSTANCE DlgResourceLibrary();
// The method of the chart, drawing and query kinds: 27 answers 1, the rest
// goes to the worksheet kind's procedure.
int32_t DlgToolKindMethod(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2);

void GreatLookingDialogsRead();
uint16_t DlgGreatLooking();
HBRUSH DlgBrushCreate();
HBRUSH DlgBrushGet();
void DlgBrushDelete();
WNDPROC WndClassDerive(const char* name, const char* base, HINSTANCE instance, uint16_t moreExtra,
                       uint16_t* baseExtra, WNDPROC procedure, UINT moreStyle);
LRESULT DialogDefProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The decoration library (TSQDLG02.DLL, program directory only).
int16_t DialogLibLoadAt(HINSTANCE program, const char* directory);
int16_t DialogLibFree(HINSTANCE program);
HINSTANCE DialogLibHandle();
void DlgWindowDecorate(HWND window, uint16_t ignored);
void DialogLibTakeModule(HINSTANCE module, uint16_t take);

// Input filter.
enum : uint16_t {
    kFilterOff = 0,
    kFilterDialog = 1,
    kFilterPointing = 2,
    kFilterEditLine = 4,
    kFilterFrame = 8,
    kFilterRemember = 16,
    kFilterInPlace = 32,
};
uint16_t DlgInputFilterSetMode(uint16_t mode, HWND window);
uint16_t DlgInputFilterMode();
uint16_t DlgInputFilterGet(HWND* window);
int32_t DlgInputFilterHit(int32_t hit, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void DlgAppActiveSet(bool active);
void DlgInputFilterReset();

// GDI and resource wrappers.
HBRUSH GdiBrushCreate(COLORREF colour);
HPEN GdiPenCreate(int style, int width, COLORREF colour);
HCURSOR ResCursorLoad(HINSTANCE module, LPCSTR name);
HICON ResIconLoad(HINSTANCE module, LPCSTR name);
int ResStringLoad(HINSTANCE module, uint16_t id, char* buffer, int size);

// Zoom animation. The wait between frames runs the message loop and is bounded.
void DlgZoomRect(const RECT* from, const RECT* to);
struct DlgZoomState {
    int16_t steps = 9;
    int16_t trail = 5;
    int16_t minimum = 3;
    int16_t calibrating = 1;
};
DlgZoomState& DlgZoom();
// The clock and the wait the zoom uses (tests replace them).
void DlgZoomClockSet(DWORD (*tick)(), void (*wait)(DWORD ms));
