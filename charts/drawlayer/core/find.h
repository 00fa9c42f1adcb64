// Finding drawn objects for the rest of the program: by name, by subtype
// and number, as the top-level object that holds another; their default
// names, their link fields, the walks into groups and the deletion of
// objects and chains. An object's name is the layer's naming routine's
// (DrawObjDisplayName): a chart's is its graphic's, a picture's its stored
// name, any other a name built from its subtype and number.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "display/objects/objects.h"

DrawObject* DrawObjTopLevel(DrawObject* object);
// 0 for an object that is not a group, else 1 + the deepest member's.
int DrawObjGroupDepth(SheetObjectHeader* layer, const DrawObject* object);
// The group of the layer with that group id (searched into groups); its
// members hang from it.
DrawObject* DrawObjFindById(SheetObjectHeader* layer, uint16_t id);
// The lowest group id no group of the layer uses.
uint16_t DrawGroupNewId(SheetObjectHeader* layer);

// The name of an object (empty for none) into out of size bytes. The
// naming routine is the layer's; until it is installed a name is built
// from the subtype and number.
using DrawObjNameFn = void (*)(const DrawObject* object, char* out, int size);
void DrawObjNameRoutineSet(DrawObjNameFn fn);
void DrawObjName(const DrawObject* object, char* out, int size);

// The number of the first object of the file called name (0 none); out
// gets its cells (the empty range when none).
int DrawObjFindByName(const char* name, int file, RangeRect* out);
int DrawObjFindByNameEx(const char* name, int file, RangeRect* out, uint8_t* subtype);
int DrawObjNameStatus(int file, const char* name);
int DrawObjSetLink(const char* name, int file, uint16_t linkId, uint8_t linkKind);
int DrawObjDefaultName(DrawObject* object, SheetObjectHeader* list, int type);
// Gives the chart object of the graphic type that which selects (3: 5, 2:
// 6, 8: 7) over exactly the range the new name, and links it (kind 2);
// the link's answer, 0 when which selects no type.
int DrawObjRenameGraphic(const char* name, int file, int which, const RangeRect& range, uint16_t linkId);
// Replaces the picture its graphic shows (which 117 a metafile, 118 and 119
// a bitmap; the old one is deleted); 1 found, 0 not.
int DrawObjReplacePicture(const char* name, int sheet, uint16_t handle, int which);
DrawObject* DrawObjFindBySubtypeId(uint16_t id, uint8_t subtype);
int DrawObjSelectedCount(int sheet, int all);
// The name of the active pane sheet's first selected top-level object into
// out; false when none is selected.
bool DrawObjFirstSelectedName(char* out, int size);
int DrawObjAnyOnSheets(int file, int first);
// The names of the file's top-level objects of a category (1 charts, 2
// other drawn objects, 3 add-in objects selectable by name) appended to a
// block list whose elements are a type word (4) and the name; each name
// once, whatever its case. 0 or 9218.
struct BlkList;
constexpr uint16_t kDrawNameEntryType = 4;
ErrCode DrawObjNameList(BlkList* list, int file, int category);
// Whether a chart of that name exists (the chart model's; none installed:
// no chart exists).
void DrawChartExistsSet(bool (*exists)(const char* name));

// The formatting module's removal of a top-level object (a chart goes with
// its graphic); until it is installed the display takes the object out and
// frees it.
using DrawObjDeleteFn = int (*)(SheetObjectHeader* layer, DrawObject* object);
void DrawObjDeleteRoutineSet(DrawObjDeleteFn fn);

// Deletion: a top-level object, every object of a chain, every object
// carrying all the state bits (add-in objects excepted).
void DrawObjDeleteTop(SheetObjectHeader* layer, DrawObject* object);
void DrawObjDeleteChain(SheetObjectHeader* layer, DrawObject** chain);
void DrawObjDeleteMarked(SheetObjectHeader* layer, uint8_t bits);
