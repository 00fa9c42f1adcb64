/*
 * Reads and changes drawn objects for the layer's editing commands, finding the list they work on
 * mainly through EditLayerList. An object stands where its own transform, followed by the
 * placement its anchor cells give, puts it; bit 0x80 of the anchor mode byte says the transform
 * already holds the whole position. EditFoldPlacement merges the two parts and sets that bit, and
 * EditObjPlaced divides the cells' part out again, so grouping and ungrouping fold or compose
 * first and place last. Where a change is recorded for undo, the record is made before the field
 * or list is touched. Callback handles sit in a map beside the objects, keyed by serial id, so an
 * object needs its serial before its callback.
 */
#include "charts/drawlayer/edit/editobj.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/edit/addinsvc.h"
#include "charts/drawlayer/edit/editundo.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fonttable.h"

namespace {

// The routine handles of add-in objects' callbacks, by serial id: the
// record's callback field is the host's own routine, which calls the
// add-in through its handle.
std::unordered_map<uint16_t, uint32_t>& Handles() {
    static std::unordered_map<uint16_t, uint32_t> h;
    return h;
}

// Stands in the object's callback field for whichever add-in owns it and passes the call on
// through AddinObjCallback. A failed call answers -1, which cannot be told from an add-in that
// answers 0xFFFFFFFF.
int AddinTrampoline(DrawObject* object, int message, uint32_t value) {
    uint32_t answer = 0;
    if (AddinObjCallback(object, static_cast<uint16_t>(message), value, &answer) != 0) return -1;
    return static_cast<int>(answer);
}

DrawTransform ToDraw(const PendingTransform& t) {
    DrawTransform d;
    d.a = t.a;
    d.b = t.b;
    d.c = t.c;
    d.d = t.d;
    d.e = t.e;
    d.f = t.f;
    d.classWord = t.classWord;
    return d;
}

// Copies exactly n bytes and adds a zero, so it serves counted macro bytes as well as text. Null
// comes back both for a null source and for failed memory, so a caller has to test the source
// itself before it takes null as a failure.
char* Dup(const char* s, size_t n) {
    if (s == nullptr) return nullptr;
    auto* c = static_cast<char*>(std::malloc(n + 1));
    if (c == nullptr) return nullptr;
    std::memcpy(c, s, n);
    c[n] = 0;
    return c;
}

}  // namespace

// The getters here answer zero for a null object, so callers can test a kind or a state bit
// without checking the pointer first.
uint8_t EditObjKind(const DrawObject* obj) { return obj != nullptr ? obj->kind : 0; }
// The top bit of the subtype byte is not part of the subtype: a byte of 0x85 reads as 5 here,
// while EditObjSubtypeByte gives 0x85.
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

const char* EditObjOwnName(const DrawObject* obj) {
    // One buffer serves every call, so the text lasts only until the next call and a caller that
    // needs two names must copy the first. Kinds other than add-in and picture give an empty
    // string.
    static char name[24];
    name[0] = 0;
    if (obj == nullptr) return name;
    // Both fields are bounded: they need not end in a zero.
    if (obj->kind == kEditKindAddin) {
        std::memcpy(name, obj->addinText, sizeof obj->addinText);
        name[sizeof obj->addinText] = 0;
    } else if (obj->kind == kEditKindPicture) {
        std::memcpy(name, obj->name, sizeof obj->name);
        name[sizeof obj->name] = 0;
    }
    return name;
}

const char* EditObjGraphicName(const DrawObject* obj) {
    // The sizeof is settled at compile time and never reads through obj, so a null object is
    // harmless here. Like EditObjOwnName, the result is overwritten by the next call.
    static char name[sizeof obj->chartName + 1];
    name[0] = 0;
    if (obj != nullptr) {
        std::memcpy(name, obj->chartName, sizeof obj->chartName);
        name[sizeof obj->chartName] = 0;
    }
    return name;
}

// Answers -1 when the object has no graphic and also when no graphicType hook is installed, so -1
// means unknown rather than a type.
int EditObjGraphicType(const DrawObject* obj) {
    if (obj == nullptr || obj->graphic == nullptr) return -1;
    if (DrawHooksGet().graphicType == nullptr) return -1;
    return DrawHooksGet().graphicType(obj->graphic);
}

bool EditObjChartOpenable(const DrawObject* obj) {
    int type = EditObjGraphicType(obj);
    // A null object has type -1, so the type test must stay first: it keeps the chartName reads
    // from going through null. An empty name, or one that begins with '<', does not count as
    // openable.
    return (type == 0 || type == 1) && obj->chartName[0] != 0 && obj->chartName[0] != '<';
}

