/*
 * Reads, compares and writes properties over the selected objects, works out which commands they
 * allow, and searches and measures the layer's objects. A get or set walks the selection, opens
 * groups down to their leaves through VisitLeaves, and applies GetOne or SetOne to each leaf that
 * has the property. The prepared values and the last answer share one process-wide state, so
 * callers fill the values before PropSetSelection and read an answer before the next
 * PropGetCommon. The searches, range unions and font marking do not touch that state.
 */
#include "charts/drawlayer/edit/props.h"

#include <cstring>

#include "charts/drawlayer/edit/arrange.h"
#include "charts/drawlayer/edit/editobj.h"
#include "charts/drawlayer/edit/editundo.h"
#include "charts/drawlayer/edit/names.h"
#include "model/attrs/fonttable.h"

namespace {

struct PropState {
    PropValues values;
    int16_t common = -1;
    const char* commonText = nullptr;
    uint8_t attrCommon[kAttrItems];
    // Kept apart from attrCommon because 0xFF there is both the unset mark and a value a byte can
    // hold.
    bool attrSet[kAttrItems];
};

PropState& P() {
    static PropState s;
    return s;
}

// The anchoring modes group 402 offers, and the line ends of item 8.
constexpr uint8_t kAnchorModes[2] = {1, 2};
constexpr uint8_t kLineEnds[4] = {0, 1, 2, 3};

bool IsButton(const DrawObject* o) { return EditObjKind(o) == kEditKindTextObj && EditObjSubtype(o) == 13; }

// Visits obj, or a group's members (deeply), until fn answers false.
bool VisitLeaves(DrawObject* obj, bool (*fn)(DrawObject*, void*), void* ctx) {
    // A group itself never reaches fn, so a write to a group lands in its members only, and an
    // empty group answers true without a call. One false from a leaf unwinds all the levels.
    if (EditObjKind(obj) == kEditKindGroup) {
        for (DrawObject* m = EditGroupMembers(obj); m != nullptr; m = m->next) {
            if (!VisitLeaves(m, fn, ctx)) return false;
        }
        return true;
    }
    return fn(obj, ctx);
}

// The low capability word of one object that is not a group.
uint32_t LeafCaps(const DrawObject* o) {
    uint32_t caps = 0;
    bool unlocked = !EditObjLocked(o);
    switch (EditObjKind(o)) {
    case kEditKindShape: {
        caps |= ObjCap::kLine;
        if (EditObjPointCount(o) != 2) caps |= ObjCap::kFill;
        if ((EditObjShapeFlags(o) & 0x0C) == 0) caps |= ObjCap::kLineEnds;
        if (EditObjSubtype(o) == 6) caps |= ObjCap::kFrame;
        break;
    }
    case kEditKindChart:
        caps |= ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame;
        break;
    case kEditKindTextObj:
        if (IsButton(o)) {
            caps |= ObjCap::kFont | ObjCap::kMacro;
            if (unlocked) caps |= ObjCap::kEditInPlace;
        } else if (EditObjSubtype(o) == 14) {
            caps |= ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame | ObjCap::kFont | ObjCap::kTextLayout;
        } else {
            caps |= ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame;
        }
        break;
    case kEditKindPicture:
        caps |= ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame | ObjCap::kEmbedded;
        if (unlocked) caps |= ObjCap::kEmbeddedUnlocked;
        break;
    // Kinds not named above, add-in objects among them, have no capability, so of the property
    // groups only the anchoring reaches them.
    default:
        break;
    }
    return caps;
}

}  // namespace

// The values are not cleared after a set, so masks and pointers left from one request apply to the
// next unless the caller resets them.
PropValues& PropValuesGet() { return P().values; }
int16_t PropCommon() { return P().common; }
const char* PropCommonText() { return P().commonText; }
const uint8_t* PropAttrCommon() { return P().attrCommon; }

