/*
 * Ties an item text to live cells and decides, for each change of the sheets, whether the item is
 * sent again, dropped or bound anew. LinkBind resolves the text through Hold, sets a watch on the
 * node found and enters the binding in the Bound list. Value changes then arrive through the watch
 * at ValueChanged, while other changes come to LinksNotifyChange, which asks LinkAffected about
 * each binding and acts on the answer. The list and the watch keep plain pointers to the caller's
 * LinkBinding, so LinkUnbind must run before that record is freed.
 */
#include "exchange/links/binding.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "core/undo/undo.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/recalc/watch.h"
#include "platform/user/user.h"

namespace {

// Every bound item, in the order bound.
std::vector<LinkBinding*>& Bound() {
    static auto* bound = new std::vector<LinkBinding*>;
    return *bound;
}

// Holding a name is no change of the user's: neither undo nor the file's
// modified mark hear of it.
struct Quietly {
    // The members are filled in this order, so the modified mark is read before anything in the
    // guarded block can set it.
    int16_t state;
    FileId file;
    bool modified;
    explicit Quietly(FileId f) : state(UndoState()), file(f), modified(FileIsModified(f)) {
        // Recording is only ever lowered: a state at or below kUndoNotRecording stays as it is.
        if (state > kUndoNotRecording) UndoSetState(kUndoNotRecording);
    }
    // Runs on early error returns too, so a failed name assignment also leaves undo state and
    // modified mark as they were.
    ~Quietly() {
        UndoSetState(state);
        FileSetModified(file, modified);
    }
};

// The watch hands back the binding given to RangeWatchAdd as its argument.
int ValueChanged(void* arg, uint16_t) {
    auto* b = static_cast<LinkBinding*>(arg);
    if (b->update != nullptr) b->update(b);
    return 0;
}

// Two boxes meet when their spans overlap on all three axes. Ends are inclusive: rows 1 to 4 and
// rows 4 to 9 meet in row 4. Both ranges need ordered corners.
bool Meet(const RangeRecord& a, const RangeRecord& b) {
    return AddrColumn(a.start) <= AddrColumn(b.end) && AddrColumn(b.start) <= AddrColumn(a.end) &&
           AddrRow(a.start) <= AddrRow(b.end) && AddrRow(b.start) <= AddrRow(a.end) &&
           AddrSheet(a.start) <= AddrSheet(b.end) && AddrSheet(b.start) <= AddrSheet(a.end);
}

// Resolves the item and holds it: a name as it is, a range under the
// binding's hidden name.
ErrCode Hold(LinkBinding* b) {
    FarAddr node = 0;
    // Names are tried before references, so a text that is both binds to the name.
    if (RangeNameLookup(b->item.c_str(), static_cast<int16_t>(b->file), &node)) {
        RangeRecord r;
        if (ErrCode e = RangeNameRange(node, &r)) return e;
        b->givenAsName = true;
        b->node = node;
        b->range = r;
        return kErrOk;
    }
    RangeRecord r;
    if (ErrCode e = RefParseAndResolve(b->item.c_str(), b->file, &r, 0)) return e;
    RangeOrderCorners(&r);
    Quietly quiet(b->file);
    if (ErrCode e = RangeNameHiddenAssign(LinkBindingName(b->linkId).c_str(), r.start, r.end,
                                          static_cast<int16_t>(b->file), &node))
        return e;
    // A name just made is marked changed; the item is sent when it begins
    // anyway, so the watch starts from the cells as they are.
    RefNodeMarkChanged(node, false);
    b->givenAsName = false;
    b->node = node;
    b->range = r;
    return kErrOk;
}

// Also cleans up for a LinkBind that failed halfway, so it relies on the node and the watch and
// not on the bound flag.
void Release(LinkBinding* b) {
    if (b->watch != nullptr) RangeWatchFree(b->watch);
    b->watch = nullptr;
    if (!b->givenAsName && b->node != 0) {
        Quietly quiet(b->file);
        // The name is looked up afresh by its text, so one that is already gone is passed over. A
        // name the user gave is never deleted here.
        FarAddr node = RangeNameFind(LinkBindingName(b->linkId).c_str(), static_cast<int16_t>(b->file));
        if (node != 0) RangeNameDelete(node);
    }
    b->node = 0;
}

bool IsText(const LinkBinding* b) { return b->format == CF_TEXT; }

}  // namespace

bool LinkIsPictureFormat(uint16_t format, const std::string& name) {
    return format == CF_BITMAP || format == CF_METAFILEPICT || format == CF_DIB ||
           strcasecmp(name.c_str(), "TesraQzrGraph") == 0;
}

// Link id 0x01AF gives byte 25 and then "DDES01AF"; the highest digit comes first because the
// shift runs from 12 down to 0.
std::string LinkBindingName(uint16_t linkId) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s(1, static_cast<char>(25));
    s += "DDES";
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(linkId >> shift) & 15];
    return s;
}

ErrCode LinkBind(LinkBinding* b) {
    if (b->bound) return kErrOk;
    if (strcasecmp(b->formatName.c_str(), "Cw1") == 0) {
        // This format is refused when the file has no first sheet or its last sheet lies beyond
        // the first.
        int first = FileFirstSheet(b->file), last = FileLastSheetIndex(b->file);
        if (first < 0 || last > first) return kErrClipFormatUnknown;
    }
    // Charts and query tables have no items to serve yet: an item text is
    // a reference or a name.
    b->kind = kLinkItemRange;
    if (ErrCode e = Hold(b)) return e;
    b->watch = RangeWatchAdd(ValueChanged, b->linkId, b, b->node, false);
    if (b->watch == nullptr) {
        // Takes back the hidden name Hold has just made, so a refused binding leaves nothing in
        // the file.
        Release(b);
        return kErrMemFull;
    }
    b->bound = true;
    b->rebind = false;
    Bound().push_back(b);
    return kErrOk;
}

