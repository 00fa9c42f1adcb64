// The name list: the list box of the pages that offer names for choice
// (range names, macro names, database names). It adds three things to the
// list box: its own step, in which Enter chooses; choosing by double-click,
// where a name moves the focus to the page's default button and a file
// entry (the names of another open file) opens that file's names; and the
// filling of the partner edits from the chosen item, on every change of
// the selection in the pages that ask for it.
//
// The items' records (name, file prefix, range text, kind) belong to the
// page's bindings; without a reader of them every item is a plain name,
// its text the name.
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "frame/keys/keycodes.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kNoticeDoubleClick = 2;
constexpr uint16_t kNoticeSelection = 7;
constexpr uint16_t kMsgAccept = 2065;
constexpr uint16_t kMsgSetPair = 2080;
constexpr uint8_t kBehaviourFillsSiblings = 0x04;
constexpr uint8_t kBehaviourNoFirstNotice = 0x01;
constexpr uint16_t kListStale = 0x4;
constexpr uint16_t kFlagsFullName = 0x1 | 0x4;
constexpr uint16_t kFlagsRangeText = 0xFF04;
constexpr uint16_t kSiblingTakesName = 0x0F12;
constexpr uint16_t kSiblingTakesRange = 0x10;
// The property the "{Gå til}" list reads its items with.
constexpr uint16_t kPropertyPrefixedName = 0x0504;
constexpr uint16_t kCategoryPrefixedName = 0x8201;

NameListServices g_services;

int16_t Self(DlgFar o, HWND window, uint16_t notice) {
    return NameListClassProc(o, window, kDlgMsgNotify, 0, notice, 0);
}

// The item's record: from the bindings' reader, else its own text.
bool ItemRecord(DlgFar o, uint16_t index, uint16_t property, NameListItem* item) {
    *item = NameListItem{};
    if (g_services.itemRecord != nullptr) return g_services.itemRecord(o, index, property, item) == 0;
    char* text = static_cast<char*>(MemAllocBlock(sizeof item->name));
    if (text == nullptr) return false;
    text[0] = 0;
    const bool ok = ListClassProc(o, 0, LB_GETTEXT, 0, index, MemFarOf(text)) >= 0;
    text[sizeof item->name - 1] = 0;
    // The list's texts are in the Windows set; records keep the program's.
    if (ok) TmbcsFromHost(text, item->name, sizeof item->name);
    MemFreeBlock(text);
    return ok;
}

int16_t Choose(DlgFar o, HWND window) {
    const int16_t current = ListClassProc(o, window, LB_GETCURSEL, 0, 0, 0);
    if (current < 0 || ListClassProc(o, window, LB_GETCOUNT, 0, 0, 0) <= 0) {
        const DlgHooks& h = DlgHooksGet();
        if (h.beep != nullptr) h.beep();
        return 0;
    }
    NameListItem item;
    if (!ItemRecord(o, static_cast<uint16_t>(current), 0, &item)) return 0;
    if (item.kind == kNameListFileEntry) {
        const int16_t r = g_services.openEntry != nullptr ? g_services.openEntry(o, static_cast<uint16_t>(current)) : 0;
        DlgSend(o, window, kDlgMsgRefresh, 0, 0, 0);
        return r;
    }
    // A name: the page's default button takes the focus, which ends the
    // page as Enter on it would.
    const uint16_t at = DlgRd16(o, kObjDefaultLink);
    if (at != 0) CtlMoveFocus(DlgAt(o, at));
    return 0;
}