uint8_t EditAttr(const DrawObject* obj, int i) { return DrawObjAttrGet(obj, static_cast<DrawAttr>(i)); }
void EditAttrSet(DrawObject* obj, int i, uint8_t v) { DrawObjAttrSet(obj, static_cast<DrawAttr>(i), v); }
uint8_t EditObjShapeFlags(const DrawObject* obj) { return obj != nullptr ? obj->shapeFlags : 0; }
void EditObjShapeFlagsSet(DrawObject* obj, uint8_t flags) {
    if (obj != nullptr) obj->shapeFlags = flags;
}
int EditObjPointCount(const DrawObject* obj) { return obj != nullptr ? obj->pointCount : 0; }
uint8_t EditObjAnchorMode(const DrawObject* obj) { return obj != nullptr ? obj->anchor[DrawAnchor::kMode] : 0; }
void EditObjAnchorModeSet(DrawObject* obj, uint8_t mode) {
    if (obj == nullptr) return;
    DrawObjSetAnchorMode(obj, mode == 2 ? 1 : 0);
    // Only the low two bits are replaced and the rest of the byte is kept: 0x81 with mode 2
    // becomes 0x82, so a transform marked as holding the whole position stays marked.
    obj->anchor[DrawAnchor::kMode] = static_cast<uint8_t>((obj->anchor[DrawAnchor::kMode] & ~3) | (mode & 3));
}

PendingTransform EditObjTransform(const DrawObject* obj) {
    PendingTransform p;
    if (obj == nullptr) return p;
    p.a = obj->transform.a;
    p.b = obj->transform.b;
    p.c = obj->transform.c;
    p.d = obj->transform.d;
    p.e = obj->transform.e;
    p.f = obj->transform.f;
    p.classWord = obj->transform.classWord;
    return p;
}

void EditObjTransformSet(DrawObject* obj, const PendingTransform& t) {
    if (obj == nullptr) return;
    obj->transform = ToDraw(t);
    // The transform given is the whole position. Without this bit EditObjPlacement would add the
    // cells' part on top of it and the object would be moved twice.
    obj->anchor[DrawAnchor::kMode] |= 0x80;
}

namespace {

// A 16.16 quotient worked out in 64 bits, with half the divisor added to round positive values:
// 150 over 100 gives 98304, which is 1.5. A zero divisor gives a scale of 1, so a box without
// width or height is left unscaled.
int32_t Ratio(int num, int den) {
    if (den == 0) return 0x10000;
    return static_cast<int32_t>((static_cast<int64_t>(num) * 0x10000 + den / 2) / den);
}

}  // namespace

PendingTransform EditObjPlacement(const DrawObject* obj) {
    // Where the cells put the object: the corner's point and the scale of
    // its box now against its box when it was anchored.
    PendingTransform a = TransformIdentity();
    // The identity is the neutral answer: composing with it changes nothing, so callers need not
    // ask whether the object is placed by cells.
    if (obj == nullptr || (obj->anchor[DrawAnchor::kMode] & 0x80) != 0) return a;
    DrawObjPosition p = DrawObjPositionGet(obj);
    int mode = p.mode & kAnchorModeMask;
    if (mode != kAnchorBoth && mode != kAnchorFirst) return a;
    int x1 = 0, y1 = 0;
    DrawCellToPoint(p.first, &x1, &y1);
    // With both corners anchored the scale follows the cells. If the first corner is now at 40,
    // the second at 190 and the recorded width is 100, a becomes 1.5 and e becomes 40 pixels, so
    // the object stretches with its columns. Anchored by the first cell only, it moves with that
    // cell and takes its scale from the drawing units.
    if (mode == kAnchorBoth) {
        int x2 = 0, y2 = 0;
        DrawCellToPoint(p.second, &x2, &y2);
        a.a = Ratio(x2 - x1, p.width);
        a.d = Ratio(y2 - y1, p.height);
    } else {
        a.a = Ratio(10 * DrawUnitH(), p.width);
        a.d = Ratio(10 * DrawUnitV(), p.height);
    }
    a.e = x1 * 0x10000;
    a.f = y1 * 0x10000;
    // The class word has to agree with the matrix: 0x0500 goes with a plain translation, 0x0600
    // with a scale other than 1 on either axis.
    a.classWord = a.a == 0x10000 && a.d == 0x10000 ? 0x0500 : 0x0600;
    return a;
}

