// The frame menu's state: the loaded tables, the active window kind, the
// condition words, the item templates, the bar's nesting enable state and
// the quick menus.
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/menus/menus.h"
#include "dialogs/titles/titles.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

// Label ids of the frame menu's popups.
enum : uint16_t {
    // These are the label words of the base table's entries, by which ItemUpdatesByLabel picks the
    // update for a popup.
    kLabelFile = 500,
    kLabelEdit = 501,
    kLabelView = 502,
    kLabelStyle = 503,
    kLabelWindow = 509,
};

// Resource ids. The tables for a kind follow the first one in order, so kind 2 uses 423 for the
// bar and 443 for the quick menu.
constexpr uint16_t kMenuQuick = 430;
constexpr uint16_t kTableBase = 420;
constexpr uint16_t kTableKindFirst = 421;
constexpr uint16_t kTableQuickCommon = 440;
constexpr uint16_t kTableQuickFirst = 441;
constexpr int kTemplateMax = 50;
constexpr int kKinds = 5;

// An item text as it stood before the first rewrite. When kept is false the bar had no such item,
// and the updates leave its text alone.
struct Template {
    uint16_t id;
    bool kept;
    std::string text;
};

// All state of the frame menu except the hooks. MenuFrameReset assigns a fresh State, so a new
// field is reset through its initializer here.
struct State {
    HWND frame = 0;
    HWND mdiClient = 0;
    HMENU bar = 0;
    HINSTANCE module = 0;
    int16_t kind = 0;
    MenuBindings base;
    MenuBindings kindTable[kKinds];
    MenuWords words;
    // While set, ComputeWords leaves the words as MenuForceContext gave them.
    bool forced = false;
    Template templates[5] = {{526, false, {}}, {523, false, {}}, {536, false, {}}, {579, false, {}}, {762, false, {}}};
    // The bar's nesting enable.
    uint16_t nesting = 0;
    // The state last applied to the bar, against which MenuBarEnable decides whether there is
    // anything to do.
    uint16_t lastState = 0;
    HMENU lastBar = 0;
    // One bit for each bar item that MenuBarEnable must leave alone. The bits apply to lastBar and
    // are dropped when another bar is met.
    uint32_t pinMask = 0;
    // Quick menus.
    HMENU quick = 0;
    // Keeps a failed load of the quick menu from being tried again at each click.
    bool quickTried = false;
    MenuBindings quickCommon;
    MenuBindings quickKind[kKinds];
    // Bit 1 means that a quick menu is open, bit 2 that a drag with the right button may still
    // begin, and bit 4 that the right button is being passed on as the left one.
    uint16_t tracking = 0;
    POINT popupPoint{};
    LONG popupTime = 0;
    // Set while a quick menu is opening; null makes BaseTable fall back to the bar's own table.
    const MenuBindings* currentBase = nullptr;
    const MenuBindings* currentOwn = nullptr;
    // Menu loop.
    bool loop = false;
    uint16_t idUnderSelection = 0;
};

State g;
// Kept outside State, so the hooks survive a reset and can be set before the frame menu is.
MenuHooks g_hooks;

const std::string* TemplateOf(uint16_t id) {
    for (const Template& t : g.templates) {
        if (t.id == id && t.kept) {
            return &t.text;
        }
    }
    return nullptr;
}

bool ItemPresent(HMENU menu, uint16_t id) {
    return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

// Looks at the menu's own items only, not into its popups, because the position found must be
// valid for this very menu.
int PositionOf(HMENU menu, uint16_t id, int from = 0) {
    int n = GetMenuItemCount(menu);
    for (int i = from; i < n; ++i) {
        if (GetMenuItemID(menu, i) == id) {
            return i;
        }
    }
    return -1;
}

void RemoveById(HMENU menu, uint16_t id) {
    int at = PositionOf(menu, id);
    if (at >= 0) {
        MenuItemRemove(menu, static_cast<uint16_t>(at), id);
    }
}

// With gray false the item is enabled, which overrides what the tables did to it. Ids not in the
// menu are skipped, so callers can pass ids that are only sometimes present.
void Gray(HMENU menu, uint16_t id, bool gray) {
    if (ItemPresent(menu, id)) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (gray ? MF_GRAYED : MF_ENABLED));
    }
}