uint32_t ObjCaps(const DrawObject* obj, int flags) {
    if (obj == nullptr) return 0;
    uint32_t low = 0;
    if (EditObjKind(obj) == kEditKindGroup) {
        // Members are counted as well as merged, since only a single editable one can be edited in
        // place. One unlocked button keeps the bit, two lose it; a nested group that kept its bit
        // counts as one.
        int editable = 0;
        for (DrawObject* m = EditGroupMembers(obj); m != nullptr; m = m->next) {
            uint32_t c = ObjCaps(m, 2);
            if ((c & ObjCap::kEditInPlace) != 0) ++editable;
            low |= c;
        }
        low &= ~(ObjCap::kEditInPlace | ObjCap::kEmbeddedUnlocked);
        if (editable == 1) low |= ObjCap::kEditInPlace;
    } else {
        low = LeafCaps(obj);
    }
    if ((flags & 1) == 0) return low;
    uint32_t state;
    if (EditObjLocked(obj)) {
        state = 0x1800;
    } else {
        state = (low & ObjCap::kFont) != 0 ? 0x3D28 : 0x3D20;
        if ((low & (ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame)) != 0) state |= 0x10;
        // ObjTakesTransform has no mode argument and goes by the process-wide mode, so that is
        // switched for each question and then put back. Without the restore, later code would find
        // the rotate mode set.
        uint8_t saved = TransformModeGet();
        TransformModeSet(TransformMode::kFlipX);
        if (ObjTakesTransform(obj)) state |= 0x40;
        TransformModeSet(TransformMode::kRotate);
        if (ObjTakesTransform(obj)) state |= 0x80;
        TransformModeSet(saved);
    }
    return ((flags & 2) != 0 ? low : 0) | (state << 16);
}

uint32_t SelectionCaps(int flags) {
    uint32_t low = 0, high = 0;
    int count = 0, editable = 0, locked = 0, groups = 0;
    bool embeddedInGroup = false, embedded = false;
    // Both words are merged with OR, so one object that can do a thing is enough to offer it. The
    // counts serve the rules OR cannot express, such as exactly one or all.
    EditForEachSelected(true, [&](DrawObject* o) {
        uint32_t c = ObjCaps(o, 3);
        uint32_t l = c & 0xFFFF;
        if ((l & ObjCap::kEditInPlace) != 0) ++editable;
        if ((l & ObjCap::kEmbedded) != 0) {
            embedded = true;
            if (EditObjKind(o) == kEditKindGroup) embeddedInGroup = true;
        }
        low |= l;
        high |= c >> 16;
        ++count;
        if (EditObjLocked(o)) ++locked;
        if (EditObjKind(o) == kEditKindGroup) ++groups;
    });
    low &= ~ObjCap::kEditInPlace;
    if (editable == 1) low |= ObjCap::kEditInPlace;
    if (count != 1) low &= ~ObjCap::kEmbeddedUnlocked;
    if (embedded && (count > 1 || embeddedInGroup)) high &= ~0x0C00u;
    if (count > 0 && locked == count) high |= SelState::kLocked;
    int visible = EditSelectedCount(false);
    if (visible > 1) high |= SelState::kGroupable;
    // The test on visible keeps an empty selection, where groups and count are both 0, from
    // passing as all groups. One group alone gets both bits; a group selected with a rectangle
    // gets only kGroupable.
    if (visible > 0 && groups == count) high |= SelState::kGroup | SelState::kGroupable;
    uint32_t r = 0;
    if ((flags & 2) != 0) r |= low;
    if ((flags & 1) != 0) r |= high << 16;
    return r;
}

