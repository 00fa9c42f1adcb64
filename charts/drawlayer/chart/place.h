// Graphics placed on sheets: a chart or picture of a file shows on a sheet
// through a drawn companion (a chart object) whose frame is dragged with
// the chart tool, put in the visible area, or laid over a range. Here the
// companions are made and placed, graphics are named uniquely, renamed and
// refreshed when their data change, objects are selected by name, and the
// fonts of text objects are marked for saving.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct DrawObject;
struct FmtGraphic;

// The least frame that stays what it was dragged: a smaller one (by the
// sum of its width and height) becomes 300 by 200 pixels.
constexpr int kChartFrameSmall = 40;
constexpr int kChartFrameWidth = 300;
constexpr int kChartFrameHeight = 200;

// The rectangle a user drags for a new chart frame (pixels of the layer):
// the tracking loop of the layer's mouse fills it in; 12 when cancelled.
struct RECT16 {
    int16_t left, top, right, bottom;
};
using ChartFrameTrackFn = int (*)(int pressX, int pressY, RECT16* out);
void ChartFrameTrackSet(ChartFrameTrackFn track);

// 0, -1 failure, -2 cancelled.
int DrawChartPlace(FmtGraphic* graphic, int pressX, int pressY);
int DrawChartFromRange(FmtGraphic* graphic);
int DrawChartToRange(FmtGraphic* graphic);
void DrawChartReanchor(DrawObject* object, const RangeRect& range);

struct GraphicCreateBlock {
    RangeRect range;            // empty: the visible area
    uint8_t type = 1;
    uint8_t select = 0;
    char text[100] = {};
    DrawObject* made = nullptr;
};
int DrawGraphicCreate(GraphicCreateBlock* block);
// A unique graphic name from base: base, then base.1 ... base.1023 (an
// existing graphic of the type without a companion is taken over).
FmtGraphic* GraphicNamedUnique(const char* base, uint16_t type, bool reuse, bool replacing);

struct ChartRenameBlock {
    int16_t file = 0;
    char name[100] = {};
    char newName[100] = {};
};
int DrawChartRename(ChartRenameBlock* block);

struct SelectByNameBlock {
    char name[40] = {};
    char item[1024] = {};
    uint8_t sheet = 0;
    uint8_t flags = 0;          // bit 0 locate, 1 select, 2 replace, 3 by sheet
    uint16_t category = 1;      // 1 charts, 2 other objects, 3 add-in objects
    RangeRect result;
};
int DrawObjSelectByName(SelectByNameBlock* block);
struct SelectedNameBlock {
    char name[40] = {};
    char item[40] = {};
};
int DrawSelectedName(SelectedNameBlock* out);

// ---- refresh ----
void DrawGraphicRefresh(FmtGraphic* graphic, int flags);
void DrawGraphicsRefreshByType(uint16_t type, const uint8_t* chart, const char* name, int flags);
void DrawObjRefreshSheets(int n);
void DrawChartRefreshAll(const uint8_t* chart);
void DrawObjRefresh(void* layer, DrawObject* object, int flags);
void DrawGraphicAnnounce(FmtGraphic* graphic);
void DrawLayerRedrawRequest(FmtGraphic* graphic);
void DrawPaneRepaintAll();
// The cells of a file's charts changed: every graphic showing one of them,
// in any file, is rebuilt and redrawn.
void DrawFileGraphicsRefresh(int16_t file);

// 1 when a font was marked (the layer's one font-marking routine).
int DrawObjMarkFonts(int firstSheet, int lastSheet);

// The graphic a companion shows (null: not a companion).
FmtGraphic* GraphicOfObject(const DrawObject* object);
// The companion of a graphic.
DrawObject* ObjectOfGraphic(const FmtGraphic* graphic);