// Makes the transform stand alone, with the object's own matrix applied first and the cells'
// placement after it. The bit set at the end makes a second call return at once; otherwise the
// placement would be folded in twice.
void EditFoldPlacement(DrawObject* obj) {
    if (obj == nullptr || (obj->anchor[DrawAnchor::kMode] & 0x80) != 0) return;
    PendingTransform placed = TransformCompose(EditObjTransform(obj), EditObjPlacement(obj));
    obj->transform = ToDraw(placed);
    obj->anchor[DrawAnchor::kMode] |= 0x80;
}

// Settles an object after its geometry changed: measures its layer box if asked, anchors it to
// cells again, then rewrites the transform relative to those cells. With buildingGroup set it
// stops after measuring, so the transform and anchor are left alone.
void EditObjPlaced(DrawObject* obj, bool buildingGroup, bool measure) {
    if (obj == nullptr) return;
    SheetObjectHeader* h = EditLayerList();
    if (measure) DrawObjLayerBox(h, obj);
    if (buildingGroup) return;
    // The mode is read before DrawObjReanchor runs, so the branch below goes by the anchoring the
    // object came in with.
    int mode = obj->anchor[DrawAnchor::kMode] & kAnchorModeMask;
    DrawObjReanchor(obj);
    if (mode == kAnchorBoth || mode == kAnchorFirst) {
        // The cells carry the position now: the translation is made
        // relative to the box.
        PendingTransform back = TransformIdentity();
        back.e = -static_cast<int32_t>(obj->layerBox[0]) * 0x10000;
        back.f = -static_cast<int32_t>(obj->layerBox[1]) * 0x10000;
        PendingTransform placement = EditObjPlacement(obj);
        PendingTransform inverse = TransformIdentity();
        // A placement that collapsed to nothing on either axis cannot be inverted. The scale of 1
        // is then kept, which avoids a division by zero.
        if (placement.a != 0 && placement.d != 0) {
            inverse.a = static_cast<int32_t>((static_cast<int64_t>(0x10000) * 0x10000) / placement.a);
            inverse.d = static_cast<int32_t>((static_cast<int64_t>(0x10000) * 0x10000) / placement.d);
        }
        // The inverse of p = a * x + e is x = p / a - e / a. With a placement of scale 2 and
        // offset 40, the inverse has scale 0.5 and offset -20: a point at 100 is stored as 30, and
        // 30 * 2 + 40 gives 100 again.
        inverse.e = -static_cast<int32_t>((static_cast<int64_t>(placement.e) * inverse.a) / 0x10000);
        inverse.f = -static_cast<int32_t>((static_cast<int64_t>(placement.f) * inverse.d) / 0x10000);
        obj->transform = ToDraw(TransformCompose(EditObjTransform(obj), inverse));
        (void)back;
    }
}

void EditObjLayerBox(const DrawObject* obj, int16_t box[4]) {
    for (int i = 0; i < 4; ++i) box[i] = obj != nullptr ? obj->layerBox[i] : 0;
}

void EditObjLayerBoxSet(DrawObject* obj, const int16_t box[4]) {
    if (obj == nullptr) return;
    for (int i = 0; i < 4; ++i) obj->layerBox[i] = box[i];
}

// A group mirrors only if every member does, at any depth, so one picture or add-in object inside
// rules out the whole group. A group without members answers true.
bool EditObjMirrors(const DrawObject* obj) {
    if (obj == nullptr) return false;
    if (obj->kind == kEditKindGroup) {
        for (DrawObject* m = obj->members; m != nullptr; m = m->next) {
            if (!EditObjMirrors(m)) return false;
        }
        return true;
    }
    return obj->kind == kEditKindShape;
}

uint16_t EditAddinFlags(const DrawObject* obj) { return obj != nullptr ? obj->addinFlags : 0; }
uint16_t EditAddinId(const DrawObject* obj) { return obj != nullptr ? obj->serialId : 0; }
uint32_t EditAddinCallback(const DrawObject* obj) {
    // The object's callback field decides first. A handle still in the map under the same serial
    // id is not reported for an object whose field is null, such as a fresh copy.
    if (obj == nullptr || obj->callback == nullptr) return 0;
    auto it = Handles().find(obj->serialId);
    return it != Handles().end() ? it->second : 0;
}
// The map entry and the callback field change together; setting one without the other would leave
// either a routine with no handle to call or a handle that is never reported. Handle 0 takes both
// away.
void EditAddinCallbackSet(DrawObject* obj, uint32_t handle) {
    if (obj == nullptr) return;
    if (handle == 0) {
        Handles().erase(obj->serialId);
        obj->callback = nullptr;
    } else {
        Handles()[obj->serialId] = handle;
        obj->callback = AddinTrampoline;
    }
}

