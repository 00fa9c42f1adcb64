// Menus the program makes and destroys at run time, and sub-popups on the
// frame's popups. A menu made here is named by a reference: its popup id
// (the number the program addresses it by), its handle and its owner
// window. The references stay valid until MenuDestroy; one whose menu went
// another way (a menu bar replaced by the standard one) names no menu any
// more rather than a handle that may since name another menu.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct MenuRef {
    uint16_t popupId = 0;
    HMENU menu = 0;
    HWND owner = 0;
};

constexpr char kMenuKindPopup = ')';
constexpr char kMenuKindBar = '*';
// An item reference whose low word is this names a popup by its id.
constexpr uint16_t kMenuItemIsPopupId = 1024;

// A new popup (')') or menu bar ('*') owned by the frame; null for another
// kind or when the menu cannot be made (-22 or -1 recorded).
MenuRef* MenuCreate(char kind, uint16_t id);
// Destroys the menu (its sub-popups with it) and the reference; the items
// the program added to it are forgotten.
void MenuDestroy(MenuRef* ref);
// The sub-popup at the item of the frame's popup; a reference with no menu
// when the item is no popup. An item whose low word is 1024 names a popup
// of the frame by the id in its high word. 0 or -22.
int MenuSubPopupGet(uint16_t popup, uint32_t item, MenuRef* out);
// Inserts the reference's menu as a sub-popup before the item (the end when
// past it); the sub-popup takes the popup's owner. 0 or -22.
int MenuPopupInsert(uint16_t popup, uint32_t before, const char* text, MenuRef* sub);
// Takes the item off its popup but keeps a sub-popup at it alive (it can be
// inserted elsewhere). 0 or -22.
int MenuItemDetach(uint16_t popup, uint32_t item);
// Redraws the frame's menu bar.
void MenuBarRedraw();
// A menu destroyed another way: references to it and to its sub-popups
// name no menu from now on.
void MenuRefsForget(HMENU menu);
