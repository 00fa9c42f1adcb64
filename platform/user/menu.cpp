// Menus: menu objects and their items, menu bars of windows, the system
// menu, and the items a maximised MDI child puts into its frame's bar.
// Tracking an open menu and drawing menus is in menutrack.cpp.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// The table is built on the first call and then shared by the whole module; a menu handle is
// turned into its object here and nowhere else.
HandleTable<Menu>& Menus() {
    static HandleTable<Menu> t{0x0010, 0xFFF0, 4};
    return t;
}

// The handle leaves the table before the items are walked, so a menu reached a second time,
// through two parents or a loop of pop-ups, is not found and returns at once. That keeps the
// delete to one per menu.
void DestroyMenuTree(HMENU h) {
    Menu* m = Menus().Remove(h);
    if (m == nullptr) {
        return;
    }
    for (const MenuItem& it : m->items) {
        // A maximised document's system menu stays its own.
        if ((it.flags & MF_POPUP) != 0 && it.mdiItem == 0) {
            DestroyMenuTree(it.popup);
        }
    }
    delete m;
}

// Finds an item by command (searching pop-ups) or by position.
bool FindItem(HMENU menu, UINT item, UINT flags, Menu** owner, size_t* index) {
    Menu* m = M(menu);
    if (m == nullptr) {
        return false;
    }
    // A position counts in this menu alone and does not reach into pop-ups. With 3 items the valid
    // positions are 0 to 2; 3 fails.
    if ((flags & MF_BYPOSITION) != 0) {
        if (item >= m->items.size()) {
            return false;
        }
        *owner = m;
        *index = item;
        return true;
    }
    // Commands of this menu are tried before any pop-up is searched, so a direct item wins over a
    // nested one with the same id. With a pop-up holding command 5 at index 0 and a plain command
    // 5 at index 1, the answer is index 1 here.
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if ((it.flags & MF_POPUP) == 0 && it.id == item) {
            *owner = m;
            *index = i;
            return true;
        }
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if ((it.flags & MF_POPUP) != 0) {
            if (FindItem(it.popup, item, flags, owner, index)) {
                return true;
            }
            // The handle is compared after the search inside the pop-up, so a command in there
            // whose id equals the handle's number is found first.
            if (it.popup == item) {
                // A pop-up named by its handle.
                *owner = m;
                *index = i;
                return true;
            }
        }
    }
    return false;
}

MenuItem MakeItem(UINT flags, UINT item, LPCSTR text) {
    MenuItem it;
    // These flags say how to find an item or what to do with it and are not part of its state; a
    // new item also starts without highlight.
    it.flags = flags & ~(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE | MF_HILITE);
    if ((flags & MF_POPUP) != 0) {
        it.popup = static_cast<HMENU>(item);
    } else {
        it.id = item;
    }
    // For a bitmap or owner-drawn item the text argument carries a handle or the program's own
    // data instead of a string, so it must not be read as one.
    if ((flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) == 0 && text != nullptr) {
        it.text = text;
    }
    return it;
}

// Just marks the frame for repainting. A menu that is no window's bar has no bar set and needs
// nothing; a change inside a pop-up is reported with the handle the caller passed.
void Changed(HMENU menu) {
    Menu* m = M(menu);
    if (m != nullptr && m->bar != 0) {
        if (Window* w = W(m->bar)) {
            w->ncDirty = true;
        }
    }
}

}  // namespace

Menu* M(HMENU menu) { return Menus().Get(menu); }

void MenuAddMdiItems(HMENU bar, HMENU childSysMenu) {
    Menu* m = M(bar);
    if (m == nullptr) {
        return;
    }
    // Old items go first, so a repeated call or a switch to another child does not pile up boxes.
    MenuRemoveMdiItems(bar);
    if (M(childSysMenu) != nullptr) {
        MenuItem box;
        box.flags = MF_POPUP | MF_BITMAP;
        box.popup = childSysMenu;
        box.mdiItem = MDI_ITEM_SYSBOX;
        // Standing in front, the box moves the program's own items up by one: what was at position
        // 0 now answers to position 1.
        m->items.insert(m->items.begin(), box);
    }
    MenuItem restore;
    // MF_HELP makes the bar layout push this item to the right end of the last row. It must also
    // stay last in the list, because MenuHasMdiItems looks for it there.
    restore.flags = MF_BITMAP | MF_HELP;
    restore.id = SC_RESTORE;
    restore.mdiItem = MDI_ITEM_RESTORE;
    m->items.push_back(restore);
    Changed(bar);
}