// Replaces an item's text keeping its state flags.
void SetText(HMENU menu, uint16_t id, const char* text) {
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1)) {
        return;
    }
    // ModifyMenu sets the flags anew, so without the old ones a grayed or checked item would lose
    // that state.
    ModifyMenu(menu, id, MF_BYCOMMAND | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id, text);
}

// Formats a template with up to two words, each "%s" taking the next; the
// result is cut to the item's 50 bytes.
std::string Format(const std::string& pattern, const char* first, const char* second) {
    std::string out;
    const char* words[2] = {first, second};
    int next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            // A null word, or a third "%s", becomes empty text. Inserted words are not scanned
            // again, so a "%s" inside a name stays as it is.
            out += next < 2 && words[next] != nullptr ? words[next] : "";
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    if (out.size() > kTemplateMax) {
        out.resize(kTemplateMax);
    }
    return out;
}

// Must run before the tables are applied and before the item updates, since both read g.words. The
// state bits are asked for only where one of the two entries tests them.
void ComputeWords(const MenuBindings* a, uint32_t ea, const MenuBindings* b, uint32_t eb) {
    if (g.forced) {
        return;
    }
    g.words.sel = 0;
    g.words.obj = 0;
    if (g.kind >= 0 && g_hooks.words != nullptr) {
        g_hooks.words(g.kind, &g.words.sel, &g.words.obj);
    }
    uint16_t mask = (a != nullptr ? MenuStateMask(*a, ea) : 0) | (b != nullptr ? MenuStateMask(*b, eb) : 0);
    uint16_t state = 0;
    if (mask != 0 && g_hooks.stateBits != nullptr) {
        state = g_hooks.stateBits(g.kind, mask);
    }
    // The top two object bits count as state bits as well. With obj 0xC001 and mask 0x4000 the
    // state becomes 0x4000, as the mask drops the rest.
    state |= g.words.obj & 0xC000;
    g.words.state = state & mask;
}

// Null for a kind outside 0 to 4, such as -1, or one without a table; the base table then works
// alone.
const MenuBindings* OwnTable() {
    if (g.currentOwn != nullptr) {
        return g.currentOwn;
    }
    if (g.kind < 0 || g.kind >= kKinds || !g.kindTable[g.kind].Loaded()) {
        return nullptr;
    }
    return &g.kindTable[g.kind];
}

const MenuBindings* BaseTable() { return g.currentBase != nullptr ? g.currentBase : &g.base; }

// Must run before any item update: once "%s" has been replaced in the menu, the pattern can no
// longer be read from it.
void SaveTemplates() {
    for (Template& t : g.templates) {
        t.kept = false;
        char text[kTemplateMax + 1] = {};
        if (GetMenuString(g.bar, t.id, text, sizeof text, MF_BYCOMMAND) > 0) {
            t.text = text;
            t.kept = true;
        }
    }
}

void ItemUpdatesByLabel(HMENU popup, uint16_t label) {
    switch (label) {
        case kLabelFile: MenuFileItemsUpdate(popup); break;
        case kLabelEdit: MenuEditItemsUpdate(popup, 0); break;
        case kLabelView: MenuZoomItemUpdate(popup); break;
        case kLabelStyle: MenuStyleItemsUpdate(popup); break;
        case kLabelWindow: MenuWindowItemUpdate(popup); break;
        default: break;
    }
}

}  // namespace

void MenuHooksSet(const MenuHooks& hooks) { g_hooks = hooks; }

HWND MenuFrameWindow() { return g.frame; }
HWND MenuMdiClient() { return g.mdiClient; }

