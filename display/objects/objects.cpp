/*
 * Keeps the drawn objects of each sheet as a singly linked list hanging on the sheet's layer
 * record, and creates, numbers, links, finds and frees them. A new object is registered with the
 * undo store, then numbered and linked into a list; freeing it withdraws that registration.
 * Creating and inserting work on the currently selected sheet, so that selection must be right
 * beforehand. The serial counter, current marker, chart hooks and update rectangles share one
 * static state.
 */
#include "display/objects/objects.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/state/panelerr.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/cells/store.h"

namespace {

struct ObjectState {
    // Charts and range markers draw on this one counter; other kinds search for a free number.
    uint16_t serial = 1;
    ObjectChartHooks charts;
    DrawUpdateRect pending[2];
    DrawUpdateRect unionRect;
    uint8_t trackMode = 8;
    // Points into a sheet's list without owning the object, so deleting or unlinking the object
    // clears it.
    DrawObject* marker = nullptr;
};

ObjectState& O() {
    static ObjectState s;
    return s;
}

}  // namespace

SheetObjectHeader* SheetObjectList(int sheet) {
    SheetLayerRecord* r = SheetLayerGet(sheet);
    return r != nullptr ? r->objects : nullptr;
}

SheetObjectHeader* SheetObjectHeaderNew(int sheet) {
    if (sheet < 0 || sheet > 255) return nullptr;
    auto* h = new (std::nothrow) SheetObjectHeader;
    if (h == nullptr) return nullptr;
    h->sheet = static_cast<uint8_t>(sheet);
    return h;
}

// Frees the object and all that follow it in the chain, so a caller dropping a single object must
// first unlink it and null its next pointer. Group members go by recursion.
void DrawObjectFree(DrawObject* object) {
    while (object != nullptr) {
        DrawObject* next = object->next;
        DrawObjectFree(object->members);
        // The undo store was given this address, which lies inside the object, so it is withdrawn
        // before the memory goes.
        FmtUndoBlockRemove(DrawObjUndoUnit(object));
        std::free(object->points);
        std::free(object->text);
        std::free(object->macro);
        std::free(object->tail);
        std::free(object->layerContext);
        delete object;
        object = next;
    }
}

bool DrawTransformIsIdentity(const DrawTransform& t) {
    return t.a == 0x10000 && t.b == 0 && t.c == 0 && t.d == 0x10000 && t.e == 0 && t.f == 0;
}

uint8_t* DrawObjUndoUnit(DrawObject* object) { return object != nullptr ? object->anchor : nullptr; }

// The undo unit is one run of bytes from the anchor to the end of the transform, so these fields
// and whatever is declared between them must stay in this order.
uint32_t DrawObjUndoUnitBytes() {
    return static_cast<uint32_t>(offsetof(DrawObject, transform) + sizeof(DrawTransform) - offsetof(DrawObject, anchor));
}

ErrCode DrawObjJournal(DrawObject* object) {
    if (object == nullptr) return kErrOk;
    return FmtUndoSaveBytes(DrawObjUndoUnit(object), DrawObjUndoUnitBytes());
}

// A null xy gives n zeroed points, and n of 0 drops the points. The new array is filled before the
// old one is freed, so a failed allocation leaves the object unchanged.
ErrCode DrawShapeSetPoints(DrawObject* object, uint16_t n, const int16_t* xy) {
    if (object == nullptr) return kErrOk;
    // The size must fit 16 bits: 16362 points give 85 + 65448 = 65533, while one more would give
    // 65537 and wrap to 1.
    if (n > (0xFFFF - 85) / 4) return kErrMemFull;
    int16_t* points = nullptr;
    if (n > 0) {
        points = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * 2 * n));
        if (points == nullptr) return kErrMemFull;
        if (xy != nullptr) std::memcpy(points, xy, sizeof(int16_t) * 2 * n);
        else std::memset(points, 0, sizeof(int16_t) * 2 * n);
    }
    std::free(object->points);
    object->points = points;
    object->pointCount = n;
    object->size = static_cast<uint16_t>(85 + 4 * n);
    return kErrOk;
}

namespace {

// Copying comes before freeing, so a failed allocation keeps the old field and bytes may even
// point into it. Null bytes clear the field.
ErrCode Replace(char** field, const char* bytes, size_t n, bool terminate) {
    char* copy = nullptr;
    if (bytes != nullptr) {
        copy = static_cast<char*>(std::malloc(n + 1));
        if (copy == nullptr) return kErrMemFull;
        std::memcpy(copy, bytes, n);
        if (terminate) copy[n] = 0;
    }
    std::free(*field);
    *field = copy;
    return kErrOk;
}

}  // namespace

