// The control panel: the strip under the frame's menu bar with the
// selection indicator box (the address of the cell pointer), four bitmap
// buttons (frame/odp) and the edit line in which an entry shows while it is
// typed, with its cursor (a long entry wraps and the line grows downwards
// over the sheets until the entry ends). Undocked, the panel floats in a
// small captioned window that shows only while an entry is typed. And the
// in-cell edit window that shows the same entry over the pointer's cell in
// the cell's font and colours, widening with its text on the side the cell
// keeps its text to. The entry itself lives in the edit line's record
// (frame/editline); these windows only show it, so a key is handled once
// and both places follow it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/win.h"

constexpr const char* kControlPanelClass = "KorvaneControlClass";
constexpr const char* kPanelEditClass = "panel_edit";
constexpr const char* kPanelIceFrameClass = "ZOVPanelICEFrame";
constexpr const char* kPanelPopupClass = "KorvanePopupControlClass";

// The panel's bitmap buttons (control ids): the navigator list of range
// names and the @function list drop down from the panel; cancel and confirm
// show while an entry is typed and act as Escape and Enter.
constexpr uint16_t kPanelButtonNavigator = 804;
constexpr uint16_t kPanelButtonFunctions = 805;
constexpr uint16_t kPanelButtonConfirm = 806;
constexpr uint16_t kPanelButtonCancel = 807;

// Bits of the control panel's state: docked in the frame is shown; an
// undocked panel lives in a small floating window that is displayed (shown
// bit) only while an entry is typed.
constexpr uint8_t kPanelShown = 0x01;
constexpr uint8_t kPanelUndocked = 0x02;
// The undo record of a docking change: the previous visibility.
constexpr uint16_t kUndoControlPanel = 99;

// Where the in-cell window may spread and how the cell shows its text: the
// pane's visible columns (left to right, titles first, as the pane shows
// them) and the cell's font and colours. The font is the display's own and
// stays with it.
constexpr uint8_t kIceAlignLeft = 0;
constexpr uint8_t kIceAlignCentre = 2;
constexpr uint8_t kIceAlignRight = 3;
struct PanelCellLook {
    RECT cells{0, 0, 0, 0};   // the pane's cell area
    int slot = -1;            // the cell's slot among the columns
    std::vector<int> columns, colX, colWidth;
    HFONT font = 0;           // 0: the panel's own
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
    uint8_t align = kIceAlignLeft;
};

// What the panel needs of the sheet display, installed by the program.
struct PanelServices {
    // The pane that shows the cell pointer and the pointer's cell rectangle
    // in it; false when no pane shows it.
    bool (*pointerCellRect)(HWND* pane, RECT* cell);
    // A text in the frame's title bar (Windows set) while a list item is
    // highlighted; null gives the title back.
    void (*titleText)(const char* text) = nullptr;
    // The look of the cell the in-cell window opens over, in that pane;
    // false when the display cannot tell (the window then grows right in
    // the panel's font).
    bool (*cellLook)(HWND pane, PanelCellLook* look) = nullptr;
};
// The pixels an in-cell window of a width (in the pane's pixels) covers:
// whole columns. The part beyond the cell's own column goes to the columns
// on its left for a right-aligned cell, half of it for a centred one, a
// column at a time and never left of the pane's first column; the rest,
// and all of it for a left-aligned cell, to the columns on the right.
struct IceSpan {
    int left = 0, right = 0;
};
IceSpan IceCoverSpan(const PanelCellLook& look, int width);

void PanelServicesSet(const PanelServices& services);
const PanelServices& PanelServicesGet();

// Registers a window class of the panel's unless it is registered; false
// when it cannot be.
bool PanelClassRegister(HINSTANCE instance, const char* name, WNDPROC proc, UINT style);

// Registers the classes and creates the panel and its edit line as
// children of the frame. 0 or the error (shown in the error box).
ErrCode ControlPanelCreate(HWND frame, HINSTANCE instance);
void ControlPanelDestroy();

HWND ControlPanelWindow();
HWND PanelEditWindow();
// One of the bitmap buttons by its control id; 0 when there is none.
HWND PanelButtonWindow(uint16_t id);
// The in-cell edit window's frame; 0 while no entry is typed.
HWND PanelIceWindow();
uint8_t ControlPanelState();
// Docks the panel in the frame (show) or floats it, hidden until an entry
// is typed. With record, the change is one undo step and the setting
// ("cpstate" of [CONTROL PANEL]) is written. The previous visibility.
bool ControlPanelSetVisible(bool show, bool record);
// The floating window (0 while none was made).
HWND ControlPanelPopupWindow();
// Places the docked panel across the top of the frame's client area of the
// given width; answers the height it takes (0 when it is not docked).
int ControlPanelPlace(int width);

// The edit line's text or cursor changed, or the entry began or ended.
void PanelEditChanged();
// The prompt line, a status message or the mode indicator changed.
void PanelStatusChanged();
// The display writes the cell line: the text of the selection indicator box
// (TMBCS) and the cell whose contents the edit line shows while no entry
// runs. Only what changed is repainted, so it may be written after every
// move.
void PanelCellLineShow(const char* address, CellAddr cell);
// Erases what the panel's lines show (the selection box's text and the
// edit line) until something they show changes; the state behind them is
// kept. 0.
ErrCode PanelClear();
bool PanelCleared();
// The cell line as written last, in the Windows character set.
const char* PanelAddressShown();
const char* PanelContentsShown();

// One-pixel drawing shared by the frame's bars: a line in a colour, and a
// frame just outside r (shadow top and left, white bottom and right when
// sunken; the other way round when raised).
void PanelLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF c);
void PanelFrame3d(HDC dc, RECT r, bool sunken);