void MenuRemoveMdiItems(HMENU bar) {
    Menu* m = M(bar);
    if (m == nullptr) {
        return;
    }
    auto& v = m->items;
    size_t before = v.size();
    // The items go, but the child's system menu behind the box is left alive, as it belongs to the
    // child.
    v.erase(std::remove_if(v.begin(), v.end(), [](const MenuItem& it) { return it.mdiItem != 0; }), v.end());
    if (v.size() != before) {
        Changed(bar);
    }
}

bool MenuHasMdiItems(HMENU bar, HMENU childSysMenu) {
    Menu* m = M(bar);
    // Anything appended behind the restore item makes this answer false.
    if (m == nullptr || m->items.empty() || m->items.back().mdiItem != MDI_ITEM_RESTORE) {
        return false;
    }
    if (M(childSysMenu) == nullptr) {
        return true;
    }
    // The box must lead to this very child's menu; after a switch to another maximised child the
    // answer is false, and the items have to be added anew.
    return m->items.front().mdiItem == MDI_ITEM_SYSBOX && m->items.front().popup == childSysMenu;
}

HMENU BuildSystemMenu(Window* w) {
    HMENU m = CreatePopupMenu();
    if (Menu* sm = M(m)) {
        // OpenPopup uses this link to bring the item states up to date, even when the menu is
        // opened from another window's bar.
        sm->sysOwner = w->hwnd;
    }
    // The texts of the Norwegian window system the program runs on, in
    // code page 1252 as every menu text: each item has a letter of its own.
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Gjenopprett");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Flytt");
    // The hex escape ends by itself at the r, which is no hex digit.
    AppendMenu(m, MF_STRING, SC_SIZE, "&St\xF8rrelse");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimer");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ksimer");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    // The part behind the tab is display text that DrawPopup sets flush right; nothing here binds
    // the key.
    if (w->mdiChild) {
        AppendMenu(m, MF_STRING, SC_CLOSE, "&Lukk\tCtrl+F4");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_NEXTWINDOW, "Nes&te\tCtrl+F6");
    } else {
        AppendMenu(m, MF_STRING, SC_CLOSE, "&Lukk\tAlt+F4");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_TASKLIST, "&Bytt til...\tCtrl+Esc");
    }
    return m;
}

void MenuDestroyAll() {
    // The tracker holds handles of open menus, so it is closed while they still exist.
    MenuCancel();
    std::vector<HMENU> all;
    // Handles are collected first because removing entries inside ForEach would change the table
    // being walked. Pop-ups stand in the table themselves, so no descent into items is needed.
    Menus().ForEach([&](uint16_t h, Menu*) { all.push_back(h); });
    for (HMENU h : all) {
        if (Menu* m = Menus().Remove(h)) {
            delete m;
        }
    }
}

void ResetMenus() { MenuDestroyAll(); }
}  // namespace user

using namespace user;

HMENU CreateMenu() {
    auto* m = new Menu;
    HMENU h = Menus().Add(m);
    // Handle 0 means the table did not take the menu; it is freed here and the caller gets 0.
    if (h == 0) {
        delete m;
    }
    return h;
}

HMENU CreatePopupMenu() {
    HMENU h = CreateMenu();
    if (Menu* m = M(h)) {
        m->popupKind = true;
    }
    return h;
}

