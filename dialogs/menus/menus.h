// The frame menu and the quick menus. Neither is edited by hand per window:
// the items that apply are made present, absent, grayed, checked or swapped
// by evaluating menu binding tables against three condition words (the
// selection, the object under it, the program state). Items taken out are
// kept in one removed list so that they come back at the place they had.
//
// A binding table is a definition resource of kind 9, kept as its bytes:
// header of 24 bytes, u16 entry count at 24, then one 8-byte entry per popup
// of the menu tree in pre-order {label id, menu handle, item count, item
// offset}; items of 10 bytes {id, popup entry offset, flags, condition count,
// condition offset}; conditions of 6 bytes {mask, action, source or the
// alternative id of a swap}. Every offset is checked against the table's
// size before it is followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// Actions of a condition.
enum : uint16_t {
    kMenuActGray = 1,
    kMenuActRemove = 2,
    kMenuActEnable = 30,
    kMenuActRestore = 31,
    kMenuActRestoreDisabled = 32,
    kMenuActSwap = 33,
    kMenuActCheck = 34,
    kMenuActUncheck = 35,
};

constexpr uint16_t kMenuItemMayBeAbsent = 0x0100;
constexpr uint16_t kMenuPositionNone = 0xFFFF;

// A binding table as loaded: its bytes, with the handle words written in.
struct MenuBindings {
    std::vector<uint8_t> bytes;
    uint16_t id = 0;

    bool Loaded() const { return !bytes.empty(); }
    uint16_t Word(uint32_t offset) const;   // 0 outside the table
    void SetWord(uint32_t offset, uint16_t value);
    uint16_t EntryCount() const;            // entries that lie inside the table
    uint32_t EntryAt(uint16_t index) const { return 26u + 8u * index; }
};

// Loads a table of kind 9 from a module: 0, or -6 when it is missing or
// malformed (a count or offset beyond its size).
int16_t MenuBindingsLoad(HINSTANCE module, uint16_t id, MenuBindings* table);
// From bytes (tests, and tables embedded elsewhere).
int16_t MenuBindingsFromBytes(const uint8_t* bytes, uint32_t size, MenuBindings* table);

// The three condition words.
struct MenuWords {
    uint16_t sel = 0;
    uint16_t obj = 0;
    uint16_t state = 0;
};

// What the menus ask of the subsystems above the toolkit; app/ installs it.
// Every slot left null has a quiet answer (no selection, nothing embedded,
// undo available, clipboard capabilities all).
struct MenuHooks {
    // The selection and object words of a window kind.
    void (*words)(int16_t kind, uint16_t* sel, uint16_t* obj) = nullptr;
    // The program-state bits asked for by the mask.
    uint16_t (*stateBits)(int16_t kind, uint16_t mask) = nullptr;
    // The current file is an embedded document: its container's name (which
    // 1: the application, 0: the document) into the buffer; 0 when it is not.
    int (*embeddedHostName)(int which, char* buffer, int size) = nullptr;
    // The current file cannot be saved in place (grays Save).
    int (*fileIsNotHeld)() = nullptr;
    // Nonzero when undo is not available.
    int (*undoUnavailable)() = nullptr;
    // The clipboard capabilities of the selection (cut 1, copy 2, paste 4,
    // clear 8, paste link 0x30, paste special 0x1C0, insert object 0x200).
    uint16_t (*linkCaps)() = nullptr;
    // The zoom percentage as text.
    void (*zoomText)(char* buffer, int size) = nullptr;
    // The help topic of a menu item.
    void (*helpShow)(uint16_t topic) = nullptr;
    // A popup of the menu bar opens, after its items were brought up to date.
    void (*popupOpened)(HMENU popup) = nullptr;
};
void MenuHooksSet(const MenuHooks& hooks);

// --- Evaluation (bindings.cpp) -------------------------------------------
// Applies the table's entry at offset `entry` to its popup with the words.
void MenuBindingsApply(const MenuBindings& table, uint32_t entry, const MenuWords& words);
// The entry offset of the popup in the table, 0 when none.
uint32_t MenuBindingsFind(const MenuBindings& table, HMENU popup);
// The label id of the popup in the table, 0 when none.
uint16_t MenuBindingsLabel(const MenuBindings& table, HMENU popup);
// 1 when the item was removed at that position.
int MenuItemEvaluate(HMENU menu, uint16_t position, uint16_t id, const MenuBindings& table, uint32_t conditions,
                     uint16_t count, const MenuWords& words);
