/*
 * Keeps two linked lists of clipboard formats, kind 0 for copying and kind 1 for pasting, and
 * answers lookups by id or name from them. Each list starts with a built-in record for the native
 * format; the records behind it belong to the callers and are linked in, not copied.
 * ClipFormatRegister with null gets the system's ids and comes first, then records are registered
 * by priority, and ClipPriorityLoad may reorder them from the settings. Searches by id and name
 * stop at the first match. All of this state sits in one unlocked global.
 */
#include "exchange/clipformats.h"

#include <cstring>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "exchange/exchange.h"
#include "platform/user/user.h"

namespace {

constexpr ResTextId kTextNativeName = 4053;
constexpr ResTextId kTextLinkFormat = 4054;
constexpr ResTextId kTextFormatText = 9984;
constexpr ResTextId kTextPictureName = 10013;
constexpr ResTextId kTextNativeShown = 10032;
constexpr const char* kChartFormat = "TesraQzrGraph";
constexpr size_t kNameCompareMax = 30;

// The heads point into this same object (nativeName, offerHeadChunks), so it must not be copied or
// moved.
struct Registry {
    char nativeName[40] = {};
    uint16_t offerHeadChunks[4] = {0x0800, 0x1800, 0x3000, 0};
    ClipFormatRecord heads[2];
    uint16_t native = 0, linkText = 0, ownerLink = 0, objectLink = 0, oleNative = 0;
};
Registry g;

// Overwrites both heads, next included, so the lists become empty while the callers' records are
// left as they are. The name is a pointer to the buffer, so text loaded there later shows without
// another call.
void HeadsInit() {
    for (uint16_t kind = 0; kind < 2; ++kind) {
        ClipFormatRecord& h = g.heads[kind];
        h = ClipFormatRecord{};
        h.name = g.nativeName;
        h.formatId = g.native;
        h.displayTextId = kTextNativeShown;
        h.kind = kind;
        h.registerByName = 1;
        h.usesChunks = 1;
    }
    g.heads[0].chunkIds = g.offerHeadChunks;
    g.heads[1].flags = kClipFlagNotForLinks;
}

// Runs during static initialization. It has to stay below g, because objects in one source file
// are constructed in the order they are defined.
struct HeadsReady {
    HeadsReady() { HeadsInit(); }
} g_headsReady;

// A missing name on either side is no match, so records without a name can stay in the lists.
bool NameEquals(const char* name, const char* asked) {
    if (name == nullptr || asked == nullptr) return false;
    // Names are kept in the Windows set; the compare is in the program's.
    char inner[kNameCompareMax * 3 + 1] = {};
    TmbcsFromHost(name, inner, sizeof inner);
    inner[kNameCompareMax] = 0;
    return TmbcsCompareNoCase(inner, asked) == 0;
}

}  // namespace

uint16_t ClipPrivateIdAlloc() { return FormatIdAlloc(); }

// Undoes the allocation: the id's top five bits hold a number n, and bit n - 1 of the mask is
// cleared. For 0x1800 n is 3, so bit 2 is cleared. An id of 0 gives bit -1 and is ignored.
void ClipPrivateIdFree(uint16_t id) {
    int bit = ((id >> 11) & 31) - 1;
    if (bit >= 0 && bit < 16) *FormatIdMask() = static_cast<uint16_t>(*FormatIdMask() & ~(1u << bit));
}

