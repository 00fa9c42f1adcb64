// What the editing commands read and write of a drawn object and of the
// current layer, in one place: the fields by their meaning (kind, state,
// attributes, transform, box, texts, group members) and the walks over the
// current layer's selection. The commands above this never touch a field
// directly, so the record's layout is known here alone.
#pragma once

#include <cstdint>
#include <functional>

#include "charts/drawlayer/edit/arrange.h"
#include "core/errcode.h"
#include "display/objects/objects.h"

constexpr uint8_t kEditKindShape = 2;
constexpr uint8_t kEditKindGroup = 4;
constexpr uint8_t kEditKindChart = 5;
constexpr uint8_t kEditKindAddin = 9;
constexpr uint8_t kEditKindTextObj = 10;
constexpr uint8_t kEditKindRangeFrame = 11;
constexpr uint8_t kEditKindPicture = 12;

constexpr uint8_t kEditStateSelected = 0x01;
constexpr uint8_t kEditStateDelete = 0x04;
constexpr uint8_t kEditStateLocked = 0x08;

// ---- fields ----
uint8_t EditObjKind(const DrawObject* obj);
uint8_t EditObjSubtype(const DrawObject* obj);       // low 7 bits
uint8_t EditObjSubtypeByte(const DrawObject* obj);   // bit 7: an OLE 2 object
uint16_t EditObjNumber(const DrawObject* obj);
uint16_t EditObjSize(const DrawObject* obj);
uint8_t EditObjState(const DrawObject* obj);
void EditObjStateSet(DrawObject* obj, uint8_t state);
bool EditObjSelected(const DrawObject* obj);
bool EditObjLocked(const DrawObject* obj);
// An add-in object's text, a picture's name ("" when none).
const char* EditObjOwnName(const DrawObject* obj);
const char* EditObjGraphicName(const DrawObject* obj);
int EditObjGraphicType(const DrawObject* obj);       // -1 when none
bool EditObjChartOpenable(const DrawObject* obj);
// The eight attribute bytes by index: line colour, style, width, fill
// colour, background, pattern, frame colour, frame style.
uint8_t EditAttr(const DrawObject* obj, int index);
void EditAttrSet(DrawObject* obj, int index, uint8_t value);
uint8_t EditButtonStyle(const DrawObject* obj);
void EditButtonStyleSet(DrawObject* obj, uint8_t style);
uint8_t EditObjShapeFlags(const DrawObject* obj);
void EditObjShapeFlagsSet(DrawObject* obj, uint8_t flags);
int EditObjPointCount(const DrawObject* obj);
uint8_t EditObjAnchorMode(const DrawObject* obj);
// Sets the anchoring mode bits 0-1 (1 both corners, 2 the first only).
void EditObjAnchorModeSet(DrawObject* obj, uint8_t mode);
PendingTransform EditObjTransform(const DrawObject* obj);
void EditObjTransformSet(DrawObject* obj, const PendingTransform& t);
// Least x, least y, greatest x, greatest y in layer pixels.
void EditObjLayerBox(const DrawObject* obj, int16_t box[4]);
// Takes a box mapped by the caller; the layer recomputes it from the outline.
void EditObjLayerBoxSet(DrawObject* obj, const int16_t box[4]);
// Whether resizing may mirror it (otherwise a negative factor shifts).
bool EditObjMirrors(const DrawObject* obj);
// Add-in objects: flags (+114), serial id (+112), callback handle (+120).
uint16_t EditAddinFlags(const DrawObject* obj);
uint16_t EditAddinId(const DrawObject* obj);
uint32_t EditAddinCallback(const DrawObject* obj);
void EditAddinCallbackSet(DrawObject* obj, uint32_t handle);
// Text objects: the text (null when none), its font id.
const char* EditObjText(const DrawObject* obj);
ErrCode EditObjTextSet(DrawObject* obj, const char* text);   // undoable
uint16_t EditObjFont(const DrawObject* obj);
void EditObjFontSet(DrawObject* obj, uint16_t font);
// The same, the old font id recorded for undo.
void EditObjFontSetUndo(DrawObject* obj, uint16_t font);
const char* EditButtonMacro(const DrawObject* obj, uint16_t* length);
ErrCode EditButtonMacroSet(DrawObject* obj, const char* macro, uint16_t length);
// A group: its members in order, and how deep groups nest inside it (0 for
// an object that is no group).
DrawObject* EditGroupMembers(const DrawObject* group);
int EditGroupDepth(const DrawObject* obj);
bool EditGroupOutOfSearch(const DrawObject* group);

