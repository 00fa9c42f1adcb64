// Items that add-ins put on the program's menus. An add-in adds an item to
// one of the frame's popups, changes its text and state, and removes it; the
// program keeps, for each item it added, what choosing it does: it runs the
// add-in's macro command of that name with the item's argument word. An
// item of a macro's own menus keeps instead the cell its macro starts at;
// like a formula's reference, that address moves with the cells.
//
// Popups are named as the program names them: 500 + n is the n-th popup of
// the standard menu bar (500 File, 501 Edit, ... 510 Help), wherever the bar
// in force shows it; a popup it does not show now is none. An item is named
// by a 32-bit reference: the high word a position (counted from 0) when the
// low word is not 0, else a command id. A position past the end means the
// end.
// Operations answer 0 or -22 (no such popup or item, or the menu refused),
// -1 when memory runs out, 9744 when the command is no add-in's. When the
// bar is replaced the added items move to the new one (MenuAddedItemsMove).
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "platform/types.h"

// The command ids of added items: one each while it is on a menu.
constexpr uint16_t kAddedFirstId = 0x6E00;
constexpr int kAddedMax = 256;
constexpr int kMenuNotFound = -22;

// Item states (and an inserted item's flags).
constexpr uint8_t kItemGrayed = 0x01;
constexpr uint8_t kItemDisabled = 0x02;
constexpr uint8_t kItemChecked = 0x08;
constexpr uint8_t kItemSeparator = 0x40;

constexpr uint32_t MenuItemAtPosition(uint16_t position) { return (static_cast<uint32_t>(position) << 16) | 1; }
constexpr uint32_t MenuItemWithId(uint16_t id) { return static_cast<uint32_t>(id) << 16; }

// How the popups of the frame's bar are found: the menu bindings above this
// layer know which popup carries which id, whichever popups the bar shows
// now. Without them a popup id counts the bar's popups from 500.
struct MenuPopupHooks {
    // The popup of that id, 0 when none.
    HMENU (*popupById)(uint16_t id) = nullptr;
};
void MenuPopupHooksSet(const MenuPopupHooks& hooks);

// The frame's popup of that id; 0 when there is none.
HMENU MenuPopupById(uint16_t popup);
// The item's position in the menu: 0, or -22.
int MenuPositionResolve(HMENU menu, uint32_t item, uint16_t* position);

// Inserts before the item (the end when it is past it): a separator, or an
// item that runs the add-in command; *id receives its command id.
int MenuItemInsert(uint16_t popup, uint32_t before, const char* text, const char* command, uint16_t argument,
                   uint8_t flags, uint16_t owner, uint16_t* id);
// Inserts an item of a macro's own menus, which keeps the cell its macro
// starts at (the macro's menus run it, not MenuAddedItemRun). The address
// follows its cell as the cells move (MenuItemAddrAdjust); *id receives
// the item's command id.
int MenuItemInsertCell(uint16_t popup, uint32_t before, const char* text, CellAddr cell, uint8_t flags,
                       uint16_t* id);
// The cell an added item starts its macro at: kAddrNone when the item
// holds none, or its cell went away with the rows, columns or sheets that
// held it.
CellAddr MenuItemCellOf(uint16_t id);
// After a block move (the change in hand): each address an added item
// holds goes where its cell went, as formulas' references do.
void MenuItemAddrAdjust();
// Deletes the item; an added one is forgotten.
int MenuItemDelete(uint16_t popup, uint32_t item);
// Deletes the item only when the program added it.
int MenuItemDeleteOwned(uint16_t popup, uint32_t item);
int MenuItemTextSet(uint16_t popup, uint32_t item, const char* text);
int MenuItemTextGet(uint16_t popup, uint32_t item, std::string* text);
int MenuItemStateSet(uint16_t popup, uint32_t item, uint8_t flags);
// The item's state flags (grayed, disabled, checked, separator), or -22.
int MenuItemStateGet(uint16_t popup, uint32_t item);
// Items of the popup, or -22.
int MenuItemCount(uint16_t popup);
// The command id at the position, or -22.
int MenuItemIdAt(uint16_t popup, uint16_t position);

// Runs the added item of that command id: true when it is one (an item
// whose command is gone is taken off its menu, and 9744 shown).
bool MenuAddedItemRun(uint16_t id);
// Takes off the items of add-ins that are gone.
void MenuAddedItemsRefresh();
int MenuAddedItemCount();
// Forgets the added item of that command id (its menu item went another way).
void MenuAddedItemForget(uint16_t id);
// Whether the popup is the menu or one of its sub-popups, at any depth.
bool MenuContains(HMENU menu, HMENU popup);
// Forgets the added items on the menu or its sub-popups (it is going).
void MenuAddedItemsForget(HMENU menu);
// Carries the added items of one menu bar over to another of the same
// layout: each goes to the same popup at the same place, with its text and
// state. Items whose popup the new bar lacks are forgotten.
void MenuAddedItemsMove(HMENU from, HMENU to);

// The host services through which add-ins change menus, and the hook that
// takes the choice of an added item off the queue.
void MenuItemServicesInstall();
void MenuAddedItemsInstall();
void MenuAddedItemsReset();
