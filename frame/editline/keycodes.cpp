#include "frame/editline/keycodes.h"

#include "frame/point/editpoint.h"

namespace {

// The editing, finishing and moving keys in their plain, Ctrl, Shift and
// Ctrl+Shift forms. Of the function keys only F2 is always the edit line's.
constexpr KeyCode kTaken[] = {
    kKeyBackspace, 0x188F,                                       // Backspace, Ctrl+Backspace
    kKeyTab, kKeyShiftTab,
    kKeyEnter, 0x1882, 0x1898, 0x1897,
    kKeyEscape,
    kKeyPageUp, kKeyCtrlPageUp, 0x186B, 0x1879,
    kKeyPageDown, kKeyCtrlPageDown, 0x186C, 0x187A,
    kKeyEnd, kKeyCtrlEnd, 0x186A, 0x1878,
    kKeyHome, kKeyCtrlHome, 0x1869, 0x1877,
    kKeyLeft, kKeyCtrlLeft, 0x186F, kKeyShiftCtrlLeft,
    kKeyUp, 0x1875, 0x1871, 0x187F,
    kKeyRight, kKeyCtrlRight, 0x1870, kKeyShiftCtrlRight,
    kKeyDown, 0x1876, 0x1872, 0x1880,
    kKeyInsert, 0x1873, 0x186D, 0x187B,
    kKeyDelete, 0x1874, 0x186E, 0x187C,
    kKeyEdit, 0x1852,                                            // F2, Shift+F2
};

}  // namespace

bool EditKeyTaken(EditKey key) {
    if (EditKeyIsCharacter(key)) return key != 0x7F;
    // F4 steps the kind of a pointed reference, or of one typed into a
    // cell entry; otherwise it is not the edit line's.
    // F3 (names) likewise in a cell entry.
    if (key == kKeyAbs || key == kKeyName) {
        return EditPointActive() || (EditLineActive() && (EditLineRecord().flags & kEditCellEntry));
    }
    for (KeyCode k : kTaken) {
        if (k == key) return true;
    }
    return false;
}