// The base table is required and its error is returned; a kind without a table is accepted.
// Handles must be bound before anything is looked up by popup.
int16_t MenuFrameSetup(HWND frame, HWND mdiClient, HMENU bar, HINSTANCE module) {
    MenuFrameReset();
    g.frame = frame;
    g.mdiClient = mdiClient;
    g.bar = bar;
    g.module = module;
    int16_t rc = MenuBindingsLoad(module, kTableBase, &g.base);
    if (rc != 0) {
        return rc;
    }
    // The bar itself takes index 0, which is why MenuPopupUpdate can be called with the bar as if
    // it were a popup.
    MenuBindHandles(&g.base, bar, 0);
    for (int k = 0; k < kKinds; ++k) {
        if (MenuBindingsLoad(module, static_cast<uint16_t>(kTableKindFirst + k), &g.kindTable[k]) == 0) {
            // The kind's table gets its handles by index from the base table, so it has to list
            // the popups in the same order.
            MenuCopyHandles(g.base, &g.kindTable[k]);
        }
    }
    SaveTemplates();
    g.kind = 0;
    MenuPopupUpdate(bar);
    if (frame != 0) {
        DrawMenuBar(frame);
    }
    return 0;
}

void MenuFrameReset() {
    // The quick menu belongs to no window, so it is not destroyed along with one and has to be
    // freed before its handle is overwritten.
    if (g.quick != 0 && IsMenu(g.quick)) {
        DestroyMenu(g.quick);
    }
    g = State{};
    MenuRemovedClear();
}

// Only the bar is updated here, since the popups are updated as they open. The redraw is needed
// because Windows does not repaint a changed bar by itself.
void MenuActiveKindSet(int16_t kind) {
    g.kind = kind;
    if (g.bar != 0) {
        MenuPopupUpdate(g.bar);
        if (g.frame != 0) {
            DrawMenuBar(g.frame);
        }
    }
}

int16_t MenuActiveKind() { return g.kind; }

// The kind's own table is applied after the base table, so it wins where both touch the same item.
// A popup in neither table still gets fresh condition words for the updates that follow.
void MenuPopupUpdate(HMENU popup) {
    const MenuBindings* base = BaseTable();
    const MenuBindings* own = OwnTable();
    uint32_t eb = MenuBindingsFind(*base, popup);
    // When both pointers name the same table, the second lookup is skipped so that the entry is
    // not applied twice.
    uint32_t eo = own != nullptr && own != base ? MenuBindingsFind(*own, popup) : 0;
    ComputeWords(base, eb, own, eo);
    if (eb != 0) {
        MenuBindingsApply(*base, eb, g.words);
    }
    if (eo != 0) {
        MenuBindingsApply(*own, eo, g.words);
    }
}

// Three layouts: embedded in a host, kind 4, and the rest. Each removes the items of the others,
// and the embedded one also writes the host's name into its texts.
void MenuFileItemsUpdate(HMENU popup) {
    char host[157] = {};
    bool embedded = g.kind != 4 && g.kind != -1 && g_hooks.embeddedHostName != nullptr &&
                    g_hooks.embeddedHostName(1, host, sizeof host) != 0;
    if (embedded) {
        // Without a host name the linking word is left out too, so that it does not end the text
        // alone.
        const char* word = host[0] != 0 ? "til" : "";
        for (uint16_t id : {465, 522, 524, 525, 527, 535}) {
            RemoveById(popup, id);
        }
        if (const std::string* t = TemplateOf(523)) {
            SetText(popup, 523, Format(*t, word, host).c_str());
        }
        if (const std::string* t = TemplateOf(526)) {
            SetText(popup, 526, Format(*t, host, nullptr).c_str());
        }
        if (const std::string* t = TemplateOf(536)) {
            SetText(popup, 536, Format(*t, word, host).c_str());
        }
    } else if (g.kind == 4) {
        for (uint16_t id : {465, 522, 523, 526, 528, 536}) {
            RemoveById(popup, id);
        }
    } else {
        for (uint16_t id : {523, 524, 526, 528, 536}) {
            RemoveById(popup, id);
        }
        // Exactly one of 465 and 525 is taken away: kind 0 with selection bit 0x0200 keeps 465,
        // anything else keeps 525.
        bool secondPath = g.kind == 0 && (g.words.sel & 0x0200) != 0;
        if (!secondPath) {
            RemoveById(popup, 465);
        } else {
            RemoveById(popup, 525);
        }
    }
    if (g.kind != 4) {
        // Without the hook the item is enabled. Where 525 was removed above, Gray finds nothing
        // and does nothing.
        Gray(popup, 525, g_hooks.fileIsNotHeld != nullptr && g_hooks.fileIsNotHeld() != 0);
    }
}