// With null, sets up the system formats; otherwise links the caller's record, which must stay
// alive until it is unregistered or the lists are reset.
ErrCode ClipFormatRegister(ClipFormatRecord* record) {
    if (record == nullptr) {
        if (g.nativeName[0] == 0) ResTextCopy(kTextNativeName, g.nativeName, sizeof g.nativeName);
        g.native = static_cast<uint16_t>(RegisterClipboardFormat(g.nativeName));
        g.linkText = static_cast<uint16_t>(RegisterClipboardFormat(ResTextById(kTextLinkFormat)));
        g.ownerLink = static_cast<uint16_t>(RegisterClipboardFormat("OwnerLink"));
        g.objectLink = static_cast<uint16_t>(RegisterClipboardFormat("ObjectLink"));
        g.oleNative = static_cast<uint16_t>(RegisterClipboardFormat("Native"));
        if (g.native == 0 || g.linkText == 0 || g.ownerLink == 0 || g.objectLink == 0 || g.oleNative == 0) {
            return kErrStylePoolFull;
        }
        // The heads were filled in before the id was known, so they are given it here.
        g.heads[0].formatId = g.native;
        g.heads[1].formatId = g.native;
        // Takes private ids until 0x3000, the last of the copy head's fixed chunk ids, has come
        // out or none is left. They are not given back, so a record registered later cannot be
        // handed one of them.
        while (true) {
            uint16_t id = ClipPrivateIdAlloc();
            if (id == 0 || id == 0x3000) break;
        }
        return kErrOk;
    }
    if (record->kind > 1) return kErrStylePoolFull;
    // Windows gives the same id for the same name, so a second record with a name already in the
    // list is caught by the duplicate check below.
    if (record->registerByName != 0) {
        UINT id = record->name != nullptr ? RegisterClipboardFormat(record->name) : 0;
        if (id == 0) return kErrStylePoolFull;
        record->formatId = static_cast<uint16_t>(id);
    }
    ClipFormatRecord* head = &g.heads[record->kind];
    for (ClipFormatRecord* r = head; r != nullptr; r = r->next) {
        if (r->formatId == record->formatId) return kErrStylePoolFull;
    }
    // Done after the duplicate check, so a refused duplicate uses up no id. The new id replaces
    // the first entry of the record's own chunk list.
    if ((record->flags & kClipFlagPrivateId) != 0) {
        uint16_t id = ClipPrivateIdAlloc();
        if (id == 0 || record->chunkIds == nullptr) {
            if (id != 0) ClipPrivateIdFree(id);
            return kErrStylePoolFull;
        }
        record->chunkIds[0] = id;
    }
    // Goes behind records of equal or higher priority: with 5 and 3 in the list, a new 3 goes last
    // and a 4 goes between them. The head stays first whatever its priority.
    ClipFormatRecord* after = head;
    while (after->next != nullptr && after->next->priority >= record->priority) after = after->next;
    record->next = after->next;
    after->next = record;
    return kErrOk;
}

ErrCode ClipFormatUnregister(ClipFormatRecord* record) {
    if (record == nullptr || record->kind > 1) return kErrClipFormatUnknown;
    ClipFormatRecord* head = &g.heads[record->kind];
    // The built-in head anchors the list and is never unlinked; asking for it still counts as
    // success.
    if (record == head) return kErrOk;
    for (ClipFormatRecord* r = head; r->next != nullptr; r = r->next) {
        if (r->next == record) {
            r->next = record->next;
            record->next = nullptr;
            // Reached only for a record found in the list, so a second unregister returns an error
            // and cannot free an id that has since been given to another record.
            if ((record->flags & kClipFlagPrivateId) != 0 && record->chunkIds != nullptr && record->chunkIds[0] != 0) {
                ClipPrivateIdFree(record->chunkIds[0]);
            }
            return kErrOk;
        }
    }
    return kErrClipFormatUnknown;
}

// Null for a kind outside the two lists, which makes the loops over it below run zero times.
ClipFormatRecord* ClipFormatListHead(uint16_t kind) { return kind < 2 ? &g.heads[kind] : nullptr; }

ClipFormatRecord* ClipFormatFind(uint16_t formatId, uint16_t kind) {
    for (ClipFormatRecord* r = ClipFormatListHead(kind); r != nullptr; r = r->next) {
        if (r->formatId == formatId) return r;
    }
    return nullptr;
}