const char* EditObjText(const DrawObject* obj) { return obj != nullptr ? obj->text : nullptr; }
ErrCode EditObjTextSet(DrawObject* obj, const char* text) { return EditUndoTextSet(obj, text); }
uint16_t EditObjFont(const DrawObject* obj) { return obj != nullptr ? obj->fontId : 0; }
// Writes the font with no undo record and no relayout request; EditObjFontSetUndo does both.
void EditObjFontSet(DrawObject* obj, uint16_t font) {
    if (obj != nullptr) obj->fontId = font;
}
void EditObjFontSetUndo(DrawObject* obj, uint16_t font) {
    // An unchanged font returns before the journal, so picking the same font again leaves no empty
    // undo step.
    if (obj == nullptr || obj->fontId == font) return;
    EditUndoBytes(obj, &obj->fontId, sizeof obj->fontId);
    obj->fontId = font;
    obj->relayout = 1;
}
uint8_t EditButtonStyle(const DrawObject* obj) { return obj != nullptr ? obj->buttonStyle : 0; }
void EditButtonStyleSet(DrawObject* obj, uint8_t style) {
    if (obj == nullptr || obj->buttonStyle == style) return;
    EditUndoBytes(obj, &obj->buttonStyle, sizeof obj->buttonStyle);
    obj->buttonStyle = style;
}
const char* EditButtonMacro(const DrawObject* obj, uint16_t* length) {
    // The length is reported separately because the macro is kept as counted bytes; it is 0 when
    // there is no macro. The pointer returned is the object's own buffer, not a copy.
    if (length != nullptr) *length = obj != nullptr && obj->macro != nullptr ? obj->macroLength : 0;
    return obj != nullptr ? obj->macro : nullptr;
}
ErrCode EditButtonMacroSet(DrawObject* obj, const char* macro, uint16_t length) {
    return EditUndoMacroSet(obj, macro, length);
}
DrawObject* EditGroupMembers(const DrawObject* group) {
    // Null for anything but a group, so a caller can loop over the result without checking the
    // kind.
    return group != nullptr && group->kind == kEditKindGroup ? group->members : nullptr;
}
// Counts nested groups: a plain object is 0, a group of plain objects 1, a group holding such a
// group 2. The deepest member decides, not the number of groups.
int EditGroupDepth(const DrawObject* obj) {
    if (EditObjKind(obj) != kEditKindGroup) return 0;
    int deepest = 0;
    for (DrawObject* m = obj->members; m != nullptr; m = m->next) {
        int d = EditGroupDepth(m);
        if (d > deepest) deepest = d;
    }
    return deepest + 1;
}
bool EditGroupOutOfSearch(const DrawObject* group) { return group != nullptr && group->closed != 0; }

void EditJournalObject(DrawObject* obj) { DrawObjJournal(obj); }
ErrCode EditJournalLayer() { return EditUndoLayerSnapshot(EditLayerList()); }
void EditMarkSheetChanged() {
    if (SheetObjectHeader* h = EditLayerList()) SheetObjectsChanged(h, 1);
}

// The current layer's own list comes first and the current sheet's is the fallback. The result can
// be null, which callers here test for.
SheetObjectHeader* EditLayerList() {
    if (SheetObjectHeader* h = LayerCurrent().objectList) return h;
    return SheetObjectList(FmtCurrentSheet());
}

void EditForEachSelected(bool withLocked, const std::function<void(DrawObject*)>& fn) {
    SheetObjectHeader* h = EditLayerList();
    if (h == nullptr) return;
    // The objects are gathered before the first call because fn may unlink or reorder them, which
    // would break a walk along the next pointers. It must not free an object still waiting its
    // turn. Only the list itself is walked, so a group counts as one object.
    std::vector<DrawObject*> picked;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        if (EditObjSelected(o) && (withLocked || !EditObjLocked(o))) picked.push_back(o);
    }
    for (DrawObject* o : picked) fn(o);
}

int EditSelectedCount(bool withLocked) {
    int n = 0;
    EditForEachSelected(withLocked, [&](DrawObject*) { ++n; });
    return n;
}

bool EditChartLayerActive() { return Layer().activeChart != nullptr; }
bool EditMouseDoubleClick() { return false; }
bool EditClickWasTextObject() { return false; }

