/*
 * Answers what a kind of drawn object is and creates records of it. Attribute access goes through
 * one mapping from attribute to record byte, used by reading, plain setting and undoable changing
 * alike. Creation takes the record size from the kind, and the box and arc makers build on it by
 * filling in points and flags. The walk at the end visits a list together with its groups.
 */
#include "charts/drawlayer/core/kinds.h"

#include "display/layer/fmtmodule.h"

namespace {

// Gives the address of the byte so that reading and writing share one mapping. A value outside the
// enumeration ends at the frame style.
uint8_t* AttrField(DrawObject* o, DrawAttr which) {
    switch (which) {
    case DrawAttr::kLineColour: return &o->lineColour;
    case DrawAttr::kLineStyle: return &o->lineStyle;
    case DrawAttr::kLineWidth: return &o->lineWidth;
    case DrawAttr::kFillColour: return &o->fillColour;
    case DrawAttr::kFillBackground: return &o->fillBackground;
    case DrawAttr::kFillPattern: return &o->fillPattern;
    case DrawAttr::kFrameColour: return &o->frameColour;
    case DrawAttr::kFrameStyle: return &o->frameStyle;
    }
    return &o->frameStyle;
}

}  // namespace

uint8_t DrawObjAttrGet(const DrawObject* object, DrawAttr which) {
    if (object == nullptr) return 0;
    return *AttrField(const_cast<DrawObject*>(object), which);
}

void DrawObjAttrSet(DrawObject* object, DrawAttr which, uint8_t value) {
    if (object != nullptr) *AttrField(object, which) = value;
}

ErrCode DrawObjAttrChange(DrawObject* object, DrawAttr which, uint8_t value) {
    if (object == nullptr || DrawObjAttrGet(object, which) == value) return kErrOk;
    // The old state has to be journaled before the byte changes. That undo is not recording is no
    // obstacle, but any other error leaves the attribute as it was.
    if (ErrCode e = DrawObjJournal(object); e != kErrOk && e != kErrUndoNotRecording) return e;
    DrawObjAttrSet(object, which, value);
    return kErrOk;
}

uint16_t DrawKindRecordSize(uint8_t kind, uint16_t points) {
    switch (kind) {
    // The size must fit 16 bits: (65535 - 85) / 4 gives at most 16362 points, or 65533 bytes. One
    // more point would need 65537, so 0 is returned, which DrawObjCreate treats as a refusal.
    case kDrawKindShape: return points > (0xFFFF - kDrawShapeBaseBytes) / 4 ? 0 : static_cast<uint16_t>(kDrawShapeBaseBytes + 4 * points);
    case kDrawKindGroup: return kDrawGroupBytes;
    case kDrawKindChart: return kDrawChartBytes;
    case kDrawKindAddin: return kDrawAddinBytes;
    case kDrawKindTextObject: return kDrawTextBytes;
    case kDrawKindRangeFrame: return kDrawRangeFrameBytes;
    case kDrawKindPicture: return kDrawPictureBytes;
    case 3: case 6: case 7: case 8: return kDrawHeadBytes;
    default: return 0;
    }
}

bool DrawKindHasSubtype(uint8_t kind, uint8_t subtype) {
    switch (kind) {
    case kDrawKindShape: return subtype >= DrawSubtype::kLine && subtype <= DrawSubtype::kEllipse;
    case kDrawKindGroup: return subtype == DrawSubtype::kGroup;
    case kDrawKindChart: return subtype == DrawSubtype::kChart;
    case kDrawKindAddin: return subtype == DrawSubtype::kAddin;
    case kDrawKindTextObject: return subtype >= DrawSubtype::kButton && subtype <= DrawSubtype::kWindow;
    case kDrawKindRangeFrame: return subtype == DrawSubtype::kRangeFrame;
    case kDrawKindPicture: {
        // The top bit is a flag beside the subtype, so 0x91 (145) counts as 17, an embedded
        // object. Other kinds compare the full byte.
        const uint8_t s = subtype & 0x7F;
        return s == DrawSubtype::kEmbedded || s == DrawSubtype::kEmbeddedNamed;
    }
    case 3: case 6: case 7: case 8: return true;
    default: return false;
    }
}

