// The dialog value loader: a page's control bindings read through the
// property layer and written into the controls.
#include "commands/props/values.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/macro/pausedargs.h"
#include "commands/props/props.h"
#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "display/props/props.h"
#include "frame/frame.h"
#include "frame/menus/recent.h"
#include "frame/statusbar/statusbar.h"
#include "platform/win.h"

namespace {

constexpr uint16_t kWorkBytes = 3072;

// Entry fields.
enum : uint16_t {
    kEntryObject = 0,
    kEntryOption = 2,
    kEntryType = 3,
    kEntrySelector = 4,
    kEntryProperty = 6,
    kEntryListBlock = 10,
};

enum : uint8_t {
    kKindReadOnly = 0,
    kKindChoice = 1,
    kKindText = 2,
    kKindList = 3,
    kKindWord = 4,
    kKindComboList = 5,
    kKindRecord = 6,
};
constexpr uint8_t kTypeDisable = 0x10;
constexpr uint8_t kGroupProperties = 0;
constexpr uint8_t kGroupProgram = 2;
// The format layer: the key is a format property request, property word
// high, selector word low.
constexpr uint8_t kGroupFormat = 4;
constexpr uint8_t kGroupNone = 6;
constexpr uint8_t kGroupQuery = 7;

// The program's own values (group 2): the key's selector word says what is
// shown, its property word which fixed text or list (a string number of
// the resource library, or a list number).
enum : uint16_t {
    kProgramFixed = 0,
    kProgramRecentFiles = 1,
    kProgramStatusBar = 2,
    kProgramControlPanel = 3,
};
// A text entry with this option shows the current error's message.
constexpr uint8_t kOptionErrorText = 8;
// The query library's keys the property layer answers as words while a
// macro waits on a command's dialog.
constexpr uint16_t kQueryWordKey = 0x11;

// The fixed choice lists: resource-library strings, or numbers counted up.
struct FixedList {
    uint16_t number;
    uint16_t count;
    uint16_t firstString;   // 0: the items are the numbers 0 .. count - 1
};
constexpr FixedList kFixedLists[] = {
    {40, 16, 0},   // decimal places, 0 to 15
};

// A list control keeps its list request in the entry while the page is
// open: the request and its three texts.
struct ListBlock {
    PropListRequest request;
    bool property = false;   // the request holds a property list to end
    char current[kPropListText] = {};
    char name[kPropListText] = {};
    char second[kPropListText] = {};
};

void ListBlockFree(DlgFar entry) {
    FARADDR far = DlgRd32(entry, kEntryListBlock);
    if (far == 0) return;
    DlgWr32(entry, kEntryListBlock, 0);
    auto* block = static_cast<ListBlock*>(MemNearOf(far));
    if (block == nullptr) return;
    if (block->property) PropListRequestEnd(&block->request);
    block->~ListBlock();
    MemFreeBlock(block);
}

ListBlock* ListBlockNew(DlgFar entry) {
    ListBlockFree(entry);
    void* memory = MemAllocBlock(sizeof(ListBlock));
    if (memory == nullptr) return nullptr;
    auto* block = new (memory) ListBlock;
    DlgWr32(entry, kEntryListBlock, MemFarOf(block));
    return block;
}

constexpr uint8_t kOptionRadio = 0x80;
constexpr uint8_t kOptionMask = 0x40;

// Messages the controls take.
constexpr uint16_t kMsgStale = 2091;
constexpr uint16_t kMsgSetPair = 2080;

// A control given a range the program proposes is marked; the first
// flag-word bit also keeps a control out of a later load.
constexpr uint32_t kFlagMarked = 0x1;
constexpr uint32_t kBehaviourEnterAfterRange = 0x1;
constexpr uint8_t kPageFlagNoEnter = 0x02;

constexpr uint16_t kStatusGrowing = 0x0200;
constexpr size_t kNameBytes1294 = 38;

struct Entry {
    DlgFar at;
    DlgFar control;
    uint8_t option;
    uint8_t kind;
    uint8_t group;
    uint16_t selector;
    uint16_t property;
    bool disable;
};

Entry EntryAt(DlgFar page, uint16_t i) {
    Entry e{};
    e.at = DlgAt(page, static_cast<uint16_t>(DlgRd16(page, kPageBindings) + i * kBindingSize));
    e.control = DlgAt(page, DlgRd16(e.at, kEntryObject));
    e.option = DlgRd8(e.at, kEntryOption);
    uint8_t type = DlgRd8(e.at, kEntryType);
    e.kind = type & 0x0F;
    e.disable = (type & kTypeDisable) != 0;
    e.group = static_cast<uint8_t>(type >> 5);
    e.selector = DlgRd16(e.at, kEntrySelector);
    e.property = DlgRd16(e.at, kEntryProperty);
    return e;
}

bool SameGroup(const Entry& a, const Entry& b) {
    return (a.option & kOptionRadio) != 0 && (b.option & kOptionRadio) != 0 && a.selector == b.selector &&
           a.property == b.property && a.group == b.group;
}

// Pages open over worksheet windows: the worksheet's context.
constexpr int16_t kContextWorksheet = 0;

bool RangeKind(uint16_t selector) {
    uint16_t category = PropCategoryOf(selector);
    return category == kPropRange || category >= kPropRangeList;
}

// Choice values of the format layer's keys come in another order than the
// dialogs show them.
uint16_t FormatLayerChoice(const Entry& e, uint16_t value) {
    struct Key {
        uint16_t property;
        uint16_t selector;
    };
    static const Key kKeys[] = {{769, 0x660E}, {770, 0x660F}, {771, 0x6610}, {772, 0x6611}, {773, 0x6613},
                                {617, 0x5800}, {897, 0x6800}, {898, 0x6800}, {899, 0x6800}};
    static const uint16_t kMap[8] = {0, 4, 3, 5, 2, 7, 6, 1};
    for (const Key& k : kKeys) {
        if (k.property == PropNumber(e.property) && k.selector == e.selector) return value < 8 ? kMap[value] : 0;
    }
    return value;
}

// --- pages ---
// The search scope is one word of three (0 labels, 1 formulas, 2 both);
// the find page shows it as two check boxes, each bound as one bit of it.
constexpr uint16_t kPropSearchScope = 814;
uint16_t SearchScopeBits(const Entry& e, uint16_t value) {
    if (PropNumber(e.property) != kPropSearchScope) return value;
    return value == 0 ? 0x1 : value == 1 ? 0x2 : 0x3;
}
// --- end pages ---

// The controls take the internal-set text of a work block in a pair
// {0, 0, text, length}, kept at the block's end.
void SendTextPair(DlgFar control, char* work) {
    uint8_t* pair = reinterpret_cast<uint8_t*>(work + kWorkBytes - 16);
    std::memset(pair, 0, 12);
    work[kWorkBytes - 17] = 0;
    uint32_t text = MemFarOf(work);
    auto length = static_cast<uint16_t>(std::strlen(work));
    std::memcpy(pair + 6, &text, 4);
    std::memcpy(pair + 10, &length, 2);
    uint32_t far = MemFarOf(pair);
    DlgSend(control, 0, kMsgSetPair, HIWORD(far), LOWORD(far), 0);
}

// A list item into the Windows set. Items of several columns are split at
// tabs, which the internal set does not carry as characters: each column
// is converted on its own.
void ItemToHost(const char* item, char* host) {
    char column[kPropListText];
    size_t at = 0;
    host[0] = 0;
    for (const char* p = item;;) {
        const char* tab = std::strchr(p, '\t');
        size_t n = tab != nullptr ? static_cast<size_t>(tab - p) : std::strlen(p);
        if (n >= sizeof column) n = sizeof column - 1;
        std::memcpy(column, p, n);
        column[n] = 0;
        TmbcsToHost(column, host + at, static_cast<uint16_t>(kPropListText - at));
        at += std::strlen(host + at);
        if (tab == nullptr || at + 1 >= kPropListText) break;
        host[at++] = '\t';
        host[at] = 0;
        p = tab + 1;
    }
}

class Loader {
public:
    Loader(DlgFar page, char* work) : page_(page), work_(work) {}