// Keeps a framed add-in object (flag bit 0) from being selected together with anything else.
void EditEnforceFramedAddinAlone() {
    SheetObjectHeader* h = EditLayerList();
    if (h == nullptr) return;
    int framed = 0, others = 0;
    DrawObject* firstFramed = nullptr;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        if (!EditObjSelected(o)) continue;
        if (o->kind == kEditKindAddin && (o->addinFlags & 1) != 0) {
            if (firstFramed == nullptr) firstFramed = o;
            ++framed;
        } else {
            ++others;
        }
    }
    if (framed == 0 || (framed == 1 && others == 0)) return;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        if (!EditObjSelected(o)) continue;
        bool isFramed = o->kind == kEditKindAddin && (o->addinFlags & 1) != 0;
        // Other objects win over framed ones: two framed and one shape selected leaves just the
        // shape. With framed ones alone, the first in the list stays: three framed leaves one.
        if (others > 0 ? isFramed : o != firstFramed) o->state = static_cast<uint8_t>(o->state & ~3);
    }
}

void EditAfterEdit() {
    LayerAfterEdit();
    EditMarkSheetChanged();
}

void EditRefresh(DrawObject* obj, int flags) {
    (void)flags;
    if (obj != nullptr) obj->state |= 0x80;
    if (SheetObjectHeader* h = EditLayerList()) h->flags |= kObjHeaderChanged;
}

int EditUnlink(DrawObject* obj) { return DrawObjectUnlink(EditLayerList(), obj); }
void EditRelink(DrawObject* obj, int place) { DrawObjectRelink(EditLayerList(), obj, place); }
// Counts from 0 at the head of the list and gives -1 for an object not directly in it, which
// includes a member inside a group.
int EditPlaceOf(const DrawObject* obj) {
    SheetObjectHeader* h = EditLayerList();
    int i = 0;
    for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next, ++i) {
        if (o == obj) return i;
    }
    return -1;
}

// Makes a deep copy that is in no list: points, text, macro, tail and members get memory of their
// own, members by recursion. The answer is null if any part fails, never a partial copy.
DrawObject* EditCopy(const DrawObject* src) {
    if (src == nullptr) return nullptr;
    DrawObject* c = DrawObjectNew(src->size);
    if (c == nullptr) return nullptr;
    // The pointers are cleared before the record is written into the copy. If a later allocation
    // fails, freeing the copy must not reach memory that still belongs to the source.
    DrawObject saved = *src;
    saved.next = nullptr;
    saved.points = nullptr;
    saved.text = nullptr;
    saved.macro = nullptr;
    saved.tail = nullptr;
    saved.members = nullptr;
    saved.layerContext = nullptr;
    saved.callback = nullptr;
    *c = saved;
    bool ok = true;
    if (src->points != nullptr && src->pointCount > 0) {
        size_t n = sizeof(int16_t) * 2 * src->pointCount;
        c->points = static_cast<int16_t*>(std::malloc(n));
        if (c->points != nullptr) std::memcpy(c->points, src->points, n);
        else ok = false;
    }
    // The source is tested first, so a null from Dup here can only mean that memory ran out.
    if (src->text != nullptr && (c->text = Dup(src->text, std::strlen(src->text))) == nullptr) ok = false;
    if (src->macro != nullptr && (c->macro = Dup(src->macro, src->macroLength)) == nullptr) ok = false;
    // The tail is as long as the record's size less 81 bytes: a size of 100 has 19. The size test
    // also keeps the unsigned subtraction from wrapping.
    if (src->tail != nullptr && src->size > 81) {
        c->tail = static_cast<uint8_t*>(std::malloc(src->size - 81u));
        if (c->tail != nullptr) std::memcpy(c->tail, src->tail, src->size - 81u);
        else ok = false;
    }
    // Pointing at the link to fill, rather than at the last member, appends in the source's order
    // with no special case for the first one.
    DrawObject** at = &c->members;
    for (DrawObject* m = src->members; ok && m != nullptr; m = m->next) {
        DrawObject* mc = EditCopy(m);
        if (mc == nullptr) {
            ok = false;
            break;
        }
        *at = mc;
        at = &mc->next;
    }
    if (!ok) {
        DrawObjectFree(c);
        return nullptr;
    }
    // The group id came over with the record, so the copy takes a fresh one; nested groups get
    // theirs in their own recursive call.
    if (c->kind == kEditKindGroup) c->groupId = DrawGroupNewId(EditLayerList());
    // A copy of an add-in's object is an object of its own: a serial id no
    // other object has, and no callback of the original's.
    if (c->kind == kEditKindAddin || c->kind == kEditKindTextObj) c->serialId = EditNextSerial();
    return c;
}

ErrCode EditNewNumber(DrawObject* obj) {
    DrawObjectNewNumber(obj);
    return kErrOk;
}