// Reads the words left by the last MenuPopupUpdate, so that has to come first. A nonzero quick
// skips the paste-link variants and limits when the copy pair is handled.
void MenuEditItemsUpdate(HMENU popup, int quick) {
    uint16_t caps = g_hooks.linkCaps != nullptr ? g_hooks.linkCaps() : 0xFFFF;
    static const struct {
        uint16_t id, mask;
    } kCaps[] = {{538, 0x0001}, {540, 0x0002}, {543, 0x0004}, {545, 0x0008},
                 {546, 0x0008}, {553, 0x0030}, {564, 0x0200}};
    for (const auto& c : kCaps) {
        // One bit of the mask is enough to enable an item: caps 0x0010 enables 553, whose mask is
        // 0x0030.
        Gray(popup, c.id, (caps & c.mask) == 0);
    }
    if (quick == 0) {
        if ((caps & 0x01C0) == 0) {
            MenuItemRestore(popup, 550, 0);
        } else {
            // Bit 0x0080 goes before 0x0100, and 550 is used when only 0x0040 is set. With none of
            // the three, 550 comes back disabled.
            MenuItemRestore(popup, (caps & 0x0080) != 0 ? 551 : (caps & 0x0100) != 0 ? 552 : 550, 1);
        }
    }
    if (quick == 0 || (g.kind == 0 && (g.words.sel & 0x0070) == 0)) {
        uint16_t first = 554, second = 555, m1 = 1, m2 = 2;
        // The keys are read as the menu opens and pick which pair is shown. Shift wins over Ctrl,
        // and the Ctrl pair tests one bit, 4, for both items.
        if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0) {
            first = 556, second = 557;
        } else if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) {
            first = 558, second = 559, m1 = 4, m2 = 4;
        }
        // The chosen pair comes back where the copy items stand.
        for (uint16_t id : {first, second}) {
            if (!ItemPresent(popup, id)) {
                MenuItemRestore(popup, id, 1);
            }
        }
        // Taken before the removals. If 554 itself goes, the next item slides into this position,
        // so a search from here still finds it.
        int from = PositionOf(popup, 554);
        for (uint16_t id : {554, 555, 556, 557, 558, 559}) {
            if (id == first || id == second) {
                continue;
            }
            int at = PositionOf(popup, id, from < 0 ? 0 : from);
            if (at >= 0) {
                MenuItemRemove(popup, static_cast<uint16_t>(at), id);
            }
        }
        // With kind 0 and sel 0x0001 the first item is enabled and the second grayed; sel 0x0101
        // grays both.
        bool allowed = (g.words.sel & 0x0100) == 0 && g.kind == 0;
        Gray(popup, first, !(allowed && (g.words.sel & m1) != 0));
        Gray(popup, second, !(allowed && (g.words.sel & m2) != 0));
    }
    bool noUndo = g_hooks.undoUnavailable != nullptr && g_hooks.undoUnavailable() != 0;
    Gray(popup, 537, noUndo);
}

// Enables the items that MenuEditItemsUpdate grays by link capability, and 537. The copy pair
// keeps its state.
void MenuEditItemsReenable(HMENU popup) {
    for (uint16_t id : {538, 540, 543, 545, 546, 553, 564, 537}) {
        Gray(popup, id, false);
    }
}

// Only grays and does not enable, so it relies on the tables having set the items' normal state
// just before.
void MenuStyleItemsUpdate(HMENU popup) {
    if (g.kind != 1 && g.kind != 2) {
        return;
    }
    if ((g.words.obj & 0x0008) == 0) {
        Gray(popup, 586, true);
        Gray(popup, 592, true);
    }
    if ((g.words.obj & 0x0010) == 0) {
        for (uint16_t id : {588, 589, 590}) {
            Gray(popup, id, true);
        }
    }
}

