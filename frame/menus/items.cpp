// Items that add-ins put on the program's menus.
#include "frame/menus/items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "frame/modes/status.h"
#include "model/structure/structchange.h"
#include "platform/kernel/memory.h"
#include "platform/win.h"

namespace {

// Without a popupById hook, popup numbers count the menu bar's items from here: 500 is the first,
// 501 the second.
constexpr uint16_t kFirstPopupId = 500;
// Limit for item text; the buffers read from Windows include the terminator in it, leaving 255
// characters.
constexpr size_t kTextMax = 256;

// What the program keeps of an item it added; sorted by command id.
struct AddedItem {
    // Doubles as the Windows command id and as the key of the record. It is unique among the kept
    // items, and FreeId may hand it out again once the record is forgotten.
    uint16_t id = 0;
    // The popup the item stands in. It has to follow the item when menus are exchanged, because
    // later deletions go through this handle.
    HMENU menu = 0;
    // Kept as a name and looked up again at each run, so no pointer into the add-in tables is held
    // here.
    std::string command;   // the add-in's macro command
    uint16_t argument = 0;
    uint16_t owner = 0;    // the add-in that added it (0 the program)
    // An item of a macro's own menus holds the cell its macro starts at
    // instead of a command.
    uint8_t action = 0;
    CellAddr cell = kAddrNone;
};
constexpr uint8_t kActionCell = 0x80;

struct Items {
    std::vector<AddedItem> added;
    HHOOK hook = 0;
};
Items g_items;
// Kept apart from Items, so that MenuAddedItemsReset leaves the installed hooks in place.
MenuPopupHooks g_popupHooks;

// The pointer goes into the vector and holds until the next insertion or removal; look the item up
// again after either.
AddedItem* AddedById(uint16_t id) {
    for (AddedItem& a : g_items.added)
        if (a.id == id) return &a;
    return nullptr;
}

// An id without a record is ignored, which lets MenuItemDelete pass the id of whatever item it
// removed.
void Forget(uint16_t id) {
    auto& v = g_items.added;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const AddedItem& a) { return a.id == id; }), v.end());
}

// The lowest id without a record: with the first and third taken, the second is returned. 0 means
// that all kAddedMax ids are in use.
uint16_t FreeId() {
    for (int i = 0; i < kAddedMax; ++i) {
        auto id = static_cast<uint16_t>(kAddedFirstId + i);
        if (AddedById(id) == nullptr) return id;
    }
    return 0;
}

// The frame's menu bar counts a maximised document window's system menu
// as its first item.
bool BarHasChildMenu() {
    HWND mdi = AppMdiClientWindow();
    if (mdi == 0) return false;
    LRESULT r = SendMessage(mdi, WM_MDIGETACTIVE, 0, 0);
    // The low word of the answer is the active document window, the high word is nonzero when it
    // is maximised.
    return r != 0 && HIWORD(static_cast<uint32_t>(r)) != 0;
}

// The popup and the item's position in it: 0 or -22.
int Resolve(uint16_t popup, uint32_t item, HMENU* menu, uint16_t* position) {
    *menu = MenuPopupById(popup);
    if (*menu == 0) return kMenuNotFound;
    return MenuPositionResolve(*menu, item, position);
}

uint8_t StateOf(HMENU menu, uint16_t position) {
    UINT s = GetMenuState(menu, position, MF_BYPOSITION);
    // Windows answers -1 for a position that does not exist; without this test every flag would
    // read as set.
    if (s == static_cast<UINT>(-1)) return 0;
    uint8_t flags = 0;
    if (s & MF_GRAYED) flags |= kItemGrayed;
    if (s & MF_DISABLED) flags |= kItemDisabled;
    if (s & MF_CHECKED) flags |= kItemChecked;
    if (s & MF_SEPARATOR) flags |= kItemSeparator;
    return flags;
}

// A failed operation is also recorded as the current error.
int Failed(int code) {
    ErrReport(code);
    return code;
}

