// The print preview: the print job's pages drawn into the layer window of
// the frame, one, zoomed, two, four or nine at a time, paged by keys and
// the mouse. The job puts these routines into the device's paging slots.
//
// The preview is not a renderer of its own. The job runs its passes as for
// a printer; slot 21 fits the paper into the window (or into the page's
// cell of the multi-page grid), draws the blank page and maps the job's
// available width and height onto its printable area; slot 22 ends a page
// and, once the screen is full, waits for the user's next command; slot 23
// tells the job whether to lay the pages out again. The view (mode, pages
// shown, offsets of a zoomed page) lives in the state block the job makes
// for its run; the first page shown is the first page the job draws.
//
// What the job does for the preview: it makes the block (PreviewStateNew)
// and keeps it in PrintJob().preview, with firstOutput and pagesToOutput
// set before its first pass; PreviewOpen enters the frame's layer mode and
// installs the slots (again for a job that follows one ended with -4). In
// each pass it calls slot 21 with its available size, then lays its pages
// out, drawing and ending with slot 22 only those from PreviewPageShown()
// on. Slot 22's answers -5, -4, -3, -2, 7, 12 and 21 stop the page loop;
// the others go on with the next page, which the preview has already
// given a blank page. When the pages run out in a multi-page view before
// slot 22 stopped the loop, it calls PreviewScreenDone and slot 22 once
// more. Slot 23 then says -3 (the pages again, without slot 21), -2 (a
// new pass, after PreviewPageAdjust), -4 (end, the frame kept: no
// PreviewClose) or 0 (end: PreviewClose). The preview never moves the
// device's mapping back: the job's own translations are undone by itself.
#pragma once

#include <cstdint>

#include "platform/types.h"

// View modes: 2 and 1 zoomed in (2^mode times the whole page), 0 one whole
// page, -1 two pages side by side, -2 four (2 by 2), -3 nine (3 by 3).
constexpr int16_t kPreviewZoomMost = 2;
constexpr int16_t kPreviewWhole = 0;
constexpr int16_t kPreviewTwo = -1;
constexpr int16_t kPreviewFour = -2;
constexpr int16_t kPreviewNine = -3;

// The commands the preview reads, as the key path gives them or in the
// form of the panel keys: line and page steps, the ends of the preview and
// the view changes. The ones from 6282 on come from the preview's icons.
constexpr uint16_t kPreviewLeft = 3;
constexpr uint16_t kPreviewRight = 4;
constexpr uint16_t kPreviewBreak = 7;
constexpr uint16_t kPreviewHelp = 10;
constexpr uint16_t kPreviewEnter = 11;
constexpr uint16_t kPreviewEscape = 12;
constexpr uint16_t kPreviewBackspace = 13;
constexpr uint16_t kPreviewPrevious = 21;   // a zoomed page ended to show the one before
constexpr uint16_t kPreviewWholePage = 42;  // '*'
constexpr uint16_t kPreviewZoomIn = 43;     // '+'
constexpr uint16_t kPreviewZoomOut = 45;    // '-'
constexpr uint16_t kPreviewRedraw = 46;     // queued by scrolls, clicks and exposures
constexpr uint16_t kPreviewUp = 6148;
constexpr uint16_t kPreviewDown = 6149;
constexpr uint16_t kPreviewPageUp = 6152;
constexpr uint16_t kPreviewPageDown = 6153;
constexpr uint16_t kPreviewEscapeKey = 6161;
constexpr uint16_t kPreviewIconWhole = 6282;
constexpr uint16_t kPreviewIconTwo = 6283;
constexpr uint16_t kPreviewIconSheet = 6284;   // back to the sheet, the frame kept
constexpr uint16_t kPreviewIconClose = 6285;
constexpr uint16_t kPreviewIconMulti = 6286;   // four pages, or nine when four are shown
constexpr uint16_t kPreviewIconPrevious = 6296;

// What slot 22 answers the job: the next page onto the same screen (-5);
// lay the pages out again from the first shown (-2: a new pass, -3: the
// pages of this pass); end the job but keep the frame (-4); 7 and 12 end
// the preview; 11 and 13 go on with the next page, 21 (the job restarts
// the pages) with the page before, both in a zoomed mode.
constexpr int kPreviewNextOnScreen = -5;
constexpr int kPreviewRestartPass = -2;
constexpr int kPreviewRestartPages = -3;
constexpr int kPreviewBackToSheet = -4;

// The page as it lies in the window: 14 words, in window pixels except the
// paper's size (thousandths of an inch).
struct PreviewPageRect {
    int16_t height = 0, width = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    int16_t shadowRight = 0, shadowBottom = 0;
    int16_t areaLeft = 0, areaTop = 0, areaHeight = 0, areaWidth = 0;
    int16_t paperWidth = 0, paperHeight = 0;
};

