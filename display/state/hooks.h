// What the display asks of subsystems above it: the program's wiring fills
// this one table at start-up. An empty slot does nothing (the status bar
// shows nothing, the recorder hears nothing).
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

struct DisplayHooks {
    // Shows (on) or drops a status-bar indicator with its two option words.
    void (*statusIndicatorSet)(int id, bool on, int option1, int option2) = nullptr;
    // Writes one line of the macro recorder in its format language (%m the
    // command's keyword, %i a resource text, %d a number, %r a range); the
    // recorder itself decides whether it records now.
    int (*macroLine)(const char* format, int merge, ...) = nullptr;
    // The selection's corner handle let go: source is the block it held at
    // the press, corner the cell the mouse let go on. The block's lines
    // continue into the cells gained; the selection becomes the result.
    ErrCode (*fillDragExtend)(const RangeRecord& source, CellAddr corner) = nullptr;
    // The drawing layer sees a press or a move over the sheet area first
    // (client coordinates, the message's MK_ bits); 1 when it took it.
    int (*layerMouse)(unsigned msg, uint16_t keys, int x, int y) = nullptr;
    // The layer's cursor for a client point of the sheet area: nonzero when
    // it set one.
    int (*layerSetCursor)(int x, int y) = nullptr;
    // The sheet area painted anew: the layer shows its selection again.
    void (*layerPainted)() = nullptr;
    // Draws the drawn objects of a pane's sheet over its cells inside the
    // dirty rectangle (the pane's geometry: a PaneGeometry).
    void (*drawnObjectsPaint)(HDC dc, const struct PaneGeometry& pane, const RECT& dirty) = nullptr;
};
void DisplayHooksSet(const DisplayHooks& hooks);
const DisplayHooks& DisplayHooksGet();

// The lines the mouse's work on the sheet is recorded as: the commands...
constexpr int kMacroColumnWidth = 3925;
constexpr int kMacroColumnsFit = 3926;
constexpr int kMacroRowHeight = 3973;
constexpr int kMacroColumnsHide = 3974;
constexpr int kMacroRowsFit = 3990;
constexpr int kMacroOptionSet = 3900;
// ...and the option and value keywords of a window split.
constexpr int kKeywordWindowSplit = 7041;
constexpr int kKeywordSplitRow = 7042;
constexpr int kKeywordSplitColumn = 7044;
constexpr int kKeywordSplitAbove = 7312;
constexpr int kKeywordSplitSideBySide = 7313;
constexpr int kKeywordSplitPerspective = 7314;
constexpr int kKeywordSplitNone = 7315;
// The sheet-tab option and the yes and no it is set to.
constexpr int kKeywordSheetTabs = 7039;
constexpr int kKeywordNo = 7172;
constexpr int kKeywordYes = 7173;

// One recorded line (merge 0) when a recorder is wired in.
template <typename... Args>
void DisplayMacroLine(const char* format, Args... args) {
    if (auto line = DisplayHooksGet().macroLine) line(format, 0, args...);
}