void FillSiblings(DlgFar o) {
    const uint16_t flags = DlgRd16(o, kObjFlagWord);
    const bool fullName = (flags & kFlagsFullName) != 0;
    const bool rangeText = !fullName && (flags & kFlagsRangeText) != 0;
    if (!fullName && !rangeText) return;
    const int16_t current = ListClassProc(o, 0, LB_GETCURSEL, 0, 0, 0);
    if (current < 0) return;
    const bool prefixed = (DlgRd8(o, kObjBehaviour) & kBehaviourFillsSiblings) != 0;
    NameListItem item;
    const uint16_t property = fullName && prefixed ? kPropertyPrefixedName : 0;
    (void)kCategoryPrefixedName;
    if (!ItemRecord(o, static_cast<uint16_t>(current), property, &item)) return;
    std::string text;
    if (fullName) {
        text = item.kind == kNameListFileEntry ? std::string(item.name) : std::string(item.prefix) + item.name;
    } else {
        text = item.range;
    }
    char* block = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(text.size() + 1)));
    auto* pair = static_cast<uint8_t*>(MemAllocBlock(kTextPairSize));
    if (block != nullptr && pair != nullptr) {
        std::memcpy(block, text.c_str(), text.size() + 1);
        std::memset(pair, 0, kTextPairSize);
        const uint32_t pairFar = MemFarOf(pair);
        DlgWr32(pairFar, 6, MemFarOf(block));
        DlgWr16(pairFar, 10, static_cast<uint16_t>(text.size()));
        const uint16_t first = DlgRd16(o, kObjSiblings);
        const uint8_t count = DlgRd8(o, kObjSiblingCount);
        for (uint8_t i = 0; i < count && first != 0; ++i) {
            DlgFar sibling = DlgAt(o, static_cast<uint16_t>(first + i * kDlgControlSize));
            if (sibling == o) continue;
            const uint16_t word = DlgRd16(sibling, kObjFlagWord);
            if (fullName && (word & kSiblingTakesName) != 0) {
                DlgSend(sibling, 0, kMsgSetPair, HIWORD(pairFar), LOWORD(pairFar), 0);
                DlgSend(sibling, 0, kDlgMsgRefresh, 0, 0, 0);
            } else if (rangeText && word == kSiblingTakesRange) {
                DlgSend(sibling, 0, 12, 0, 0, MemFarOf(block));
                DlgSend(sibling, 0, kDlgMsgRefresh, 0, 0, 0);
            }
        }
    }
    MemFreeBlock(pair);
    MemFreeBlock(block);
}

int16_t Step(DlgFar o, HWND window) {
    uint32_t key = 0;
    uint16_t shown = 0;
    const uint16_t cls = DlgNextEvent(&key, &shown);
    if (cls != kDlgEventKey) {
        if (cls == kDlgEventNone) CtlStepIdle(o);
        if (static_cast<int16_t>(cls) < 0) ErrReport(static_cast<int16_t>(cls));
        return static_cast<int16_t>(cls);
    }
    if (key == kKeyEnter) {
        // As a double-click, then a selection notice.
        Self(o, window, kNoticeDoubleClick);
        Self(o, window, kNoticeSelection);
        return 0;
    }
    if ((key >> 16) == 0) {
        if (DlgFar target = DlgSiblingStep(o, key); target != 0 && target != o) {
            if (int16_t e = DlgMoveFocus(DlgCtx().current, o, target)) ErrReport(e);
            return 0;
        }
    }
    ListClassProc(o, window, kDlgMsgKeyUnhandled, 0, shown, key);
    return 0;
}

}  // namespace

void NameListServicesSet(const NameListServices& services) { g_services = services; }
const NameListServices& NameListServicesGet() { return g_services; }

int16_t NameListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    const bool fills = (DlgRd8(o, kObjBehaviour) & kBehaviourFillsSiblings) != 0;
    switch (message) {
        case kDlgMsgStep:
            return Step(o, window);
        case kDlgMsgNotify:
            if (w2 == kNoticeDoubleClick && !fills) return Choose(o, window);
            if (w2 == kNoticeSelection && fills) FillSiblings(o);
            break;
        case kMsgAccept:
            Self(o, window, kNoticeDoubleClick);
            return 0;
        case kDlgMsgCreated2: {
            ListClassProc(o, window, message, w1, w2, l);
            const DlgListRecord* r = ListRecordOf(o);
            const bool stale = r != nullptr && (r->flags & kListStale) != 0;
            if (!stale && (DlgRd8(o, kObjBehaviour) & kBehaviourNoFirstNotice) == 0) Self(o, window, kNoticeSelection);
            return 0;
        }
        default:
            break;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}
