// The frame's menu bar replaced at run time: a bar the program made
// (MenuCreate) put in force, or the standard bar of the window kinds loaded
// afresh from the resource library. Either way the items that live on the
// bar beyond its resource — the add-ins' items, the recent files and the
// MDI window list — move over to it, so that nothing is lost and nothing
// shows twice, and the menu bindings follow the new bar's popups.
#pragma once

#include <cstdint>

#include "frame/menus/refs.h"
#include "platform/types.h"

// Makes the reference's menu the frame's bar for the window (the frame when
// 0). 0, or -22 (recorded) when there is no frame or menu.
int MenuBarSet(HWND window, const MenuRef* ref);
// Puts the standard bar back, loaded afresh, and destroys the one in force
// (a reference to it names no menu from then on); the window is told (its
// method query 35). 0, or -22 (recorded).
int MenuBarLoadStandard(HWND window);
constexpr uint16_t kMenuCmdOpen = 521;   // an item of the File popup
// The popup of the bar that holds the command, 0 when none.
HMENU MenuBarPopupHolding(HMENU bar, uint16_t command);
// Forgets the bars of the program run that ends (their handles may name
// other menus in the next).
void MenuBarReset();
// The popup of a standard popup id (500 File ... 510, and the sub-popups'
// ids), found through the frame menu's table of popups whatever the bar
// shows now; 0 when none.
HMENU MenuBarPopupById(uint16_t id);