// ---- undo ----
// Journals the leading part (position, transform, attributes) of obj.
void EditJournalObject(DrawObject* obj);
// 9218 when the list cannot be recorded: the command then changes nothing.
ErrCode EditJournalLayer();
void EditMarkSheetChanged();

// ---- the current layer ----
SheetObjectHeader* EditLayerList();
// Visible selected objects in list order (locked ones too when asked).
void EditForEachSelected(bool withLocked, const std::function<void(DrawObject*)>& fn);
int EditSelectedCount(bool withLocked);
bool EditChartLayerActive();
bool EditMouseDoubleClick();
bool EditClickWasTextObject();
void EditEnforceFramedAddinAlone();
void EditAfterEdit();
void EditRefresh(DrawObject* obj, int flags);

// ---- list surgery ----
// Takes obj out of the top level; its place, -1 when not there.
int EditUnlink(DrawObject* obj);
// Puts obj back at a place (0 first; beyond the end at the end).
void EditRelink(DrawObject* obj, int place);
// The place of obj, -1 when it is not at the top level.
int EditPlaceOf(const DrawObject* obj);
// A copy of obj's whole record, not linked; null when memory fails.
DrawObject* EditCopy(const DrawObject* obj);
ErrCode EditNewNumber(DrawObject* obj);
// Makes a group of the objects (in order) at the given place and selects
// it; 9218 when memory fails (nothing changed then).
ErrCode EditGroupMake(DrawObject* const* members, int count, int place, const PendingTransform& origin,
                      int16_t width, int16_t height, DrawObject** out);
// Puts a group's members in its place, its transform composed into each,
// selected, and takes the group out (kept for undo).
ErrCode EditUngroupInPlace(DrawObject* group);
void EditDeleteMarked();
void EditFree(DrawObject* obj);

// ---- making and finding objects ----
// A new object of the record size and kind with the defaults of a new
// object, not linked; null (9218 posted) when memory fails.
DrawObject* EditAlloc(uint16_t size, uint8_t kind);
// Anchors it over the range with an inset of margin pixels.
void EditAnchorToRange(DrawObject* obj, const RangeRect& range, int margin);
// Places it at a layer point with a box of width by height.
void EditPlaceAt(DrawObject* obj, int x, int y, int width, int height);
// Links it into the current layer (by kind), numbers it, selects it when
// asked; its number.
int EditRegister(DrawObject* obj, uint8_t subtype, bool select);
void EditResetTransform(DrawObject* obj);
// A sheet's list (the current layer's when it is that sheet's).
SheetObjectHeader* EditListOfSheet(int sheet);
// Kind 9 by its serial id, kind 10 by its serial id, over every sheet.
DrawObject* EditFindKindId(uint8_t kind, uint16_t id);
DrawObject* EditFindSubtypeNumber(uint8_t subtype, uint16_t number);
uint16_t EditNextSerial();
// Takes it out of its list and frees it (undoable unless quiet).
void EditDelete(DrawObject* obj, bool quiet);
// Marks the cells under it, widened by 5 rows, for repainting.
void EditMarkChangedArea(const DrawObject* obj);
void EditDeselectAll();

// Add-in objects (kind 9).
struct AddinFields {
    uint8_t outset = 0, own90 = 0, own91 = 0;
    char text[21] = {};
    uint16_t flags = 0;
    int32_t value = 0;
    uint32_t callback = 0;
};
void EditAddinSetup(DrawObject* obj, const AddinFields& fields);
AddinFields EditAddinFieldsGet(const DrawObject* obj);
// The 20-byte text field, undoable.
ErrCode EditAddinTextSet(DrawObject* obj, const char* text);
void EditAddinValueSet(DrawObject* obj, int32_t value);
// Text objects (kind 10): serial id, font, layout flag.
void EditTextObjSetup(DrawObject* obj, uint16_t serial, uint16_t font);
uint16_t EditTextObjId(const DrawObject* obj);
void EditTextObjRelayout(DrawObject* obj);