ErrCode EditGroupMake(DrawObject* const* members, int count, int place, const PendingTransform& origin,
                      int16_t width, int16_t height, DrawObject** out) {
    if (out != nullptr) *out = nullptr;
    SheetObjectHeader* h = EditLayerList();
    // Fewer than two members is no error: the answer is kErrOk with *out null, so a caller must
    // test *out before using the group.
    if (h == nullptr || count < 2) return kErrOk;
    DrawObject* g = DrawObjectNew(kDrawGroupBytes);
    if (g == nullptr) return kErrMemFull;
    // The list is recorded once the group exists: an undo puts the members
    // back before the group's own making is taken back, so the group goes
    // without them.
    if (EditUndoLayerSnapshot(h) != kErrOk) {
        DrawObjectFree(g);
        return kErrMemFull;
    }
    g->kind = kEditKindGroup;
    g->transform = ToDraw(origin);
    g->box[0] = 0;
    g->box[1] = 0;
    g->box[2] = width;
    g->box[3] = height;
    g->groupId = DrawGroupNewId(h);
    int16_t least[2] = {32000, 32000}, greatest[2] = {-32000, -32000};
    DrawObject** at = &g->members;
    // Only the translation of origin is taken out of the members. A member at 70 with the origin
    // at 50 is stored at 20, and the group's own transform adds the 50 back.
    PendingTransform toGroup = TransformIdentity();
    toGroup.e = -origin.e;
    toGroup.f = -origin.f;
    for (int i = 0; i < count; ++i) {
        DrawObject* m = members[i];
        // The group's layer box is the union of the members' boxes as they stand, so those must be
        // up to date before the call.
        if (m->layerBox[0] < least[0]) least[0] = m->layerBox[0];
        if (m->layerBox[1] < least[1]) least[1] = m->layerBox[1];
        if (m->layerBox[2] > greatest[0]) greatest[0] = m->layerBox[2];
        if (m->layerBox[3] > greatest[1]) greatest[1] = m->layerBox[3];
        DrawObjJournal(m);
        EditUnlink(m);
        // The member's placement is made relative to the group's origin:
        // inside a group an object is placed by its own transform alone.
        EditFoldPlacement(m);
        m->transform = ToDraw(TransformCompose(EditObjTransform(m), toGroup));
        // The group takes over the selection; a member left selected would still carry the bit
        // inside the group.
        m->state = static_cast<uint8_t>(m->state & ~kEditStateSelected);
        m->next = nullptr;
        *at = m;
        at = &m->next;
    }
    g->layerBox[0] = least[0];
    g->layerBox[1] = least[1];
    g->layerBox[2] = greatest[0];
    g->layerBox[3] = greatest[1];
    g->sheet = h->sheet;
    g->subtype = DrawSubtype::kGroup;
    // Marks the group's transform as its whole position, since the group has no cells yet when
    // EditObjPlaced anchors it below.
    g->anchor[DrawAnchor::kMode] = static_cast<uint8_t>(0x80 | kDrawAnchorBoth);
    g->state = kEditStateSelected;
    // The members are already out of the list here, so place counts positions in the list without
    // them.
    EditRelink(g, place);
    DrawObjectNewNumber(g);
    // No measuring is asked for: the union made above stays the group's box.
    EditObjPlaced(g, false, false);
    if (out != nullptr) *out = g;
    return kErrOk;
}

ErrCode EditUngroupInPlace(DrawObject* group) {
    SheetObjectHeader* h = EditLayerList();
    int place = EditPlaceOf(group);
    if (h == nullptr || place < 0) return kErrOk;
    // The members themselves come out: nothing is allocated, so nothing
    // can fail half-way and leave a group without its members.
    PendingTransform outer = TransformCompose(EditObjTransform(group), EditObjPlacement(group));
    int i = 0;
    DrawObject* m = group->members;
    // The group lets go of its members first, so the chain has one owner when the group is handed
    // over for freeing at the end.
    group->members = nullptr;
    while (m != nullptr) {
        DrawObject* next = m->next;
        DrawObjJournal(m);
        m->transform = ToDraw(TransformCompose(EditObjTransform(m), outer));
        // The composed transform is in layer terms, so the member's old cells must not be added to
        // it; EditObjPlaced then anchors it afresh.
        m->anchor[DrawAnchor::kMode] |= 0x80;
        m->state = static_cast<uint8_t>(m->state | kEditStateSelected);
        m->next = nullptr;
        // The group still holds its place while the members go in behind it. With the group at 3,
        // two members go to 4 and 5 and move to 3 and 4 once it is unlinked, so the stacking order
        // stays as it was.
        DrawObjectRelink(h, m, place + 1 + i);
        EditObjPlaced(m, false, true);
        ++i;
        m = next;
    }
    EditUnlink(group);
    EditUndoDeferFree(group);
    return kErrOk;
}

