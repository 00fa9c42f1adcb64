// Reading the binding tables and applying one popup's entry.
#include <cstring>

#include "core/memory/farmem.h"
#include "dialogs/menus/menus.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

// Every offset in a table counts bytes from its start. Entries start at 26, so entry 2 is at 26 +
// 2 * 8 = 42. An entry holds four words: label, menu handle, item count, item array offset.
constexpr uint32_t kEntries = 26;
constexpr uint32_t kEntrySize = 8;
// An item holds five words: id, offset of the entry for its popup (0 for none), flags, condition
// count and condition array offset.
constexpr uint32_t kItemSize = 10;
// A condition holds three words: mask, action and source.
constexpr uint32_t kConditionSize = 6;
constexpr uint16_t kKindBindings = 9;
constexpr int16_t kErrMissing = -6;

// An array may not start inside the 26-byte header. The sum cannot overflow, because callers pass
// 16-bit offsets and 16-bit counts times at most 10.
bool InTable(const MenuBindings& t, uint32_t offset, uint32_t size) {
    return offset >= kEntries && offset + size <= t.bytes.size();
}

// Every entry, item and condition array lies inside the table.
bool WellFormed(const MenuBindings& t) {
    // This check runs once at load, so the readers below follow counts and offsets without testing
    // them again. A new offset field in the format needs its test here.
    if (t.bytes.size() < kEntries || t.Word(10) != kKindBindings) {
        return false;
    }
    uint16_t entries = t.Word(24);
    if (!InTable(t, kEntries, entries * kEntrySize)) {
        return false;
    }
    for (uint16_t e = 0; e < entries; ++e) {
        uint32_t entry = t.EntryAt(e);
        uint16_t items = t.Word(entry + 4);
        uint32_t at = t.Word(entry + 6);
        // The array offset of an entry without items is not tested, since a count of 0 keeps
        // readers from following it. The same holds for an item without conditions.
        if (items == 0) {
            continue;
        }
        if (!InTable(t, at, items * kItemSize)) {
            return false;
        }
        for (uint16_t i = 0; i < items; ++i) {
            uint32_t item = at + i * kItemSize;
            uint16_t popup = t.Word(item + 2);
            // A popup reference must be the exact start of an entry. With 3 entries 26, 34 and 42
            // pass; 30 fails the division and 50 gives index 3, which is past the end.
            if (popup != 0 && (popup < kEntries || (popup - kEntries) % kEntrySize != 0 ||
                               (popup - kEntries) / kEntrySize >= entries)) {
                return false;
            }
            uint16_t conditions = t.Word(item + 6);
            if (conditions != 0 && !InTable(t, t.Word(item + 8), conditions * kConditionSize)) {
                return false;
            }
        }
    }
    return true;
}

// Handles are kept in 16 bits inside the table itself, so the table has to be a writable copy of
// the resource.
HMENU EntryMenu(const MenuBindings& t, uint32_t entry) { return static_cast<HMENU>(t.Word(entry + 2)); }

// Returns 0 for a separator and 0xFFFF for a popup, which has no command id. Only in the popup
// case is submenu written, so the caller must set it beforehand.
uint16_t ItemIdAt(HMENU menu, uint16_t position, HMENU* submenu) {
    UINT id = GetMenuItemID(menu, position);
    if (id == static_cast<UINT>(-1)) {
        *submenu = GetSubMenu(menu, position);
        return 0xFFFF;
    }
    return static_cast<uint16_t>(id);
}

// In the pass over absent items there is no position, and the state change is dropped.
void SetState(HMENU menu, uint16_t position, UINT flags) {
    if (position != kMenuPositionNone) {
        EnableMenuItem(menu, position, flags | MF_BYPOSITION);
    }
}

}  // namespace