namespace {

struct GetContext {
    uint16_t group;
    uint16_t item;
    bool differs;
};

// Takes the first leaf's value as the common one and compares later leaves with it. True means
// carry on, also for a leaf without the property; false is kept for a real difference.
bool GetOne(DrawObject* o, void* p) {
    auto* g = static_cast<GetContext*>(p);
    PropState& s = P();
    uint32_t caps = LeafCaps(o);
    int value = -1;
    const char* text = nullptr;
    bool isText = false;
    switch (g->group) {
    case PropGroup::kAnchoring: {
        uint8_t m = static_cast<uint8_t>(EditObjAnchorMode(o) & 3);
        // Objects not anchored report the first mode, both corners.
        value = m == kAnchorModes[1] ? 1 : 0;
        break;
    }
    case PropGroup::kButton:
        if (!IsButton(o)) return true;
        if (g->item == 0) {
            value = EditButtonStyle(o);
        } else {
            isText = true;
            uint16_t len = 0;
            text = g->item == 1 ? EditButtonMacro(o, &len) : EditObjText(o);
            // A button without a label or macro thus agrees with one whose text is empty; null in
            // commonText means that no text was met yet.
            if (text == nullptr) text = "";
        }
        break;
    case PropGroup::kFont: {
        if ((caps & ObjCap::kFont) == 0) return true;
        int id = EditObjFont(o);
        const FmtFontDesc* d = FmtFontEntry(id);
        FmtFontDesc none;
        if (d == nullptr) d = &none;
        const auto* bytes = reinterpret_cast<const uint8_t*>(d);
        // Below kFontBuiltinCount the id's own bits carry bold and italic, from there on the
        // descriptor's styleFlags. A builtin id with only kFontBoldBit set gives 1 for item 3 and
        // 0 for item 4.
        bool builtin = id < kFontBuiltinCount;
        switch (g->item) {
        case 0:
            isText = true;
            text = d->face;
            break;
        case 1: value = d->size; break;
        case 2: value = (d->styleFlags & 7) != 0 || (builtin && (id & (kFontBoldBit | kFontItalicBit)) != 0); break;
        case 3: value = builtin ? (id & kFontBoldBit) != 0 : (d->styleFlags & kFontBold) != 0; break;
        case 4: value = builtin ? (id & kFontItalicBit) != 0 : (d->styleFlags & kFontItalic) != 0; break;
        case 5:
        case 6: value = bytes[13]; break;
        case 7: value = bytes[16]; break;
        case 8: value = bytes[8] & 0x1C; break;
        default: return true;
        }
        break;
    }
    case PropGroup::kAttributes: {
        // Fills each slot the leaf can supply, though only one was asked for: 0-2 belong to the
        // line, 3-5 to the fill, 6-7 to the frame, 8 to the line ends.
        for (int i = 0; i <= 8; ++i) {
            bool has = i <= 2 ? (caps & ObjCap::kLine) != 0
                     : i <= 5 ? (caps & ObjCap::kFill) != 0
                     : i <= 7 ? (caps & ObjCap::kFrame) != 0
                              : (caps & ObjCap::kLineEnds) != 0;
            if (!has) continue;
            uint8_t v = i < 8 ? EditAttr(o, i) : static_cast<uint8_t>(EditObjShapeFlags(o) & 3);
            if (!s.attrSet[i]) {
                s.attrSet[i] = true;
                s.attrCommon[i] = v;
            } else if (s.attrCommon[i] != v) {
                // Only the requested item ends the walk. Other slots keep the first value met even
                // when later leaves differ, so a caller can rely on just the slot it asked for.
                if (i == g->item) {
                    g->differs = true;
                    return false;
                }
            }
        }
        return true;
    }
    default:
        return true;
    }
    if (isText) {
        if (s.commonText == nullptr) {
            s.commonText = text;
            s.common = 0;
        } else if (std::strcmp(s.commonText, text) != 0) {
            s.commonText = nullptr;
            g->differs = true;
            return false;
        }
        return true;
    }
    if (s.common == -1) {
        s.common = static_cast<int16_t>(value);
    } else if (s.common != value) {
        g->differs = true;
        return false;
    }
    return true;
}

struct SetContext {
    uint16_t group;
    ErrCode rc;
};

// Writes the prepared values into one leaf. A leaf without the property returns true before
// anything is journalled; false comes only with an error in rc.
bool SetOne(DrawObject* o, void* p) {
    auto* c = static_cast<SetContext*>(p);
    PropValues& v = P().values;
    uint32_t caps = LeafCaps(o);
    switch (c->group) {
    case PropGroup::kAnchoring:
        EditJournalObject(o);
        if (v.anchoring < 2) EditObjAnchorModeSet(o, kAnchorModes[v.anchoring]);
        break;
    case PropGroup::kButton:
        if (!IsButton(o)) return true;
        EditJournalObject(o);
        if (v.buttonStyle != -1) EditButtonStyleSet(o, static_cast<uint8_t>(v.buttonStyle));
        // A text that cannot be stored stops the walk. The style set above stays, and so do the
        // changes to objects already done.
        if (v.label != nullptr && (c->rc = EditObjTextSet(o, v.label)) != kErrOk) return false;
        if (v.macro != nullptr && (c->rc = EditButtonMacroSet(o, v.macro, v.macroLength)) != kErrOk) return false;
        break;
    case PropGroup::kAttributes: {
        if ((caps & (ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame)) == 0) return true;
        EditJournalObject(o);
        for (int i = 0; i < 8; ++i) {
            if (v.attrMask[i] == 0) continue;
            bool has = i <= 2 ? (caps & ObjCap::kLine) != 0
                     : i <= 5 ? (caps & ObjCap::kFill) != 0
                              : (caps & ObjCap::kFrame) != 0;
            if (has) EditAttrSet(o, i, v.attrValue[i]);
        }
        if (v.attrMask[8] != 0 && (caps & ObjCap::kLineEnds) != 0 && v.attrValue[8] < 4) {
            // Replaces the two line-end bits and keeps the rest: flags 0x13 with value 1 become
            // 0x10 | 1 = 0x11.
            EditObjShapeFlagsSet(o, static_cast<uint8_t>((EditObjShapeFlags(o) & ~3) | kLineEnds[v.attrValue[8]]));
        }
        break;
    }
    case PropGroup::kFont: {
        if ((caps & ObjCap::kFont) == 0) return true;
        // The object's font with the masked parts replaced, found in the
        // layer's table or added to it.
        FmtFontDesc d;
        if (const FmtFontDesc* now = FmtFontEntry(EditObjFont(o))) d = *now;
        auto* bytes = reinterpret_cast<uint8_t*>(&d);
        // Patched byte by byte, so a request can change the size alone: bytes with a zero mask
        // keep what the object's font had.
        for (int i = 0; i < kFontDescBytes; ++i) {
            if (v.fontMask[i] != 0) bytes[i] = v.fontValue[i];
        }
        // The masked bytes may have covered the terminator of the face.
        d.face[sizeof d.face - 1] = 0;
        int id = FmtFontFind(&d, 1);
        if (id < 0) {
            c->rc = kErrMemFull;
            return false;
        }
        EditObjFontSetUndo(o, static_cast<uint16_t>(id));
        break;
    }
    default:
        return true;
    }
    return true;
}

}  // namespace

