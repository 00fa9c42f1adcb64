/*
 * Looks up drawn objects by name, by subtype and number, or by group id, and names, links,
 * re-pictures and deletes them. A file is turned into a run of sheet indexes, each sheet's list is
 * walked front to end, and the name lookups go through one recursive matcher that asks the naming
 * routine for each candidate's name. Naming, deletion and the chart test run through three
 * installable routine pointers shared by the functions here, each with a fallback while it is
 * null. Several functions change the selected sheet, and not all of them put the old one back.
 */
#include "charts/drawlayer/core/find.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/kinds.h"
#include "core/files/openfiles.h"
#include "core/memory/blklist.h"
#include "display/objects/objects.h"
#include "core/text/tmbcs.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/services/paneview.h"
#include "display/paint/geometry.h"
#include "model/attrs/fonttable.h"
#include "platform/gdi/gdi.h"

namespace {

DrawObjNameFn g_name = nullptr;
DrawObjDeleteFn g_delete = nullptr;
bool (*g_chartExists)(const char*) = nullptr;

int RemoveTop(SheetObjectHeader* layer, DrawObject* o) {
    if (g_delete != nullptr) return g_delete(layer, o);
    return DrawObjDelete(layer, o);
}
constexpr int kNameBytes = 64;

// Compares by address, not by name or number. The depth limit ends the recursion on overly deep or
// looping group nesting.
bool Contains(const DrawObject* chain, const DrawObject* object, int depth) {
    if (depth > 16) return false;
    for (const DrawObject* o = chain; o != nullptr; o = o->next) {
        if (o == object) return true;
        if (o->kind == kDrawKindGroup && Contains(o->members, object, depth + 1)) return true;
    }
    return false;
}

// The first object of the chain with the name; with groups, members of
// groups that are not closed are searched too.
DrawObject* Named(DrawObject* chain, const char* name, bool groups, bool* inGroup, int depth = 0) {
    if (depth > 16) return nullptr;
    char own[kNameBytes];
    for (DrawObject* o = chain; o != nullptr; o = o->next) {
        DrawObjName(o, own, sizeof own);
        // Objects without a name, such as range frames under the fallback naming, give an empty
        // string and must never match, not even an empty search name.
        if (own[0] != 0 && TmbcsCompareNoCase(own, name) == 0) {
            if (inGroup != nullptr && depth > 0) *inGroup = true;
            return o;
        }
        if (groups && o->kind == kDrawKindGroup && !o->closed) {
            if (DrawObject* m = Named(o->members, name, groups, inGroup, depth + 1)) return m;
        }
    }
    return nullptr;
}

// Callers loop from first while the index is not negative, so a negative first sheet makes them
// visit nothing.
void SheetsOf(int file, int* first, int* last) {
    *first = FileFirstSheet(static_cast<FileId>(file));
    *last = FileLastSheetIndex(static_cast<FileId>(file));
}

void Empty(RangeRect* r) {
    if (r == nullptr) return;
    *r = RangeRect{};
}

}  // namespace

// Searches the list of the object's own sheet and gives back the object itself when it is already
// top level. Null means the sheet has no list or the object hangs in none of its chains.
DrawObject* DrawObjTopLevel(DrawObject* object) {
    if (object == nullptr) return nullptr;
    SheetObjectHeader* list = SheetObjectList(object->sheet);
    if (list == nullptr) return nullptr;
    for (DrawObject* o = list->first; o != nullptr; o = o->next) {
        if (o == object) return o;
        if (o->kind == kDrawKindGroup && Contains(o->members, object, 1)) return o;
    }
    return nullptr;
}

// A group of plain shapes gives 1, and a group holding that group gives 2. An empty group still
// counts as 1. The layer is only handed down the recursion.
int DrawObjGroupDepth(SheetObjectHeader* layer, const DrawObject* object) {
    if (object == nullptr || object->kind != kDrawKindGroup) return 0;
    int deepest = 0;
    for (const DrawObject* m = object->members; m != nullptr; m = m->next)
        deepest = std::max(deepest, DrawObjGroupDepth(layer, m));
    return 1 + deepest;
}

namespace {

DrawObject* GroupWithId(DrawObject* chain, uint16_t id, int depth) {
    if (depth > 16) return nullptr;
    for (DrawObject* o = chain; o != nullptr; o = o->next) {
        if (o->kind != kDrawKindGroup) continue;
        if (o->groupId == id) return o;
        if (DrawObject* g = GroupWithId(o->members, id, depth + 1)) return g;
    }
    return nullptr;
}

}  // namespace