// The state bits the swaps and state conditions of the entry ask for.
uint16_t MenuStateMask(const MenuBindings& table, uint32_t entry);
// Stores the handles of the menu tree (pre-order) into the table's entries
// from `index`; answers the next index.
uint16_t MenuBindHandles(MenuBindings* table, HMENU menu, uint16_t index);
void MenuCopyHandles(const MenuBindings& from, MenuBindings* to);

// A window kind's menu table (a kind-0 definition, `size` bytes in place):
// u8 count at 52, then 8-byte entries from 54 {label id, menu handle, u32
// owner} in the menu's pre-order. Binding stores the handles of the menu
// tree from entry `index` and answers the next index; the owner goes into
// every entry; the label of a popup is 0 when the table does not hold it.
uint16_t MenuTableBindHandles(uint8_t* table, uint32_t size, HMENU menu, uint16_t index);
void MenuTableSetOwner(uint8_t* table, uint32_t size, uint32_t owner);
uint16_t MenuTableIdOf(const uint8_t* table, uint32_t size, HMENU popup);

// --- The removed list (removed.cpp) --------------------------------------
int MenuItemRemove(HMENU menu, uint16_t position, uint16_t id);
int MenuItemRestore(HMENU menu, uint16_t id, int enable);
int MenuItemSwap(HMENU menu, uint16_t position, uint16_t show, uint16_t hide);
void MenuRemovedShift(HMENU menu, uint16_t position, int mode);
int MenuRemovedFind(uint16_t id, HMENU* menu);
bool MenuRemovedHas(HMENU menu, uint16_t id);
void MenuRemovedClear();
std::string MenuRemovedText(HMENU menu, uint16_t id);
bool MenuRemovedSubmenu(HMENU submenu);
// A maximized MDI child puts its system menu in front of the frame's bar:
// direction 1 converts a stored position to a real one, others back.
uint16_t MenuBarPosition(HMENU menu, uint16_t position, int direction);

// --- The frame menu (frame.cpp) ------------------------------------------
// Binds the frame's bar: loads the tables, binds the handles, keeps the
// item templates and applies the bar's bindings. 0 or the load's error.
int16_t MenuFrameSetup(HWND frame, HWND mdiClient, HMENU bar, HINSTANCE module);
void MenuFrameReset();
HWND MenuFrameWindow();
HWND MenuMdiClient();
// The kind of the active window: 0 worksheet, 1 chart, 2 drawing, 3 query
// table, 4 transcript, -1 none. Switching applies the bar's bindings again.
void MenuActiveKindSet(int16_t kind);
int16_t MenuActiveKind();
void MenuPopupUpdate(HMENU popup);
void MenuFileItemsUpdate(HMENU popup);
void MenuEditItemsUpdate(HMENU popup, int quick);
void MenuEditItemsReenable(HMENU popup);
void MenuStyleItemsUpdate(HMENU popup);
void MenuZoomItemUpdate(HMENU popup);
void MenuWindowItemUpdate(HMENU popup);
int16_t MenuBarEnable(uint16_t state, int force);
void MenuBarPinItem(HMENU bar, uint16_t position, uint16_t flags);
uint16_t MenuBarState();
uint32_t MenuBarPinMask();
// The menu messages of the frame and the worksheet windows; never consumes.
LRESULT MenuMessageHook(UINT message, WPARAM wParam, LPARAM lParam);
// The message-filter hook's work: rewrites right-button messages while a
// quick menu is tracked; answers nonzero when it took an F1.
int MenuFilterMessage(int code, MSG* message);
// Shows the quick menu of the active kind at the screen point.
void MenuQuickShow(int x, int y);
uint16_t MenuQuickTracking();
// The words as forced by an outside driver (kind, words, forced flag).
void MenuForceContext(int16_t kind, uint16_t sel, uint16_t obj, uint16_t state, int forced);
// The command id to run for a command of a popup, -1 when it does not apply.
int MenuCommandResolve(uint16_t label, uint16_t command);