    // Entry i and, for a radio group, the members that follow it; *next is
    // the entry after the group.
    ErrCode Load(uint16_t i, uint16_t count, uint16_t* next, uint16_t* key) {
        Entry e = EntryAt(page_, i);
        uint16_t end = i + 1;
        while (end < count && SameGroup(e, EntryAt(page_, end))) ++end;
        *next = end;
        if (e.group == kGroupNone || (DlgRd32(e.control, kObjFlagWord) & kFlagMarked) != 0) return kErrOk;
        if (e.disable) {
            DlgSend(e.control, 0, kMsgStale, 0, 0, 0);
            return kErrOk;
        }
        if (e.group == kGroupProgram) return LoadProgram(e, i, end);
        if (e.group == kGroupFormat) return LoadFormat(e, i, end);
        if (e.group == kGroupQuery && MacroPausedCommand() != 0) {
            // A macro waiting on a command's dialog answers for the query
            // library through the property layer.
            if ((e.property & 0x7F) != kQueryWordKey) e.kind = kKindText;
        } else if (e.group != kGroupProperties) {
            // The printing lists and the query library give their values
            // once their subsystems exist: the controls stay as the page has
            // them.
            return kErrOk;
        }
        if (e.kind == kKindList || e.kind == kKindComboList) return LoadList(e);
        uint16_t status = e.kind == kKindText ? kStatusGrowing : 0;
        std::memset(work_, 0, kWorkBytes);
        ErrCode r = PropAccess(e.property, e.selector, work_, kWorkBytes, &status, kContextWorksheet);
        if (r == kErrCannotLoad) return kErrOk;
        if (r != kErrOk) return r;
        if (status == kPropStatusUnknown) return kErrOk;
        if (e.kind == kKindText && RangeKind(e.selector) && status == kPropStatusDelivered) {
            SetText(e.control);
            MarkRange(e.control, key);
            return kErrOk;
        }
        Write(e, i, end);
        return kErrOk;
    }

private:
    // The value in the work block into the entry's control, as its kind
    // says.
    void Write(const Entry& e, uint16_t i, uint16_t end) {
        switch (e.kind) {
            case kKindText:
                SetText(e.control);
                return;
            case kKindChoice:
                SetChoice(e, i, end, Word());
                return;
            case kKindWord:
            case kKindRecord:
                DlgSend(e.control, 0, LB_SETCURSEL, 0, FormatLayerChoice(e, Word()), 0);
                return;
            default:
                return;   // read only: read, never written
        }
    }

