// Replacing the frame's menu bar.
#include "commands/glue/menubar.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "dialogs/defs/defs.h"
#include "dialogs/menus/menus.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "frame/menus/items.h"
#include "frame/menus/recent.h"
#include "platform/win.h"

namespace {

constexpr uint16_t kStandardBar = 406;
constexpr uint16_t kCmdTile = 680;   // an item of the Window popup
constexpr uint16_t kMethodMenuReloaded = 35;

int Failed(int code) {
    ErrReport(code);
    return code;
}

DlgWindowRecord* RecordOf(HWND window) {
    DlgContext& c = DlgCtx();
    for (DlgListNode* n = c.active.first; n != nullptr; n = n->next) {
        auto* at = reinterpret_cast<uint8_t*>(n) - offsetof(DlgWindowRecord, activeNode);
        auto* r = reinterpret_cast<DlgWindowRecord*>(at);
        if (r->window == window) return r;
    }
    return nullptr;
}

// The standard bar the added items live on, and the bar the program made
// that is in force instead (0 when none): while it is, the items wait on
// the standard bar for it to come back.
HMENU g_standard = 0;
HMENU g_own = 0;

HMENU StandardInForce(HMENU current) {
    if (g_own == 0 || current != g_own || !IsMenu(g_standard)) g_standard = current;
    return g_standard;
}

// The bar goes in force: the MDI client moves its window list onto it and
// the window kinds that showed the old bar show this one. A standard bar
// first gets the bindings applied to its popups (as when each opens), and
// then takes over the added items and the recent files from the standard
// bar before it, their places counted among the items the bindings show.
void Install(HMENU bar, bool standard) {
    HWND frame = AppFrameWindow();
    HWND mdi = AppMdiClientWindow();
    HMENU old = GetMenu(frame);
    HMENU carrier = StandardInForce(old);
    bool recentShown = RecentFilesShown() != 0;
    RecentFilesMenuRemove(0);
    if (standard) {
        int16_t kind = MenuActiveKind();
        MenuFrameSetup(frame, mdi, bar, DlgResourceLibrary());
        MenuActiveKindSet(kind);
        for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
            if (HMENU sub = GetSubMenu(bar, i)) MenuMessageHook(WM_INITMENUPOPUP, sub, MAKELPARAM(i, 0));
        }
    }
    // The MDI client lists the windows in the popup of the arrangement commands.
    HMENU windows = MenuBarPopupHolding(bar, kCmdTile);
    if (mdi != 0 && windows != 0) {
        SendMessage(mdi, WM_MDISETMENU, 0, MAKELPARAM(bar, windows));
    } else {
        SetMenu(frame, bar);
    }
    DlgContext& c = DlgCtx();
    for (DlgListNode* n = c.kinds.first; n != nullptr; n = n->next) {
        auto* kind = reinterpret_cast<DlgWindowKind*>(n);
        if (kind->menu == old && !kind->ownsMenu) kind->menu = bar;
    }
    if (c.frameMenu == old) c.frameMenu = bar;
    if (standard) {
        if (carrier != 0 && carrier != bar) MenuAddedItemsMove(carrier, bar);
        g_standard = bar;
        g_own = 0;
    } else {
        g_standard = carrier;
        g_own = bar;
    }
    HMENU file = MenuBarPopupHolding(bar, kMenuCmdOpen);
    if (recentShown && file != 0) RecentFilesLoad(file);
    DrawMenuBar(frame);
}

// A bar no longer in force goes, with the references to it and its popups.
void Discard(HMENU menu, HMENU kept) {
    if (menu == 0 || menu == kept || !IsMenu(menu)) return;
    MenuAddedItemsForget(menu);
    MenuRefsForget(menu);
    DestroyMenu(menu);
}

// Popup ids to the popups of the bar in force. The ids belong to the
// standard bar's popups in pre-order (the frame menu's table lists them in
// that order); the bar in force may lack popups the bindings took off, so
// each popup of a freshly loaded standard bar is found on it by its text
// under the same parent. Popups not on the bar now map to none.
struct PopupMap {
    HMENU bar = 0;
    std::vector<std::pair<uint16_t, HMENU>> popups;
};
PopupMap g_popups;

