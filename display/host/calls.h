// What the host services call in the pieces that are joined to the display
// at start-up: the format layer's extents, the drawing layer, the drawing
// device, the commands' text receivers and the classic menus. An empty slot
// is skipped (the least safe answer).
#pragma once

#include <cstdint>

struct FmtHostCalls {
    // The format layer's extent refresh: mark, and recompute when marked.
    void (*extentsLater)() = nullptr;
    void (*extentsNow)() = nullptr;
    // The drawing layer: drawn objects placed anew on every sheet, the
    // current layer refreshed, and the links of a kind for a file.
    void (*drawObjRefreshSheets)(int flag) = nullptr;
    void (*drawLayerRefreshCurrent)(int flag) = nullptr;
    void (*drawObjRefreshLinks)(int kind, int file, const char* name) = nullptr;
    // The drawing device: the program's screen object selected, then one
    // rectangle drawn with a fill mode.
    void (*screenSelect)() = nullptr;
    void (*screenRectangle)(int left, int top, int right, int bottom, int fill) = nullptr;
    // The two receivers of text lists in the commands module, by the
    // request's kind byte (0 the first, any other the second); each takes
    // the block it is given (malloc'd, its own to free()) and answers the request's
    // result.
    int (*textListFirst)(char* block, uint32_t bytes) = nullptr;
    int (*textListSecond)(char* block, uint32_t bytes) = nullptr;
    // The classic menus: their nesting count, the drawing of their lines
    // and the main menu.
    int (*classicMenuNesting)() = nullptr;
    void (*menuLinesDraw)() = nullptr;
    int (*classicMainMenuRun)() = nullptr;
    // The display start: the display's own start-up (0, or 1-3 for the
    // failure whose text is shown), the drawing layer prepared, the format
    // layer's request with an event, the further start step of the display
    // and the catching up of the restored update handlers.
    int (*displayStartup)() = nullptr;
    void (*drawLayerPrepare)() = nullptr;
    int (*layerRequest)(int request, int event) = nullptr;
    void (*displayStartStep)() = nullptr;
    void (*viewUpdatesCatchUp)() = nullptr;
};
FmtHostCalls& FmtHostCallsGet();