// Grayed wins when both bits are given, so exactly one of the three states is passed on.
UINT EnableFlags(uint8_t flags) {
    if (flags & kItemGrayed) return MF_GRAYED;
    if (flags & kItemDisabled) return MF_DISABLED;
    return MF_ENABLED;
}

// ---- Host services -------------------------------------------------------------------------

std::string FarText(const uint16_t* w) {
    // A null far pointer becomes an empty string, and the length is capped, so a text without a
    // terminator is not read past kTextMax.
    const char* text = static_cast<const char*>(FarPtr(AbiFarFromWords(w)));
    if (text == nullptr) return {};
    return std::string(text, strnlen(text, kTextMax));
}

// The low word comes first. The words 0, 5 make 0x00050000, which MenuPositionResolve takes as
// command id 5; a nonzero first word makes the second a position.
uint32_t ItemRef(const uint16_t* w) { return static_cast<uint32_t>(w[0]) | (static_cast<uint32_t>(w[1]) << 16); }

// Cut to 16 bits so that a negative error does not spread into the high word: -22 is answered as
// 0xFFEA.
uint32_t Answer(int r) { return static_cast<uint16_t>(r); }

// 1158: popup, item (2 words), far text, far command name, argument, flags
// -> the new item's command id, or the error.
uint32_t SvcInsert(const uint16_t* w) {
    std::string text = FarText(w + 3);
    std::string command = FarText(w + 5);
    // The add-in making the call becomes the item's owner; with no current record the owner is 0,
    // the program.
    AddinFar current = AddinCurrentRecord();
    uint16_t id = 0;
    // An empty command name is passed as null, which a separator may have and any other item is
    // refused for.
    int r = MenuItemInsert(w[0], ItemRef(w + 1), text.c_str(), command.empty() ? nullptr : command.c_str(), w[7],
                           static_cast<uint8_t>(w[8]), current != 0 ? RecordId(current) : 0, &id);
    return r != 0 ? Answer(r) : id;
}

uint32_t SvcDelete(const uint16_t* w) { return Answer(MenuItemDelete(w[0], ItemRef(w + 1))); }

uint32_t SvcTextSet(const uint16_t* w) {
    std::string text = FarText(w + 3);
    return Answer(MenuItemTextSet(w[0], ItemRef(w + 1), text.c_str()));
}

uint32_t SvcStateSet(const uint16_t* w) { return Answer(MenuItemStateSet(w[0], ItemRef(w + 1), static_cast<uint8_t>(w[3]))); }
uint32_t SvcStateGet(const uint16_t* w) { return Answer(MenuItemStateGet(w[0], ItemRef(w + 1))); }
uint32_t SvcCount(const uint16_t* w) { return Answer(MenuItemCount(w[0])); }

// An added item's choice reaches the frame as a posted command: it is run
// here and the message goes on as nothing.
LRESULT CALLBACK_GetMessage(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // A low word of 0 in lParam marks a menu choice, as a control would put its window handle
    // there. Commands for other windows are left alone.
    if (code >= 0 && msg != nullptr && msg->message == WM_COMMAND && msg->hwnd != 0 &&
        msg->hwnd == AppFrameWindow() && LOWORD(static_cast<uint32_t>(msg->lParam)) == 0) {
        auto id = static_cast<uint16_t>(msg->wParam);
        if (id >= kAddedFirstId && id < kAddedFirstId + kAddedMax && AddedById(id) != nullptr) {
            // Blanked before the run, so the frame's own command handling does not see the id as
            // well.
            msg->message = WM_NULL;
            MenuAddedItemRun(id);
        }
    }
    // Called in every case, as other hooks in the chain depend on it.
    return CallNextHookEx(g_items.hook, code, wParam, lParam);
}

}  // namespace

void MenuPopupHooksSet(const MenuPopupHooks& hooks) { g_popupHooks = hooks; }