    // Fixed texts are strings of the library the page came from.
    HINSTANCE StringModule() const {
        auto module = static_cast<HINSTANCE>(DlgRd16(page_, kPageModule));
        return module != 0 ? module : DlgResourceLibrary();
    }

    void PutWord(uint16_t value) {
        std::memset(work_, 0, kWorkBytes);
        work_[0] = static_cast<char>(value & 0xFF);
        work_[1] = static_cast<char>(value >> 8);
    }

    // The program's own values: a fixed text, the recent-files count, the
    // current error's message, a fixed list, the status bar and control
    // panel shown. What the program does not have leaves its control.
    ErrCode LoadProgram(const Entry& e, uint16_t i, uint16_t end) {
        if (e.kind == kKindList || e.kind == kKindComboList) return LoadFixedList(e);
        std::memset(work_, 0, kWorkBytes);
        if (e.kind == kKindText) {
            if ((e.option & 0x7F) == kOptionErrorText) {
                std::snprintf(work_, kWorkBytes - 32, "%s", ErrMessageText().c_str());
            } else if (e.selector == kProgramRecentFiles) {
                std::snprintf(work_, kWorkBytes, "%d", RecentFilesCount());
            } else if (e.selector == kProgramFixed) {
                char host[kPropListText] = {};
                if (LoadString(StringModule(), e.property, host, sizeof host) <= 0) return kErrOk;
                TmbcsFromHost(host, work_, static_cast<uint16_t>(kWorkBytes - 32));
            } else {
                return kErrOk;
            }
            Write(e, i, end);
            return kErrOk;
        }
        switch (e.selector) {
            case kProgramStatusBar: PutWord(StatusBarIsOn() ? 1 : 0); break;
            case kProgramControlPanel: PutWord(ControlPanelShown() != 0 ? 1 : 0); break;
            case kProgramRecentFiles: PutWord(static_cast<uint16_t>(RecentFilesCount())); break;
            default: return kErrOk;
        }
        Write(e, i, end);
        return kErrOk;
    }