// A null name stands for the text format. The picture name is answered before the lists are
// searched, so it needs no registered record. On failure *formatId is unchanged.
ErrCode ClipFormatByName(const char* name, uint16_t* formatId, uint16_t kind) {
    if (name == nullptr) name = ResTextById(kTextFormatText);
    if (TmbcsCompareNoCase(name, ResTextById(kTextPictureName)) == 0) {
        *formatId = CF_METAFILEPICT;
        return kErrOk;
    }
    for (ClipFormatRecord* r = ClipFormatListHead(kind); r != nullptr; r = r->next) {
        bool shown = r->displayTextId != 0 && TmbcsCompareNoCase(name, ResTextById(r->displayTextId)) == 0;
        if (NameEquals(r->name, name) || shown) {
            *formatId = r->formatId;
            return kErrOk;
        }
    }
    return kErrClipFormatUnknown;
}

// Leaves *name as it was when no record has the id, so the caller should set it beforehand.
void ClipFormatName(uint16_t formatId, const char** name, uint16_t kind) {
    for (ClipFormatRecord* r = ClipFormatListHead(kind); r != nullptr; r = r->next) {
        if (r->formatId == formatId) *name = r->name;
    }
}

std::string ClipFormatShownName(const ClipFormatRecord* record) {
    if (record->displayTextId != 0) {
        const char* shown = ResTextById(record->displayTextId);
        if (shown != nullptr && *shown != 0) return shown;
    }
    char inner[128] = {};
    if (record->name != nullptr) TmbcsFromHost(record->name, inner, sizeof inner);
    return inner;
}

// A name that is found overrides formatId; one that is not leaves the caller's id to decide. The
// chart format counts only while a record for it is in the accept list.
bool ClipIsPictureFormat(const char* name, uint16_t formatId) {
    if (name != nullptr) ClipFormatByName(name, &formatId, kClipKindAccept);
    if (formatId == CF_BITMAP || formatId == CF_METAFILEPICT || formatId == CF_DIB) return true;
    uint16_t chart = 0;
    return ClipFormatByName(kChartFormat, &chart, kClipKindAccept) == kErrOk && chart == formatId;
}

// Moves the records named in the setting to the front, in the order named; the rest keep their
// order behind them. With A, B, C after the head, "C, A" gives C, A, B. Only records already
// registered can be moved.
void ClipPriorityLoad() {
    static const char* const kKeys[2] = {"CopyPriority", "PastePriority"};
    for (uint16_t kind = 0; kind < 2; ++kind) {
        char value[512] = {};
        if (IniGetString("Clipboard", kKeys[kind], "", value, sizeof value) == 0) continue;
        ClipFormatRecord* placed = &g.heads[kind];   // the last record placed so far
        const char* p = value;
        while (*p != 0) {
            const char* end = std::strchr(p, ',');
            std::string name = end != nullptr ? std::string(p, end) : std::string(p);
            p = end != nullptr ? end + 1 : p + name.size();
            size_t a = name.find_first_not_of(' ');
            size_t b = name.find_last_not_of(' ');
            if (a == std::string::npos) continue;
            name = name.substr(a, b - a + 1);
            // Searches only behind the last record placed, so a repeated name finds nothing and
            // the head is never moved. Unknown names are passed over.
            for (ClipFormatRecord* r = placed; r->next != nullptr; r = r->next) {
                ClipFormatRecord* found = r->next;
                if (!NameEquals(found->name, name.c_str())) continue;
                // Unlinking comes first: when found directly follows placed, linking it before
                // that would make it point to itself.
                r->next = found->next;
                found->next = placed->next;
                placed->next = found;
                placed = found;
                break;
            }
        }
    }
}

// These ids are 0 until ClipFormatRegister has run with null, and again after ClipFormatsReset.
uint16_t ClipFmtNative() { return g.native; }
uint16_t ClipFmtLinkText() { return g.linkText; }
uint16_t ClipFmtOwnerLink() { return g.ownerLink; }
uint16_t ClipFmtObjectLink() { return g.objectLink; }
uint16_t ClipFmtOleNative() { return g.oleNative; }

// The ids are cleared before HeadsInit, which copies g.native into the heads.
void ClipFormatsReset() {
    g.native = g.linkText = g.ownerLink = g.objectLink = g.oleNative = 0;
    HeadsInit();
}
