/*
 * Turns drawn objects into their little-endian byte form and back. Writing works out the total
 * size, refuses a buffer that is too small, fills a zeroed record field by field and puts a text
 * object's texts behind it. Reading goes in two stages: the bytes are checked first while nothing
 * is allocated, then a new object is filled, and a failure in that stage frees it again. A group's
 * member chain changes owner as the last step, so a failed read leaves it with the caller. The
 * hooks are shared by all reads and must be set before charts are read if these are to get a layer
 * context.
 */
#include "display/objects/record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

DrawRecordHooks g_recordHooks;

// The part laid out alike for all kinds: the transform's class word at +79 is its last field, and
// a kind's own fields start here.
constexpr uint32_t kHead = 81;

// Put together byte by byte because many fields lie at odd offsets (+35, +41, +51), and so that
// the host's byte order does not matter: 34 12 gives 0x1234.
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Rd32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Wr16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Wr32(uint8_t* p, uint32_t v) {
    Wr16(p, v);
    Wr16(p + 2, v >> 16);
}

// The fixed size of a kind, 0 for shapes (sized by their points) and -1
// for a kind no record has.
int FixedSize(uint8_t kind) {
    switch (kind) {
    case kDrawKindShape: return 0;
    case kDrawKindGroup: return 92;
    case kDrawKindChart: return 97;
    case kDrawKindAddin: return 124;
    case kDrawKindTextObject: return 106;
    case kDrawKindRangeFrame: return 90;
    case kDrawKindPicture: return 109;
    // These have no layout known here, so 0 lets any size from kHead up pass; the reader tells
    // them from shapes by the kind and keeps their bytes as `tail`.
    case 3: case 6: case 7: case 8: return 0;
    default: return -1;
    }
}

bool SubtypeFits(uint8_t kind, uint8_t subtype) {
    switch (kind) {
    case kDrawKindShape: return subtype >= 1 && subtype <= 8;
    case kDrawKindGroup: return subtype == 10;
    case kDrawKindChart: return subtype == 9;
    case kDrawKindAddin: return subtype == 11;
    case kDrawKindTextObject: return subtype >= 13 && subtype <= 15;
    case kDrawKindRangeFrame: return subtype == 16;
    // Bit 7 is only the OLE 2 mark, so it is masked off: 0x91 counts as 17.
    case kDrawKindPicture: return (subtype & 0x7F) == 17 || (subtype & 0x7F) == 18;
    default: return true;
    }
}

// Points a shape of the subtype must have: exactly `exact`, or at least 2.
bool PointsFit(uint8_t subtype, uint16_t n) {
    switch (subtype) {
    case 1: return n == 2;   // a line
    case 4: return n == 3;   // an arc
    case 6: case 7: case 8: return n == 4;
    default: return n >= 2;
    }
}

// The box takes the eight bytes from +81, which is why the other fields of these kinds start at
// +89.
bool HasBox(uint8_t kind) { return kind == 4 || kind == 5 || kind == 9 || kind == 10 || kind == 11 || kind == 12; }

// A member chain nests at most `levels` groups and runs into no loop.
bool ChainSound(const DrawObject* chain, int levels) {
    // The loop test must come first, since the walk below would not end on a circular chain. One
    // pointer goes one step and the other two: for A, B, A they stand at B and A, then both at A,
    // and the chain is refused.
    const DrawObject* slow = chain;
    const DrawObject* fast = chain;
    while (fast != nullptr && fast->next != nullptr) {
        slow = slow->next;
        fast = fast->next->next;
        if (slow == fast) return false;
    }
    for (const DrawObject* o = chain; o != nullptr; o = o->next) {
        if (o->kind != kDrawKindGroup) continue;
        // The level count also ends the recursion when a group is reached again through its own
        // members, which the loop test on one chain does not see.
        if (levels <= 0) return false;
        if (!ChainSound(o->members, levels - 1)) return false;
    }
    return true;
}

// A text of n bytes into a new terminated block; false when memory fails.
bool TextFrom(const uint8_t* p, uint16_t n, char** out) {
    *out = nullptr;
    // An empty text succeeds with a null pointer, so callers must tell failure by the result and
    // not by the pointer.
    if (n == 0) return true;
    char* t = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (t == nullptr) return false;
    std::memcpy(t, p, n);
    t[n] = 0;
    *out = t;
    return true;
}

}  // namespace

void DrawRecordHooksSet(const DrawRecordHooks& hooks) { g_recordHooks = hooks; }

