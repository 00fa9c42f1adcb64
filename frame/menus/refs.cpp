// Menus made and destroyed at run time.
#include "frame/menus/refs.h"

#include <algorithm>
#include <vector>

#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "frame/menus/items.h"
#include "platform/win.h"

namespace {

// Every live reference, so that a menu destroyed elsewhere can be cleared
// from them.
std::vector<MenuRef*> g_refs;

// Records the error and hands the code back, so that a caller can report and return in one
// statement.
int Failed(int code) {
    ErrReport(code);
    return code;
}

}  // namespace

MenuRef* MenuCreate(char kind, uint16_t id) {
    if (kind != kMenuKindPopup && kind != kMenuKindBar) {
        Failed(kMenuNotFound);
        return nullptr;
    }
    HMENU menu = kind == kMenuKindPopup ? CreatePopupMenu() : CreateMenu();
    if (menu == 0) {
        Failed(-1);
        return nullptr;
    }
    auto* ref = new MenuRef{id, menu, AppFrameWindow()};
    g_refs.push_back(ref);
    return ref;
}

void MenuDestroy(MenuRef* ref) {
    if (ref == nullptr) return;
    if (ref->menu != 0 && IsMenu(ref->menu)) {
        // Copied because MenuRefsForget clears ref->menu as well. Both forget calls must come
        // before DestroyMenu, since they look through the sub-popups, which go with the menu.
        HMENU menu = ref->menu;
        MenuAddedItemsForget(menu);
        MenuRefsForget(menu);
        DestroyMenu(menu);
    }
    g_refs.erase(std::remove(g_refs.begin(), g_refs.end(), ref), g_refs.end());
    delete ref;
}

void MenuRefsForget(HMENU menu) {
    // Its sub-popups go with it.
    for (MenuRef* r : g_refs) {
        if (r->menu != 0 && MenuContains(menu, r->menu)) r->menu = 0;
    }
}

int MenuSubPopupGet(uint16_t popup, uint32_t item, MenuRef* out) {
    *out = MenuRef{};
    out->owner = AppFrameWindow();
    // With 501 in the high word and 1024 in the low word, the frame's popup 501 is meant and the
    // popup argument is ignored.
    if ((item & 0xFFFF) == kMenuItemIsPopupId) {
        auto id = static_cast<uint16_t>(item >> 16);
        HMENU menu = MenuPopupById(id);
        if (menu == 0) return Failed(kMenuNotFound);
        out->popupId = id;
        out->menu = menu;
        return 0;
    }
    HMENU menu = MenuPopupById(popup);
    uint16_t position = 0;
    // A position past the end resolves to the end, which is a place to insert at but no item, so
    // the count is checked too. MenuPopupInsert leaves that check out and appends there.
    if (menu == 0 || MenuPositionResolve(menu, item, &position) != 0 || position >= GetMenuItemCount(menu))
        return Failed(kMenuNotFound);
    // This is the id of the popup that holds the item, not of the sub-popup. For a plain item
    // GetSubMenu gives 0, and the answer is still 0.
    out->popupId = popup;
    out->menu = GetSubMenu(menu, position);
    return 0;
}

int MenuPopupInsert(uint16_t popup, uint32_t before, const char* text, MenuRef* sub) {
    HMENU menu = MenuPopupById(popup);
    uint16_t position = 0;
    if (menu == 0 || sub == nullptr || sub->menu == 0 || text == nullptr ||
        MenuPositionResolve(menu, before, &position) != 0)
        return Failed(kMenuNotFound);
    // With MF_POPUP the id argument carries the menu's handle. From here on the sub-popup is
    // destroyed along with the menu it sits on, unless it is detached first.
    if (!InsertMenu(menu, position, MF_BYPOSITION | MF_POPUP | MF_STRING, static_cast<UINT>(sub->menu), text))
        return Failed(kMenuNotFound);
    sub->owner = AppFrameWindow();
    MenuBarRedraw();
    return 0;
}

int MenuItemDetach(uint16_t popup, uint32_t item) {
    HMENU menu = MenuPopupById(popup);
    uint16_t position = 0;
    if (menu == 0 || MenuPositionResolve(menu, item, &position) != 0 || position >= GetMenuItemCount(menu))
        return Failed(kMenuNotFound);
    // Read before the removal, after which the position names the next item. A sub-popup has no
    // command id and gives 0xFFFF, outside the range of added items.
    auto id = static_cast<uint16_t>(GetMenuItemID(menu, position));
    // RemoveMenu rather than DeleteMenu, which would destroy a sub-popup at the item.
    if (!RemoveMenu(menu, position, MF_BYPOSITION)) return Failed(kMenuNotFound);
    MenuAddedItemForget(id);
    MenuBarRedraw();
    return 0;
}

void MenuBarRedraw() {
    if (HWND frame = AppFrameWindow()) DrawMenuBar(frame);
}