HMENU MenuPopupById(uint16_t popup) {
    HWND frame = AppFrameWindow();
    HMENU bar = frame != 0 ? GetMenu(frame) : 0;
    // No popup can be found before the frame has a menu bar, nor below the first popup number.
    if (bar == 0 || popup < kFirstPopupId) return 0;
    // An installed hook decides alone; when it finds nothing there is no fallback to the bar. Its
    // handle is checked because the menu may have been destroyed since.
    if (g_popupHooks.popupById != nullptr) {
        HMENU menu = g_popupHooks.popupById(popup);
        return menu != 0 && IsMenu(menu) ? menu : 0;
    }
    // Popup 502 is bar position 2, or 3 while a maximised document window has its system menu in
    // front.
    int position = popup - kFirstPopupId + (BarHasChildMenu() ? 1 : 0);
    if (position >= GetMenuItemCount(bar)) return 0;
    return GetSubMenu(bar, position);
}

// A nonzero low word makes the high word a position, otherwise the high word is a command id. A
// position is cut to the count: 9 in a popup of five items gives 5, the place after the last. That
// suits insertion, so callers needing an existing item must still compare with the count.
int MenuPositionResolve(HMENU menu, uint32_t item, uint16_t* position) {
    int count = GetMenuItemCount(menu);
    if (count < 0) return kMenuNotFound;
    auto word = static_cast<uint16_t>(item >> 16);
    if ((item & 0xFFFF) != 0) {
        *position = word > count ? static_cast<uint16_t>(count) : word;
        return 0;
    }
    // Looks through this popup's own items and does not descend into sub-popups.
    for (int i = 0; i < count; ++i) {
        if (GetMenuItemID(menu, i) == word) {
            *position = static_cast<uint16_t>(i);
            return 0;
        }
    }
    return kMenuNotFound;
}

namespace {

// A new item that the program keeps, before `before` of the popup.
int InsertKept(uint16_t popup, uint32_t before, const char* text, uint8_t flags, AddedItem a, uint16_t* id) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, before, &menu, &position)) return Failed(r);
    // Found before the menu is touched, so running out of ids changes nothing.
    uint16_t newId = FreeId();
    if (newId == 0) return Failed(-1);
    UINT state = EnableFlags(flags) | ((flags & kItemChecked) ? MF_CHECKED : MF_UNCHECKED);
    // The record is written after Windows has accepted the item, so a failed insertion leaves no
    // record behind.
    if (!InsertMenu(menu, position, MF_BYPOSITION | MF_STRING | state, newId, text)) return Failed(kMenuNotFound);
    a.id = newId;
    a.menu = menu;
    auto& v = g_items.added;
    // Inserting at the upper bound keeps the list in id order, also when a freed lower id is used
    // again.
    v.insert(std::upper_bound(v.begin(), v.end(), a, [](const AddedItem& x, const AddedItem& y) { return x.id < y.id; }), a);
    if (id != nullptr) *id = newId;
    DrawMenuBar(AppFrameWindow());
    return 0;
}

}  // namespace

int MenuItemInsert(uint16_t popup, uint32_t before, const char* text, const char* command, uint16_t argument,
                   uint8_t flags, uint16_t owner, uint16_t* id) {
    // Cleared first, so the caller reads 0 after any failure and also after a separator, which
    // gets no id.
    if (id != nullptr) *id = 0;
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, before, &menu, &position)) return Failed(r);
    // A separator gets no record: MenuAddedItemCount does not count it and MenuAddedItemsMove does
    // not carry it over.
    if (flags & kItemSeparator) return InsertMenu(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) ? 0 : Failed(kMenuNotFound);
    if (text == nullptr || *text == '\0' || command == nullptr || *command == '\0') return Failed(kMenuNotFound);
    // The command must exist when the item is added, though it may vanish later; MenuAddedItemRun
    // and MenuAddedItemsRefresh deal with that.
    if (AddinCommandFind(command) == nullptr) return Failed(kErrAddinRoutineUnknown);
    AddedItem a;
    a.command = command;
    a.argument = argument;
    a.owner = owner;
    return InsertKept(popup, before, text, flags, a, id);
}