// Id 0 means no group, so it is refused before the search and can never match a group whose id was
// left at 0.
DrawObject* DrawObjFindById(SheetObjectHeader* layer, uint16_t id) {
    if (layer == nullptr || id == 0) return nullptr;
    return GroupWithId(layer->first, id, 0);
}

// Counts up from 1 and searches the whole layer for each try: with ids 1, 2 and 4 in use the
// answer is 3. Should all 65535 ids be taken, the 16-bit counter wraps to 0, which ends the loop
// and is returned as no id.
uint16_t DrawGroupNewId(SheetObjectHeader* layer) {
    uint16_t id = 1;
    while (id != 0 && DrawObjFindById(layer, id) != nullptr) ++id;
    return id;
}

void DrawObjNameRoutineSet(DrawObjNameFn fn) { g_name = fn; }
void DrawObjDeleteRoutineSet(DrawObjDeleteFn fn) { g_delete = fn; }

// The buffer is emptied first, so callers can test the first byte whichever path follows. Once a
// naming routine is installed it answers for every kind, and the rest is skipped.
void DrawObjName(const DrawObject* o, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    if (o == nullptr) return;
    if (g_name != nullptr) {
        g_name(o, out, size);
        return;
    }
    if (o->kind == kDrawKindPicture) {
        // The precision bounds the read to the stored field, which therefore need not end in a
        // zero byte.
        std::snprintf(out, static_cast<size_t>(size), "%.*s", static_cast<int>(sizeof o->name), o->name);
    } else if (o->kind == kDrawKindChart) {
        std::snprintf(out, static_cast<size_t>(size), "%.*s", static_cast<int>(sizeof o->chartName), o->chartName);
    } else if (o->kind != kDrawKindRangeFrame) {
        // A rectangle (subtype 6) with number 3 is called "6.3". Range frames fall through and
        // keep the empty name.
        std::snprintf(out, static_cast<size_t>(size), "%u.%u", static_cast<unsigned>(o->subtype), static_cast<unsigned>(o->number));
    }
}

// Tries the file's sheets in order and stops at the first match, looking into open groups too. The
// range is emptied up front, so a miss leaves it empty, whereas subtype is written only on a
// match.
int DrawObjFindByNameEx(const char* name, int file, RangeRect* out, uint8_t* subtype) {
    Empty(out);
    if (name == nullptr || name[0] == 0) return 0;
    int first, last;
    SheetsOf(file, &first, &last);
    const int previous = FmtCurrentSheet();
    for (int s = first; s >= 0 && s <= last; ++s) {
        FmtSheetSelect(s);
        SheetObjectHeader* list = SheetObjectList(s);
        if (list == nullptr || list->first == nullptr) continue;
        if (DrawObject* o = Named(list->first, name, true, nullptr)) {
            // The extent is taken while the object's own sheet is still selected; the caller's
            // sheet is selected again only afterwards.
            if (out != nullptr) DrawObjCellExtent(out, o);
            if (subtype != nullptr) *subtype = o->subtype;
            const int number = o->number;
            FmtSheetSelect(previous);
            return number;
        }
    }
    FmtSheetSelect(previous);
    return 0;
}

int DrawObjFindByName(const char* name, int file, RangeRect* out) { return DrawObjFindByNameEx(name, file, out, nullptr); }

// Answers with a bit sum: 1 locked, 2 found only inside a group, 4 file locked or reserved, 8
// sheet's drawings hidden. A locked group member on a hidden sheet of a reserved file gives 1 + 2
// + 4 + 8 = 15.
int DrawObjNameStatus(int file, const char* name) {
    int first, last;
    SheetsOf(file, &first, &last);
    int bits = 0;
    for (int s = first; s >= 0 && s <= last; ++s) {
        const bool reserved = FileIsLockedOrReserved(static_cast<FileId>(file));
        // The bits start afresh on each sheet, so they describe the sheet holding the object, or
        // the last sheet looked at when the name is not found.
        bits = reserved ? 4 : 0;
        SheetObjectHeader* list = SheetObjectList(s);
        if (list == nullptr) continue;
        if (list->flags & kObjHeaderHidden) bits = reserved ? 12 : 8;
        // Top-level objects are tried first and groups only after that, so a top-level object wins
        // over a group member of the same name earlier in the list.
        DrawObject* found = Named(list->first, name, false, nullptr);
        if (found == nullptr) {
            bool inGroup = false;
            found = Named(list->first, name, true, &inGroup);
            if (found != nullptr) bits += 2;
        }
        if (found != nullptr) {
            if (found->state & DrawState::kLocked) bits += 1;
            return bits;
        }
    }
    return bits;
}

