// The link list of "Koplinger" and the link edit of "Lag kopling" and
// "Rediger kopling". The list shows the links of the current file and,
// when its choice changes, writes the chosen link's properties into the
// page's fields and sets the enable and check states the page's logic
// reads; the edit fills the create and edit pages from the link chosen in
// the list of the page that called them. Both find their partners through
// their link words, kept class-wide once the page is made. What a link is
// belongs to the link layer; without one the current file has no links.
#include <algorithm>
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
#include "platform/user/user.h"

namespace {

constexpr uint16_t kNoticeSelection = 7;
constexpr uint16_t kMsgSetText = 12;
constexpr uint16_t kListPartners = 17, kEditPartners = 12;
enum : uint16_t {
    kApplication, kTopic, kItem, kFormat, kUpdate, kStatus, kRange, kDeactivate, kRangeLabel, kInactiveCheck,
    kPictureCheck, kEditButton, kEditCheck, kDeleteButton, kDeleteCheck, kUpdateButton, kUpdateCheck,
};
enum : uint16_t { kEdName, kEdItem, kEdFormat, kEdApplication, kEdTopic, kEdAutomatic, kEdManual, kEdRange };
constexpr uint32_t kEditVariant = 0x700;

LinkServices g_services;
// Class-wide: the partners of the list and of the edit, the link current
// in the list and what the link layer said of it.
DlgFar g_listPartners[kListPartners] = {};
DlgFar g_editPartners[kEditPartners] = {};
int16_t g_current = -1;
LinkInfo g_info;

void Partners(DlgFar o, DlgFar* table, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t at = CtlLinkWord(o, i);
        table[i] = at != 0 ? DlgAt(o, at) : 0;
    }
}

// A text (internal set) converted and cut to `limit` bytes, as message 12.
void SetText(DlgFar to, const char* internal, uint16_t limit, DlgClassProc through = nullptr) {
    if (to == 0) return;
    char host[512] = {};
    TmbcsToHost(internal != nullptr ? internal : "", host, static_cast<uint16_t>(std::min<size_t>(limit + 1u, sizeof host)));
    host[std::min<size_t>(limit, sizeof host - 1)] = 0;
    char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(host) + 1)));
    if (b == nullptr) return;
    std::strcpy(b, host);
    if (through != nullptr) {
        through(to, 0, kMsgSetText, 0, 0, MemFarOf(b));
    } else {
        DlgSend(to, 0, kMsgSetText, 0, 0, MemFarOf(b));
    }
    DlgStateSet(to, kStateCreated);
    DlgSend(to, 0, kDlgMsgRefresh, 0, 0, 0);
    MemFreeBlock(b);
}

void Enable(DlgFar to, bool on) {
    if (to != 0) DlgSend(to, 0, kDlgMsgEnable, 0, on ? 1 : 0, 0);
}
void Show(DlgFar to, bool on) {
    if (to != 0) DlgSend(to, 0, kDlgMsgShow, 0, on ? 1 : 0, 0);
}
void Check(DlgFar to, bool on) {
    if (to != 0) DlgSend(to, 0, kDlgMsgSetValue, 0, on ? 1 : 0, 0);
}

int16_t LinkListShow(DlgFar o) {
    g_current = ListClassProc(o, 0, LB_GETCURSEL, 0, 0, 0);
    if (g_current < 0) return 0;
    g_info = LinkInfo{};
    if (g_services.read == nullptr || g_services.read(g_current, kLinkReadEdit, &g_info) != 0) return 0;
    DlgFar* p = g_listPartners;
    SetText(p[kApplication], g_info.application, 255);
    SetText(p[kTopic], g_info.topic, 255);
    SetText(p[kItem], g_info.item, 255);
    SetText(p[kFormat], g_info.format, 255);
    SetText(p[kUpdate], g_info.update, 255);
    SetText(p[kStatus], g_info.status, 255);
    const bool picture = g_services.isPicture != nullptr && g_services.isPicture(g_info.format);
    SetText(p[kRange], picture ? "" : g_info.range, picture ? 0 : 208);
    Show(p[kRangeLabel], !picture);
    Check(p[kPictureCheck], picture);
    const char* inactive = ResTextById(kLinkInactiveText);
    const bool off = inactive != nullptr && *inactive != 0 && TmbcsCompareNoCase(g_info.status, inactive) == 0;
    Enable(p[kDeactivate], !off);
    Check(p[kInactiveCheck], off);
    if (g_services.find == nullptr || g_services.find(g_info.name) != 0) return kLinkNotFound;
    const bool writable = g_services.targetWritable == nullptr || g_services.targetWritable(g_info.name);
    Enable(p[kEditButton], writable);
    Check(p[kEditCheck], !writable);
    Enable(p[kDeleteButton], writable);
    Check(p[kDeleteCheck], !writable);
    const bool update = writable || picture;
    Enable(p[kUpdateButton], update);
    Check(p[kUpdateCheck], !update);
    return 0;
}

