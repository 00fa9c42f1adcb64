// The graph branch of the formatting module's classic keyboard menu:
// graphics placed over ranges (the current chart, a named chart, a PIC
// picture, a CGM metafile or an empty frame) are added, replaced, removed,
// moved, found, re-placed, zoomed into, edited and given their display
// options; PIC and CGM files are viewed full-window. The menus are static
// tables of the classic menu runner; the prompts go through the
// formatting module's panel.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "display/classic/menus.h"

struct FmtGraphic;

extern ClassicMenuItem g_graphMenu[];
extern ClassicMenuItem g_graphTypeMenu[];
extern ClassicMenuItem g_graphSettingsMenu[];
extern ClassicMenuItem g_graphViewMenu[];

// What the handlers ask the formatting module's panel for: a graphic (or
// a range of graphics), a range, a file or chart name; each answers 0, or
// -2 for Esc. message shows a message text or error.
struct GraphPromptHooks {
    int (*graphic)(int promptId, int context, FmtGraphic** out) = nullptr;
    int (*range)(int promptId, RangeRect* out) = nullptr;
    int (*text)(int promptId, const char* extension, char* out, int size) = nullptr;
    void (*message)(int id) = nullptr;
    // Point mode: the current range is taken without asking.
    bool (*pointMode)(RangeRect* out) = nullptr;
};
void GraphPromptHooksSet(const GraphPromptHooks& hooks);
// Plays a picture file (kind 1 PIC, 2 CGM) over a view of width x height:
// the printing side's players; none: the view stays empty.
using GraphFilePlayFn = void (*)(int kind, const char* file, int width, int height);
void GraphFilePlaySet(GraphFilePlayFn play);

int GraphicTypeSource(int type, char* source, char* name);
int16_t GraphicAddOfType(uintptr_t type);
int16_t GraphAdd(uintptr_t);
int16_t GraphReplace(uintptr_t);
int16_t GraphRemove(uintptr_t);
int16_t GraphGoto(uintptr_t);
int16_t GraphMove(uintptr_t);
int16_t GraphSetRange(uintptr_t);
int16_t GraphSetTransparent(uintptr_t mode);
int16_t GraphSetFlag100(uintptr_t bits);
int16_t GraphSetBit7(uintptr_t bit);
int16_t GraphCompute(uintptr_t);
int16_t GraphZoom(uintptr_t);
int16_t GraphView(uintptr_t extension);
int16_t GraphEdit(uintptr_t);
// The next graphic of the current file whose companion lies within range
// (a single cell: contains it); range null continues.
FmtGraphic* GraphicInRange(const RangeRect* range, int keep);
FmtGraphic* GraphicAtCell(int column, int row);
int16_t GraphicRefresh(FmtGraphic* graphic);
constexpr int kGraphicWordId = 4387;
// The graphic whose content an add replaces (null: a plain add).
FmtGraphic*& GraphReplaceTarget();