// Must add up the same parts as DrawObjToRecordBytes writes. A button of 106 bytes with the text
// "OK" and a macro of 5 bytes needs 106 + (2 + 2) + (2 + 5 + 1) = 118.
uint32_t DrawObjRecordBytesSize(const DrawObject* o) {
    if (o == nullptr) return 0;
    uint32_t n = o->size;
    if (o->kind == kDrawKindTextObject) {
        // Capped because the length is stored in 16 bits; the writer applies the same cap, so the
        // size and the bytes written agree.
        n += 2 + static_cast<uint32_t>(o->text != nullptr ? std::min<size_t>(std::strlen(o->text), 0xFFFF) : 0);
        if (o->subtype == 13) n += 2 + (o->macro != nullptr ? o->macroLength : 0) + 1;
    }
    return n;
}

uint32_t DrawObjToRecordBytes(const DrawObject* o, uint8_t* out, uint32_t capacity) {
    if (o == nullptr || out == nullptr) return 0;
    const uint32_t total = DrawObjRecordBytesSize(o);
    // Both tests come before the first write: the total covers the texts too, and the head fields
    // below reach up to +80 whatever the size says.
    if (total > capacity || o->size < kHead) return 0;
    // Whatever is not written below stays zero, the pointer fields among it, so no leftover bytes
    // of the buffer get into the record.
    std::memset(out, 0, o->size);
    std::memcpy(out + 4, o->anchor, sizeof o->anchor);
    out[23] = o->sheet;
    for (int i = 0; i < 4; ++i) Wr16(out + 24 + 2 * i, static_cast<uint16_t>(o->layerBox[i]));
    Wr16(out + 32, o->size);
    out[34] = o->handleStyle;
    Wr16(out + 35, o->linkId);
    out[37] = o->linkKind;
    out[38] = o->kind;
    out[39] = o->subtype;
    out[40] = o->state;
    Wr16(out + 41, o->number);
    const uint8_t attrs[8] = {o->lineColour, o->lineStyle, o->lineWidth, o->fillColour,
                              o->fillBackground, o->fillPattern, o->frameColour, o->frameStyle};
    std::memcpy(out + 43, attrs, 8);
    const DrawTransform& t = o->transform;
    const int32_t m[6] = {t.a, t.b, t.c, t.d, t.e, t.f};
    for (int i = 0; i < 6; ++i) Wr32(out + 51 + 4 * i, static_cast<uint32_t>(m[i]));
    std::memcpy(out + 75, t.spare, 4);
    Wr16(out + 79, t.classWord);
    uint8_t* k = out + kHead;
    switch (o->kind) {
    case kDrawKindShape:
        Wr16(k, o->pointCount);
        k[2] = o->shapeFlags;
        k[3] = o->curve;
        // The second test keeps the writes inside the record when the point count and the size
        // disagree. With 3 points and size 97 the last value goes to +95 and +96.
        for (uint32_t i = 0; i < 2u * o->pointCount && 85 + 2 * i + 1 < o->size; ++i)
            Wr16(out + 85 + 2 * i, static_cast<uint16_t>(o->points != nullptr ? o->points[i] : 0));
        break;
    case 3: case 6: case 7: case 8:
        // Relies on the size being the one the tail was read with: the reader allocates exactly
        // size - kHead bytes.
        if (o->tail != nullptr) std::memcpy(k, o->tail, o->size - kHead);
        break;
    default: break;
    }
    if (HasBox(o->kind))
        for (int i = 0; i < 4; ++i) Wr16(k + 2 * i, static_cast<uint16_t>(o->box[i]));
    switch (o->kind) {
    case kDrawKindGroup:
        Wr16(out + 89, o->groupId);
        out[91] = o->closed;
        break;
    case kDrawKindAddin:
        out[89] = o->handleOutset;
        out[90] = o->addinBytes[0];
        out[91] = o->addinBytes[1];
        std::memcpy(out + 92, o->addinText, 20);
        Wr16(out + 112, o->serialId);
        Wr16(out + 114, o->addinFlags);
        Wr32(out + 116, o->addinValue);
        break;
    case kDrawKindTextObject: {
        Wr16(out + 89, o->fontId);
        out[91] = o->buttonStyle;
        out[92] = o->relayout;
        out[93] = o->textSpare;
        Wr16(out + 94, o->serialId);
        Wr16(out + 96, o->window);
        // The texts start right behind the record proper, and p then moves past each length word
        // and its bytes.
        uint8_t* p = out + o->size;
        const uint16_t n = static_cast<uint16_t>(o->text != nullptr ? std::min<size_t>(std::strlen(o->text), 0xFFFF) : 0);
        Wr16(p, n);
        if (n > 0) std::memcpy(p + 2, o->text, n);
        p += 2 + n;
        if (o->subtype == 13) {
            const uint16_t m = o->macro != nullptr ? o->macroLength : 0;
            Wr16(p, m);
            if (m > 0) std::memcpy(p + 2, o->macro, m);
            // Written even when there is no macro; an empty block is thus three bytes, as the size
            // function counts it.
            p[2 + m] = o->macroFlag;
        }
        break;
    }
    case kDrawKindPicture: std::memcpy(out + 93, o->name, 16); break;
    default: break;
    }
    return total;
}

