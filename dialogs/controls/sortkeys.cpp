// The sort key list: a list box whose items are the keys of a sort, each
// "number<tab>range<tab>direction" in the Windows set, the last item the
// line that adds a new key. Its partners (link words 0-3) are the key
// number field, the key range field and the ascending and descending
// buttons; link words 4 and 5 remember, while a trigger of the page runs,
// which item was current when the list was activated. In the query sort
// (behaviour 0x200) the second partner is a combo box of field names and
// the keys carry no payload.
//
// In the worksheet's sort each key item carries a 14-byte payload {u16
// changed, u16 direction (1 ascending, 0 descending, however the key came
// in), 10-byte range record}; the list keeps it in a
// block of its own whose far address is the item's data word, so that it
// travels with the item when items are inserted, renumbered or deleted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/runtime/runtime.h"
#include "frame/modes/services.h"
#include "model/analysis/sortcmd.h"
#include "platform/user/user.h"

namespace {

constexpr uint32_t kModeWorksheet = 0x100;
constexpr uint16_t kItemBytes = 593;
constexpr uint16_t kRangeBytes = 513;
constexpr uint16_t kNumberBytes = 16;
constexpr uint16_t kDirectionBytes = 64;
constexpr uint16_t kMaxItems = 255;

enum : uint16_t { kPartnerNumber, kPartnerRange, kPartnerAscending, kPartnerDescending, kRemembered, kHeld };
enum : uint16_t { kOpShow = 1, kOpStore = 2, kOpAppend = 3, kOpInsert = 4, kOpDelete = 5 };

constexpr uint16_t kMsgSetText = 12;
constexpr uint16_t kMsgGetPair = 2081;
constexpr uint16_t kMsgReplaceItem = 2154;

bool Worksheet(DlgFar o) { return (DlgRd32(o, kObjBehaviour) & kModeWorksheet) != 0; }
bool QuerySort(DlgFar o) { return (DlgRd32(o, kObjBehaviour) & kSortKeyQueryMode) != 0; }

// Reads a key range: the program's parser when it is there (names, other
// files), else the plain reference reader. False when it names no range.
bool RangeRead(const char* text, RangeRecord* range) {
    if (text == nullptr || text[0] == 0) return false;
    const ModeServices& s = ModeServicesGet();
    if (s.rangeParse != nullptr) return s.rangeParse(text, range) == 0;
    return RangeTextIsValid(text, range);
}

// Payload directions: one form whoever writes them.
constexpr uint16_t kPayloadAscending = 1;
constexpr uint16_t kPayloadDescending = 0;

DlgFar Partner(DlgFar o, uint16_t i) {
    uint16_t at = CtlLinkWord(o, i);
    return at == 0 ? 0 : DlgAt(o, at);
}

void LinkWordSet(DlgFar o, uint16_t i, uint16_t value) {
    uint16_t at = DlgRd16(o, kObjLinks);
    if (at != 0) DlgWr16(DlgAt(o, at), static_cast<uint16_t>(2 * i), value);
}

int16_t ListCall(DlgFar o, uint16_t message, uint16_t w2 = 0, uint32_t l = 0) {
    return DlgSlotCall(kSlotList, o, 0, message, 0, w2, l);
}
int16_t Count(DlgFar o) { return ListCall(o, LB_GETCOUNT); }
int16_t Current(DlgFar o) { return ListCall(o, LB_GETCURSEL); }

// A toolkit block of `size` bytes, zeroed; freed with the holder.
struct Block {
    char* p;
    explicit Block(uint16_t size) : p(static_cast<char*>(MemAllocBlock(size))) {
        if (p != nullptr) std::memset(p, 0, size);
    }
    ~Block() { MemFreeBlock(p); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint32_t Far() const { return MemFarOf(p); }
};

int16_t MemoryFull() {
    ErrReport(kDlgErrMemory);
    return kDlgErrMemory;
}

// ---- payloads ----

uint8_t* PayloadOf(DlgFar o, uint16_t index) {
    // The list's answers are 16 bits: the data word is read from its items.
    DlgListRecord* r = ListRecordOf(o);
    uint32_t data = r != nullptr && index < r->count ? DlgItemsGetData(r->items, index) : 0;
    return data == 0 ? nullptr : static_cast<uint8_t*>(FarPtr(data));
}

int16_t PayloadSet(DlgFar o, uint16_t index, const uint8_t* payload) {
    DlgListRecord* r = ListRecordOf(o);
    if (r == nullptr || index >= r->count) return -1;
    uint8_t* block = PayloadOf(o, index);
    if (block == nullptr) {
        block = static_cast<uint8_t*>(MemAllocBlock(kSortKeyPayload));
        if (block == nullptr) return MemoryFull();
        DlgItemsSetData(r->items, index, MemFarOf(block));
    }
    std::memcpy(block, payload, kSortKeyPayload);
    return 0;
}

void PayloadFree(DlgFar o, uint16_t index) {
    DlgListRecord* r = ListRecordOf(o);
    uint8_t* block = PayloadOf(o, index);
    if (block == nullptr || r == nullptr) return;
    DlgItemsSetData(r->items, index, 0);
    MemFreeBlock(block);
}

void PayloadsFree(DlgFar o) {
    for (int16_t i = 0; i < Count(o); ++i) PayloadFree(o, static_cast<uint16_t>(i));
}

void PayloadMake(uint8_t* out, uint16_t changed, uint16_t direction, const char* rangeText) {
    std::memset(out, 0, kSortKeyPayload);
    std::memcpy(out, &changed, 2);
    std::memcpy(out + 2, &direction, 2);
    // A text loaded from the sheet that does not parse is kept with
    // whatever range the reader left.
    RangeRecord range;
    RangeRead(rangeText, &range);
    RangeRecordWrite(range, out + 4);
}

// Replaces item i's text, keeping its data and the current item.
int16_t ReplaceItem(DlgFar o, uint16_t i, const char* hostText) {
    DlgListRecord* r = ListRecordOf(o);
    if (r == nullptr || i >= r->count) return -1;
    uint32_t data = DlgItemsGetData(r->items, i);
    int16_t current = r->current;
    DlgItemsSetData(r->items, i, 0);
    ListCall(o, LB_DELETESTRING, i);
    Block text(static_cast<uint16_t>(std::strlen(hostText) + 1));
    if (text.p == nullptr) return MemoryFull();
    std::strcpy(text.p, hostText);
    int16_t at = ListCall(o, LB_INSERTSTRING, i, text.Far());
    if (at < 0) return at;
    DlgItemsSetData(r->items, static_cast<uint16_t>(at), data);
    ListCall(o, LB_SETCURSEL, static_cast<uint16_t>(current));
    return 0;
}

// ---- the key operations ----

int16_t Show(DlgFar o) {
    Block number(kNumberBytes), range(kRangeBytes);
    if (number.p == nullptr || range.p == nullptr) return MemoryFull();
    int16_t c = Current(o);
    if (c < 0) return 0;
    int descending = 0;
    if (int16_t e = SortKeyItemParse(o, static_cast<uint16_t>(c), number.p, range.p, &descending)) return e;
    // Keys 1 and 2 are the primary and secondary keys; after them the
    // extra keys count from 1 again.
    if (Worksheet(o) && c > 1) std::snprintf(number.p, kNumberBytes, "%d", c - 1);
    if (DlgFar p = Partner(o, kPartnerNumber)) DlgSend(p, 0, kMsgSetText, 0, 0, number.Far());
    if (QuerySort(o)) {
        // The field is chosen in the combo box by its name.
        if (DlgFar p = Partner(o, kPartnerRange)) {
            Block field(kRangeBytes);
            if (field.p == nullptr) return MemoryFull();
            TmbcsFromHost(range.p, field.p, kRangeBytes);
            const int16_t at = DlgSend(p, 0, CB_FINDSTRING, 0, 0xFFFF, field.Far());
            DlgSend(p, 0, CB_SETCURSEL, 0, static_cast<uint16_t>(at), 0);
            DlgSend(p, 0, kDlgMsgMadeCurrent, 0, 0, 0);
        }
    } else if (DlgFar p = Partner(o, kPartnerRange)) {
        DlgSend(p, 0, kMsgSetText, 0, 0, range.Far());
    }
    if (DlgFar p = Partner(o, descending != 0 ? kPartnerDescending : kPartnerAscending)) {
        DlgSend(p, 0, kDlgMsgSetValue, 0, 1, 0);
    }
    return 0;
}

int16_t Store(DlgFar o, bool insert) {
    Block range(kRangeBytes), item(kItemBytes), pair(kTextPairSize);
    if (range.p == nullptr || item.p == nullptr || pair.p == nullptr) return MemoryFull();
    int16_t c = Current(o);
    if (c < 0) return 0;
    DlgFar down = Partner(o, kPartnerDescending);
    bool descending = down != 0 && DlgSend(down, 0, kDlgMsgGetValue, 0, 0, 0) != 0;
    uint16_t direction = descending ? kSortKeyDescendingText : kSortKeyAscendingText;
    if (QuerySort(o)) {
        // The field's name is the combo box's current item.
        if (DlgFar p = Partner(o, kPartnerRange)) {
            const int16_t at = DlgSend(p, 0, CB_GETCURSEL, 0, 0, 0);
            Block host(kRangeBytes);
            if (host.p == nullptr) return MemoryFull();
            if (at >= 0) DlgSend(p, 0, CB_GETLBTEXT, 0, static_cast<uint16_t>(at), host.Far());
            TmbcsFromHost(host.p, range.p, kRangeBytes);
        }
    } else if (DlgFar p = Partner(o, kPartnerRange)) {
        // The range field's internal-set text, at most 512 bytes.
        uint32_t text = range.Far();
        uint16_t size = kRangeBytes - 1;
        std::memcpy(pair.p + 6, &text, 4);
        std::memcpy(pair.p + 10, &size, 2);
        uint32_t far = pair.Far();
        DlgSend(p, 0, kMsgGetPair, HIWORD(far), LOWORD(far), 0);
    }
    // A key whose range names no range is refused: sorting by it could
    // only sort by whatever the reader made of it.
    RangeRecord read;
    if (Worksheet(o) && !RangeRead(range.p, &read)) return kSortKeyBadRange;
    int16_t e = SortKeyItemBuild(static_cast<uint16_t>(c), range.p, direction, item.p);
    if (e != 0) return e;
    if (insert) {
        int16_t at = ListCall(o, LB_INSERTSTRING, static_cast<uint16_t>(c), item.Far());
        if (at < 0) return at;
        ListCall(o, LB_SETCURSEL, static_cast<uint16_t>(c));
    } else if ((e = ReplaceItem(o, static_cast<uint16_t>(c), item.p)) != 0) {
        return e;
    }
    if (!Worksheet(o)) return 0;
    uint8_t payload[kSortKeyPayload];
    PayloadMake(payload, 1, descending ? kPayloadDescending : kPayloadAscending, range.p);
    return PayloadSet(o, static_cast<uint16_t>(c), payload);
}

// The numbers of the items after the current one, one up or down; each
// key keeps its payload and counts as changed.
int16_t Renumber(DlgFar o, bool up) {
    int16_t count = Count(o);
    Block text(kItemBytes);
    if (text.p == nullptr) return MemoryFull();
    for (int16_t i = static_cast<int16_t>(Current(o) + 1); i < count; ++i) {
        if (ListCall(o, LB_GETTEXT, static_cast<uint16_t>(i), text.Far()) < 0) continue;
        if (i != count - 1) {
            if (uint8_t* payload = PayloadOf(o, static_cast<uint16_t>(i))) {
                uint16_t changed = 1;
                std::memcpy(payload, &changed, 2);
            }
        }
        char* tab = std::strchr(text.p, '\t');
        // Key numbers are 16-bit: 255 keys and the new-key line count on
        // past 255.
        const auto n = static_cast<uint16_t>(std::strtol(text.p, nullptr, 10) + (up ? 1 : -1));
        std::string renumbered = std::to_string(n) + (tab != nullptr ? tab : "");
        if (int16_t e = ReplaceItem(o, static_cast<uint16_t>(i), renumbered.c_str())) return e;
    }
    return 0;
}

int16_t AppendNew(DlgFar o) {
    int16_t n = Count(o);
    if (n >= kMaxItems) return static_cast<int16_t>(kMaxItems);
    Block item(kItemBytes), word(kDirectionBytes);
    if (item.p == nullptr || word.p == nullptr) return MemoryFull();
    TmbcsToHost(ResTextById(kSortKeyNewLineText), word.p, kDirectionBytes);
    std::snprintf(item.p, kItemBytes, "%d\t%s", n + 1, word.p);
    int16_t at = ListCall(o, LB_ADDSTRING, 0, item.Far());
    return at < 0 ? at : 0;
}

int16_t Delete(DlgFar o) {
    int16_t c = Current(o);
    if (c < 0) return 0;
    if (int16_t e = Renumber(o, false)) return e;
    PayloadFree(o, static_cast<uint16_t>(c));
    ListCall(o, LB_DELETESTRING, static_cast<uint16_t>(c));
    return 0;
}

SortKeyServices g_services;

int16_t Query(DlgFar o, bool select, bool useRemembered) {
    int16_t count = Count(o);
    if (select) {
        // A macro paused on the sort key command names the key it is at.
        int32_t k = count - 1;
        if (g_services.pausedCommand != nullptr && g_services.pausedCommand() == kSortKeyCommand &&
            g_services.propertyNumber != nullptr) {
            int32_t named = -1;
            if (g_services.propertyNumber(kSortKeyPausedProperty, kSortKeyPausedCategory, &named) == 0 && named >= 0 &&
                named < count) {
                k = named;
            }
        }
        return ListCall(o, LB_SETCURSEL, static_cast<uint16_t>(k));
    }
    int16_t index = useRemembered && CtlLinkWord(o, kHeld) != 0 ? static_cast<int16_t>(CtlLinkWord(o, kRemembered))
                                                                  : Current(o);
    if (count - index != 1) return 0;
    LinkWordSet(o, kHeld, 0);
    return 1;
}

// The keys the sheet keeps, into the payloads of the items that show them.
int16_t LoadPayloads(DlgFar o) {
    Block text(kItemBytes);
    if (text.p == nullptr) return MemoryFull();
    int16_t count = Count(o);
    for (int16_t i = 1; i < count; ++i) {
        RangeRecord key;
        char order = 0;
        if (!SortGetKey(i, &key, &order)) break;
        if (ListCall(o, LB_GETTEXT, static_cast<uint16_t>(i - 1), text.Far()) < 0) continue;
        // The range column: from after the first tab to the next.
        std::string item = text.p;
        size_t from = item.find('\t');
        std::string column = from == std::string::npos ? item : item.substr(from + 1);
        column = column.substr(0, column.find('\t'));
        char internal[kRangeBytes] = {};
        TmbcsFromHost(column.c_str(), internal, sizeof internal);
        uint8_t payload[kSortKeyPayload];
        uint16_t direction = order == SortAscendingLetter() ? kPayloadAscending : kPayloadDescending;
        PayloadMake(payload, 0, direction, internal);
        if (int16_t e = PayloadSet(o, static_cast<uint16_t>(i - 1), payload)) return e;
    }
    return 0;
}

// The key list's tab stops, in dialog units.
void TabStops(DlgFar o) {
    HWND w = static_cast<HWND>(DlgRd16(o, kObjWindow));
    if (w == 0) return;
    int stops[8] = {16, 76, 80, 84, 88, 92, 96, 100};
    SendMessage(w, LB_SETTABSTOPS, 8, reinterpret_cast<LPARAM>(stops));
}

int16_t Operation(DlgFar o, uint16_t op) {
    switch (op) {
        case kOpShow:
            return Show(o);
        case kOpStore:
            if (!Worksheet(o)) LinkWordSet(o, kHeld, 0);
            // A key is stored from its fields unless the list itself has
            // the focus (the user is choosing another key).
            if (GetFocus() != static_cast<HWND>(DlgRd16(o, kObjWindow))) return Store(o, false);
            return 0;
        case kOpAppend:
            return AppendNew(o);
        case kOpInsert: {
            // A full list takes no key: the answer says so, as appending does.
            if (Count(o) >= kMaxItems) return static_cast<int16_t>(kMaxItems);
            int16_t e = Store(o, true);
            return e == 0 && Worksheet(o) ? Renumber(o, true) : e;
        }
        case kOpDelete:
            return Delete(o);
        default:
            return 0;
    }
}

}  // namespace

int16_t SortKeyItemBuild(uint16_t index, const char* rangeText, uint16_t direction, char* out) {
    char range[kRangeBytes] = {};
    char word[kDirectionBytes] = {};
    TmbcsToHost(rangeText != nullptr ? rangeText : "", range, sizeof range);
    TmbcsToHost(ResTextById(direction), word, sizeof word);
    std::snprintf(out, kItemBytes, "%u\t%s\t%s", index + 1u, range, word);
    return 0;
}

void SortKeyItemSplit(const char* item, char* number, char* range, int* direction) {
    // Number, range and direction, split at tabs; a tab that would end an
    // empty field is skipped.
    std::string fields[3];
    int f = 0;
    for (const char* p = item; *p != 0 && f < 3; ++p) {
        if (*p == '\t') {
            if (!fields[f].empty()) ++f;
            continue;
        }
        fields[f] += *p;
    }
    std::snprintf(number, kNumberBytes, "%s", fields[0].c_str());
    std::snprintf(range, kRangeBytes, "%s", fields[1].c_str());
    char down[kDirectionBytes] = {};
    TmbcsToHost(ResTextById(kSortKeyDescendingText), down, sizeof down);
    *direction = fields[2].empty() ? -1 : fields[2] == down ? 1 : 0;
}

int16_t SortKeyItemParse(DlgFar list, uint16_t index, char* number, char* range, int* descending) {
    Block item(kItemBytes);
    if (item.p == nullptr) return MemoryFull();
    if (ListCall(list, LB_GETTEXT, index, item.Far()) < 0) return -1;
    int direction = 0;
    SortKeyItemSplit(item.p, number, range, &direction);
    *descending = direction == 1 ? 1 : 0;
    return 0;
}

void SortKeyServicesSet(const SortKeyServices& services) { g_services = services; }
const SortKeyServices& SortKeyServicesGet() { return g_services; }

int16_t SortKeyListProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgCreated:
            LinkWordSet(o, kRemembered, 0xFFFF);
            LinkWordSet(o, kHeld, 0);
            return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
        case kDlgMsgBind: {
            int16_t r = DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
            TabStops(o);
            if (Worksheet(o)) {
                if (int16_t e = LoadPayloads(o)) return e;
            }
            return r;
        }
        case kDlgMsgNotify: {
            int16_t r = DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
            if (w2 == kDlgNotifyActivated && DlgRd8(DlgPageOf(o), kPageTriggerCount) != 0) {
                LinkWordSet(o, kHeld, 1);
                LinkWordSet(o, kRemembered, static_cast<uint16_t>(Current(o)));
            }
            return r;
        }
        case kSortKeyOperation: {
            if (w1 != 0) return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
            int16_t e = Operation(o, w2);
            if (e < 0 || e == kSortKeyBadRange) ErrReport(e);
            // The list's window shows the keys as they are now.
            if (e == 0 && w2 != kOpShow) DlgSlotCall(kSlotList, o, window, kDlgMsgRefresh, 0, 0, 0);
            return e;
        }
        case kSortKeyQuery:
            return Query(o, w1 != 0 || w2 != 0, l != 0);
        case kSortKeyPayloadGet: {
            const uint8_t* payload = PayloadOf(o, w2);
            auto* out = static_cast<uint8_t*>(FarPtr(l));
            if (payload == nullptr || out == nullptr) return -1;
            std::memcpy(out, payload, kSortKeyPayload);
            return 0;
        }
        case kSortKeyPayloadSet: {
            auto* in = static_cast<const uint8_t*>(FarPtr(l));
            return in == nullptr ? -1 : PayloadSet(o, w2, in);
        }
        case LB_DELETESTRING:
            PayloadFree(o, w2);
            return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
        case LB_RESETCONTENT:
        case kDlgMsgClosed:
            PayloadsFree(o);
            return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
        default:
            return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
    }
}