// Reads a little-endian word: bytes 34 12 give 0x1234. A read past the end gives 0, which callers
// see as no items, no popup or no handle.
uint16_t MenuBindings::Word(uint32_t offset) const {
    if (offset + 2 > bytes.size()) {
        return 0;
    }
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void MenuBindings::SetWord(uint32_t offset, uint16_t value) {
    if (offset + 2 <= bytes.size()) {
        bytes[offset] = static_cast<uint8_t>(value);
        bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
}

uint16_t MenuBindings::EntryCount() const { return Loaded() ? Word(24) : 0; }

// Copies the bytes, so the caller's buffer need not outlive the call. A malformed table is emptied
// again, and its id is set only on success.
int16_t MenuBindingsFromBytes(const uint8_t* bytes, uint32_t size, MenuBindings* table) {
    table->bytes.assign(bytes, bytes + size);
    if (!WellFormed(*table)) {
        table->bytes.clear();
        return kErrMissing;
    }
    table->id = table->Word(14);
    return 0;
}

int16_t MenuBindingsLoad(HINSTANCE module, uint16_t id, MenuBindings* table) {
    // Emptied first, so that a failure at any of the resource steps leaves no old table behind.
    table->bytes.clear();
    HRSRC res = module != 0 ? FindResource(module, MAKEINTRESOURCE(id), RT_RCDATA) : 0;
    HGLOBAL stored = res != 0 ? LoadResource(module, res) : 0;
    const uint8_t* bytes = stored != 0 ? static_cast<const uint8_t*>(LockResource(stored)) : nullptr;
    if (bytes == nullptr) {
        return kErrMissing;
    }
    return MenuBindingsFromBytes(bytes, SizeofResource(module, res), table);
}

// Returns the offset of the entry, not its index. 0 can mean "not found" because entries start at
// 26.
uint32_t MenuBindingsFind(const MenuBindings& table, HMENU popup) {
    // A null popup must stop here, or it would match an entry whose handle word is still 0.
    if (popup == 0) {
        return 0;
    }
    for (uint16_t e = 0; e < table.EntryCount(); ++e) {
        if (EntryMenu(table, table.EntryAt(e)) == popup) {
            return table.EntryAt(e);
        }
    }
    return 0;
}

uint16_t MenuBindingsLabel(const MenuBindings& table, HMENU popup) {
    uint32_t entry = MenuBindingsFind(table, popup);
    return entry == 0 ? 0 : table.Word(entry);
}

// Collects the state bits that the entry's conditions test, so that the caller need only work out
// those. Masks for the other condition words stay out.
uint16_t MenuStateMask(const MenuBindings& table, uint32_t entry) {
    uint16_t mask = 0;
    if (entry == 0) {
        return 0;
    }
    uint16_t items = table.Word(entry + 4);
    uint32_t at = table.Word(entry + 6);
    for (uint16_t i = 0; i < items; ++i) {
        uint32_t item = at + i * kItemSize;
        uint32_t conds = table.Word(item + 8);
        for (uint16_t c = 0; c < table.Word(item + 6); ++c) {
            uint32_t cond = conds + c * kConditionSize;
            // A swap tests the state word too, but its third word is the other item's id, so the
            // action has to be checked as well as the source.
            if (table.Word(cond + 2) == kMenuActSwap || table.Word(cond + 4) == 3) {
                mask |= table.Word(cond);
            }
        }
    }
    return mask;
}

// Conditions are tried in order and the first that matches decides. The result is nonzero only
// when a removal reports one; the caller then knows that the following items have moved up.
int MenuItemEvaluate(HMENU menu, uint16_t position, uint16_t id, const MenuBindings& table, uint32_t conditions,
                     uint16_t count, const MenuWords& words) {
    for (uint16_t c = 0; c < count; ++c) {
        uint32_t cond = conditions + c * kConditionSize;
        uint16_t mask = table.Word(cond);
        uint16_t action = table.Word(cond + 2);
        uint16_t source = table.Word(cond + 4);
        if (action == kMenuActSwap) {
            // The search ends at a swap whether it matches or not.
            bool matched = (mask & words.state) != 0;
            // The two ids trade places in the call according to the state bit. A result of 0 leads
            // to enabling the item at this position.
            int done = matched ? MenuItemSwap(menu, position, source, id) : MenuItemSwap(menu, position, id, source);
            if (done == 0) {
                SetState(menu, position, MF_ENABLED);
            }
            return 0;
        }
        bool matched;
        // A zero mask matches unconditionally, so such a condition at the end of a list works as
        // the "else" case.
        if (mask == 0) {
            matched = true;
        } else if (source == 1) {
            matched = (mask & words.obj) != 0;
        } else if (source == 3) {
            matched = (mask & words.state) != 0;
        } else if (mask == 0xFF80) {
            matched = (mask & words.sel) != 0;
        } else {
            // The selection word must hold all bits of the mask: mask 0x0003 fails for sel 0x0001.
            // The mask 0xFF80 is the exception above, where one common bit such as 0x0080 is
            // enough.
            matched = (mask & words.sel) == mask;
        }
        if (!matched) {
            continue;
        }
        switch (action) {
            case kMenuActGray:
                SetState(menu, position, MF_GRAYED);
                return 0;
            case kMenuActEnable:
                SetState(menu, position, MF_ENABLED);
                return 0;
            case kMenuActRemove:
                return position == kMenuPositionNone ? 0 : MenuItemRemove(menu, position, id);
            case kMenuActRestore:
            case kMenuActRestoreDisabled: {
                int enable = action == kMenuActRestore ? 1 : 0;
                // Separators come back only in the second pass.
                if ((id > 5 || position == kMenuPositionNone) && MenuItemRestore(menu, id, enable) != 0) {
                    return 0;
                }
                // Reached when the restore gave 0 or was not tried, as for a separator in the
                // first pass. The item standing at the position then gets its state directly.
                if (id > 5 || position != kMenuPositionNone) {
                    SetState(menu, position, enable ? MF_ENABLED : MF_DISABLED);
                }
                return 0;
            }
            case kMenuActCheck:
            case kMenuActUncheck:
                if (position != kMenuPositionNone) {
                    CheckMenuItem(menu, position,
                                  MF_BYPOSITION | (action == kMenuActCheck ? MF_CHECKED : MF_UNCHECKED));
                }
                return 0;
            default:
                return 0;
        }
    }
    return 0;
}

// The first pass walks the menu as it stands and finds the table item for each position; the
// second walks the table for items that may have no position. The order matters, since the second
// pass can insert items.
void MenuBindingsApply(const MenuBindings& table, uint32_t entry, const MenuWords& words) {
    HMENU menu = EntryMenu(table, entry);
    if (entry == 0 || menu == 0 || !IsMenu(menu)) {
        return;
    }
    uint16_t bound = table.Word(entry + 4);
    uint32_t items = table.Word(entry + 6);
    int n = GetMenuItemCount(menu);
    uint16_t searchStart = 0;
    // Separators have no id of their own, so the table names them by number: the second one met
    // has id 2.
    uint16_t separators = 0;
    HMENU submenu = 0;
    for (int position = 0; position < n;) {
        HMENU sub = 0;
        uint16_t id = ItemIdAt(menu, static_cast<uint16_t>(position), &sub);
        bool separator = id == 0;
        if (id == 0xFFFF) {
            submenu = sub;
        } else if (separator) {
            ++separators;
        } else {
            submenu = 0;
        }
        int removed = 0;
        // The search goes on from the last match, and round to the start of
        // the list: a table need not list its items in the menu's order.
        for (uint16_t k = 0; k < bound; ++k) {
            // With 5 items and a last match at 3, the order is 3, 4, 0, 1, 2. A bound of 0 skips
            // the loop, so there is no division by zero.
            uint16_t b = static_cast<uint16_t>((searchStart + k) % bound);
            uint32_t item = items + b * kItemSize;
            uint16_t bid = table.Word(item);
            uint16_t popup = table.Word(item + 2);
            bool match = (id != 0 && id != 0xFFFF && bid == id) ||
                         (popup != 0 && id == 0xFFFF && EntryMenu(table, popup) == submenu && submenu != 0) ||
                         (separator && popup == 0 && bid == separators);
            // The item shown may be the other half of a swap. It is then known only by the id in
            // the third word of a swap condition.
            if (!match && !separator && id != 0xFFFF) {
                uint16_t conds = table.Word(item + 6);
                uint32_t at = table.Word(item + 8);
                for (uint16_t c = 0; c < conds && !match; ++c) {
                    match = table.Word(at + c * kConditionSize + 2) == kMenuActSwap &&
                            table.Word(at + c * kConditionSize + 4) == id;
                }
            }
            if (match) {
                // The table's id is passed rather than the shown one, so a swap gets its two ids
                // in the same roles whichever of them is in the menu.
                removed = MenuItemEvaluate(menu, static_cast<uint16_t>(position), bid, table, table.Word(item + 8),
                                           table.Word(item + 6), words);
                searchStart = b;
                break;
            }
        }
        // After a removal the next item has slid into this position, so the position stays and the
        // count drops. Advancing here would skip that item.
        if (removed != 0) {
            --n;
        } else {
            ++position;
        }
    }
    // Items that may be absent are evaluated once more: this brings back
    // what an earlier evaluation took away.
    for (uint16_t b = 0; b < bound; ++b) {
        uint32_t item = items + b * kItemSize;
        if ((table.Word(item + 4) & kMenuItemMayBeAbsent) != 0) {
            // Without a position, gray, enable, check and remove do nothing, which leaves restore
            // and swap to act.
            MenuItemEvaluate(menu, kMenuPositionNone, table.Word(item), table, table.Word(item + 8),
                             table.Word(item + 6), words);
        }
    }
}

// Numbers the menus depth first, each menu before its popups, and the table must list its entries
// in that order. A bar with popups A and B, where A holds C, gives bar 0, A 1, C 2, B 3. Returns
// the next index; menus beyond the last entry are passed over.
uint16_t MenuBindHandles(MenuBindings* table, HMENU menu, uint16_t index) {
    if (index >= table->EntryCount()) {
        return index;
    }
    table->SetWord(table->EntryAt(index) + 2, static_cast<uint16_t>(menu));
    ++index;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub != 0) {
            index = MenuBindHandles(table, sub, index);
        }
    }
    return index;
}