// Shares ids, list and insertion with the add-in items; the action bit set here is what keeps the
// add-in run and refresh code away from it.
int MenuItemInsertCell(uint16_t popup, uint32_t before, const char* text, CellAddr cell, uint8_t flags,
                       uint16_t* id) {
    if (id != nullptr) *id = 0;
    if (text == nullptr || *text == '\0' || cell == kAddrNone) return Failed(kMenuNotFound);
    AddedItem a;
    a.action = kActionCell;
    a.cell = cell;
    return InsertKept(popup, before, text, flags, a, id);
}

CellAddr MenuItemCellOf(uint16_t id) {
    const AddedItem* a = AddedById(id);
    // kAddrNone covers both an unknown id and an item that holds a command.
    return a != nullptr && (a->action & kActionCell) != 0 ? a->cell : kAddrNone;
}

void MenuItemAddrAdjust() {
    for (AddedItem& a : g_items.added) {
        // Command items hold no cell, so there is nothing to adjust in them.
        if ((a.action & kActionCell) == 0 || a.cell == kAddrNone) continue;
        a.cell = AddrAdjustForMove(a.cell);
    }
}

int MenuItemDelete(uint16_t popup, uint32_t item) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, item, &menu, &position)) return Failed(r);
    if (position >= GetMenuItemCount(menu)) return Failed(kMenuNotFound);
    // Read before the deletion, after which the position would name the next item.
    auto id = static_cast<uint16_t>(GetMenuItemID(menu, position));
    if (!DeleteMenu(menu, position, MF_BYPOSITION)) return Failed(kMenuNotFound);
    Forget(id);
    return 0;
}

// Refuses an item that has no record here, such as one of the program's own. Which add-in added it
// is not compared.
int MenuItemDeleteOwned(uint16_t popup, uint32_t item) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, item, &menu, &position)) return Failed(r);
    if (position >= GetMenuItemCount(menu) || AddedById(static_cast<uint16_t>(GetMenuItemID(menu, position))) == nullptr)
        return Failed(kMenuNotFound);
    // Passed on as a position, so the second resolution reaches the very item just checked.
    return MenuItemDelete(popup, MenuItemAtPosition(position));
}

int MenuItemTextSet(uint16_t popup, uint32_t item, const char* text) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, item, &menu, &position)) return Failed(r);
    if (position >= GetMenuItemCount(menu) || text == nullptr) return Failed(kMenuNotFound);
    // The item keeps its command id (or its sub-popup) and its state.
    HMENU sub = GetSubMenu(menu, position);
    // ModifyMenu replaces the whole item, so its state is read here and given back. The mask also
    // drops the item count that Windows puts in the high byte for a sub-popup.
    UINT state = GetMenuState(menu, position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    // For a sub-popup the handle takes the place of the command id; passing an id with MF_POPUP
    // would lose the submenu.
    UINT target = sub != 0 ? static_cast<UINT>(sub) : GetMenuItemID(menu, position);
    UINT kind = sub != 0 ? MF_POPUP : MF_STRING;
    return ModifyMenu(menu, position, MF_BYPOSITION | kind | state, target, text) ? 0 : Failed(kMenuNotFound);
}

// On failure *text is left as it was; longer item text is cut at 255 characters.
int MenuItemTextGet(uint16_t popup, uint32_t item, std::string* text) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, item, &menu, &position)) return Failed(r);
    char buffer[kTextMax] = {};
    if (position >= GetMenuItemCount(menu)) return Failed(kMenuNotFound);
    GetMenuString(menu, position, buffer, sizeof buffer, MF_BYPOSITION);
    *text = buffer;
    return 0;
}