std::string ItemText(HMENU menu, int position) {
    char text[80] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

void MapTree(HMENU standard, HMENU live, const uint8_t* table, uint32_t size, uint32_t* index) {
    for (int i = 0, n = GetMenuItemCount(standard); i < n; ++i) {
        HMENU sub = GetSubMenu(standard, i);
        if (sub == 0) continue;
        uint32_t at = 54 + 8 * ++*index;
        if (*index >= table[52] || at + 2 > size) return;
        std::string text = ItemText(standard, i);
        HMENU found = 0;
        for (int j = 0, m = live != 0 ? GetMenuItemCount(live) : 0; j < m && found == 0; ++j) {
            if (GetSubMenu(live, j) != 0 && ItemText(live, j) == text) found = GetSubMenu(live, j);
        }
        g_popups.popups.emplace_back(static_cast<uint16_t>(table[at] | table[at + 1] << 8), found);
        MapTree(sub, found, table, size, index);
    }
}

void MapPopups(HMENU bar) {
    g_popups = PopupMap{};
    g_popups.bar = bar;
    DlgFar table = DlgEmbeddedFind(kStandardBar);
    const uint8_t* b = table != 0 ? DlgBytes(table) : nullptr;
    uint32_t size = table != 0 ? DlgDefinitionSize(table) : 0;
    if (b == nullptr || size < 54) return;
    HMENU standard = LoadMenu(DlgResourceLibrary(), MAKEINTRESOURCE(kStandardBar));
    if (standard == 0) return;
    uint32_t index = 0;
    MapTree(standard, bar, b, size, &index);
    DestroyMenu(standard);
}

HMENU PopupOf(uint16_t id) {
    for (const auto& [label, menu] : g_popups.popups) {
        if (label == id) return menu != 0 && IsMenu(menu) ? menu : 0;
    }
    return 0;
}

}  // namespace

HMENU MenuBarPopupById(uint16_t id) {
    HWND frame = AppFrameWindow();
    HMENU bar = frame != 0 ? GetMenu(frame) : 0;
    if (bar == 0) return 0;
    // A popup the bindings have taken off since the map was made may be
    // back: one more look before the answer is none.
    if (g_popups.bar != bar || PopupOf(id) == 0) MapPopups(bar);
    return PopupOf(id);
}

HMENU MenuBarPopupHolding(HMENU bar, uint16_t command) {
    // Its own items only: a sub-popup's handle can equal a command id.
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        for (int j = 0, m = sub != 0 ? GetMenuItemCount(sub) : 0; j < m; ++j) {
            if (GetSubMenu(sub, j) == 0 && GetMenuItemID(sub, j) == command) return sub;
        }
    }
    return 0;
}

void MenuBarReset() {
    g_standard = 0;
    g_own = 0;
    g_popups = PopupMap{};
}

int MenuBarSet(HWND window, const MenuRef* ref) {
    (void)window;
    if (AppFrameWindow() == 0 || ref == nullptr || ref->menu == 0 || !IsMenu(ref->menu)) return Failed(kMenuNotFound);
    Install(ref->menu, false);
    g_popups = PopupMap{};
    return 0;
}

int MenuBarLoadStandard(HWND window) {
    HWND frame = AppFrameWindow();
    if (frame == 0) return Failed(kMenuNotFound);
    HMENU bar = LoadMenu(DlgResourceLibrary(), MAKEINTRESOURCE(kStandardBar));
    if (bar == 0) return Failed(kMenuNotFound);
    HMENU old = GetMenu(frame);
    HMENU standard = StandardInForce(old);
    Install(bar, true);
    Discard(old, bar);
    Discard(standard, bar);
    g_popups = PopupMap{};   // a later bar may take a handle freed here
    if (DlgWindowRecord* r = RecordOf(window != 0 ? window : frame)) DlgMethodCall(r, kMethodMenuReloaded, 0, 0);
    return 0;
}