void MenuZoomItemUpdate(HMENU popup) {
    const std::string* t = TemplateOf(579);
    if (t == nullptr) {
        return;
    }
    // Without a hook the text shows 100. With one, the buffer is emptied first, so a hook that
    // writes nothing leaves no stale number.
    char zoom[16] = "100";
    if (g_hooks.zoomText != nullptr) {
        zoom[0] = 0;
        g_hooks.zoomText(zoom, sizeof zoom);
    }
    // This template is a plain prefix, not a "%s" pattern; the number and the percent sign are
    // added after it.
    std::string text = *t + zoom + "%";
    if (text.size() > kTemplateMax) {
        text.resize(kTemplateMax);
    }
    SetText(popup, 579, text.c_str());
}

void MenuWindowItemUpdate(HMENU popup) {
    const std::string* t = TemplateOf(762);
    char host[157] = {};
    if (t == nullptr || g_hooks.embeddedHostName == nullptr || g_hooks.embeddedHostName(0, host, sizeof host) == 0) {
        return;
    }
    SetText(popup, 762, Format(*t, host, nullptr).c_str());
}

// Nonzero states nest and only the last matching 0 enables the bar again. Calls of 1, 1, 0, 0 take
// the nesting through 1, 2, 1, 0, with the bar grayed at the first and enabled at the fourth. A 0
// without a call before it is ignored.
int16_t MenuBarEnable(uint16_t state, int force) {
    HMENU bar = g.frame != 0 ? GetMenu(g.frame) : 0;
    if (bar == 0) {
        return -22;
    }
    state &= 3;
    if (state != 0) {
        ++g.nesting;
    } else {
        if (g.nesting == 0) {
            return 0;
        }
        if (--g.nesting != 0) {
            return 0;
        }
    }
    // The nesting is counted before this test, so a call that changes nothing still needs its
    // matching 0. A bar both grayed and disabled stays so when only disabling is asked for.
    if (state == g.lastState || (g.lastState == 3 && state == 2)) {
        return 0;
    }
    // Only a change of the gray bit alters how the bar looks, so other changes are not redrawn
    // unless forced.
    bool redraw = force != 0 || ((g.lastState & 1) != 0) != ((state & 1) != 0);
    int n = GetMenuItemCount(bar);
    if (n < 0) {
        return -22;
    }
    g.lastState = state;
    if (bar != g.lastBar) {
        g.lastBar = bar;
        g.pinMask = 0;
    }
    // If position 1 maps to 0, the bar has an extra item in front, which is then left out and not
    // counted in the pin bits.
    int start = MenuBarPosition(bar, 1, 0) == 0 ? 1 : 0;
    for (int i = start; i < n; ++i) {
        int bit = i - start;
        if (bit < 32 && (g.pinMask & (1u << bit)) != 0) {
            continue;
        }
        EnableMenuItem(bar, i, state | MF_BYPOSITION);
    }
    if (redraw) {
        DrawMenuBar(g.frame);
    }
    return 0;
}

// Pins the item when bit 1 or 2 of flags is set and unpins it otherwise. The position is converted
// first, so the bit agrees with the one MenuBarEnable tests.
void MenuBarPinItem(HMENU bar, uint16_t position, uint16_t flags) {
    if (bar == 0 || g.frame == 0 || bar != GetMenu(g.frame)) {
        return;
    }
    uint16_t at = MenuBarPosition(bar, position, 0);
    // The mask has 32 bits: positions from 32 on cannot be pinned.
    if (at >= 32) {
        return;
    }
    if ((flags & 3) != 0) {
        g.pinMask |= 1u << at;
    } else {
        g.pinMask &= ~(1u << at);
    }
}

uint16_t MenuBarState() { return g.lastState; }
uint32_t MenuBarPinMask() { return g.pinMask; }

