#include "frame/editline/keycodes.h"

#include "core/text/tmbcs.h"
#include "platform/user/user.h"

EditKey EditKeyFromVirtual(UINT vk, bool ctrl, bool shift) {
    // Plain, Ctrl, Shift, Ctrl+Shift; 0 where the combination gives nothing.
    struct Row {
        UINT vk;
        EditKey codes[4];
    };
    static const Row kRows[] = {
        {VK_BACK, {kKeyBackspace, 0x188F, kKeyBackspace, 0}},
        {VK_TAB, {kKeyTab, 0, kKeyShiftTab, 0}},
        {VK_RETURN, {kKeyEnter, 0x1882, 0x1898, 0x1897}},
        {VK_ESCAPE, {kKeyEscape, 0, 0, 0}},
        {VK_PRIOR, {kKeyPageUp, 0x180E, 0x186B, 0x1879}},
        {VK_NEXT, {kKeyPageDown, 0x180F, 0x186C, 0x187A}},
        {VK_END, {kKeyEnd, 0x1822, 0x186A, 0x1878}},
        {VK_HOME, {kKeyHome, 0x1802, 0x1869, 0x1877}},
        {VK_LEFT, {kKeyLeft, kKeyCtrlLeft, 0x186F, 0x1893}},
        {VK_UP, {kKeyUp, 0x1875, 0x1871, 0x187F}},
        {VK_RIGHT, {kKeyRight, kKeyCtrlRight, 0x1870, 0x1892}},
        {VK_DOWN, {kKeyDown, 0x1876, 0x1872, 0x1880}},
        {VK_INSERT, {kKeyInsert, 0x1873, 0x186D, 0x187B}},
        {VK_DELETE, {kKeyDelete, 0x1874, 0x186E, 0x187C}},
        {VK_F2, {kKeyEdit, 0, 0x1852, 0}},
    };
    int column = (ctrl ? 1 : 0) + (shift ? 2 : 0);
    for (const Row& r : kRows) {
        if (r.vk == vk) return r.codes[column];
    }
    return 0;
}

EditKey EditKeyFromChar(uint8_t ch) {
    if (ch < 0x20 || ch == 0x7F) return 0;
    return TmbcsCodeFromSet(ch, kTmbcsSetWindows);
}