struct PreviewState {
    int16_t mode = kPreviewWhole;
    // The first page of the screen and the slot of the grid being drawn:
    // the page drawn is screenFirst + slot.
    int32_t screenFirst = 1;
    int16_t slot = 0;
    bool screenComplete = false;   // the job ran out of pages before the grid was full
    // From the job: the first page it outputs and how many.
    int32_t firstOutput = 1;
    int32_t pagesToOutput = 1;
    // A zoomed page's offsets from the centred position (window pixels)
    // and the ranges they keep to.
    int32_t hOffset = 0, vOffset = 0;
    int32_t hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    bool hBar = false, vBar = false;
    bool barsChanged = false;
    PreviewPageRect page;
    int16_t pending = 0;           // what slot 23 reports: 0, -2, -3 or -4
    bool redrawRequested = false;  // the window is cleared before the next screen
    bool closeRequested = false;
    bool firstTime = true;
    // The printer's information context for measures, its pixels per inch
    // and kind.
    HDC ic = 0;
    int16_t icPpiX = 300, icPpiY = 300;
    int16_t printerKind = 0;
    // The printer's nearest colours for the 256 print colours: red, green,
    // blue and a spare byte each.
    uint8_t colours[1024] = {};
};

// The preview's block, made when a preview job starts.
PreviewState* PreviewStateNew();
void PreviewStateFree(PreviewState* state);
// The block the job's run uses (PrintJob().preview), null outside one.
PreviewState* PreviewCurrent();

// Slot 21: a pass begins; metrics {available width, available height} in
// the job's units (1/80 inch across, 1/72 inch down).
int PreviewBeginPage(const int16_t* metrics);
// Slot 22: a page is complete: the command the user chose (see above).
int PreviewEndPage();
// Slot 23: the pending result: -4, -3, -2 or 0.
int PreviewFinish();
// Puts the three routines into the device's paging slots.
void PreviewSlotsInstall();

// The page's place for the current mode and slot, from the paper and the
// margins of the page set-up, in a window of the given client size.
void PreviewPageLayout(PreviewPageRect* out, const uint8_t* pageSetup, int windowWidth, int windowHeight);
// The vertical scroll range and position for the mode.
void PreviewScrollRanges();
void PreviewScrollPos();
void PreviewScrollBarShow(HWND window, int bar, bool show);
// The multi-page grid: pages per screen, columns and rows of a mode.
int PreviewPagesPerScreen(int mode);
int PreviewGridColumns(int mode);
int PreviewGridRowsOf(int mode);
// Rows of pages the grid can scroll to, the current one, the first page of one.
int PreviewGridRows();
int PreviewGridRow();
int32_t PreviewGridFirstPage(int row);
// The last page the job outputs, and the page being drawn now (the job
// draws from it on: pages before it are laid out, not drawn).
int32_t PreviewLastPage();
int32_t PreviewPageShown();
// Fills the window with colour 15; flag 0: with pattern 27 in colour 255.
void PreviewClear(int flag);
// The cursor while the preview runs: the arrow outside its window, cursor
// 53 in mode 2, 52 otherwise.
void PrintCursorSet();
// After a pass in a multi-page mode: the first page shown kept within the
// pages to output, so the screen never stays empty.
void PreviewPageAdjust();
// The job ran out of pages before the grid was full: the screen is
// complete as it is and the next restart draws it from its first page.
void PreviewScreenDone();
void PreviewFontMarksReset();

// One command as slot 22 applies it: the code slot 22 then answers, or
// kPreviewKeepWaiting when the preview waits for the next one.
constexpr int kPreviewKeepWaiting = 1000;
int PreviewCommand(uint16_t code);
// A key of the key path as the command it stands for (0: none).
uint16_t PreviewKeyCommand(uint32_t key);
// The window procedure of the preview window: scrolling and clicks.
LRESULT PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's callbacks of the preview window; the second runs when the
// window is closed or must be drawn anew.
void PreviewFrameCallback(int which);

// Opens (first time) the preview frame around the window the frame gives:
// the layer mode with the preview's title, the window's procedure, the
// paint context on its DC. 0 when it cannot be shown.
int PreviewOpen();
void PreviewClose();
bool PreviewIsOpen();
HWND PreviewWindow();
// The answer the last preview job ended with (-4 keeps the frame open and
// the print-range list for the next job).
int PreviewLastCommand();
void PreviewLastCommandSet(int command);

// What the preview asks of the frame: the program's wiring fills it.
struct PreviewFrameHooks {
    // Enters the frame's layer mode with the title and answers the window
    // the preview draws in (0: it cannot be shown).
    HWND (*enter)(const char* title) = nullptr;
    void (*leave)() = nullptr;
};
void PreviewFrameHooksSet(const PreviewFrameHooks& hooks);
PreviewFrameHooks& PreviewFrameHooksGet();