int DrawObjSetLink(const char* name, int file, uint16_t linkId, uint8_t linkKind) {
    int first, last;
    SheetsOf(file, &first, &last);
    for (int s = first; s >= 0 && s <= last; ++s) {
        SheetObjectHeader* list = SheetObjectList(s);
        if (list == nullptr) continue;
        if (DrawObject* o = Named(list->first, name, true, nullptr)) {
            // The undo journal must take the object before its link fields are overwritten.
            DrawObjJournal(o);
            o->linkKind = linkKind;
            o->linkId = linkId;
            return 1;
        }
    }
    return 0;
}

// Gives a chart or picture the first free name of its type: the plain base word, then the word
// with .1, .2 and so on up to .1023. With "Graf" taken, the next is "Graf.1". Answers 0 and leaves
// the object alone when it is of another kind, its type is outside 5 to 7, or every candidate is
// taken.
int DrawObjDefaultName(DrawObject* object, SheetObjectHeader* list, int type) {
    if (object == nullptr || list == nullptr) return 0;
    int graphicType;
    if (object->kind == kDrawKindChart) graphicType = object->chartLinkKind;
    else if (object->kind == kDrawKindPicture) graphicType = type == 4 ? 6 : type == 5 ? 7 : 5;
    else return 0;
    if (graphicType < 5 || graphicType > 7) return 0;
    const char* base = FmtText(3863 + graphicType - 5);
    // The formatting module's texts; its own words when it has none.
    static const char* const kFallback[3] = {"Graf", "Bilde", "Tegning"};
    if (base == nullptr || base[0] == 0) base = kFallback[graphicType - 5];
    char candidate[32];
    for (int n = 0; n <= 1023; ++n) {
        // The name fields are handled as 16 bytes, so a candidate may have 15 characters. Ten from
        // the base, the dot and at most four digits (1023) make exactly 15, so the number is never
        // cut off.
        if (n == 0) std::snprintf(candidate, sizeof candidate, "%.15s", base);
        else std::snprintf(candidate, sizeof candidate, "%.10s.%d", base, n);
        candidate[15] = 0;
        bool taken = false;
        for (DrawObject* o = list->first; o != nullptr && !taken; o = o->next) {
            // Only top-level objects of the same kind compete for a name. Pictures are checked
            // against all pictures, charts only against charts of the same type, so a chart and a
            // picture may share one.
            if (o == object) continue;
            if (o->kind == kDrawKindPicture && object->kind == kDrawKindPicture)
                taken = TmbcsCompareNoCase(o->name, candidate) == 0;
            else if (o->kind == kDrawKindChart && object->kind == kDrawKindChart && o->chartLinkKind == graphicType)
                taken = TmbcsCompareNoCase(o->chartName, candidate) == 0;
        }
        if (taken) continue;
        char* field = object->kind == kDrawKindPicture ? object->name : object->chartName;
        FmtStrCopyIfDiffers(field, 16, candidate);
        return 1;
    }
    return 0;
}

// The current sheet is searched first, so its object wins when the same subtype and number also
// occur on another sheet. Only top-level objects are compared.
DrawObject* DrawObjFindBySubtypeId(uint16_t id, uint8_t subtype) {
    auto search = [&](int sheet) -> DrawObject* {
        SheetObjectHeader* list = SheetObjectList(sheet);
        for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr; o = o->next)
            if (o->subtype == subtype && o->number == id) return o;
        return nullptr;
    };
    const int current = FmtCurrentSheet();
    if (current >= 0)
        if (DrawObject* o = search(current)) return o;
    for (int s = 0; s < 256; ++s) {
        if (s == current) continue;
        if (DrawObject* o = search(s)) {
            FmtSheetSelect(current);
            return o;
        }
    }
    FmtSheetSelect(current);
    return nullptr;
}

// Locked objects are counted only when all is nonzero. Members of groups are not looked at.
int DrawObjSelectedCount(int sheet, int all) {
    SheetObjectHeader* list = SheetObjectList(sheet);
    int n = 0;
    for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr; o = o->next) {
        if (!(o->state & DrawState::kSelected)) continue;
        if (!all && (o->state & DrawState::kLocked)) continue;
        ++n;
    }
    return n;
}

