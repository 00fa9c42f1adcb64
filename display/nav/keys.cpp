#include "display/nav/keys.h"

#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/state/state.h"
#include "platform/user/user.h"

bool PointerKeyDown(UINT virtualKey, bool ctrl, bool shift, int repeat) {
    int n = repeat > 0 ? repeat : 1;
    PointerKeyStateSet(kPksScrollLock, (GetKeyState(VK_SCROLL) & 1) != 0);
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
            int pages = virtualKey == VK_PRIOR ? -n : n;
            if (!ctrl) {
                PagePointerMove(pages);
                return true;
            }
            // Another sheet, with the pointer where that sheet left it.
            int sheet = DisplayPaneSheet() + pages;
            if (sheet < 0 || sheet > 255) {
                DeferredBeepRequest();
                return true;
            }
            if (PointerMoveTo(SheetPointerCell(sheet, 1, 0), kPlaceAsNeeded) != 0) DeferredBeepRequest();
            return true;
        }
        case VK_HOME:
            if (ctrl) FileHomeKey(); else HomeKey();
            return true;
        case VK_END:
            if (ctrl) FilePrefixToggle(); else EndKey();
            return true;
        default: return false;
    }
}