LRESULT MenuMessageHook(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITMENU:
            g.loop = true;
            break;
        case WM_INITMENUPOPUP: {
            HMENU popup = static_cast<HMENU>(wParam);
            if (((lParam >> 16) & 0xFFFF) != 0) {
                break;   // a system menu
            }
            // The tables come first: the item updates read the words computed here and overrule
            // single states set by the tables.
            MenuPopupUpdate(popup);
            uint16_t label = MenuBindingsLabel(g.base, popup);
            if (label != 0 && (g.tracking & 1) == 0) {
                ItemUpdatesByLabel(popup, label);
            } else {
                // Quick menus and popups without a label get both updates. Ids they do not contain
                // are mostly passed over by Gray.
                MenuEditItemsUpdate(popup, 1);
                MenuStyleItemsUpdate(popup);
            }
            if ((g.tracking & 1) != 0) {
                // The quick table has done its work once its popup is open, so later lookups go to
                // the bar's table again.
                g.currentBase = nullptr;
            }
            if (g_hooks.popupOpened != nullptr) g_hooks.popupOpened(popup);
            break;
        }
        case WM_MENUSELECT: {
            UINT flags = static_cast<UINT>(lParam & 0xFFFF);
            HMENU menu = static_cast<HMENU>((lParam >> 16) & 0xFFFF);
            // Flags of 0xFFFF with a null menu are how Windows reports that the menu has closed.
            if (flags == 0xFFFF && menu == 0) {
                // The menu closes.
                g.loop = false;
                g.idUnderSelection = 0;
                TitleBarShow(nullptr);
                break;
            }
            if ((flags & (MF_SYSMENU | MF_SEPARATOR)) != 0) {
                break;
            }
            uint16_t id = static_cast<uint16_t>(wParam);
            // For a popup wParam carries its handle, not an id, so the popup's label stands in for
            // it.
            if ((flags & MF_POPUP) != 0) {
                id = MenuBindingsLabel(g.base, static_cast<HMENU>(wParam));
            }
            // Stored for F1 in MenuFilterMessage, with 910 sharing the entry of 740. The prompt
            // below still uses the unmapped id.
            g.idUnderSelection = id == 910 ? 740 : id;
            // The item's prompt, where the string table has one.
            char prompt[100] = {};
            if (g.loop && id != 0 && LoadString(g.module, id, prompt, sizeof prompt) > 0) {
                TitleBarShow(prompt);
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// Returns 1 only for F1 on a selected item. Mouse messages are rewritten in place and passed on
// with 0, which lets the right button work a menu that is tracked for the left.
int MenuFilterMessage(int code, MSG* msg) {
    if (code < 0 || msg == nullptr) {
        return 0;
    }
    if (code == MSGF_MENU && (g.tracking & 1) != 0) {
        if (msg->message == WM_RBUTTONDOWN) {
            g.tracking |= 4;
            msg->message = WM_LBUTTONDOWN;
            msg->wParam = 0;
        } else if (msg->message == WM_RBUTTONUP && (g.tracking & 4) != 0) {
            msg->message = WM_LBUTTONUP;
            msg->wParam = 0;
        } else if (msg->message == WM_MOUSEMOVE && (g.tracking & 2) != 0) {
            char cls[16] = {};
            GetClassName(WindowFromPoint(msg->pt), cls, sizeof cls);
            int dx = msg->pt.x - g.popupPoint.x, dy = msg->pt.y - g.popupPoint.y;
            // Tells a drag from a shaky click. For a menu opened at x 100, x 104 is still inside
            // and 105 outside; the button must also be held for over 200 ms.
            bool outside = dx < -4 || dx > 4 || dy < -4 || dy > 4;
            if (std::strcmp(cls + 1, "32768") == 0 && outside && (GetKeyState(VK_RBUTTON) & 0x8000) != 0 &&
                static_cast<LONG>(msg->time) - g.popupTime > 200) {
                // Clearing bit 2 makes this happen once per menu, and setting bit 4 makes the
                // coming release count as one of the left button.
                g.tracking = static_cast<uint16_t>((g.tracking & ~2) | 4);
                g.popupTime = 0;
                msg->message = WM_LBUTTONDOWN;
                msg->wParam = 0;
            }
        }
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && code == MSGF_MENU && g.idUnderSelection != 0) {
        uint16_t id = g.idUnderSelection;
        // Items 901 to 909 share help topic 749.
        uint16_t help = id >= 901 && id <= 909 ? 749 : id;
        if (g_hooks.helpShow != nullptr) {
            g_hooks.helpShow(help);
        }
        return 1;
    }
    return 0;
}

// The menu and its tables are loaded at first use and kept until the reset. The kind is also the
// index of the popup in the quick menu, hence the range check.
void MenuQuickShow(int x, int y) {
    if (g.kind < 0 || g.kind >= kKinds) {
        return;
    }
    if (g.quick == 0 && !g.quickTried) {
        g.quickTried = true;
        g.quick = LoadMenu(g.module, MAKEINTRESOURCE(kMenuQuick));
    }
    if (g.quick == 0) {
        return;
    }
    if (!g.quickCommon.Loaded()) {
        if (MenuBindingsLoad(g.module, kTableQuickCommon, &g.quickCommon) != 0) {
            return;
        }
        MenuBindHandles(&g.quickCommon, g.quick, 0);
    }
    MenuBindings& own = g.quickKind[g.kind];
    if (!own.Loaded() && MenuBindingsLoad(g.module, static_cast<uint16_t>(kTableQuickFirst + g.kind), &own) == 0) {
        MenuCopyHandles(g.quickCommon, &own);
    }
    HMENU popup = GetSubMenu(g.quick, g.kind);
    if (popup == 0) {
        return;
    }
    // Must be set before TrackPopupMenu, which returns only when the menu has closed: the popup's
    // WM_INITMENUPOPUP arrives during that call and looks the tables up.
    g.currentBase = &g.quickCommon;
    g.currentOwn = own.Loaded() ? &own : nullptr;
    g.tracking = 3;
    g.popupPoint = POINT{x, y};
    g.popupTime = GetMessageTime();
    HWND owner = g.frame;
    TrackPopupMenu(popup, TPM_LEFTBUTTON, x, y, 0, owner, nullptr);
    g.tracking = 0;
    g.currentBase = nullptr;
    g.currentOwn = nullptr;
}

uint16_t MenuQuickTracking() { return g.tracking; }

// With forced 0 the words given hold only until the next MenuPopupUpdate computes them anew; the
// kind stays in either case.
void MenuForceContext(int16_t kind, uint16_t sel, uint16_t obj, uint16_t state, int forced) {
    g.forced = forced != 0;
    g.kind = kind;
    g.words = MenuWords{sel, obj, state};
}

// Brings the popup up to date as if it were being opened, then gives the id to run, or -1 when it
// is missing or grayed. If several entries have the label, the last one counts.
int MenuCommandResolve(uint16_t label, uint16_t command) {
    HMENU popup = 0;
    for (uint16_t e = 0; e < g.base.EntryCount(); ++e) {
        if (g.base.Word(g.base.EntryAt(e)) == label) {
            popup = static_cast<HMENU>(g.base.Word(g.base.EntryAt(e) + 2));
        }
    }
    if (popup == 0) {
        return -1;
    }
    MenuPopupUpdate(popup);
    ItemUpdatesByLabel(popup, label);
    if (MenuRemovedSubmenu(popup)) {
        return -1;
    }
    UINT state = GetMenuState(popup, command, MF_BYCOMMAND);
    if (state != static_cast<UINT>(-1)) {
        return (state & MF_GRAYED) != 0 ? -1 : command;
    }
    // The command may have been taken out in favour of a variant with the same text. If 554 is
    // removed and 556 stands there with an equal text, 556 is returned, provided it is not grayed.
    std::string text = MenuRemovedText(popup, command);
    if (text.empty()) {
        return -1;
    }
    int n = GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        char other[51] = {};
        GetMenuString(popup, i, other, sizeof other, MF_BYPOSITION);
        if (text == other) {
            UINT s = GetMenuState(popup, i, MF_BYPOSITION);
            return (s & MF_GRAYED) != 0 ? -1 : static_cast<int>(GetMenuItemID(popup, i));
        }
    }
    return -1;
}