// Leaves the pane's sheet selected. True says that something is selected; the name itself may
// still be empty.
bool DrawObjFirstSelectedName(char* out, int size) {
    if (out != nullptr && size > 0) out[0] = 0;
    const int sheet = PaneGeometryCurrent().sheet;
    FmtSheetSelect(sheet);
    SheetObjectHeader* list = SheetObjectList(sheet);
    for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr; o = o->next) {
        if (!(o->state & DrawState::kSelected)) continue;
        DrawObjName(o, out, size);
        return true;
    }
    return false;
}

// With first at -1 the file's own sheets are tested, otherwise an equally long run starting at
// first: a file on sheets 2 to 4 with first 10 tests 10 to 12. On success the sheet that has
// objects stays selected, and only a 0 answer restores the previous one.
int DrawObjAnyOnSheets(int file, int first) {
    int from, to;
    if (first == -1) {
        SheetsOf(file, &from, &to);
    } else {
        int a, b;
        SheetsOf(file, &a, &b);
        from = first;
        to = first + (b - a);
    }
    const int previous = FmtCurrentSheet();
    for (int s = from; s >= 0 && s <= to && s < 256; ++s) {
        SheetObjectHeader* list = SheetObjectList(s);
        if (list != nullptr && list->first != nullptr) {
            FmtSheetSelect(s);
            return 1;
        }
    }
    FmtSheetSelect(previous);
    return 0;
}

void DrawObjDeleteTop(SheetObjectHeader* layer, DrawObject* object) {
    if (layer == nullptr || object == nullptr) return;
    RemoveTop(layer, object);
}

void DrawObjDeleteChain(SheetObjectHeader* layer, DrawObject** chain) {
    if (layer == nullptr || chain == nullptr) return;
    // The caller's pointer moves on before the object's next link is cleared, so the rest of the
    // chain stays reachable and the pointer ends up null.
    while (*chain != nullptr) {
        DrawObject* o = *chain;
        *chain = o->next;
        o->next = nullptr;
        if (DrawObjectUnlink(layer, o) < 0) DrawObjectFree(o);
        else DrawObjectFree(o);
        SheetObjectsChanged(layer, 0);
    }
}

void DrawObjDeleteMarked(SheetObjectHeader* layer, uint8_t bits) {
    if (layer == nullptr) return;
    DrawObject* o = layer->first;
    while (o != nullptr) {
        // Read before the removal, since the object may be gone afterwards.
        DrawObject* next = o->next;
        // Every bit asked for must be set; with bits 0 the test holds for each object. Only the
        // top level is walked, so members are not tested on their own.
        if ((o->state & bits) == bits && o->kind != kDrawKindAddin) {
            RemoveTop(layer, o);
            SheetObjectsChanged(layer, 0);
        }
        o = next;
    }
}

void DrawChartExistsSet(bool (*exists)(const char* name)) { g_chartExists = exists; }

namespace {

// The category an object is listed in (0: never).
int Category(const DrawObject* o, FileId file) {
    if (o->kind == kDrawKindRangeFrame) return 0;
    if (o->kind == kDrawKindAddin) return (o->addinFlags & 1) ? 3 : 0;
    // Only a named chart of link kind 0 or 1 that the chart test knows can be category 1. With no
    // test installed, every chart is listed as category 2.
    if (o->kind == kDrawKindChart && o->chartLinkKind <= 1 && o->chartName[0] != 0 && g_chartExists != nullptr &&
        g_chartExists(o->chartName)) {
        // A chart named after another file ("<<FILE>>name") is no chart of
        // this one.
        char prefix[80];
        if (!ObjectSourceFilePrefix(o->chartName, prefix, sizeof prefix)) return 1;
        (void)file;
        return 2;
    }
    return 2;
}

}  // namespace