void EditDeleteMarked() {
    SheetObjectHeader* h = EditLayerList();
    if (h == nullptr) return;
    std::vector<DrawObject*> marked;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        // Marked add-in objects are passed over and stay in the list. The rest are gathered first,
        // because unlinking changes the chain being walked.
        if ((o->state & kEditStateDelete) != 0 && o->kind != kEditKindAddin) marked.push_back(o);
    }
    for (DrawObject* o : marked) {
        EditUnlink(o);
        EditUndoDeferFree(o);
    }
    Layer().flags |= LayerFlag::kRepaintArea;
}

void EditFree(DrawObject* obj) {
    if (obj == nullptr) return;
    obj->next = nullptr;
    DrawObjectFree(obj);
}

DrawObject* EditAlloc(uint16_t size, uint8_t kind) {
    DrawObject* o = DrawObjectNew(size);
    if (o != nullptr) o->kind = kind;
    return o;
}

void EditAnchorToRange(DrawObject* obj, const RangeRect& range, int margin) { DrawObjAnchorToRange(range, obj, margin); }

// The box starts at 0, 0 and the translation alone carries the position: x 20 and width 100 give a
// layer box from 20 to 120. x and y must fit in 16 signed bits, or the shift to 16.16 overflows.
void EditPlaceAt(DrawObject* obj, int x, int y, int width, int height) {
    if (obj == nullptr) return;
    obj->box[0] = 0;
    obj->box[1] = 0;
    obj->box[2] = static_cast<int16_t>(width);
    obj->box[3] = static_cast<int16_t>(height);
    obj->transform = DrawTransform{};
    obj->transform.e = x * 0x10000;
    obj->transform.f = y * 0x10000;
    obj->layerBox[0] = static_cast<int16_t>(x);
    obj->layerBox[1] = static_cast<int16_t>(y);
    obj->layerBox[2] = static_cast<int16_t>(x + width);
    obj->layerBox[3] = static_cast<int16_t>(y + height);
}

int EditRegister(DrawObject* obj, uint8_t subtype, bool select) {
    if (obj == nullptr) return 0;
    SheetObjectHeader* h = EditLayerList();
    int n = DrawObjectLink(obj, subtype, 0);
    if (h != nullptr) {
        obj->sheet = h->sheet;
        // Selecting only adds the bit; passing false does not clear one already set.
        obj->state |= select ? kEditStateSelected : 0;
        // The insert point depends on the object's kind, so a new object does not simply go to the
        // end of the list.
        DrawObject** at = DrawListInsertPoint(h, obj->kind);
        if (at != nullptr) {
            obj->next = *at;
            *at = obj;
        }
    }
    DrawObjLayerBox(h, obj);
    DrawObjReanchor(obj);
    return n;
}

void EditResetTransform(DrawObject* obj) {
    if (obj != nullptr) obj->transform = DrawTransform{};
}

// Falls back to the current layer's list when the sheet has none of its own but that list's header
// names the same sheet.
SheetObjectHeader* EditListOfSheet(int sheet) {
    if (SheetObjectHeader* h = SheetObjectList(sheet)) return h;
    SheetObjectHeader* current = LayerCurrent().objectList;
    return current != nullptr && current->sheet == sheet ? current : nullptr;
}

// Searches sheets 0 to 255 in order and gives the first match. Objects inside groups are not
// looked at, and the same goes for EditFindSubtypeNumber.
DrawObject* EditFindKindId(uint8_t kind, uint16_t id) {
    for (int s = 0; s < 256; ++s) {
        SheetObjectHeader* h = EditListOfSheet(s);
        for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
            if (o->kind == kind && o->serialId == id) return o;
        }
    }
    return nullptr;
}

DrawObject* EditFindSubtypeNumber(uint8_t subtype, uint16_t number) {
    for (int s = 0; s < 256; ++s) {
        SheetObjectHeader* h = EditListOfSheet(s);
        for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
            if ((o->subtype & 0x7F) == subtype && o->number == number) return o;
        }
    }
    return nullptr;
}

// The counter is 16 bits wide, so after 65535 the next serial is 0.
uint16_t EditNextSerial() {
    uint16_t s = DrawObjectSerial();
    DrawObjectSerialSet(static_cast<uint16_t>(s + 1));
    return s;
}