int MenuItemStateSet(uint16_t popup, uint32_t item, uint8_t flags) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, item, &menu, &position)) return Failed(r);
    if (position >= GetMenuItemCount(menu)) return Failed(kMenuNotFound);
    // Both states are replaced, not added to: flags of 0 leave the item enabled and unchecked.
    EnableMenuItem(menu, position, MF_BYPOSITION | EnableFlags(flags));
    CheckMenuItem(menu, position, MF_BYPOSITION | ((flags & kItemChecked) ? MF_CHECKED : MF_UNCHECKED));
    return 0;
}

// Flags are zero or positive and errors negative, so the sign tells them apart.
int MenuItemStateGet(uint16_t popup, uint32_t item) {
    HMENU menu = 0;
    uint16_t position = 0;
    if (int r = Resolve(popup, item, &menu, &position)) return Failed(r);
    if (position >= GetMenuItemCount(menu)) return Failed(kMenuNotFound);
    return StateOf(menu, position);
}

int MenuItemCount(uint16_t popup) {
    HMENU menu = MenuPopupById(popup);
    return menu != 0 ? GetMenuItemCount(menu) : Failed(kMenuNotFound);
}

int MenuItemIdAt(uint16_t popup, uint16_t position) {
    HMENU menu = MenuPopupById(popup);
    if (menu == 0 || position >= GetMenuItemCount(menu)) return Failed(kMenuNotFound);
    return static_cast<int>(GetMenuItemID(menu, position));
}

// True means the id was dealt with here, also when its command was gone or ended in an error.
bool MenuAddedItemRun(uint16_t id) {
    AddedItem* a = AddedById(id);
    // A macro's own item is run by the macro's menus, not by an add-in.
    if (a == nullptr || (a->action & kActionCell) != 0) return false;
    AddinNameEntry* entry = AddinCommandFind(a->command.c_str());
    if (entry == nullptr) {
        // Its add-in is gone: so is the item.
        DeleteMenu(a->menu, id, MF_BYCOMMAND);
        // The id goes back to FreeId, so it is released after the item has left the menu. `a` is
        // invalid from here on.
        Forget(id);
        StatusMessageShowCode(kErrAddinRoutineUnknown);
        return true;
    }
    // Copied out before the run: a command that adds or removes items can invalidate `a`, which is
    // not used afterwards.
    uint16_t argument = a->argument;
    ErrCode e = AddinCommandRun(argument, entry);
    // Codes up to 3 are not shown to the user.
    if (e > 3) StatusMessageShowCode(e);
    return true;
}

void MenuAddedItemsRefresh() {
    // Walks a copy, since Forget erases from the list itself.
    std::vector<AddedItem> items = g_items.added;
    for (const AddedItem& a : items) {
        if ((a.action & kActionCell) != 0 || AddinCommandFind(a.command.c_str()) != nullptr) continue;
        DeleteMenu(a.menu, a.id, MF_BYCOMMAND);
        Forget(a.id);
    }
}

int MenuAddedItemCount() { return static_cast<int>(g_items.added.size()); }

// Drops just the record; the item stays in its menu, and its id may be given to another.
void MenuAddedItemForget(uint16_t id) { Forget(id); }

namespace {

// The positions that lead from the menu to the popup through sub-popups;
// false when the popup is not in its tree.
bool PathTo(HMENU menu, HMENU popup, std::vector<int>* path, int depth = 0) {
    // When both are the same menu the path is empty, which AtPath turns back into the menu itself.
    if (menu == popup) return true;
    // Bounds the recursion: a popup more than nine levels below the start is not found.
    if (depth > 8) return false;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub == 0) continue;
        // Pushed before descending and removed again if that branch fails, so a find leaves just
        // the positions leading to it. A popup under the third item of the second bar popup gives
        // 1, 2.
        path->push_back(i);
        if (PathTo(sub, popup, path, depth + 1)) return true;
        path->pop_back();
    }
    return false;
}

// Follows the same positions in another menu tree; 0 when a step there has no sub-popup.
HMENU AtPath(HMENU menu, const std::vector<int>& path) {
    for (int i : path) {
        if (menu == 0) return 0;
        menu = GetSubMenu(menu, i);
    }
    return menu;
}

}  // namespace