ErrCode DrawObjSetText(DrawObject* object, const char* text) {
    if (object == nullptr) return kErrOk;
    return Replace(&object->text, text, text != nullptr ? std::strlen(text) : 0, true);
}

// The macro is copied by length, so zero bytes in it survive. The terminator is not counted, and
// the length changes only after the copy succeeds.
ErrCode DrawObjSetMacro(DrawObject* object, const char* macro, uint16_t length) {
    if (object == nullptr) return kErrOk;
    if (ErrCode e = Replace(&object->macro, macro, length, true)) return e;
    object->macroLength = macro != nullptr ? length : 0;
    return kErrOk;
}

void SheetObjectHeaderFree(SheetObjectHeader* header) {
    if (header == nullptr) return;
    DrawObjectFree(header->first);
    delete header;
}

// The result is not yet in any list: the caller sets its kind and number and inserts it. Null
// means that memory ran out, which has already been posted as an error.
DrawObject* DrawObjectNew(uint16_t size) {
    auto* o = new (std::nothrow) DrawObject;
    if (o == nullptr) {
        PanelErrorPost(kErrMemFull);
        return nullptr;
    }
    o->size = size;
    // The defaults of a new object are those of its fields; its anchors
    // are stale until it is placed.
    o->anchor[DrawAnchor::kMode] = 0x80;
    FmtUndoBlockAdd(DrawObjUndoUnit(o), DrawObjUndoUnitBytes());
    SheetLayerRecord* r = SheetLayerGet(FmtCurrentSheet());
    // The undo record of a new object: the list it goes into and the
    // object, so that an undo takes it out again.
    uint8_t record[kFmtUndoObjectBytes];
    record[0] = FmtUndoTag::kObject;
    MemWrPtr(record + 1, r != nullptr ? r->objects : nullptr);
    MemWrPtr(record + 9, o);
    FmtUndoRecord(record, sizeof record);
    return o;
}

int DrawObjectLink(DrawObject* object, uint8_t subtype, uint8_t flags) {
    if (object == nullptr) return 0;
    int sheet = FmtCurrentSheet();
    object->sheet = static_cast<uint8_t>(sheet < 0 ? 0 : sheet);
    const uint8_t mode = object->kind == kDrawKindPicture ||
                                 (object->kind == kDrawKindChart && object->chartLinkKind >= 5 && object->chartLinkKind <= 7)
                             ? 2
                             : 1;
    uint8_t& modeByte = object->anchor[DrawAnchor::kMode];
    // Only the two low bits are replaced, so a new object's 0x80 becomes 0x81, or 0x82 for
    // pictures and charts with link kind 5 to 7.
    modeByte = static_cast<uint8_t>((modeByte & 0xFC) | mode);
    object->subtype = subtype;
    // Without a drawing layer its own numbering (flags bit 1) is ours too.
    (void)flags;
    // The subtype must be set by now, because a number is searched for within the subtype.
    int n = DrawObjectNewNumber(object);
    if (subtype != 15) {
        if (SheetObjectHeader* h = SheetObjectList(sheet)) SheetObjectsChanged(h, 0);
    }
    return n;
}

// Returns the address of the link to overwrite, so an empty list needs no special case. In a list
// of frame, add-in, picture, a new frame goes second, a new add-in third and a new picture last.
DrawObject** DrawListInsertPoint(SheetObjectHeader* header, uint8_t kind) {
    DrawObject** at = &header->first;
    if (kind == kDrawKindRangeFrame || kind == kDrawKindAddin) {
        // Range frames lead the list, add-in objects follow them; a new one
        // goes after the last of its run.
        while (*at != nullptr && ((*at)->kind == kDrawKindRangeFrame ||
                                  (kind == kDrawKindAddin && (*at)->kind == kDrawKindAddin)))
            at = &(*at)->next;
        return at;
    }
    while (*at != nullptr) at = &(*at)->next;
    return at;
}

// The kind must be set first, as it decides the place. Without a list on the selected sheet the
// object stays unlinked and the caller still owns it.
ErrCode DrawObjectInsert(DrawObject* object, uint8_t state) {
    if (object == nullptr) return kErrOk;
    SheetObjectHeader* h = SheetObjectList(FmtCurrentSheet());
    if (h == nullptr) return kErrMemFull;
    object->state |= state;
    DrawObject** at = DrawListInsertPoint(h, object->kind);
    object->next = *at;
    *at = object;
    return kErrOk;
}