    // A format property: texts as they are, numbers as their digits in a
    // text field; a mixed answer (-1) leaves a text field empty.
    ErrCode LoadFormat(const Entry& e, uint16_t i, uint16_t end) {
        // A code the layer does not answer writes nothing: the control
        // stays as the page has it.
        constexpr uint8_t kUnwritten = 0xA5;
        std::memset(work_, 0, kWorkBytes);
        work_[0] = work_[1] = static_cast<char>(kUnwritten);
        const uint32_t request = static_cast<uint32_t>(e.property) << 16 | e.selector;
        ErrCode r = FmtPropertyAccess(request, work_, kWorkBytes - 32, 0);
        if (r != kErrOk) return r == kErrFontNotSet ? kErrOk : r;
        if (static_cast<uint8_t>(work_[0]) == kUnwritten && static_cast<uint8_t>(work_[1]) == kUnwritten) return kErrOk;
        if (e.kind == kKindText && !FormatCodeIsText(FmtRequestCode(request))) {
            auto value = static_cast<int16_t>(Word());
            std::memset(work_, 0, kWorkBytes);
            if (value != -1) std::snprintf(work_, kWorkBytes, "%d", value);
        }
        Write(e, i, end);
        return kErrOk;
    }

    static bool FormatCodeIsText(uint16_t code) {
        return code == 65 || code == 66 || code == 67 || code == 68 || (code >= 80 && code <= 95) ||
               (code >= 135 && code <= 150) || code == 129 || code == 130 || (code >= 161 && code <= 164) ||
               (code >= 321 && code <= 324) || (code >= 1473 && code <= 1475);
    }

    ErrCode LoadFixedList(const Entry& e) {
        const FixedList* list = nullptr;
        for (const FixedList& l : kFixedLists) {
            if (e.selector == kProgramFixed && l.number == e.property) list = &l;
        }
        if (list == nullptr) return kErrOk;
        bool combo = e.kind == kKindComboList;
        DlgSend(e.control, 0, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0, 0);
        for (uint16_t n = 0; n < list->count; ++n) {
            if (list->firstString != 0) {
                if (LoadString(StringModule(), static_cast<UINT>(list->firstString + n), work_, kPropListText) <= 0)
                    work_[0] = 0;
            } else {
                std::snprintf(work_, kPropListText, "%u", n);
            }
            if (DlgSend(e.control, 0, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, 0, MemFarOf(work_)) < 0)
                return kErrMemFull;
        }
        return kErrOk;
    }

    uint16_t Word() const {
        return static_cast<uint16_t>(static_cast<uint8_t>(work_[0]) | static_cast<uint8_t>(work_[1]) << 8);
    }

    void SetText(DlgFar control) { SendTextPair(control, work_); }

    void SetChoice(const Entry& first, uint16_t from, uint16_t to, uint16_t value) {
        value = FormatLayerChoice(first, value);
        value = SearchScopeBits(first, value);   // --- pages ---
        for (uint16_t i = from; i < to; ++i) {
            Entry m = EntryAt(page_, i);
            uint16_t on = 0;
            if ((m.option & kOptionRadio) != 0) {
                on = (m.option & 0x7F) == value ? 1 : 0;
            } else if ((m.option & kOptionMask) != 0) {
                on = (m.option & value & 0x3F) != 0 ? 1 : 0;
            } else {
                on = value;
            }
            DlgSend(m.control, 0, kDlgMsgSetValue, 0, on, 0);
        }
    }

    // A range the program proposes: the control is marked, and when it is
    // the page's current control the page starts by stepping on from it, or
    // by Enter where the control asks for that.
    void MarkRange(DlgFar control, uint16_t* key) {
        DlgWr32(control, kObjFlagWord, DlgRd32(control, kObjFlagWord) | kFlagMarked);
        if (FarOffset(control) != DlgRd16(page_, kPageFocus)) return;
        *key = static_cast<uint16_t>((DlgRd32(control, kObjBehaviour) & kBehaviourEnterAfterRange) != 0 ? kKeyEnter : kKeyTab);
    }

