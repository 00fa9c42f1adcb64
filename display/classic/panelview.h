// The control panel as the sheet display drives it: the view mode word
// (2 the classic window is shown and the panel is drawn on its character
// grid, 1 the windowed control panel with its address box, 0 neither),
// the classic window shown and sized, panel rows filled and recoloured, the
// cell line written on the grid (the pointer's address with its format and
// width, then its contents), scrolling the active pane by counts, and the
// view service: one entry of 23 numbered operations that add-ins reach as
// host service 338.
//
// The cell line remembers the span it highlighted last (the marker), so
// that the next line takes the highlight off before it writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// ---- the view mode word ----
constexpr uint16_t kViewModeNone = 0;
constexpr uint16_t kViewModeWindowed = 1;
constexpr uint16_t kViewModeClassic = 2;
uint16_t ViewModeWord();
void ViewModeWordSet(uint16_t mode);

// ---- panel metrics (display units) ----
struct PanelMetrics {
    uint16_t charWidth = 1;       // one panel character
    uint16_t gridCharWidth = 1;   // one character of the rows below the panel
    uint16_t columns = 80;
    uint16_t lines = 3;
    uint16_t cellLineStart = 0;   // the column where the cell line starts
    uint16_t rightReserve = 0;
};
PanelMetrics& PanelMetricsLive();

// ---- the classic window ----
// Shows (1) or hides (0) the classic window: 0 when it already is so.
uint32_t ClassicWindowShow(int flag);
int ClassicWindowShown();
// Shell service 3 with both; the window counts as collapsed after a first
// argument of 0.
void ClassicWindowSize(int first, int second);
int ClassicWindowCollapsed();

// ---- panel rows ----
// A span of count characters at (column, row): panel characters for rows
// 0 to 3, grid characters below; attribute in the low half, height in rows
// in the high half.
void PanelCellsFill(int column, int row, int count, uint32_t attributeAndHeight);
void DisplayDriverStep(int column, int row, int count, uint32_t attributeAndHeight);
void PanelLowerRowsClear();
// The attribute over a width from a display position of a row.
void PanelAttributeSpan(int x, int row, int width, uint32_t attribute);
void PanelAttributeSpanFar(int x, int row, int width, uint32_t attribute);

// ---- the cell line ----
// The classic window's cell line for the cell pointer (view mode 2).
void PanelCellLineWriteClassic();
// The address information and the contents, at most size - 1 characters,
// terminated; each answers its length.
size_t CellLineText(CellAddr cell, char* buffer, size_t size);
size_t CellAddressInfoText(CellAddr cell, size_t size, char* buffer);
size_t CellContentsText(CellAddr cell, size_t size, char* buffer);
// The format code of a cell's attribute word in parentheses and a blank,
// nothing for the default format.
size_t CellFormatCodeText(CellAddr cell, char* buffer, size_t size);
// A highlight over the contents (offset and length in bytes; length 0
// none), shown by the next cell line.
void CellLineHighlightSet(uint16_t offset, uint16_t length);
// The marker the last cell line left (start in display units, 0 width none).
struct CellLineMarker {
    uint16_t start = 0;
    uint16_t width = 0;
};
CellLineMarker CellLineMarkerPending();
// Lines written since start-up (tests count them).
uint32_t CellLineWriteCount();

// Answers 1 after the panel update slot was asked to tell every indicator
// again.
int PanelIndicatorsResend();

// Scrolls the active pane by counts, recording the moves; a negative count
// stops at the end of the title columns or rows.
void ScrollBy(int columns, int rows);

// ---- the view service ----
// What the view service reaches above the display; an empty slot answers 0.
struct ViewServiceHooks {
    uint32_t (*keyTranslate)(uint32_t event, uint16_t kind) = nullptr;      // 2
    void (*helpWordSet)(uint16_t word) = nullptr;                            // 3
    // 5: property 386 of category 0x3100 as text into the buffer; 1 when set.
    int (*propertyText)(char* buffer, size_t size) = nullptr;
    uint32_t (*windowLayout)(int number, uint16_t kind, uint32_t argument) = nullptr;   // 9, 10, 21
    uint32_t (*database)(int number, uint32_t argument) = nullptr;         // 11, 12, 17, 18
    uint32_t (*fileSpecParse)(uint32_t argument) = nullptr;                // 15
    void (*entryCompletion)() = nullptr;                                    // after 16
    // The macro recorder: a command with its count.
    void (*recordKeyCount)(uint16_t command, int count) = nullptr;
};
void ViewServiceHooksSet(const ViewServiceHooks& hooks);
const ViewServiceHooks& ViewServiceHooksGet();

uint32_t ViewService(uint16_t number, uint16_t kind, uint32_t argument);
// Host service 338: number, kind and the argument's two words; the
// connection operations 11, 12, 17 and 18 number and argument alone.
void ViewServiceHostInstall();

// Tests: everything back as at start-up.
void PanelViewReset();