// A menu counts as containing itself.
bool MenuContains(HMENU menu, HMENU popup) {
    std::vector<int> path;
    return menu != 0 && popup != 0 && PathTo(menu, popup, &path);
}

// Removes the records of items anywhere in this menu's tree. The Windows items are not touched.
void MenuAddedItemsForget(HMENU menu) {
    std::vector<AddedItem> items = g_items.added;
    for (const AddedItem& a : items) {
        if (MenuContains(menu, a.menu)) Forget(a.id);
    }
}

void MenuAddedItemsMove(HMENU from, HMENU to) {
    struct Move {
        uint16_t id;
        HMENU target;
        int position;
        UINT state;
        std::string text;
    };
    // All moves are collected before any is carried out, so each position comes from the old
    // popups while they are still complete.
    std::vector<Move> moves;
    std::vector<AddedItem> items = g_items.added;
    for (const AddedItem& a : items) {
        std::vector<int> path;
        if (!PathTo(from, a.menu, &path)) continue;
        Move m{a.id, AtPath(to, path), -1, 0, {}};
        for (int i = 0, n = GetMenuItemCount(a.menu); i < n; ++i) {
            if (GetMenuItemID(a.menu, i) == a.id) m.position = i;
        }
        // With no popup at the same path in the new menu, or no trace of the item in the old one,
        // just the record is dropped.
        if (m.target == 0 || m.position < 0) {
            Forget(a.id);
            continue;
        }
        char text[kTextMax] = {};
        GetMenuString(a.menu, m.position, text, sizeof text, MF_BYPOSITION);
        m.text = text;
        m.state = GetMenuState(a.menu, m.position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        moves.push_back(m);
    }
    // In the order of their places, so that each lands where it stood.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& x, const Move& y) { return x.position < y.position; });
    for (const Move& m : moves) {
        // Looked up afresh each time, because a Forget in an earlier pass shifts the records.
        AddedItem* kept = AddedById(m.id);
        if (kept == nullptr) continue;
        HMENU old = kept->menu;
        // Clamped to the end if the new popup is shorter. Items from places 1 and 3 going into a
        // popup of two: the first lands at 1 and makes the count 3, so the second fits at 3.
        auto at = static_cast<UINT>(std::min(m.position, GetMenuItemCount(m.target)));
        if (!InsertMenu(m.target, at, MF_BYPOSITION | MF_STRING | m.state, m.id, m.text.c_str())) {
            Forget(m.id);
            continue;
        }
        // The id is in both menus for a moment, so the deletion goes through the old handle, saved
        // before kept->menu changes.
        DeleteMenu(old, m.id, MF_BYCOMMAND);
        kept->menu = m.target;
    }
}

void MenuItemServicesInstall() {
    // The last number matches the argument words the service reads: SvcInsert uses w[0] to w[8],
    // hence 9. Keep the two in step when a service gains an argument.
    HostServiceInstall(1158, SvcInsert, 9);
    HostServiceInstall(1159, SvcDelete, 3);
    HostServiceInstall(1160, SvcTextSet, 5);
    HostServiceInstall(1161, SvcStateSet, 4);
    HostServiceInstall(1162, SvcCount, 1);
    HostServiceInstall(1163, SvcStateGet, 3);
}

void MenuAddedItemsInstall() {
    // Removing the hook first keeps a repeated install from leaving two, which would run a chosen
    // item's command twice.
    UnhookWindowsHook(WH_GETMESSAGE, CALLBACK_GetMessage);
    g_items.hook = SetWindowsHookEx(WH_GETMESSAGE, CALLBACK_GetMessage, 0, 0);
}

// Forgets the records and the hook but deletes no menu items.
void MenuAddedItemsReset() {
    UnhookWindowsHook(WH_GETMESSAGE, CALLBACK_GetMessage);
    g_items = Items{};
}