    // The property layer's list into the control. The request stays in
    // the entry's list block until the page closes.
    ErrCode LoadList(const Entry& e) {
        bool combo = e.kind == kKindComboList;
        ListBlock* block = ListBlockNew(e.at);
        if (block == nullptr) return kErrMemFull;
        PropListRequest& request = block->request;
        request.current = block->current;
        request.name = block->name;
        request.nameSize = PropNumber(e.property) == 1294 ? kNameBytes1294 : kPropListText;
        request.second = block->second;
        block->property = true;
        uint16_t status = kPropListStart;
        auto* buffer = reinterpret_cast<char*>(&request);
        ErrCode r = PropAccess(e.property, e.selector, buffer, sizeof request, &status, kContextWorksheet);
        if (r != kErrOk || status == kPropStatusUnknown) {
            ListBlockFree(e.at);
            return r == kErrCannotLoad ? kErrOk : r;
        }
        DlgSend(e.control, 0, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0, 0);
        char* host = work_;
        for (uint16_t i = 0; i < request.count && r == kErrOk; ++i) {
            request.item = i;
            status = 0;
            r = PropAccess(e.property, e.selector, buffer, sizeof request, &status, kContextWorksheet);
            if (r != kErrOk) break;
            ItemToHost(request.current, host);
            if (DlgSend(e.control, 0, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, 0, MemFarOf(host)) < 0) r = kErrMemFull;
        }
        return r;
    }

    DlgFar page_;
    char* work_;
};

ErrCode LoadEntries(DlgFar page, uint16_t from, uint16_t to, uint16_t* key) {
    uint16_t count = DlgRd16(page, kPageBindingCount);
    if (to > count) to = count;
    char* work = static_cast<char*>(MemAllocBlock(kWorkBytes));
    if (work == nullptr) {
        ErrReport(kErrMemFull);
        return kErrMemFull;
    }
    Loader loader(page, work);
    ErrCode r = kErrOk;
    for (uint16_t i = from; i < to && r == kErrOk;) {
        uint16_t next = i + 1;
        r = loader.Load(i, count, &next, key);
        i = next;
    }
    MemFreeBlock(work);
    if (r != kErrOk) ErrReport(r);
    return r;
}

}  // namespace

ErrCode DlgValuesLoad(DlgFar page, uint16_t* key) {
    uint16_t start = 0;
    if (page == 0) return kErrOk;
    // Lists of an earlier opening that was never closed go first.
    DlgValuesFree(page);
    ErrCode r = LoadEntries(page, 0, DlgRd16(page, kPageBindingCount), &start);
    if (r != kErrOk) return r;
    const DlgHooks& h = DlgHooksGet();
    if (h.macroPausedPlain != nullptr && h.macroPausedPlain() != 0 &&
        (DlgRd8(page, kPageFlags) & kPageFlagNoEnter) == 0) {
        // A macro's arguments reach a dialog only through the page's
        // bindings. Confirming a page that has none would carry out the
        // command on what the page shows (the pointer's row, an empty
        // name) instead of what the macro asked for: the command is
        // refused instead.
        if (DlgRd16(page, kPageBindingCount) == 0 && MacroPausedCommand() != 0 && MacroPausedArgPresent(1)) {
            ErrSetCurrent(kErrMacroUnknownCommand, nullptr);
            return kErrMacroUnknownCommand;
        }
        start = static_cast<uint16_t>(kKeyEnter);
    }
    if (key != nullptr) *key = start;
    return kErrOk;
}

void DlgValuesFree(DlgFar page) {
    if (page == 0) return;
    uint16_t count = DlgRd16(page, kPageBindingCount);
    for (uint16_t i = 0; i < count; ++i) ListBlockFree(EntryAt(page, i).at);
}

ErrCode DlgListRefill(DlgFar control) {
    if (control == 0) return kErrOk;
    DlgFar page = DlgPageOf(control);
    uint16_t count = DlgRd16(page, kPageBindingCount);
    for (uint16_t i = 0; i < count; ++i) {
        if (EntryAt(page, i).control == control) {
            uint16_t key = 0;
            // A control reloaded on its own takes its value again.
            DlgWr32(control, kObjFlagWord, DlgRd32(control, kObjFlagWord) & ~kFlagMarked);
            return LoadEntries(page, i, static_cast<uint16_t>(i + 1), &key);
        }
    }
    return kErrOk;
}