// A group is tested by its own number first, then through its members if its closed field is 0.
int DrawObjectMatches(const DrawObject* object, uint8_t subtype, uint16_t number) {
    if (object == nullptr) return 0;
    if (object->subtype == subtype && object->number == number) return 1;
    if (object->kind == kDrawKindGroup && object->closed == 0) {
        for (const DrawObject* m = object->members; m != nullptr; m = m->next)
            if (DrawObjectMatches(m, subtype, number)) return 1;
    }
    return 0;
}

namespace {

// Whether any object of the sheet's list uses the number for the subtype.
bool SheetUses(const SheetObjectHeader* h, const DrawObject* self, uint8_t subtype, uint16_t number) {
    for (const DrawObject* o = h->first; o != nullptr; o = o->next)
        if (o != self && DrawObjectMatches(o, subtype, number)) return true;
    return false;
}

}  // namespace

// Charts take the next serial unsearched. Others get the lowest number the scan of the file's
// sheets finds unused for their subtype: with 1, 2 and 4 taken, that is 3.
int DrawObjectNewNumber(DrawObject* object) {
    if (object == nullptr) return 0;
    if (object->kind == kDrawKindChart) {
        object->number = O().serial++;
        return object->number;
    }
    // The search starts at 1, so with 0 here the object's old number cannot block itself, even
    // from inside a group.
    object->number = 0;
    int first = 0;
    int last = -1;
    FmtFileSheetRange(&first, &last);
    const int previous = FmtCurrentSheet();
    uint16_t n = 1;
    bool used = true;
    // Each taken number starts the scan over with the next one. After 65535 the counter wraps to
    // 0, which ends the loop and becomes the result.
    while (used && n != 0) {
        used = false;
        for (int s = first; s <= last && !used; ++s) {
            // A sheet without a list holds no number: it is passed over, so
            // that the objects of the sheets after it still count.
            FmtSheetSelect(s);
            SheetObjectHeader* h = FmtCurrentSheet() == s ? SheetObjectList(s) : nullptr;
            if (h != nullptr && SheetUses(h, object, object->subtype, n)) used = true;
        }
        if (used) ++n;
    }
    FmtSheetSelect(previous);
    object->number = n;
    return n;
}

DrawObject* DrawObjectFind(uint8_t kind, uint16_t number) {
    for (int s = 0; s < 256; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        if (h == nullptr) continue;
        for (DrawObject* o = h->first; o != nullptr; o = o->next)
            if (o->kind == kind && o->number == number) return o;
    }
    return nullptr;
}

int RangeMarkerCreate(const RangeRecord& range, uint16_t word, bool clear) {
    const int sheet = AddrSheet(range.start);
    if (range.start == kAddrNone || SheetObjectList(sheet) == nullptr) return 0;
    FmtUndoSuppression quiet;
    const int previous = FmtCurrentSheet();
    // DrawObjectNew and DrawObjectInsert both use the selected sheet, so the range's sheet is
    // selected for them and the previous one put back afterwards.
    FmtSheetSelect(sheet);
    DrawObject* o = DrawObjectNew(106);
    if (o == nullptr) {
        FmtSheetSelect(previous);
        return 0;
    }
    o->kind = kDrawKindRangeMarker;
    o->place = range;
    o->word = word;
    o->number = O().serial++;
    o->sheet = static_cast<uint8_t>(sheet);
    o->anchor[DrawAnchor::kMode] = static_cast<uint8_t>((o->anchor[DrawAnchor::kMode] & 0xFC) | 1);
    o->subtype = 15;
    // State bit 0 is what SheetSelectedObjectKind counts, so clear leaves the new marker selected.
    DrawObjectInsert(o, clear ? 1 : 0);
    O().marker = o;
    FmtSheetSelect(previous);
    return o->number;
}

int RangeMarkerDelete(uint16_t number) {
    O().marker = nullptr;
    for (int s = 0; s < 256; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        if (h == nullptr) continue;
        for (DrawObject** at = &h->first; *at != nullptr; at = &(*at)->next) {
            DrawObject* o = *at;
            if (o->kind != kDrawKindRangeMarker || o->number != number) continue;
            *at = o->next;
            // DrawObjectFree follows next, so without this the rest of the sheet's list would be
            // freed too.
            o->next = nullptr;
            DrawObjectFree(o);
            return 0;
        }
    }
    return -1;
}

// The pointer is only compared with the list's own entries, so an address not found there gives
// -1. Group members are not searched.
int DrawObjDelete(SheetObjectHeader* header, const void* object) {
    if (header == nullptr || object == nullptr) return -1;
    for (DrawObject** at = &header->first; *at != nullptr; at = &(*at)->next) {
        DrawObject* o = *at;
        if (o != object) continue;
        if (o == O().marker) O().marker = nullptr;
        *at = o->next;
        o->next = nullptr;
        DrawObjectFree(o);
        return 0;
    }
    return -1;
}