ErrCode DrawObjNameList(BlkList* list, int file, int category) {
    if (list == nullptr) return kErrOk;
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    // An element needs two type bytes, at least one character and a closing zero.
    if (it.elementSize < 4) return kErrOk;
    int first, last;
    SheetsOf(file, &first, &last);
    char name[kNameBytes];
    for (int s = first; s >= 0 && s <= last; ++s) {
        SheetObjectHeader* layer = SheetObjectList(s);
        for (DrawObject* o = layer != nullptr ? layer->first : nullptr; o != nullptr; o = o->next) {
            if (Category(o, static_cast<FileId>(file)) != category) continue;
            DrawObjName(o, name, sizeof name);
            if (name[0] == 0) continue;
            bool have = false;
            BlkListIter scan{};
            BlkListIterInit(-1, &scan, list);
            BlkListIterFirst(&scan);
            // The whole list is scanned for each name, so entries it held before the call also
            // block duplicates.
            for (auto* e = static_cast<char*>(BlkListIterNext(&scan)); e != nullptr && !have;
                 e = static_cast<char*>(BlkListIterNext(&scan)))
                have = TmbcsCompareNoCase(e + 2, name) == 0;
            if (have) continue;
            auto* e = static_cast<char*>(BlkListAppend(&it));
            if (e == nullptr) return kErrMemFull;
            std::memset(e, 0, it.elementSize);
            e[0] = static_cast<char>(kDrawNameEntryType);
            // The cleared element keeps a zero at its end: with 18-byte elements at most 15
            // characters go to bytes 2 to 16, and byte 17 stays 0.
            std::strncpy(e + 2, name, it.elementSize - 3u);
        }
    }
    return kErrOk;
}

int DrawObjRenameGraphic(const char* name, int file, int which, const RangeRect& range, uint16_t linkId) {
    const int type = which == 3 ? 5 : which == 2 ? 6 : which == 8 ? 7 : -1;
    if (type < 0 || name == nullptr) return 0;
    const DrawHooks& hooks = DrawHooksGet();
    int first, last;
    SheetsOf(file, &first, &last);
    for (int s = first; s >= 0 && s <= last; ++s) {
        SheetObjectHeader* list = SheetObjectList(s);
        for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr; o = o->next) {
            if (o->kind != kDrawKindChart || o->graphic == nullptr) continue;
            // The graphic itself is asked for its type when the hook is installed; otherwise the
            // type stored in the object decides.
            const int t = hooks.graphicType != nullptr ? hooks.graphicType(o->graphic) : o->chartLinkKind;
            if (t != type) continue;
            RangeRect e;
            DrawObjCellExtent(&e, o);
            if (e.startRow != range.startRow || e.endRow != range.endRow || e.startColumn != range.startColumn ||
                e.endColumn != range.endColumn)
                continue;
            if (char* field = hooks.graphicName != nullptr ? hooks.graphicName(o->graphic) : nullptr)
                FmtStrCopyIfDiffers(field, 16, name);
            // Both the graphic's name and the object's copy must be new before the link is set,
            // because DrawObjSetLink looks the object up again by that name.
            FmtStrCopyIfDiffers(o->chartName, sizeof o->chartName, name);
            return DrawObjSetLink(name, file, linkId, 2);
        }
    }
    return 0;
}

int DrawObjReplacePicture(const char* name, int sheet, uint16_t handle, int which) {
    SheetObjectHeader* list = SheetObjectList(sheet);
    if (list == nullptr || name == nullptr) return 0;
    DrawObject* o = Named(list->first, name, false, nullptr);
    const bool top = o != nullptr;
    if (o == nullptr) o = Named(list->first, name, true, nullptr);
    if (o == nullptr) return 0;
    const DrawHooks& hooks = DrawHooksGet();
    uint16_t* shown = o->graphic != nullptr && hooks.graphicHandle != nullptr ? hooks.graphicHandle(o->graphic) : nullptr;
    if (shown != nullptr) {
        // The old picture is deleted only when it differs from the new one; passing the handle
        // already shown would otherwise delete the picture being kept.
        if (*shown != 0 && *shown != handle && hooks.pictureDelete != nullptr) hooks.pictureDelete(*shown, which);
        *shown = handle;
    }
    SheetObjectsChanged(list, 0);
    LayerAreaInvalidate(nullptr);
    const uint16_t cls = o->transform.classWord;
    int width = 0, height = 0;
    // Only a top-level object with class word 0 or 1 takes the new picture's size: 300 by 200
    // gives the box 0, 0, 300, 200. Group members and other classes keep their box.
    if (top && cls <= 1 && hooks.pictureSize != nullptr && hooks.pictureSize(handle, which, &width, &height)) {
        DrawObjJournal(o);
        o->box[0] = o->box[1] = 0;
        o->box[2] = static_cast<int16_t>(width);
        o->box[3] = static_cast<int16_t>(height);
    }
    // Measured after any resize, so the cells marked as changed are those the object covers now.
    RangeRect e;
    DrawObjCellExtent(&e, o);
    RangeMarkChanged(e);
    return 1;
}