ErrCode DrawObjFromRecordBytes(const uint8_t* b, uint32_t length, DrawRecordIn* in, DrawObject** out, uint32_t* used) {
    if (out != nullptr) *out = nullptr;
    if (used != nullptr) *used = 0;
    // The length test must come before the reads at +32, +38 and +39.
    if (b == nullptr || out == nullptr || length < kHead) return kErrLinkNotWorksheet;
    const uint16_t size = Rd16(b + 32);
    const uint8_t kind = b[38], subtype = b[39];
    // The bytes may go on past the record, with its texts or with further records; only a size
    // beyond them is refused.
    if (size < kHead || size > length) return kErrLinkNotWorksheet;
    const int fixed = FixedSize(kind);
    if (fixed < 0 || !SubtypeFits(kind, subtype)) return kErrLinkNotWorksheet;
    if (fixed > 0 && size != fixed) return kErrLinkNotWorksheet;
    // The anchoring's rows lie on the sheet.
    if (Rd16(b + 4) > 8191 || Rd16(b + 11) > 8191) return kErrLinkNotWorksheet;
    uint16_t points = 0;
    if (kind == kDrawKindShape) {
        if (size < 85) return kErrLinkNotWorksheet;
        points = Rd16(b + 81);
        // Reckoned in 32 bits, so a large count cannot wrap round to a fitting size: 3 points need
        // 97 bytes, 65535 need 262225, which no 16-bit size equals.
        if (85u + 4u * points != size || !PointsFit(subtype, points) || b[84] > 2) return kErrLinkNotWorksheet;
    }
    // A text object's texts follow it, inside the bytes given.
    uint32_t end = size;
    uint16_t textLength = 0, macroLength = 0;
    uint32_t textAt = 0, macroAt = 0;
    if (kind == kDrawKindTextObject) {
        if (end + 2 > length) return kErrLinkNotWorksheet;
        textLength = Rd16(b + end);
        textAt = end + 2;
        end = textAt + textLength;
        // The bounds test stands first so that the search stays inside the bytes given. A zero
        // byte is refused because the text's length is later taken with strlen; a macro block may
        // hold zeros and keeps its own length.
        if (end > length || std::memchr(b + textAt, 0, textLength) != nullptr) return kErrLinkNotWorksheet;
        if (subtype == 13) {
            if (end + 2 > length) return kErrLinkNotWorksheet;
            macroLength = Rd16(b + end);
            macroAt = end + 2;
            // The last byte is the macro flag, present even when the block is empty.
            end = macroAt + macroLength + 1;
            if (end > length) return kErrLinkNotWorksheet;
        }
    }
    // A group takes a member chain the reader holds and no other took.
    DrawRecordGroup* group = nullptr;
    if (kind == kDrawKindGroup) {
        const uint16_t id = Rd16(b + 89);
        // Takes the first chain with the id that is still free, so a repeated id serves one group
        // after another. Without a reader (null) no chain is found and the group is refused below.
        for (int i = 0; in != nullptr && i < in->groupCount && group == nullptr; ++i)
            if (in->groups[i].id == id && !in->groups[i].taken) group = &in->groups[i];
        if (group == nullptr || group->members == nullptr) return kErrLinkNotWorksheet;
        // One level less, because the group being made is itself the outermost of the permitted
        // levels.
        if (!ChainSound(group->members, kDrawGroupLevels - 1)) return kErrLinkNotWorksheet;
    }

    // Nothing has been allocated up to here, so the refusals above just return. From here on
    // failures are gathered in `ok` and cleaned up in one place.
    DrawObject* o = DrawObjectNew(size);
    if (o == nullptr) return kErrMemFull;
    std::memcpy(o->anchor, b + 4, sizeof o->anchor);
    o->sheet = b[23];
    for (int i = 0; i < 4; ++i) o->layerBox[i] = static_cast<int16_t>(Rd16(b + 24 + 2 * i));
    o->handleStyle = b[34];
    o->linkId = Rd16(b + 35);
    o->linkKind = b[37];
    o->kind = kind;
    o->subtype = subtype;
    o->state = b[40];
    o->number = Rd16(b + 41);
    o->lineColour = b[43];
    o->lineStyle = b[44];
    o->lineWidth = b[45];
    o->fillColour = b[46];
    o->fillBackground = b[47];
    o->fillPattern = b[48];
    o->frameColour = b[49];
    o->frameStyle = b[50];
    DrawTransform& t = o->transform;
    t.a = static_cast<int32_t>(Rd32(b + 51));
    t.b = static_cast<int32_t>(Rd32(b + 55));
    t.c = static_cast<int32_t>(Rd32(b + 59));
    t.d = static_cast<int32_t>(Rd32(b + 63));
    t.e = static_cast<int32_t>(Rd32(b + 67));
    t.f = static_cast<int32_t>(Rd32(b + 71));
    std::memcpy(t.spare, b + 75, 4);
    t.classWord = Rd16(b + 79);
    bool ok = true;
    if (kind == kDrawKindShape) {
        int16_t* xy = points > 0 ? static_cast<int16_t*>(std::malloc(sizeof(int16_t) * 2 * points)) : nullptr;
        ok = xy != nullptr;
        for (uint32_t i = 0; ok && i < 2u * points; ++i) xy[i] = static_cast<int16_t>(Rd16(b + 85 + 2 * i));
        o->points = xy;
        // Kept at 0 when the allocation fails, so that the count does not claim points that are
        // not there.
        o->pointCount = ok ? points : 0;
        o->shapeFlags = b[83];
        o->curve = b[84];
    } else if (fixed == 0 && size > kHead) {
        o->tail = static_cast<uint8_t*>(std::malloc(size - kHead));
        ok = o->tail != nullptr;
        if (ok) std::memcpy(o->tail, b + kHead, size - kHead);
    }
    if (HasBox(kind))
        for (int i = 0; i < 4; ++i) o->box[i] = static_cast<int16_t>(Rd16(b + kHead + 2 * i));
    switch (kind) {
    case kDrawKindGroup:
        o->groupId = Rd16(b + 89);
        o->closed = b[91];
        break;
    case kDrawKindChart:
        o->graphic = in != nullptr ? in->graphic : nullptr;
        // Called once the head, the box and the graphic are filled in. A nonzero answer is
        // reported as exhausted memory, like a failed allocation.
        if (g_recordHooks.chartContextNew != nullptr && g_recordHooks.chartContextNew(o) != 0) ok = false;
        break;
    case kDrawKindAddin:
        o->handleOutset = b[89];
        o->addinBytes[0] = b[90];
        o->addinBytes[1] = b[91];
        std::memcpy(o->addinText, b + 92, 20);
        // All 20 bytes of the record may be text, so the end mark goes in the extra 21st.
        o->addinText[20] = 0;
        o->serialId = Rd16(b + 112);
        o->addinFlags = Rd16(b + 114);
        o->addinValue = Rd32(b + 116);
        break;
    case kDrawKindTextObject:
        o->fontId = Rd16(b + 89);
        o->buttonStyle = b[91];
        // For a window object this byte means shown. The window handle at +96 is not taken from
        // the bytes, so the object starts as not shown.
        o->relayout = subtype == 15 ? 0 : b[92];
        o->textSpare = b[93];
        o->serialId = Rd16(b + 94);
        ok = ok && TextFrom(b + textAt, textLength, &o->text);
        if (ok && subtype == 13) {
            ok = TextFrom(b + macroAt, macroLength, &o->macro);
            o->macroLength = ok ? macroLength : 0;
            o->macroFlag = b[macroAt + macroLength];
        }
        break;
    case kDrawKindPicture:
        o->data = in != nullptr ? in->data : nullptr;
        std::memcpy(o->name, b + 93, 16);
        o->name[16] = 0;
        break;
    default: break;
    }
    if (!ok) {
        DrawObjectFree(o);
        return kErrMemFull;
    }
    // Only now, when nothing can fail any more, does the new group own the chain. Had it been
    // attached earlier, freeing a half-made group could have taken the reader's members with it.
    if (group != nullptr) {
        o->members = group->members;
        group->taken = true;
    }
    *out = o;
    // Counts the texts as well, so a caller can step straight to what follows the record.
    if (used != nullptr) *used = end;
    return kErrOk;
}