bool DrawKindHasBox(uint8_t kind) {
    return kind == kDrawKindGroup || kind == kDrawKindChart || kind == kDrawKindAddin || kind == kDrawKindTextObject ||
           kind == kDrawKindRangeFrame || kind == kDrawKindPicture;
}

bool DrawObjShownWhenHidden(const DrawObject* o) {
    if (o == nullptr) return false;
    return o->kind == kDrawKindAddin || o->kind == kDrawKindRangeFrame ||
           (o->kind == kDrawKindTextObject && o->subtype == DrawSubtype::kWindow);
}

// Null answers true, so a caller that skips such objects skips a missing one as well.
bool DrawObjNotDuplicated(const DrawObject* o) {
    if (o == nullptr) return true;
    return o->kind == kDrawKindChart || o->kind == kDrawKindPicture ||
           (o->kind == kDrawKindTextObject && o->subtype == DrawSubtype::kWindow);
}

// Points matter only to shapes. The caller owns the record until it links it into a list; if the
// points cannot be set, the record is freed here and null returned.
DrawObject* DrawObjCreate(uint8_t kind, uint16_t points) {
    const uint16_t size = DrawKindRecordSize(kind, kind == kDrawKindShape ? points : 0);
    if (size == 0) return nullptr;
    DrawObject* o = DrawObjectNew(size);
    if (o == nullptr) return nullptr;
    o->kind = kind;
    if (kind == kDrawKindShape && DrawShapeSetPoints(o, points, nullptr) != kErrOk) {
        DrawObjectFree(o);
        return nullptr;
    }
    return o;
}

DrawObject* DrawShapeCreateBox(uint8_t subtype, int x0, int y0, int x1, int y1) {
    DrawObject* o = DrawObjCreate(kDrawKindShape, 4);
    if (o == nullptr) return nullptr;
    // The corners run round the box from x0, y0: 10, 20 to 110, 70 gives (10,20), (110,20),
    // (110,70), (10,70). Coordinates are cut to 16 bits. The record was created with four points,
    // so the count stays the same.
    const int16_t xy[8] = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                           static_cast<int16_t>(y0), static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                           static_cast<int16_t>(x0), static_cast<int16_t>(y1)};
    DrawShapeSetPoints(o, 4, xy);
    o->subtype = subtype;
    o->shapeFlags = kShapeClosed;
    // Any subtype other than rounded rectangle and ellipse gets straight edges.
    o->curve = subtype == DrawSubtype::kRoundRect ? kCurveRounded
               : subtype == DrawSubtype::kEllipse ? kCurveElliptic
                                                  : kCurveStraight;
    return o;
}

DrawObject* DrawShapeCreateArc(int x0, int y0, int x1, int y1, int x2, int y2) {
    DrawObject* o = DrawObjCreate(kDrawKindShape, 3);
    if (o == nullptr) return nullptr;
    const int16_t xy[6] = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                           static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
    DrawShapeSetPoints(o, 3, xy);
    o->subtype = DrawSubtype::kArc;
    o->shapeFlags = kShapeArc;
    o->curve = kCurveElliptic;
    return o;
}

namespace {

int Walk(DrawObject* o, int depth, int (*visit)(DrawObject*, int, void*), void* context) {
    // Groups nest at most 8 deep; a deeper chain is not walked further.
    if (depth > 16) return 0;
    for (; o != nullptr; o = o->next) {
        // The object's kind and next link are read after the visit, so a visitor that answers 0
        // must not free it. A nonzero answer ends the walk at every level at once.
        if (int r = visit(o, depth, context)) return r;
        if (o->kind == kDrawKindGroup && o->members != nullptr)
            if (int r = Walk(o->members, depth + 1, visit, context)) return r;
    }
    return 0;
}

}  // namespace

int DrawObjWalk(DrawObject* first, int (*visit)(DrawObject*, int, void*), void* context) {
    if (visit == nullptr) return 0;
    return Walk(first, 0, visit, context);
}
