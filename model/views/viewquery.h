// What the model asks the sheet display about its windows, and the fonts it
// has the display measure. The display sits above the model, so the model
// asks through this one table, which the program fills at start-up. An
// empty slot answers as the display does when no window is registered: the
// current sheet is 0, nothing is locked or hidden, no window shows a file,
// columns have the default width, repaints do nothing and no font can be
// measured.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct FmtFontMeasureRequest;

// The view flags byte: bit 7 a display mode, bit 2 suspends it.
constexpr uint8_t kViewFlagMode = 0x80;
constexpr uint8_t kViewFlagSuspend = 0x04;
// The mode of a flags byte counts as active when bit 7 is set and bit 2 clear.
inline constexpr bool ViewModeActive(uint8_t flags) { return (flags & kViewFlagMode) && !(flags & kViewFlagSuspend); }
// The width of a column no view table has changed.
constexpr uint8_t kColWidthDefault = 9;
// Which windows a repaint reaches, and how.
constexpr int kRepaintSheetViews = 1;
constexpr int kRepaintOthers = 2;
constexpr int kRepaintInvalidate = 1;
constexpr int kRepaintUpdate = 2;

struct ModelViewQueries {
    int (*paneCurrentSheet)() = nullptr;              // sheet of the active window's active pane
    bool (*sheetLockedInView)(int sheet) = nullptr;   // locked to a pane or hidden in the active window
    HWND (*activeSheetWindow)() = nullptr;            // the active sheet window, 0 when none
    uint8_t (*viewFlags)() = nullptr;                 // the display's view flags byte
    int (*windowFile)(HWND hwnd) = nullptr;           // the file a window shows, -1 when unknown
    uint8_t (*windowFlags)(HWND hwnd) = nullptr;      // a window's own flags byte
    // Width of a column in a window's view table (the active pane's, or the
    // second pane's of a split window).
    uint8_t (*windowColWidth)(HWND hwnd, int sheet, int column, bool secondPane) = nullptr;
    HWND (*windowFindByFile)(int file) = nullptr;     // the sheet window showing a file, 0 when none
    void (*rowLayoutChanged)() = nullptr;             // a row went between default and explicit height
    void (*windowsRepaint)(int which, int how) = nullptr;   // kRepaint* bits
    int (*fontMeasure)(FmtFontMeasureRequest* request) = nullptr;   // nonzero with the metrics filled
    // The display width of the part of a text that fits width column
    // characters in a cell's font; *fitBytes its length (empty: characters).
    int (*textFitInWidth)(uint32_t cell, const char* text, int width, uint16_t* fitBytes) = nullptr;
};

// Installs the table (a copy is kept); an empty table empties every slot.
void ModelViewQueriesSet(const ModelViewQueries& queries);
const ModelViewQueries& ModelViewQueriesGet();

// The model's calls, each answering as above when its slot is empty.
int ModelPaneCurrentSheet();
bool ModelSheetLockedInView(int sheet);
HWND ModelActiveSheetWindow();
uint8_t ModelViewFlags();
int ModelWindowFile(HWND hwnd);
uint8_t ModelWindowFlags(HWND hwnd);
uint8_t ModelWindowColWidth(HWND hwnd, int sheet, int column, bool secondPane);
HWND ModelWindowFindByFile(int file);
void ModelRowLayoutChanged();
void ModelWindowsRepaint(int which, int how);
int ModelFontMeasure(FmtFontMeasureRequest* request);
