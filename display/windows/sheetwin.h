// Worksheet windows: MDI children of class "QzrWSheet", each with a sheet
// area where the panes are painted, four scroll bars, four small boxes (two
// split boxes, a blank corner and the tabs switch) and two sheet-tab strips
// along the top (display/tabs/tabs.h). The record of every
// MDI child the display makes is a SheetWindowRecord; kind 0 (worksheet)
// windows also own their children and a WindowView.
//
// Child ids are distinct within a window: the sheet area 1, the bars 2 to
// 5, the boxes 6 to 9, the two tab strips 10 and 11 and the places kept for
// their scroll buttons 12 and 13.
#pragma once

#include <cstdint>

#include "display/tabs/tabs.h"
#include "display/views/windowview.h"
#include "platform/types.h"

constexpr const char* kSheetClass = "QzrWSheet";
constexpr const char* kKeyEditClass = "QzrWKeyEdit";
constexpr const char* kSheetAreaClass = "QzrWSheetArea";
constexpr const char* kSplitClass = "QzrWSplit";
constexpr const char* kScrollBarClass = "QzrWScrollBar";

constexpr int kIdSheetArea = 1;
constexpr int kIdVertBar1 = 2;
constexpr int kIdHorzBar1 = 3;
constexpr int kIdVertBar2 = 4;
constexpr int kIdHorzBar2 = 5;
constexpr int kIdBoxFirst = 6;    // boxes 6..9, kinds 0..3
constexpr int kIdTabStrip1 = 10;
constexpr int kIdTabStrip2 = 11;
constexpr int kIdTabButton1 = 12;
constexpr int kIdTabButton2 = 13;

// Bar indexes of the scroll message and the frame's scroll-bar service.
constexpr int kBarHorz1 = 0;
constexpr int kBarHorz2 = 1;
constexpr int kBarVert1 = 3;
constexpr int kBarVert2 = 4;
// Thumb ranges: the rows and columns of a sheet.
constexpr int kThumbRows = 8192;
constexpr int kThumbColumns = 256;

constexpr uint8_t kKindWorksheet = 0;
constexpr uint8_t kKindCallerClass = 1;
constexpr uint8_t kKindKeyEdit = 2;

struct SheetWindowRecord;
using SheetWindowRoutine = int (*)(SheetWindowRecord* record);

struct SheetWindowChildren {
    HDC areaDc = 0;
    int charWidth = 8;
    int charHeight = 16;
    int pageRows = 1;
    int pageColumns = 1;
    HWND area = 0;
    HWND horz1 = 0;
    HWND horz2 = 0;
    HWND vert1 = 0;
    HWND vert2 = 0;
    HWND boxes[4] = {};
    RECT horzBox{};
    RECT vertBox{};
    TabStrip strips[2];
};

struct ScrollMessage {
    uint16_t vertical = 0;
    uint16_t code = 0;
    uint16_t bar = 0;
    HWND window = 0;
    uint16_t position = 1;
};

struct SheetWindowRecord {
    HWND window = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;    // kind 0: the sheet area's size
    int16_t height = 0;
    RECT update{static_cast<int16_t>(0xFFFF), 0, 0, 0};
    uint8_t kind = kKindWorksheet;
    uint16_t active = 0;
    uint16_t minimised = 0;
    WindowView* view = nullptr;   // kind 0
    ScrollMessage scroll;
    SheetWindowRoutine createRoutine = nullptr;
    SheetWindowRoutine sizeRoutine = nullptr;
    SheetWindowRoutine paintRoutine = nullptr;
    SheetWindowRoutine activateRoutine = nullptr;
    SheetWindowRoutine scrollRoutine = nullptr;
    SheetWindowRoutine destroyRoutine = nullptr;
    uint8_t noFirstActivation = 0;
    uint16_t childId = 0;
    SheetWindowChildren* children = nullptr;
    SheetWindowRecord* next = nullptr;
};

LRESULT SheetWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SheetAreaWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SplitWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The system scroll-bar procedure the superclass passes messages on to.
void ScrollBarSystemProcSet(WNDPROC proc);
// The cursor over a split box or a border between column letters (a line
// down, resources 30) or row numbers (a line across, 31).
constexpr int kCursorSplitColumns = 30;
constexpr int kCursorSplitRows = 31;
HCURSOR SplitCursor(bool rows);
// Registers the classes above for the program instance (the ones not yet
// registered); false when one cannot be.
bool SheetWindowClassesRegister(HINSTANCE instance);

HWND MdiActiveChild();
bool WindowChildrenCreate(SheetWindowRecord* record);
void WindowChildrenLayout(SheetWindowRecord* record, int height, int width, bool invalidateArea, bool noSplit);
void SheetWindowRelayout(bool invalidateArea);
// A window's sheet area (the active one's without a record; its state must
// be the live one) after its layout changed between the
// perspective (no tab row) and the others: its size, its pages and the
// grid of its display state follow the room it now has.
void SheetAreaFollowLayout(SheetWindowRecord* record = nullptr);
bool ScrollBarsShow(bool show);
bool TabsShow(bool show);
void ScrollBarsUpdate();
// The thumb positions for a top row or left column and the last row or
// column of the sheet's active area.
int VertThumbPosition(int topRow, int lastRow);
int HorzThumbPosition(int leftColumn, int lastColumn);
// The row or column a scroll request leads to from the current one,
// within the sheet (0..8191, 0..255).
int ScrollTarget(bool vertical, int code, int position, int current, int page, int lastUsed);
int WindowMakeCurrent(SheetWindowRecord* record);
SheetWindowRecord* WindowCurrent();
bool SheetWindowActiveFlag();
// The record of a window (or of the worksheet window a child belongs to).
SheetWindowRecord* SheetWindowRecordOf(HWND hwnd);
// The DC to paint a window's sheet area with: the one of the paint under
// way, else the area's own.
HDC SheetAreaPaintDc(SheetWindowRecord* record);
// Asks the active worksheet window's sheet area to be painted again.
void SheetAreaInvalidateActive();
