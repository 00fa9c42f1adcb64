/*
 * Turns navigation keys into pointer, page, sheet and file moves and keeps the cell selection in
 * step with them. A key arrives either as a virtual key with its Ctrl and Shift state or as a key
 * code, which a table translates back into that form, so both ways end in the same switch. The
 * selection is begun before the move and followed or cleared after it, so the order of these calls
 * matters.
 */
#include "display/nav/keys.h"

#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/panes/layouts.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "display/views.h"
#include "frame/keys/keycodes.h"
#include "platform/user/user.h"

namespace {

bool Move(UINT virtualKey, bool ctrl, bool shift, int n);

// Shift with a movement key extends the selection from its anchor; the key
// without Shift leaves the selection behind. Tab and Shift+Tab move by
// pages, and End only starts an END move: neither touches the selection.
bool Extends(UINT virtualKey, bool shift) {
    return shift && virtualKey != VK_TAB && virtualKey != VK_END;
}
bool Collapses(UINT virtualKey, bool shift) { return !shift && virtualKey != VK_TAB && virtualKey != VK_END; }

// Lists the same keys as the switch in Move, so a key added to one has to be added to the other;
// PointerKeyDown does not look at Move's answer.
bool IsMovementKey(UINT virtualKey) {
    switch (virtualKey) {
        case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_TAB:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool PointerKeyDown(UINT virtualKey, bool ctrl, bool shift, int repeat) {
    // A count of zero or less still makes one move.
    int n = repeat > 0 ? repeat : 1;
    // Bit 0 of GetKeyState is the toggle state, not whether the key is held down. It is copied
    // before the movement test, so a key that is not handled here refreshes it too.
    PointerKeyStateSet(kPksScrollLock, (GetKeyState(VK_SCROLL) & 1) != 0);
    if (!IsMovementKey(virtualKey)) return false;
    bool extend = Extends(virtualKey, shift);
    // Has to come before Move, while the pointer is still on the cell the extension starts from.
    if (extend) SelExtendBegin();
    Move(virtualKey, ctrl, shift, n);
    if (extend) {
        SelExtendFollow();
    } else if (Collapses(virtualKey, shift)) {
        SelListClear();
    }
    return true;
}

namespace {

bool Move(UINT virtualKey, bool ctrl, bool shift, int n) {
    switch (virtualKey) {
        case VK_UP: PointerMoveBy(0, -n); return true;
        case VK_DOWN: PointerMoveBy(0, n); return true;
        case VK_LEFT:
            if (ctrl) PageColumnsMove(-n); else PointerMoveBy(-n, 0);
            return true;
        case VK_RIGHT:
            if (ctrl) PageColumnsMove(n); else PointerMoveBy(n, 0);
            return true;
        case VK_TAB: PageColumnsMove(shift ? -n : n); return true;
        case VK_PRIOR:
        case VK_NEXT: {
            if (!ctrl) {
                PagePointerMove(virtualKey == VK_PRIOR ? -n : n);
                return true;
            }
            // Ctrl+PgUp goes on to the next sheets, Ctrl+PgDn back.
            int sheets = virtualKey == VK_PRIOR ? n : -n;
            if (!shift) {
                SheetMoveKey(sheets);
                return true;
            }
            // Extending over sheets keeps the row and column.
            int sheet = DisplayPaneSheet() + sheets;
            CellAddr at = CellPointerGet();
            // The sheet is tested before AddrMake gets it, because a negative number would turn
            // into a huge unsigned one. On sheet 1 with n = 3, Ctrl+Shift+PgDn gives -2 and asks
            // for the beep.
            if (sheet < 0 || sheet > SheetLastInUse() ||
                PointerMoveTo(AddrMake(AddrColumn(at), AddrRow(at), static_cast<uint32_t>(sheet)), kPlaceAsNeeded) != 0) {
                DeferredBeepRequest();
            }
            return true;
        }
        // Home and End act once however large n is; for the toggles behind End, an even repeat
        // would otherwise cancel itself.
        case VK_HOME:
            if (ctrl) FileHomeKey(); else HomeKey();
            return true;
        case VK_END:
            if (ctrl) FilePrefixToggle(); else EndKey();
            return true;
        default: return false;
    }
}

}  // namespace

namespace {

// The key codes by the key and the Ctrl and Shift it was typed with.
struct NavKey {
    uint16_t code;
    UINT vk;
    bool ctrl;
    bool shift;
};
// The first entry with a matching code wins. Tab and Shift+Tab each have two codes that lead to
// the same move.
constexpr NavKey kNavKeys[] = {
    {kKeyUp, VK_UP, false, false},         {0x1875, VK_UP, true, false},
    {0x1871, VK_UP, false, true},          {0x187F, VK_UP, true, true},
    {kKeyDown, VK_DOWN, false, false},     {0x1876, VK_DOWN, true, false},
    {0x1872, VK_DOWN, false, true},        {0x1880, VK_DOWN, true, true},
    {kKeyLeft, VK_LEFT, false, false},     {0x1891, VK_LEFT, true, false},
    {0x186F, VK_LEFT, false, true},        {0x1893, VK_LEFT, true, true},
    {kKeyRight, VK_RIGHT, false, false},   {0x1890, VK_RIGHT, true, false},
    {0x1870, VK_RIGHT, false, true},       {0x1892, VK_RIGHT, true, true},
    {kKeyTab, VK_TAB, false, false},       {0x1881, VK_TAB, false, true},
    {0x180A, VK_TAB, false, true},         {0x180B, VK_TAB, false, false},
    {kKeyPageUp, VK_PRIOR, false, false},  {kKeyCtrlPageUp, VK_PRIOR, true, false},
    {0x186B, VK_PRIOR, false, true},       {0x1879, VK_PRIOR, true, true},
    {kKeyPageDown, VK_NEXT, false, false}, {kKeyCtrlPageDown, VK_NEXT, true, false},
    {0x186C, VK_NEXT, false, true},        {0x187A, VK_NEXT, true, true},
    {kKeyHome, VK_HOME, false, false},     {kKeyCtrlHome, VK_HOME, true, false},
    {0x1869, VK_HOME, false, true},        {0x1877, VK_HOME, true, true},
    {kKeyEnd, VK_END, false, false},       {kKeyCtrlEnd, VK_END, true, false},
    {0x186A, VK_END, false, true},         {0x1878, VK_END, true, true},
};

}  // namespace

bool PointerKeyCodeMove(uint16_t key, uint32_t count) {
    if (key == kKeyEnter || key == 0x1882 || key == 0x1897 || key == 0x1898) {
        // Inside a selection the Enter keys step through its cells.
        if (SelListCount() > 0) SelPointerStep(key);
        return true;
    }
    // The cap keeps a large unsigned count from turning negative as an int: 0x90000000 becomes
    // 0x7FFF. A count of 0 moves no pane below, yet PointerKeyDown raises it to 1 for the other
    // keys.
    int n = count > 0x7FFF ? 0x7FFF : static_cast<int>(count);
    if (key == kKeyWindow) {
        // F6: the pointer goes over to the next pane of a split.
        for (int i = 0; i < n; ++i) PaneNext();
        return true;
    }
    for (const NavKey& k : kNavKeys) {
        if (k.code == key) return PointerKeyDown(k.vk, k.ctrl, k.shift, n);
    }
    return false;
}