void LinkEditFill(DlgFar o) {
    Partners(o, g_editPartners, kEditPartners);
    DlgFar* p = g_editPartners;
    const bool editVariant = (DlgRd32(o, kObjFlagWord) & kEditVariant) == kEditVariant;
    DlgFar page = DlgPageOf(o);
    DlgFar caller = page != 0 ? DlgRd32(page, kPageCaller) : 0;
    const uint16_t argument = caller != 0 ? DlgRd16(caller, 14) : 0;
    DlgFar list = argument != 0 ? DlgAt(caller, argument) : 0;
    const int16_t index = list != 0 ? ListClassProc(list, 0, LB_GETCURSEL, 0, 0, 0) : -1;
    const uint16_t kind = index < 0 ? kLinkReadNone : (editVariant ? kLinkReadEdit : kLinkReadNew);
    g_info = LinkInfo{};
    const bool have = g_services.read != nullptr && g_services.read(index, kind, &g_info) == 0;
    if (have) {
        if (p[kEdApplication] != 0) ListFillMulti(g_info.applications, p[kEdApplication]);
        if (p[kEdTopic] != 0 && g_info.topics != nullptr) ListFillMulti(g_info.topics[0], p[kEdTopic]);
        SetText(p[kEdItem], g_info.item, 255);
        if (p[kEdFormat] != 0) ListFillMulti(g_info.formats, p[kEdFormat]);
        Check(g_info.manual ? p[kEdManual] : p[kEdAutomatic], true);
    }
    SetText(p[kEdName] != 0 ? p[kEdName] : o, have ? g_info.name : "", 99, editVariant ? StaticClassProc : EditClassProc);
    if (editVariant) SetText(p[kEdRange], have ? g_info.range : "", 208);
}

}  // namespace

void LinkServicesSet(const LinkServices& services) { g_services = services; }
const LinkServices& LinkServicesGet() { return g_services; }

int16_t ListFillMulti(const char* texts, DlgFar list) {
    if (texts != nullptr) {
        for (const char* t = texts; *t != 0; t += std::strlen(t) + 1) {
            const size_t n = std::strlen(t);
            char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
            if (b == nullptr) return kDlgErrMemory;
            std::memcpy(b, t, n + 1);
            const int16_t r = ListClassProc(list, 0, LB_ADDSTRING, 0, 0, MemFarOf(b));
            MemFreeBlock(b);
            if (r < 0) return r;
        }
    }
    return ListClassProc(list, 0, LB_SETCURSEL, 0, 0, 0);
}

int16_t LinkListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgCreated2) {
        Partners(o, g_listPartners, kListPartners);
    } else if (message == kDlgMsgNotify && w2 == kNoticeSelection) {
        const int16_t shown = LinkListShow(o);
        const int16_t r = ListClassProc(o, window, message, w1, w2, l);
        return shown == kLinkNotFound ? kLinkNotFound : r;
    } else if (message == kDlgMsgClosed) {
        for (DlgFar& partner : g_listPartners) partner = 0;
        g_current = -1;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}

int16_t LinkEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgCreated2) {
        LinkEditFill(o);
    } else if (message == kDlgMsgNotify && w2 == kNoticeSelection) {
        // The application chosen: its topics replace the topic list.
        DlgFar application = g_editPartners[kEdApplication];
        DlgFar topic = g_editPartners[kEdTopic];
        const int16_t i = application != 0 ? ListClassProc(application, 0, LB_GETCURSEL, 0, 0, 0) : -1;
        int16_t applications = 0;
        for (const char* t = g_info.applications; t != nullptr && *t != 0; t += std::strlen(t) + 1) ++applications;
        if (i < 0 || i >= applications || topic == 0) return 0;
        ListClassProc(topic, 0, LB_RESETCONTENT, 0, 0, 0);
        return ListFillMulti(g_info.topics != nullptr ? g_info.topics[i] : nullptr, topic);
    } else if (message == kDlgMsgClosed) {
        for (DlgFar& partner : g_editPartners) partner = 0;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}