// Finds the list by the object's address, so a null pointer, a group member or an object not
// linked anywhere is left alone.
void EditDelete(DrawObject* obj, bool quiet) {
    SheetObjectHeader* h = nullptr;
    for (int s = 0; s < 256 && h == nullptr; ++s) {
        SheetObjectHeader* l = EditListOfSheet(s);
        for (DrawObject* o = l != nullptr ? l->first : nullptr; o != nullptr; o = o->next) {
            if (o == obj) {
                h = l;
                break;
            }
        }
    }
    if (h == nullptr) return;
    // Without a snapshot nothing can bring the object back, so it is destroyed at once and its
    // handle goes with it. The handle is erased first because its key is read from the object.
    if (quiet || EditUndoLayerSnapshot(h) != kErrOk) {
        Handles().erase(obj->serialId);
        DrawObjDelete(h, obj);
        return;
    }
    // With the snapshot taken, the object is only unlinked and its freeing is put off. Its handle
    // stays in the map, so the callback is still found if the object returns.
    DrawObjectUnlink(h, obj);
    EditUndoDeferFree(obj);
}

void EditMarkChangedArea(const DrawObject* obj) {
    if (obj == nullptr) return;
    RangeRect r = DrawObjectCellRange(obj);
    if (RangeRectIsNone(r)) return;
    // The range grows by five rows each way, held to 0 and 8191: rows 3 to 10 become 0 to 15, and
    // an end row of 8190 becomes 8191.
    r.startRow = static_cast<uint16_t>(r.startRow >= 5 ? r.startRow - 5 : 0);
    r.endRow = static_cast<uint16_t>(r.endRow + 5 > 8191 ? 8191 : r.endRow + 5);
    RangeMarkChanged(r);
}

void EditDeselectAll() {
    SheetObjectHeader* h = EditLayerList();
    for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
        o->state = static_cast<uint8_t>(o->state & ~3);
    }
}

void EditAddinSetup(DrawObject* obj, const AddinFields& f) {
    if (obj == nullptr) return;
    obj->handleOutset = f.outset;
    obj->addinBytes[0] = f.own90;
    obj->addinBytes[1] = f.own91;
    std::memset(obj->addinText, 0, sizeof obj->addinText);
    // Twenty bytes of text; the last byte stays the terminator.
    std::memcpy(obj->addinText, f.text, std::min(std::strlen(f.text), sizeof obj->addinText - 1));
    obj->addinFlags = f.flags;
    obj->addinValue = static_cast<uint32_t>(f.value);
    // The serial must be set before the callback: the handle is stored under it, and the old
    // serial would file it under the wrong object.
    obj->serialId = EditNextSerial();
    EditAddinCallbackSet(obj, f.callback);
}

AddinFields EditAddinFieldsGet(const DrawObject* obj) {
    AddinFields f;
    if (obj == nullptr) return f;
    f.outset = obj->handleOutset;
    f.own90 = obj->addinBytes[0];
    f.own91 = obj->addinBytes[1];
    // Copies one byte less than the field and ends it with a zero, so the text is terminated
    // whatever the object holds.
    std::memcpy(f.text, obj->addinText, sizeof f.text - 1);
    f.text[sizeof f.text - 1] = 0;
    f.flags = obj->addinFlags;
    f.value = static_cast<int32_t>(obj->addinValue);
    f.callback = EditAddinCallback(obj);
    return f;
}

ErrCode EditAddinTextSet(DrawObject* obj, const char* text) {
    if (obj == nullptr || text == nullptr) return kErrOk;
    // The text is cut to fit and padded with zeros, so the whole field can be compared and
    // written. Going from ABCD to AB counts as a change and leaves no old letters behind.
    char field[sizeof obj->addinText] = {};
    size_t n = std::strlen(text);
    std::memcpy(field, text, n < sizeof field - 1 ? n : sizeof field - 1);
    if (std::memcmp(field, obj->addinText, sizeof field) == 0) return kErrOk;
    EditUndoBytes(obj, obj->addinText, sizeof obj->addinText);
    std::memcpy(obj->addinText, field, sizeof field);
    return kErrOk;
}

void EditAddinValueSet(DrawObject* obj, int32_t value) {
    if (obj == nullptr) return;
    // Records on every call, even for an equal value, unlike EditAddinTextSet, which returns early
    // when nothing changes.
    EditUndoBytes(obj, &obj->addinValue, sizeof obj->addinValue);
    obj->addinValue = static_cast<uint32_t>(value);
}

// The serial comes from the caller here and is not drawn from EditNextSerial, so keeping it unique
// is up to the caller.
void EditTextObjSetup(DrawObject* obj, uint16_t serial, uint16_t font) {
    if (obj == nullptr) return;
    obj->serialId = serial;
    obj->fontId = font;
    obj->relayout = 1;
}

uint16_t EditTextObjId(const DrawObject* obj) { return obj != nullptr ? obj->serialId : 0; }
void EditTextObjRelayout(DrawObject* obj) {
    if (obj != nullptr) obj->relayout = 1;
}