// Takes the object out without freeing it, so the caller owns it. The result is its zero-based
// place for DrawObjectRelink: unlinking B from A, B, C gives 1, and relinking at 1 restores the
// order.
int DrawObjectUnlink(SheetObjectHeader* header, DrawObject* object) {
    if (header == nullptr || object == nullptr) return -1;
    int place = 0;
    for (DrawObject** at = &header->first; *at != nullptr; at = &(*at)->next, ++place) {
        if (*at != object) continue;
        if (object == O().marker) O().marker = nullptr;
        *at = object->next;
        object->next = nullptr;
        return place;
    }
    return -1;
}

// A place past the end appends the object, and 0 or less puts it first.
void DrawObjectRelink(SheetObjectHeader* header, DrawObject* object, int place) {
    if (header == nullptr || object == nullptr) return;
    DrawObject** at = &header->first;
    for (int i = 0; i < place && *at != nullptr; ++i) at = &(*at)->next;
    object->next = *at;
    *at = object;
}

namespace {

// Enters groups whatever their closed field says, unlike DrawObjectMatches.
bool InChain(const DrawObject* o, const DrawObject* object) {
    for (; o != nullptr; o = o->next)
        if (o == object || (o->kind == kDrawKindGroup && InChain(o->members, object))) return true;
    return false;
}

}  // namespace

bool DrawObjectInList(const SheetObjectHeader* header, const DrawObject* object) {
    return header != nullptr && object != nullptr && InChain(header->first, object);
}

bool SheetObjectListIsLive(const SheetObjectHeader* header) {
    if (header == nullptr) return false;
    for (int s = 0; s < 256; ++s)
        if (SheetObjectList(s) == header) return true;
    return false;
}

// A mode with bit 0x80 set is passed on as 0, otherwise its two low bits are: 0x81 gives 0, 0x02
// gives 2.
RangeRect DrawObjectCellRange(const DrawObject* object) {
    RangeRect r;
    if (object == nullptr) return r;
    // The layer reads a placement from 4 bytes into its block: the
    // anchoring, then its sheet.
    uint8_t placement[4 + kDrawAnchorBytes + 1] = {};
    std::memcpy(placement + 4, object->anchor, kDrawAnchorBytes);
    placement[4 + kDrawAnchorBytes] = object->sheet;
    // Only the mode's low bits say how the corners follow the cells.
    placement[4 + DrawAnchor::kMode] = (object->anchor[DrawAnchor::kMode] & 0x80) ? 0 : (object->anchor[DrawAnchor::kMode] & 3);
    FmtLayerRangeDescribe(placement, &r);
    return r;
}

DrawObject* RangeMarkerCurrent() { return O().marker; }

uint16_t DrawObjectSerial() { return O().serial; }
void DrawObjectSerialSet(uint16_t value) { O().serial = value; }

void ObjectChartHooksSet(const ObjectChartHooks& hooks) { O().charts = hooks; }

int SheetSelectedObjectKind(int sheet) {
    FileId f = FileOfSheet(sheet);
    if (f < 0 || FileIsLocked(f)) return 0;
    const ObjectChartHooks& hooks = O().charts;
    if (hooks.sheetHidden != nullptr && hooks.sheetHidden(sheet)) return 0;
    SheetObjectHeader* h = SheetObjectList(sheet);
    if (h == nullptr || (h->flags & kObjHeaderHidden) != 0) return 0;
    const DrawObject* one = nullptr;
    int selected = 0;
    for (const DrawObject* o = h->first; o != nullptr; o = o->next) {
        if ((o->state & 1) == 0) continue;
        one = o;
        if (++selected >= 2) return 2;
    }
    if (one == nullptr) return 0;
    if (one->kind == kDrawKindChart) {
        // A chart gives 1 only with link kind 0 or 1 and a name that exists and is not special.
        // Without an exists hook the answer is 2.
        bool named = one->chartName[0] != 0 && hooks.exists != nullptr && hooks.exists(one->chartName);
        bool special = named && hooks.special != nullptr && hooks.special(one->chartName);
        return one->chartLinkKind <= 1 && named && !special ? 1 : 2;
    }
    if (one->kind == 9) return one->subtype;
    return 2;
}

