// The removed list: items taken out of a menu, in creation order, each with
// the position it would have if it were put back now, its insertion flags
// and a copy of its text.
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/menus/menus.h"
#include "platform/user/user.h"

namespace {

constexpr int kTextMax = 50;

struct RemovedItem {
    HMENU menu = 0;
    uint16_t position = 0;   // counted without a maximized child's system menu
    uint16_t flags = 0;      // MF_POPUP, MF_SEPARATOR or 0
    uint16_t id = 0;
    HMENU submenu = 0;
    std::string text;
};

std::vector<RemovedItem> g_removed;

int Find(HMENU menu, uint16_t id) {
    for (size_t i = 0; i < g_removed.size(); ++i) {
        if (g_removed[i].menu == menu && g_removed[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TextAt(HMENU menu, uint16_t position) {
    char text[kTextMax + 1] = {};
    GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

HMENU FrameBar() {
    HWND frame = MenuFrameWindow();
    return frame != 0 ? GetMenu(frame) : 0;
}

bool ChildMaximized() {
    HWND client = MenuMdiClient();
    if (client == 0) {
        return false;
    }
    LRESULT r = SendMessage(client, WM_MDIGETACTIVE, 0, 0);
    return ((r >> 16) & 0xFFFF) == 1;
}

}  // namespace

uint16_t MenuBarPosition(HMENU menu, uint16_t position, int direction) {
    if (menu == 0 || menu != FrameBar() || !ChildMaximized()) {
        return position;
    }
    return static_cast<uint16_t>(direction == 1 ? position + 1 : position - 1);
}

int MenuItemRemove(HMENU menu, uint16_t position, uint16_t id) {
    if (Find(menu, id) >= 0 || position == kMenuPositionNone) {
        return 0;
    }
    RemovedItem r;
    r.menu = menu;
    r.id = id;
    r.position = MenuBarPosition(menu, position, 0);
    HMENU sub = GetSubMenu(menu, position);
    UINT itemId = GetMenuItemID(menu, position);
    if (sub != 0) {
        r.flags = MF_POPUP;
        r.submenu = sub;
    } else if (itemId == 0) {
        r.flags = MF_SEPARATOR;
    }
    r.text = TextAt(menu, position);
    // The submenu stays alive: it is only taken out of the menu.
    if (!RemoveMenu(menu, position, MF_BYPOSITION)) {
        return 0;
    }
    for (RemovedItem& o : g_removed) {
        if (o.menu == menu && o.position > r.position) {
            --o.position;
        }
    }
    g_removed.push_back(std::move(r));
    return 1;
}

int MenuItemRestore(HMENU menu, uint16_t id, int enable) {
    int i = Find(menu, id);
    if (i < 0) {
        return 0;
    }
    RemovedItem r = g_removed[static_cast<size_t>(i)];
    UINT flags = r.flags;
    if (menu == FrameBar() && MenuBarState() != 0) {
        flags |= MenuBarState();
    } else if (!enable) {
        flags |= MF_GRAYED;
    }
    UINT item = r.submenu != 0 ? static_cast<UINT>(r.submenu) : (r.flags & MF_SEPARATOR) != 0 ? 0 : r.id;
    uint16_t at = MenuBarPosition(menu, r.position, 1);
    if (!InsertMenu(menu, at, flags | MF_BYPOSITION, item, r.text.c_str())) {
        return 0;
    }
    g_removed.erase(g_removed.begin() + i);
    for (RemovedItem& o : g_removed) {
        if (o.menu == menu && o.position >= r.position) {
            ++o.position;
        }
    }
    return 1;
}

int MenuItemSwap(HMENU menu, uint16_t position, uint16_t show, uint16_t hide) {
    int hideAt = Find(menu, hide);
    int showAt = Find(menu, show);
    if (hideAt >= 0 && showAt < 0) {
        return 0;   // the show item is already present
    }
    if (hideAt >= 0 && showAt >= 0) {
        // Both listed: the hide item is out already; put the show item back.
        return MenuItemRestore(menu, show, 1);
    }
    uint16_t removeAt = position;
    if (showAt >= 0 && position == kMenuPositionNone) {
        removeAt = MenuBarPosition(menu, g_removed[static_cast<size_t>(showAt)].position, 1);
    }
    // Find the hide item at the position or just after it.
    if (removeAt == kMenuPositionNone) {
        return 0;
    }
    if (GetMenuItemID(menu, removeAt) != hide) {
        if (GetMenuItemID(menu, removeAt + 1) != hide) {
            return 0;
        }
        ++removeAt;
    }
    std::string showText = showAt >= 0 ? g_removed[static_cast<size_t>(showAt)].text : std::string();
    RemovedItem r;
    r.menu = menu;
    r.id = hide;
    r.position = MenuBarPosition(menu, removeAt, 0);
    r.text = TextAt(menu, removeAt);
    UINT state = GetMenuState(menu, removeAt, MF_BYPOSITION);
    if (!DeleteMenu(menu, removeAt, MF_BYPOSITION)) {
        return 0;
    }
    if (showAt >= 0) {
        RemovedItem s = g_removed[static_cast<size_t>(showAt)];
        g_removed.erase(g_removed.begin() + showAt);
        InsertMenu(menu, removeAt, MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED)), s.id, s.text.c_str());
    } else {
        for (RemovedItem& o : g_removed) {
            if (o.menu == menu && o.position > r.position) {
                --o.position;
            }
        }
    }
    g_removed.push_back(std::move(r));
    return 1;
}

void MenuRemovedShift(HMENU menu, uint16_t position, int mode) {
    uint16_t at = MenuBarPosition(menu, position, 0);
    for (RemovedItem& o : g_removed) {
        if (o.menu != menu) {
            continue;
        }
        if (mode == 0 && o.position >= at) {
            ++o.position;
        } else if (mode == 1 && o.position > at) {
            --o.position;
        }
    }
}

int MenuRemovedFind(uint16_t id, HMENU* menu) {
    for (const RemovedItem& o : g_removed) {
        if (o.id == id) {
            if (menu != nullptr) {
                *menu = o.menu;
            }
            return 1;
        }
    }
    return 0;
}

bool MenuRemovedHas(HMENU menu, uint16_t id) { return Find(menu, id) >= 0; }

std::string MenuRemovedText(HMENU menu, uint16_t id) {
    int i = Find(menu, id);
    return i < 0 ? std::string() : g_removed[static_cast<size_t>(i)].text;
}

bool MenuRemovedSubmenu(HMENU submenu) {
    for (const RemovedItem& o : g_removed) {
        if (o.submenu == submenu) {
            return true;
        }
    }
    return false;
}

void MenuRemovedClear() {
    // A removed popup belongs to no menu any more: it goes with the list.
    // Newest first, so a popup taken out of a popup that was removed later
    // is not destroyed twice.
    for (auto it = g_removed.rbegin(); it != g_removed.rend(); ++it) {
        if (it->submenu != 0 && IsMenu(it->submenu)) {
            DestroyMenu(it->submenu);
        }
    }
    g_removed.clear();
}
