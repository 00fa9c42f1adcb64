#include "charts/drawlayer/edit/editobj.h"

#include <new>

#include "model/attrs/fonttable.h"

// Least forms over the list record as it stands; the fields of the full
// record replace them.

uint8_t EditObjKind(const DrawObject* obj) { return obj != nullptr ? obj->kind : 0; }
uint8_t EditObjSubtype(const DrawObject* obj) { return obj != nullptr ? static_cast<uint8_t>(obj->subtype & 0x7F) : 0; }
uint8_t EditObjSubtypeByte(const DrawObject* obj) { return obj != nullptr ? obj->subtype : 0; }
uint16_t EditObjNumber(const DrawObject* obj) { return obj != nullptr ? obj->number : 0; }
uint16_t EditObjSize(const DrawObject* obj) { return obj != nullptr ? obj->size : 0; }
uint8_t EditObjState(const DrawObject* obj) { return obj != nullptr ? obj->state : 0; }
void EditObjStateSet(DrawObject* obj, uint8_t state) {
    if (obj != nullptr) obj->state = state;
}
bool EditObjSelected(const DrawObject* obj) { return (EditObjState(obj) & kEditStateSelected) != 0; }
bool EditObjLocked(const DrawObject* obj) { return (EditObjState(obj) & kEditStateLocked) != 0; }
const char* EditObjOwnName(const DrawObject*) { return ""; }
const char* EditObjGraphicName(const DrawObject* obj) { return obj != nullptr ? obj->chartName : ""; }
int EditObjGraphicType(const DrawObject*) { return -1; }
bool EditObjChartOpenable(const DrawObject*) { return false; }
uint8_t* EditObjAttrs(DrawObject* obj) { return obj->defaults; }
const uint8_t* EditObjAttrs(const DrawObject* obj) { return obj->defaults; }
uint8_t EditObjShapeFlags(const DrawObject*) { return 0; }
void EditObjShapeFlagsSet(DrawObject*, uint8_t) {}
int EditObjPointCount(const DrawObject*) { return 0; }
uint8_t EditObjAnchorMode(const DrawObject* obj) { return obj != nullptr ? obj->anchor[DrawAnchor::kMode] : 0; }
void EditObjAnchorModeSet(DrawObject* obj, uint8_t mode) {
    if (obj != nullptr) obj->anchor[DrawAnchor::kMode] = static_cast<uint8_t>((obj->anchor[DrawAnchor::kMode] & ~3) | (mode & 3));
}
PendingTransform EditObjTransform(const DrawObject*) { return TransformIdentity(); }
void EditObjTransformSet(DrawObject*, const PendingTransform&) {}
void EditObjLayerBox(const DrawObject*, int16_t box[4]) { box[0] = box[1] = box[2] = box[3] = 0; }
bool EditObjMirrors(const DrawObject* obj) { return EditObjKind(obj) == kEditKindShape; }
uint16_t EditAddinFlags(const DrawObject*) { return 0; }
uint16_t EditAddinId(const DrawObject*) { return 0; }
uint32_t EditAddinCallback(const DrawObject*) { return 0; }
void EditAddinCallbackSet(DrawObject*, uint32_t) {}
const char* EditObjText(const DrawObject*) { return nullptr; }
ErrCode EditObjTextSet(DrawObject*, const char*) { return kErrOk; }
uint16_t EditObjFont(const DrawObject*) { return 0; }
void EditObjFontSet(DrawObject*, uint16_t) {}
const char* EditButtonMacro(const DrawObject*, uint16_t* length) {
    if (length != nullptr) *length = 0;
    return nullptr;
}
ErrCode EditButtonMacroSet(DrawObject*, const char*, uint16_t) { return kErrOk; }
DrawObject* EditGroupMembers(const DrawObject* group) { return group != nullptr ? group->members : nullptr; }
int EditGroupDepth(const DrawObject* obj) {
    if (EditObjKind(obj) != kEditKindGroup) return 0;
    int deepest = 0;
    for (DrawObject* m = EditGroupMembers(obj); m != nullptr; m = m->next) {
        int d = EditGroupDepth(m);
        if (d > deepest) deepest = d;
    }
    return deepest + 1;
}
bool EditGroupOutOfSearch(const DrawObject* group) { return group != nullptr && group->closed != 0; }