void SheetObjectsChanged(SheetObjectHeader* header, uint8_t flags) {
    if (header == nullptr) return;
    header->flags |= kObjHeaderChanged;
    if (flags & 1) {
        RangeRect whole;
        whole.startColumn = 0;
        whole.startRow = 0;
        whole.endColumn = kMaxColumn;
        whole.endRow = kMaxRow;
        whole.startSheet = whole.endSheet = header->sheet;
        RangeMarkChanged(whole);
    }
}

void RangeMarkChanged(const RangeRect& r) {
    if (r.startRow == 0xFFFF || r.startSheet > r.endSheet) return;
    ChangedMapMarkRange(AddrMake(r.startColumn, r.startRow, r.startSheet), AddrMake(r.endColumn, r.endRow, r.endSheet));
}

// Only ever grows the range's end: column 5, row 20 with an object ending at column 8, row 10
// gives column 8, row 20. Mode 0 covers the cell's sheet, mode 10 the file's sheets; another mode
// returns itself minus 10, so 3 gives -7.
int RangeExtendByObjects(CellAddr cell, RangeRecord* range, int mode) {
    if (mode != 0 && mode != 10) return mode - 10;
    if (range == nullptr) return 0;
    int first = AddrSheet(cell);
    int last = first;
    if (mode == 10) {
        FmtSheetSelect(first);
        FmtFileSheetRange(&first, &last);
    }
    uint32_t column = AddrColumn(range->end);
    uint32_t row = AddrRow(range->end);
    uint32_t sheet = AddrSheet(range->end);
    for (int s = first; s <= last; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        if (h == nullptr || (h->flags & kObjHeaderHidden)) continue;
        for (const DrawObject* o = h->first; o != nullptr; o = o->next) {
            if (o->place.end == kAddrNone) continue;
            column = std::max<uint32_t>(column, AddrColumn(o->place.end));
            row = std::max<uint32_t>(row, AddrRow(o->place.end));
            sheet = std::max<uint32_t>(sheet, static_cast<uint32_t>(s));
        }
    }
    range->end = AddrMake(column, row, sheet);
    return 0;
}

int DrawObjectIsActive(const DrawObject* object) { return object != nullptr && object == O().marker ? 1 : 0; }

int DrawingsShowToggle(bool hide) {
    int first = 0;
    int last = -1;
    FmtFileSheetRange(&first, &last);
    for (int s = first; s <= last; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        if (h == nullptr) continue;
        bool hidden = (h->flags & kObjHeaderHidden) != 0;
        if (hidden == hide) continue;
        // Saved before the flip, so the undo store receives the old flags.
        FmtUndoSaveBytes(&h->flags, 1);
        h->flags ^= kObjHeaderHidden;
    }
    return hide ? 0 : 1;
}

// Copies the name between the doubled angle brackets, cut to fit and terminated: with size 3, a
// four-letter name leaves two letters. A null out makes this a plain test.
bool ObjectSourceFilePrefix(const char* source, char* out, int size) {
    if (source == nullptr || source[0] != '<' || source[1] != '<') return false;
    const char* end = std::strstr(source + 2, ">>");
    if (end == nullptr) return false;
    int n = static_cast<int>(end - (source + 2));
    if (out != nullptr && size > 0) {
        if (n > size - 1) n = size - 1;
        std::memcpy(out, source + 2, static_cast<size_t>(n));
        out[n] = 0;
    }
    return true;
}

bool DrawUpdateRectIsEmpty(const DrawUpdateRect& r) { return r.left == -1; }

void DrawUpdateRectsSet(const DrawUpdateRect& first, const DrawUpdateRect& second) {
    O().pending[0] = first;
    O().pending[1] = second;
}

DrawUpdateRect DrawUpdateRectUnion() {
    const DrawUpdateRect& a = O().pending[0];
    const DrawUpdateRect& b = O().pending[1];
    // Empty rectangles are handled first, as their left of -1 would win the minimum below. Spans
    // of 10 to 50 and 30 to 80 join as 10 to 80.
    if (DrawUpdateRectIsEmpty(a)) return b;
    if (DrawUpdateRectIsEmpty(b)) return a;
    DrawUpdateRect u;
    u.left = a.left < b.left ? a.left : b.left;
    u.top = a.top < b.top ? a.top : b.top;
    u.right = a.right > b.right ? a.right : b.right;
    u.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    O().unionRect = u;
    return u;
}

int DrawTrackReset() {
    O().trackMode = 8;
    O().pending[0] = DrawUpdateRect{};
    O().pending[1] = DrawUpdateRect{};
    O().unionRect = DrawUpdateRect{};
    return -1;
}

uint8_t DrawTrackMode() { return O().trackMode; }
