// Least bodies, replaced part by part.
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/core/rangeframe.h"

#include <cstring>

namespace {
}  // namespace


DrawObject* DrawObjTopLevel(DrawObject* o) { return o; }
int DrawObjGroupDepth(SheetObjectHeader*, const DrawObject*) { return 0; }
DrawObject* DrawObjFindById(SheetObjectHeader*, uint16_t) { return nullptr; }
uint16_t DrawGroupNewId(SheetObjectHeader*) { return 1; }
void DrawObjNameRoutineSet(DrawObjNameFn) {}
void DrawObjName(const DrawObject*, char* out, int size) { if (size > 0) out[0] = 0; }
int DrawObjFindByName(const char*, int, RangeRect* out) { if (out) *out = RangeRect{}; return 0; }
int DrawObjFindByNameEx(const char*, int, RangeRect* out, uint8_t*) { if (out) *out = RangeRect{}; return 0; }
int DrawObjNameStatus(int, const char*) { return 0; }
int DrawObjSetLink(const char*, int, uint16_t, uint8_t) { return 0; }
int DrawObjDefaultName(DrawObject*, SheetObjectHeader*, int) { return 0; }
DrawObject* DrawObjFindBySubtypeId(uint16_t, uint8_t) { return nullptr; }
int DrawObjSelectedCount(int, int) { return 0; }
bool DrawObjFirstSelectedName(char*, int) { return false; }
int DrawObjAnyOnSheets(int, int) { return 0; }
void DrawObjDeleteTop(SheetObjectHeader* l, DrawObject* o) { DrawObjDelete(l, o); }
void DrawObjDeleteChain(SheetObjectHeader*, DrawObject**) {}
void DrawObjDeleteMarked(SheetObjectHeader*, uint8_t) {}

int RangeFrameSet(RangeFrameBlock*) { return 0; }
int RangeFrameClear(RangeFrameBlock*) { return 0; }
int RangeFrameQuery(RangeFrameBlock*, int) { return 0; }
int RangeFrameSetAttribute(RangeFrameBlock*, int) { return 0; }
void RangeFrameStyleWithin(RangeFrameBlock* b) { b->style = 0; }
ErrCode RangeFrameCopySheets(int, int, int) { return 0; }