// An answer of 0 with PropCommon at -1 means that no selected object has the property.
int PropGetCommon(uint32_t groupItem) {
    PropState& s = P();
    s.common = -1;
    s.commonText = nullptr;
    std::memset(s.attrCommon, 0xFF, sizeof s.attrCommon);
    std::memset(s.attrSet, 0, sizeof s.attrSet);
    GetContext g{static_cast<uint16_t>(groupItem >> 16), static_cast<uint16_t>(groupItem & 0xFFFF), false};
    bool stop = false;
    EditForEachSelected(true, [&](DrawObject* o) {
        // The loop over the selection cannot be left early, so stop makes the rest pass unread.
        // Otherwise a third text would be stored as common after a difference had cleared
        // commonText.
        if (!stop && !VisitLeaves(o, GetOne, &g)) stop = true;
    });
    if (g.differs) {
        if (g.group == PropGroup::kAttributes && g.item < kAttrItems) s.attrCommon[g.item] = 0xFF;
        return -1;
    }
    if (g.group == PropGroup::kAttributes) {
        // For this group GetOne fills only the slots, so the requested one is copied here. Item 9
        // is never filled and gives -1.
        s.common = g.item < kAttrItems && s.attrSet[g.item] ? s.attrCommon[g.item] : -1;
    }
    return 0;
}

ErrCode PropSetSelection(uint16_t group, int flags) {
    SetContext c{group, kErrOk};
    bool stop = false;
    EditForEachSelected(true, [&](DrawObject* o) {
        if (stop) return;
        if (!VisitLeaves(o, SetOne, &c)) stop = true;
        if ((flags & 2) != 0 && EditObjKind(o) == kEditKindAddin) AddinObjectNotify(o);
    });
    // Runs after a failure too, because objects before the failing one may have changed.
    EditMarkSheetChanged();
    if ((flags & 1) != 0) EditAfterEdit();
    return c.rc;
}

// Searches depth first, a group before its members. The name must not point into
// DrawObjDisplayName's buffer, which the first comparison overwrites. With wantGroup, a match
// inside nested groups gives the outermost group, the one that stands in the list.
DrawObject* DrawObjFindByNameIn(const char* name, SheetObjectHeader* list, bool descend, bool wantGroup) {
    if (name == nullptr || list == nullptr) return nullptr;
    struct Finder {
        static DrawObject* In(DrawObject* first, const char* name, bool descend) {
            for (DrawObject* o = first; o != nullptr; o = o->next) {
                if (std::strcmp(DrawObjDisplayName(o), name) == 0) return o;
                if (descend && EditObjKind(o) == kEditKindGroup && !EditGroupOutOfSearch(o)) {
                    if (DrawObject* m = In(EditGroupMembers(o), name, descend)) return m;
                }
            }
            return nullptr;
        }
    };
    for (DrawObject* o = list->first; o != nullptr; o = o->next) {
        if (std::strcmp(DrawObjDisplayName(o), name) == 0) return o;
        // A group kept out of the search is still found by its own name; only its members are
        // passed over.
        if (descend && EditObjKind(o) == kEditKindGroup && !EditGroupOutOfSearch(o)) {
            if (DrawObject* m = Finder::In(EditGroupMembers(o), name, descend)) return wantGroup ? o : m;
        }
    }
    return nullptr;
}