void EditJournalObject(DrawObject*) {}
void EditJournalLayer() {}
void EditMarkSheetChanged() {}

SheetObjectHeader* EditLayerList() { return SheetObjectList(FmtCurrentSheet()); }
void EditForEachSelected(bool withLocked, const std::function<void(DrawObject*)>& fn) {
    SheetObjectHeader* h = EditLayerList();
    if (h == nullptr) return;
    for (DrawObject* o = h->first; o != nullptr;) {
        DrawObject* next = o->next;
        if (EditObjSelected(o) && (withLocked || !EditObjLocked(o))) fn(o);
        o = next;
    }
}
int EditSelectedCount(bool withLocked) {
    int n = 0;
    EditForEachSelected(withLocked, [&](DrawObject*) { ++n; });
    return n;
}
bool EditChartLayerActive() { return false; }
bool EditMouseDoubleClick() { return false; }
bool EditClickWasTextObject() { return false; }
void EditEnforceFramedAddinAlone() {}
void EditAfterEdit() {}
void EditRefresh(DrawObject*, int) {}

int EditUnlink(DrawObject* obj) { return DrawObjectUnlink(EditLayerList(), obj); }
void EditRelink(DrawObject* obj, int place) { DrawObjectRelink(EditLayerList(), obj, place); }
int EditPlaceOf(const DrawObject* obj) {
    SheetObjectHeader* h = EditLayerList();
    int i = 0;
    for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next, ++i) {
        if (o == obj) return i;
    }
    return -1;
}
DrawObject* EditCopy(const DrawObject*) { return nullptr; }
ErrCode EditNewNumber(DrawObject* obj) {
    DrawObjectNewNumber(obj);
    return kErrOk;
}
ErrCode EditGroupMake(DrawObject* const*, int, int, const PendingTransform&, int16_t, int16_t, DrawObject** out) {
    if (out != nullptr) *out = nullptr;
    return kErrOk;
}
bool EditGroupCopies(const DrawObject*, DrawObject**, int, int* count) {
    if (count != nullptr) *count = 0;
    return false;
}
void EditDeleteMarked() {}
void EditFree(DrawObject*) {}

DrawObject* EditAlloc(uint16_t size, uint8_t kind) {
    DrawObject* o = DrawObjectNew(size);
    if (o != nullptr) o->kind = kind;
    return o;
}
void EditAnchorToRange(DrawObject*, const RangeRect&, int) {}
void EditPlaceAt(DrawObject*, int, int, int, int) {}
int EditRegister(DrawObject* obj, uint8_t subtype, bool select) {
    int n = DrawObjectLink(obj, subtype, 0);
    DrawObjectInsert(obj, select ? kEditStateSelected : 0);
    return n;
}
void EditResetTransform(DrawObject*) {}
DrawObject* EditFindKindId(uint8_t kind, uint16_t id) { return DrawObjectFind(kind, id); }
DrawObject* EditFindSubtypeNumber(uint8_t, uint16_t) { return nullptr; }
uint16_t EditNextSerial() {
    uint16_t s = DrawObjectSerial();
    DrawObjectSerialSet(static_cast<uint16_t>(s + 1));
    return s;
}
void EditDelete(DrawObject* obj, bool) { DrawObjDelete(EditLayerList(), obj); }
void EditMarkChangedArea(const DrawObject*) {}
void EditDeselectAll() {
    SheetObjectHeader* h = EditLayerList();
    for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
        o->state = static_cast<uint8_t>(o->state & ~kEditStateSelected);
    }
}
void EditAddinSetup(DrawObject*, const AddinFields&) {}
AddinFields EditAddinFieldsGet(const DrawObject*) { return AddinFields{}; }
ErrCode EditAddinTextSet(DrawObject*, const char*) { return kErrOk; }
void EditAddinValueSet(DrawObject*, int32_t) {}
void EditTextObjSetup(DrawObject*, uint16_t, uint16_t) {}
uint16_t EditTextObjId(const DrawObject*) { return 0; }
void EditTextObjRelayout(DrawObject*) {}