BOOL DestroyMenu(HMENU menu) {
    if (M(menu) == nullptr) {
        return FALSE;
    }
    // Closing an open menu sends messages to its owner, so it happens while the menu is still
    // whole. DestroyMenuTree then looks the handle up afresh, in case a handler has destroyed it
    // meanwhile.
    MenuCloseIfOpen(menu);
    DestroyMenuTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return M(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT item, LPCSTR text) {
    Menu* m = M(menu);
    if (m == nullptr || ((flags & MF_POPUP) != 0 && M(static_cast<HMENU>(item)) == nullptr)) {
        return FALSE;
    }
    // An attached pop-up is from now on destroyed together with this menu, unless RemoveMenu takes
    // it out first.
    m->items.push_back(MakeItem(flags, item, text));
    Changed(menu);
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT item, LPCSTR text) {
    Menu* m = M(menu);
    if (m == nullptr || ((flags & MF_POPUP) != 0 && M(static_cast<HMENU>(item)) == nullptr)) {
        return FALSE;
    }
    if ((flags & MF_BYPOSITION) != 0) {
        // Positions past the end are cut back to it: with 3 items, position 7 inserts at 3, which
        // appends.
        size_t at = position == 0xFFFF ? m->items.size() : std::min<size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + static_cast<long>(at), MakeItem(flags, item, text));
        Changed(menu);
        return TRUE;
    }
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, MF_BYCOMMAND, &owner, &index)) {
        return FALSE;
    }
    // The item named by command may sit in a nested pop-up; the new one goes in front of it there,
    // not into the menu passed in.
    owner->items.insert(owner->items.begin() + static_cast<long>(index), MakeItem(flags, item, text));
    Changed(menu);
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT item, LPCSTR text) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &owner, &index)) {
        return FALSE;
    }
    if ((flags & MF_POPUP) != 0 && M(static_cast<HMENU>(item)) == nullptr) {
        return FALSE;
    }
    // The whole item is replaced, so a check mark or grey state survives only if the new flags
    // repeat it.
    owner->items[index] = MakeItem(flags, item, text);
    Changed(menu);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &owner, &index)) {
        return FALSE;
    }
    // The pop-up of a removed item stays alive; the caller must attach it elsewhere or destroy it.
    owner->items.erase(owner->items.begin() + static_cast<long>(index));
    Changed(menu);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &owner, &index)) {
        return FALSE;
    }
    // The copy keeps the pop-up's handle past the erase. The item is taken out before DestroyMenu
    // runs, so the menu does not point to a dead pop-up meanwhile, and owner is not used
    // afterwards.
    MenuItem it = owner->items[index];
    owner->items.erase(owner->items.begin() + static_cast<long>(index));
    if ((it.flags & MF_POPUP) != 0 && it.mdiItem == 0) {
        DestroyMenu(it.popup);
    }
    Changed(menu);
    return TRUE;
}

BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR text, UINT insert, UINT flags) {
    // The operation flags are tested in this order and the first one set decides; with none set
    // the call inserts. Note that command names the existing item, while insert is the new id or
    // pop-up handle.
    if ((flags & MF_APPEND) != 0) {
        return AppendMenu(menu, flags, insert, text);
    }
    if ((flags & MF_DELETE) != 0) {
        return DeleteMenu(menu, command, flags);
    }
    if ((flags & MF_REMOVE) != 0) {
        return RemoveMenu(menu, command, flags);
    }
    if ((flags & MF_CHANGE) != 0) {
        return ModifyMenu(menu, command, flags, insert, text);
    }
    return InsertMenu(menu, command, flags, insert, text);
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, item, flags, &owner, &index)) {
        return 0xFFFF;
    }
    UINT old = owner->items[index].flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so MF_ENABLED, which is zero, clears them. Enabling a
    // greyed item returns MF_GRAYED, its former state.
    owner->items[index].flags = (owner->items[index].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    Changed(menu);
    return old;
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, item, flags, &owner, &index)) {
        return -1;
    }
    UINT old = owner->items[index].flags & MF_CHECKED;
    owner->items[index].flags = (owner->items[index].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    // No repaint is asked for: check marks are drawn in pop-ups and not in the bar.
    return static_cast<BOOL>(old);
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, item, flags, &owner, &index)) {
        return FALSE;
    }
    owner->items[index].flags = (owner->items[index].flags & ~MF_HILITE) | (flags & MF_HILITE);
    DrawMenuBar(hwnd);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = M(menu);
    // An empty menu gives 0, an invalid handle -1.
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = M(menu);
    if (m == nullptr || position < 0 || position >= static_cast<int>(m->items.size())) {
        return 0xFFFF;
    }
    const MenuItem& it = m->items[position];
    return (it.flags & MF_POPUP) != 0 ? 0xFFFF : it.id;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    // Emptied before the search, so a failed call leaves an empty string instead of old contents.
    if (buffer != nullptr && size > 0) {
        buffer[0] = 0;
    }
    if (!FindItem(menu, item, flags, &owner, &index)) {
        return 0;
    }
    const std::string& t = owner->items[index].text;
    // Without room to write, the full length is returned, so a caller can size its buffer.
    if (buffer == nullptr || size <= 0) {
        return static_cast<int>(t.size());
    }
    // One byte is kept for the terminator: a text of 10 characters and a size of 5 copy 4 and put
    // the zero at index 4. The ampersand and tab count as characters.
    int n = static_cast<int>(std::min<size_t>(t.size(), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, t.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = M(menu);
    if (m == nullptr || position < 0 || position >= static_cast<int>(m->items.size())) {
        return 0;
    }
    const MenuItem& it = m->items[position];
    return (it.flags & MF_POPUP) != 0 ? it.popup : 0;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, item, flags, &owner, &index)) {
        return 0xFFFF;
    }
    const MenuItem& it = owner->items[index];
    UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_BITMAP | MF_OWNERDRAW);
    if ((it.flags & MF_POPUP) != 0) {
        Menu* sub = M(it.popup);
        int count = sub != nullptr ? static_cast<int>(sub->items.size()) : 0;
        // For a pop-up the high byte is its item count, so state bits above the low byte are cut
        // off. A plain pop-up with 3 items gives 0x0300 combined with MF_POPUP.
        return static_cast<UINT>((count << 8) | (state & 0xFF) | MF_POPUP);
    }
    return state;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = W(hwnd);
    if (w == nullptr || (w->style & WS_CHILD) != 0 || (menu != 0 && M(menu) == nullptr)) {
        return FALSE;
    }
    if (Menu* old = M(w->menu)) {
        // The old menu may have been set on another window since, and that link must not be cut.
        // The old menu itself is not destroyed.
        if (old->bar == hwnd) {
            old->bar = 0;
        }
    }
    bool hadBar = w->menu != 0;
    w->menu = menu;
    if (Menu* m = M(menu)) {
        m->bar = hwnd;
    }
    // Gaining or losing the bar, or wrapping onto another number of rows, changes the client area,
    // so the frame is calculated again; otherwise a repaint is enough.
    if (hadBar != (menu != 0) ||
        (menu != 0 && MenuBarRows(w, w->window.right - w->window.left) != w->menuRows)) {
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else {
        w->ncDirty = true;
    }
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    Window* w = W(hwnd);
    return (w != nullptr && (w->style & WS_CHILD) == 0) ? w->menu : 0;
}

void DrawMenuBar(HWND hwnd) {
    Window* w = W(hwnd);
    if (w != nullptr && HasMenuBar(w) && MenuBarRows(w, w->window.right - w->window.left) != w->menuRows) {
        // The bar wraps onto another number of rows: the client area moves.
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    if (w != nullptr && HasMenuBar(w) && Visible(w)) {
        PaintNonClient(w);
    }
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Window* w = W(hwnd);
    if (w == nullptr || (w->style & WS_SYSMENU) == 0) {
        return 0;
    }
    if (revert != 0) {
        if (w->sysMenu != 0) {
            // Reverting drops the changed menu and answers 0; the next call without revert builds
            // a fresh one.
            DestroyMenu(w->sysMenu);
            w->sysMenu = 0;
        }
        return 0;
    }
    // The stored handle may be dead, because a program can destroy the menu itself; it is then
    // built again.
    if (w->sysMenu == 0 || M(w->sysMenu) == nullptr) {
        w->sysMenu = BuildSystemMenu(w);
    }
    return w->sysMenu;
}