// Copies by index, so both tables must list the menus in the same order. If the counts differ, the
// surplus entries keep their handles.
void MenuCopyHandles(const MenuBindings& from, MenuBindings* to) {
    uint16_t n = from.EntryCount() < to->EntryCount() ? from.EntryCount() : to->EntryCount();
    for (uint16_t e = 0; e < n; ++e) {
        to->SetWord(to->EntryAt(e) + 2, from.Word(from.EntryAt(e) + 2));
    }
}

namespace {

// This second kind of table is a raw buffer with its count in one byte at 52. Its 8-byte entries
// hold an id word, a handle word and a 32-bit owner.
constexpr uint32_t kTableCount = 52;
constexpr uint32_t kTableEntries = 54;
constexpr uint32_t kTableEntrySize = 8;

// Entries that lie wholly inside the table.
uint16_t TableEntries(const uint8_t* table, uint32_t size) {
    if (table == nullptr || size <= kTableEntries) {
        return 0;
    }
    // The stored count is cut to what the size allows: 75 bytes hold (75 - 54) / 8 = 2 entries,
    // even if the count says 5.
    uint32_t fit = (size - kTableEntries) / kTableEntrySize;
    return static_cast<uint16_t>(table[kTableCount] < fit ? table[kTableCount] : fit);
}

uint8_t* TableEntry(uint8_t* table, uint16_t index) { return table + kTableEntries + kTableEntrySize * index; }

}  // namespace

// Uses the same depth-first numbering as MenuBindHandles, and returns the next index so that the
// recursion can go on from it.
uint16_t MenuTableBindHandles(uint8_t* table, uint32_t size, HMENU menu, uint16_t index) {
    if (index >= TableEntries(table, size)) {
        return index;
    }
    MemWr16(TableEntry(table, index) + 2, static_cast<uint16_t>(menu));
    ++index;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            index = MenuTableBindHandles(table, size, sub, index);
        }
    }
    return index;
}

void MenuTableSetOwner(uint8_t* table, uint32_t size, uint32_t owner) {
    for (uint16_t e = 0, n = TableEntries(table, size); e < n; ++e) {
        MemWr32(TableEntry(table, e) + 4, owner);
    }
}

// Handles are compared in their stored 16 bits. A result of 0 means that no entry holds the popup.
uint16_t MenuTableIdOf(const uint8_t* table, uint32_t size, HMENU popup) {
    for (uint16_t e = 0, n = TableEntries(table, size); e < n; ++e) {
        const uint8_t* entry = table + kTableEntries + kTableEntrySize * e;
        if (popup != 0 && MemRd16(entry + 2) == static_cast<uint16_t>(popup)) {
            return MemRd16(entry);
        }
    }
    return 0;
}