void LinkUnbind(LinkBinding* b) {
    if (!b->bound) return;
    Release(b);
    b->bound = false;
    auto& list = Bound();
    list.erase(std::remove(list.begin(), list.end(), b), list.end());
}

// Goes back to the item text, so an object whose name followed a move returns to the corners the
// text gives. Bindings by name are left alone: their name is the item.
ErrCode LinkRebind(LinkBinding* b) {
    if (!b->bound || b->givenAsName || b->kind != kLinkItemRange) return kErrOk;
    RangeRecord r;
    if (ErrCode e = RefParseAndResolve(b->item.c_str(), b->file, &r, 0)) return e;
    RangeOrderCorners(&r);
    // The old watch stands on the old node, so it goes before the hidden name is assigned again
    // and a new one is set on the node that comes back.
    RangeWatchFree(b->watch);
    b->watch = nullptr;
    {
        Quietly quiet(b->file);
        FarAddr node = 0;
        if (ErrCode e = RangeNameHiddenAssign(LinkBindingName(b->linkId).c_str(), r.start, r.end,
                                              static_cast<int16_t>(b->file), &node))
            return e;
        RefNodeMarkChanged(node, false);
        b->node = node;
    }
    b->watch = RangeWatchAdd(ValueChanged, b->linkId, b, b->node, false);
    b->range = r;
    b->rebind = false;
    return b->watch != nullptr ? kErrOk : kErrMemFull;
}

// Mostly a pure test, but a move also updates the binding: it stores the new corners, or sets
// rebind for an object.
LinkAffect LinkAffected(LinkBinding* b, int kind, const LinkChange& change) {
    if (!b->bound) return kLinkUnaffected;
    // An embedded object only shows what it was given a name for.
    if (b->ole && !b->named) return kLinkUnaffected;
    const bool picture = LinkIsPictureFormat(b->format, b->formatName);
    const bool chart = b->kind == kLinkItemChart;
    switch (kind) {
        case kLinkChangeMoved: {
            // An item given as a name ends when that very name is deleted; other moves don't touch
            // it.
            if (b->givenAsName) return change.name != 0 && change.name == b->node ? kLinkRemoved : kLinkUnaffected;
            if (chart) return kLinkSendAgain;
            RangeRecord now;
            // The name's corners now are compared with those last sent. A name that no longer
            // yields a range counts as moved.
            bool moved = b->node == 0 || RangeNameRange(b->node, &now) != kErrOk || now.start != b->range.start ||
                         now.end != b->range.end;
            if (!moved) return kLinkUnaffected;
            if (b->ole) {
                b->rebind = true;
                return kLinkMarkRebind;
            }
            // Stored so that the next move is measured from here and the same move isn't reported
            // twice.
            b->range = now;
            return kLinkSendAgain;
        }
        case kLinkChangeRange:
            if (!change.hasRange || !Meet(b->range, change.range)) return kLinkUnaffected;
            // A text shows no look; its values come through the watch.
            if (IsText(b) && (!b->ole || !b->formatChanged)) return kLinkUnaffected;
            return kLinkSendAgain;
        case kLinkChangeChart:
        case kLinkChangeChartGone: {
            if (!chart || (change.chart != -1 && change.chart != b->chart)) return kLinkUnaffected;
            if (!picture && (!b->ole || !b->formatChanged)) return kLinkUnaffected;
            return kind == kLinkChangeChartGone ? kLinkRemoved : kLinkSendAgain;
        }
        case kLinkChangeAll:
            return kLinkSendAgain;
        case kLinkChangePictures:
            if (!picture) return kLinkUnaffected;
            // Without a range the change concerns all pictures, so there is nothing to compare.
            if (!change.hasRange) return kLinkSendAgain;
            return !chart && Meet(b->range, change.range) ? kLinkSendAgain : kLinkUnaffected;
        case kLinkChangeNonPictures:
            return picture ? kLinkUnaffected : kLinkSendAgain;
        default:
            return kLinkUnaffected;
    }
}

void LinksNotifyChange(int kind, const LinkChange& change) {
    // A copy: an update or a removal may unbind.
    std::vector<LinkBinding*> list = Bound();
    bool rebind = false;
    for (LinkBinding* b : list) {
        // An earlier callback in this round may have unbound this entry, and its owner may have
        // freed it; the pointer is therefore looked up in the live list before it is used.
        if (std::find(Bound().begin(), Bound().end(), b) == Bound().end()) continue;
        switch (LinkAffected(b, kind, change)) {
            case kLinkSendAgain:
                if (b->update != nullptr) b->update(b);
                break;
            case kLinkRemoved:
                if (b->remove != nullptr) b->remove(b);
                else LinkUnbind(b);
                break;
            case kLinkMarkRebind:
                rebind = true;
                break;
            default:
                break;
        }
    }
    if (!rebind) return;
    // Rebinding waits until each binding has been told, so hidden names aren't reassigned while
    // others are still being compared.
    for (LinkBinding* b : std::vector<LinkBinding*>(Bound()))
        if (b->rebind) LinkRebind(b);
}