void ListBindingRefill(uint32_t page, uint8_t n) {
    if (page == 0 || n >= DlgRd16(page, kPageBindingCount)) return;
    DlgListRefill(EntryAt(page, n).control);
}

namespace {

// Lists whose chosen object comes from another list of their page: they
// are stale once that list's choice moves.
bool TakesLinkedChoice(const Entry& e) {
    uint16_t n = PropNumber(e.property);
    return (e.kind == kKindList || e.kind == kKindComboList) && e.group == kGroupProperties &&
           (n == 1306 || n == 1308 || n == 1318);
}

void LinkedListsReload(DlgFar page, DlgFar chosen) {
    uint16_t count = DlgRd16(page, kPageBindingCount);
    for (uint16_t i = 0; i < count; ++i) {
        Entry e = EntryAt(page, i);
        if (e.control == chosen || !TakesLinkedChoice(e)) continue;
        DlgSend(e.control, 0, e.kind == kKindComboList ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0, 0);
        DlgListRefill(e.control);
    }
}

// The list block of a control's list entry, nullptr when none; *entry
// receives the entry.
ListBlock* ListEntryBlock(DlgFar control, Entry* entry) {
    DlgFar page = control != 0 ? DlgPageOf(control) : 0;
    if (page == 0) return nullptr;
    uint16_t count = DlgRd16(page, kPageBindingCount);
    for (uint16_t i = 0; i < count; ++i) {
        Entry e = EntryAt(page, i);
        if (e.control != control || (e.kind != kKindList && e.kind != kKindComboList)) continue;
        *entry = e;
        auto* block = static_cast<ListBlock*>(MemNearOf(DlgRd32(e.at, kEntryListBlock)));
        // Only a property list keeps a request to read from.
        return block != nullptr && block->property ? block : nullptr;
    }
    return nullptr;
}

}  // namespace

PropListRequest* DlgListRequestOf(DlgFar control) {
    Entry e{};
    ListBlock* block = ListEntryBlock(control, &e);
    return block != nullptr ? &block->request : nullptr;
}

void DlgBoundTextSet(DlgFar control, const char* text) {
    if (control == 0 || text == nullptr) return;
    char* work = static_cast<char*>(MemAllocBlock(kWorkBytes));
    if (work == nullptr) return;
    std::memset(work, 0, kWorkBytes);
    std::snprintf(work, kWorkBytes - 32, "%s", text);
    SendTextPair(control, work);
    MemFreeBlock(work);
}

int DlgListItemFind(DlgFar control, const char* text) {
    Entry e{};
    ListBlock* block = ListEntryBlock(control, &e);
    if (block == nullptr || block->request.list == nullptr || text == nullptr) return -1;
    const std::vector<std::string>& items = *block->request.list;
    for (size_t i = 0; i < items.size(); ++i) {
        if (TmbcsCompareNoCase(items[i].c_str(), text) == 0) return static_cast<int>(i);
    }
    return -1;
}

int16_t DlgListValueSet(DlgFar control, uint16_t item, uint32_t key, PropListRequest** request, uint16_t* status) {
    if (request != nullptr) *request = nullptr;
    uint16_t in = status != nullptr ? *status : 0;
    Entry e{};
    ListBlock* block = ListEntryBlock(control, &e);
    if (block == nullptr) return -1;
    if (request != nullptr) *request = &block->request;
    if (block->request.count == 0) {
        if (status != nullptr) *status = kPropListEmpty;
        return 0;
    }
    // An item past the list's end would read nothing the caller could tell
    // from the last one.
    if (item >= block->request.count) return -1;
    block->request.item = item;
    uint16_t property = key != 0 ? HIWORD(key) : e.property;
    uint16_t selector = key != 0 ? LOWORD(key) : e.selector;
    uint16_t out = static_cast<uint16_t>(in & ~kListValueLinked);
    ErrCode r = PropAccess(property, selector, reinterpret_cast<char*>(&block->request), sizeof block->request, &out,
                           kContextWorksheet);
    if (status != nullptr) *status = out;
    if (r != kErrOk) return -1;
    if ((in & kListValueLinked) != 0) LinkedListsReload(DlgPageOf(control), control);
    return 0;
}