// Both the id and the kind must match. A match inside a group gives the member itself, not the
// group around it.
DrawObject* DrawObjFindByLink(SheetObjectHeader* list, uint16_t linkId, uint8_t linkKind, bool all) {
    if (list == nullptr) return nullptr;
    struct Finder {
        static DrawObject* In(DrawObject* first, uint16_t id, uint8_t kind, bool all) {
            for (DrawObject* o = first; o != nullptr; o = o->next) {
                if (o->linkId == id && o->linkKind == kind) return o;
                if (all && EditObjKind(o) == kEditKindGroup) {
                    if (DrawObject* m = In(EditGroupMembers(o), id, kind, all)) return m;
                }
            }
            return nullptr;
        }
    };
    return Finder::In(list->first, linkId, linkKind, all);
}

// Grows a to the smallest block holding both, which may take in cells of neither: columns 1-2,
// rows 0-2 joined with column 0, row 5 give columns 0-2, rows 0-5. An a that is none takes b
// whole, so its bounds never enter the comparisons.
void RangeRectUnion(RangeRect* a, const RangeRect& b) {
    if (a == nullptr || RangeRectIsNone(b)) return;
    if (RangeRectIsNone(*a)) {
        *a = b;
        return;
    }
    if (b.startColumn < a->startColumn) a->startColumn = b.startColumn;
    if (b.startSheet < a->startSheet) a->startSheet = b.startSheet;
    if (b.startRow < a->startRow) a->startRow = b.startRow;
    if (b.endColumn > a->endColumn) a->endColumn = b.endColumn;
    if (b.endSheet > a->endSheet) a->endSheet = b.endSheet;
    if (b.endRow > a->endRow) a->endRow = b.endRow;
}

int LayerSelectionRange(int event, const DrawObject* obj, const RangeRect* range) {
    (void)event;
    RangeRect r;
    if (obj != nullptr) r = DrawObjectCellRange(obj);
    else if (range != nullptr) r = *range;
    else EditForEachSelected(true, [&](DrawObject* o) { RangeRectUnion(&r, DrawObjectCellRange(o)); });
    return RangeRectIsNone(r) ? -1 : 0;
}

void SelectionRangeOrPointer(RangeRect* out) {
    if (out == nullptr) return;
    *out = RangeRect{};
    EditForEachSelected(true, [&](DrawObject* o) { RangeRectUnion(out, DrawObjectCellRange(o)); });
}

void SelectionRangeSet(const RangeRect* range) { (void)range; }

namespace {

int MarkFonts(DrawObject* first) {
    int marked = 0;
    for (DrawObject* o = first; o != nullptr; o = o->next) {
        if (EditObjKind(o) == kEditKindTextObj) {
            FmtFontMarkUsed(EditObjFont(o));
            marked = 1;
        } else if (EditObjKind(o) == kEditKindGroup && !EditGroupOutOfSearch(o)) {
            // The call runs even when marked is already 1; a short-circuit || would leave the
            // fonts of later groups unmarked.
            marked |= MarkFonts(EditGroupMembers(o));
        }
    }
    return marked;
}

}  // namespace

int LayerFontsMarkUsed(SheetObjectHeader* list) { return list != nullptr ? MarkFonts(list->first) : 0; }

int LayerFontsMarkUsedSheets(int firstSheet, int lastSheet) {
    int marked = 0;
    // Clamped to sheets 0-255: -1 to 300 visits 0 through 255, and a first sheet beyond the last
    // visits none and gives 0.
    for (int s = firstSheet < 0 ? 0 : firstSheet; s <= lastSheet && s <= 255; ++s) {
        marked |= LayerFontsMarkUsed(SheetObjectList(s));
    }
    return marked;
}
