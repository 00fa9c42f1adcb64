// Open dialog pages and their windows: the table of open pages (bottom to
// top), the creation of a page's dialog window from its template, and the
// dialog procedure every page window runs.
#include "core/app/errors.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// Keeps a stack of at most ten open pages and gives them dialog windows. DlgModelessPush and
// DlgModelessPop change the table, and the first page in and the last one out also switch the
// frame's menu and accelerators off and on. Windows come later, from DlgModelessCreateAll or
// DlgModelessShowAll, through Create; WM_INITDIALOG in DlgDialogProc then writes the handle into
// the page. That handle links page and window, and zero there means the page has no window yet.
constexpr uint16_t kMaxOpenPages = 10;
DlgFar g_pages[kMaxOpenPages] = {};
uint16_t g_count = 0;

HWND PageWindow(DlgFar page) { return static_cast<HWND>(DlgRd16(page, kPageWindow)); }

DlgFar Controls(DlgFar page) { return DlgAt(page, DlgRd16(page, kPageControls)); }
uint16_t ControlCount(DlgFar page) { return DlgRd8(page, kPageControlCount); }

// The hook is optional; without it nothing counts as paused.
bool Paused() {
    const DlgHooks& h = DlgHooksGet();
    return h.macroPausedPlain != nullptr && h.macroPausedPlain() != 0;
}

// Makes the window of page n, or refreshes the one it has. A page with flag 0x04 set or 0x10 clear
// is passed over with 0, so 0x10 goes on and 0x14 does not; callers must therefore expect a page
// without a window after success.
int16_t Create(uint16_t n) {
    DlgFar page = g_pages[n];
    uint8_t flags = DlgRd8(page, kPageFlags);
    if ((flags & 0x04) != 0 || (flags & 0x10) == 0) {
        return 0;
    }
    HWND dialog = PageWindow(page);
    if (dialog != 0) {
        int16_t r = DlgBroadcast(Controls(page), ControlCount(page), dialog, kDlgMsgRefresh, 0, 0, 0);
        return r;
    }
    DlgWindowRecord* w = DlgRecordFromTag(DlgRd32(page, kPageRecord));
    HWND parent = w != nullptr ? w->window : DlgCtx().frame;
    HINSTANCE module = static_cast<HINSTANCE>(DlgRd16(page, kPageModule));
    // WM_INITDIALOG runs inside this call, with the page passed as lParam, so on return the handle
    // is stored in the page and its controls have been bound.
    dialog = CreateDialogParam(module, MAKEINTRESOURCE(DlgRd16(page, kPageId)), parent, DlgDialogProc,
                               static_cast<LPARAM>(page));
    if (dialog == 0) {
        // The dialog procedure may have stored a handle before creation failed; clearing it keeps
        // PageWindow from answering a dead window.
        DlgWr16(page, kPageWindow, 0);
        ErrSetCurrent(9469, nullptr);
        DlgKeyToMenu(kKeyBreak);
        DlgRequestContinue();
        return kDlgErrAlreadySet;
    }
    bool condition = Paused();
    // The page below must not take input while this one is over it. Normally it is disabled; when
    // paused it is hidden and centred, which also brings it back from the off-screen place
    // WM_INITDIALOG gave it.
    if (n > 0) {
        HWND below = PageWindow(g_pages[n - 1]);
        if (below != 0) {
            if (condition) {
                ShowWindow(below, SW_HIDE);
                DlgWindowCenter(below, nullptr);
            } else {
                EnableWindow(below, FALSE);
            }
        }
    }
    // Only the top page is brought back on screen while paused, and it is painted at once instead
    // of waiting for the message loop.
    if (condition && n + 1 == g_count) {
        DlgWindowCenter(dialog, nullptr);
        InvalidateRect(dialog, nullptr, TRUE);
        UpdateWindow(dialog);
    }
    // Follows method 15, which WM_INITDIALOG has already called. A null record is fine here, as
    // DlgMethodCall answers 0 for it.
    DlgMethodCall(w, 16, page, 0);
    return 0;
}

}  // namespace

// Answers -2 when the table is full and leaves everything as it was. No window is made here.
int16_t DlgModelessPush(DlgFar page) {
    if (g_count >= kMaxOpenPages) {
        return -2;
    }
    // Done for the first page only; pages stacked on it find the menu grayed and the accelerators
    // suspended already.
    if (g_count == 0) {
        DlgRt().dialogOpen = 1;
        AccelSuspend();
        if (DlgCtx().frame != 0 && GetMenu(DlgCtx().frame) != 0) {
            HMENU bar = GetMenu(DlgCtx().frame);
            for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
                EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
            }
            DrawMenuBar(DlgCtx().frame);
        }
    }
    g_pages[g_count++] = page;
    return 0;
}

// Hands back the top page, or answers -3 and leaves *page alone when none is open. The popped
// page's window is not touched here.
int16_t DlgModelessPop(DlgFar* page) {
    if (g_count == 0) {
        return -3;
    }
    *page = g_pages[--g_count];
    g_pages[g_count] = 0;
    // The page now on top was disabled when the popped one went over it, so it is enabled again
    // and the input filter is pointed at it.
    if (g_count > 0) {
        HWND top = PageWindow(g_pages[g_count - 1]);
        if (top != 0) {
            EnableWindow(top, TRUE);
            DlgInputFilterSetMode(kFilterDialog, top);
        }
    } else {
        DlgInputFilterSetMode(kFilterOff, 0);
        DlgRt().dialogOpen = 0;
        AccelResume();
        if (DlgCtx().frame != 0 && GetMenu(DlgCtx().frame) != 0) {
            HMENU bar = GetMenu(DlgCtx().frame);
            for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
                EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
            }
            DrawMenuBar(DlgCtx().frame);
        }
    }
    return 0;
}

uint16_t DlgModelessCount() { return g_count; }

// Counts from the top, starting at 1: with three pages open, 1 gives g_pages[2] and 3 gives
// g_pages[0]. Zero or a number past the count gives 0.
DlgFar DlgModelessAt(uint16_t n) { return n == 0 || n > g_count ? 0 : g_pages[g_count - n]; }

// Goes from the bottom up so that Create finds the window of the page below. The first error ends
// the loop, and windows made before it stay.
int16_t DlgModelessCreateAll() {
    for (uint16_t i = 0; i < g_count; ++i) {
        int16_t r = Create(i);
        if (r != 0) {
            DlgReport(r);
            return r;
        }
    }
    return 0;
}

int16_t DlgModelessShowAll() {
    for (uint16_t i = 0; i < g_count; ++i) {
        int16_t r = Create(i);
        if (r != 0) {
            DlgReport(r);
            return r;
        }
        HWND dialog = PageWindow(g_pages[i]);
        if (dialog == 0) {
            continue;
        }
        // Lower pages appear disabled and without activation; the top page is shown last and takes
        // the activation.
        if (i + 1 < g_count) {
            EnableWindow(dialog, FALSE);
            ShowWindow(dialog, SW_SHOWNA);
        } else {
            ShowWindow(dialog, SW_SHOW);
        }
        UpdateWindow(dialog);
    }
    return 0;
}

// Hides the windows without popping the pages. The handles stay in the pages, so
// DlgModelessShowAll can show the same windows again.
void DlgHideAll() {
    for (int i = static_cast<int>(g_count) - 1; i >= 0; --i) {
        HWND dialog = PageWindow(g_pages[i]);
        if (dialog != 0) {
            ShowWindow(dialog, SW_HIDE);
        }
        if (i > 0 && PageWindow(g_pages[i - 1]) != 0) {
            EnableWindow(PageWindow(g_pages[i - 1]), TRUE);
        }
    }
}

// Only the size of rect matters, not its position. In a frame 640 wide starting at 0, a window 200
// wide gets x = (640 - 200) / 2 = 220, and one 700 wide gets -30. Without a frame the screen is
// used.
void DlgWindowCenter(HWND window, const RECT* rect) {
    RECT r{};
    if (rect != nullptr) {
        r = *rect;
    } else {
        GetWindowRect(window, &r);
    }
    RECT frame{};
    HWND f = DlgCtx().frame;
    if (f != 0) {
        GetWindowRect(f, &frame);
    } else {
        frame = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    int cx = r.right - r.left, cy = r.bottom - r.top;
    int x = frame.left + ((frame.right - frame.left) - cx) / 2;
    int y = frame.top + ((frame.bottom - frame.top) - cy) / 2;
    SetWindowPos(window, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void DlgWindowOffScreen(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    SetWindowPos(window, 0, GetSystemMetrics(SM_CXSCREEN) + 10, GetSystemMetrics(SM_CYSCREEN) + 10, 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Finds the page from lParam at WM_INITDIALOG and later from the window's extra bytes, with the
// table of open pages as fallback. Messages sent before WM_INITDIALOG can still find no page.
BOOL DlgDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar page = message == WM_INITDIALOG ? static_cast<DlgFar>(lParam)
                                            : static_cast<DlgFar>(GetWindowLong(dialog, kDlgPagePointerOffset));
    for (uint16_t i = 0; page == 0 && i < g_count; ++i) {
        if (PageWindow(g_pages[i]) == dialog) {
            page = g_pages[i];
        }
    }
    switch (message) {
        case WM_INITDIALOG: {
            DlgWr16(page, kPageWindow, static_cast<uint16_t>(dialog));
            SetWindowLong(dialog, kDlgPagePointerOffset, static_cast<LONG>(page));
            if ((DlgRd8(page, kPageFlags) & 0x01) == 0 && DialogLibHandle() != 0 && DlgRd16(page, kPageId) != 257) {
                DlgWindowDecorate(dialog, 0);
            }
            if (Paused()) {
                DlgWindowOffScreen(dialog);
            }
            // The chosen layout is an offset within the page; the word at 6 of the entry there is
            // a further offset, to the data that is applied.
            uint16_t layout = DlgRd16(page, kPageLayoutChosen);
            if (layout != 0) {
                DlgFar entry = DlgAt(page, layout);
                DlgPageLayoutApply(page, DlgAt(page, DlgRd16(entry, 6)));
            }
            DlgInputFilterSetMode(kFilterDialog, dialog);
            DlgFar controls = Controls(page);
            // The control records lie one after another, so record i starts i * kDlgControlSize
            // past the first. Their window handles must be filled in before the bind broadcast and
            // the focus lookup below.
            for (uint16_t i = 0; i < ControlCount(page); ++i) {
                DlgFar c = MakeFar(FarSelector(controls), static_cast<uint16_t>(FarOffset(controls) + i * kDlgControlSize));
                DlgWr16(c, kObjWindow, static_cast<uint16_t>(GetDlgItem(dialog, DlgRd16(c, kObjId))));
            }
            int16_t r = DlgBroadcast(controls, ControlCount(page), dialog, kDlgMsgBind, 0, 0, 0);
            (void)r;
            DlgFar focus = DlgAt(page, DlgRd16(page, kPageFocus));
            HWND item = static_cast<HWND>(DlgRd16(focus, kObjWindow));
            if (item != 0 && IsWindow(item)) {
                SetFocus(item);
            }
            DlgWindowRecord* w = DlgRecordFromTag(DlgRd32(page, kPageRecord));
            DlgMethodCall(w, 15, static_cast<uint32_t>(dialog), page);
            // Zero tells the dialog manager to leave the focus where it was put here.
            return 0;
        }
        case WM_COMMAND: {
            HWND control = static_cast<HWND>(LOWORD(lParam));
            // A command that names no control, or names the dialog itself, is dropped; others go
            // back to the control that sent them.
            if (control != 0 && control != dialog) {
                return static_cast<BOOL>(SendMessage(control, WM_COMMAND, wParam, lParam));
            }
            return 0;
        }
        case WM_MEASUREITEM: case WM_DRAWITEM: {
            // Owner-drawn items are painted by the control they belong to;
            // one measured before its object is bound gets the height of
            // the list set up last.
            // A control that hands the message back to its parent must not
            // send it round again.
            static bool forwarding = false;
            HWND control = GetDlgItem(dialog, static_cast<int>(wParam));
            // A drawn item names its own window: two controls of one id
            // (the drop-down buttons of two fields) each paint themselves.
            if (message == WM_DRAWITEM && lParam != 0) {
                HWND item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
                if (item != 0 && IsWindow(item) && GetParent(item) == dialog) control = item;
            }
            if (control != 0 && !forwarding) {
                forwarding = true;
                auto r = static_cast<BOOL>(SendMessage(control, message, wParam, lParam));
                forwarding = false;
                return r;
            }
            return message == WM_MEASUREITEM ? OdItemPaint(0, message, lParam) : 0;
        }
        case WM_CTLCOLOR:
            if (DlgGreatLooking() == 0) {
                // List boxes get a white background; the other controls draw transparently over
                // the shared brush.
                if (HIWORD(lParam) != CTLCOLOR_LISTBOX) {
                    SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
                    return static_cast<BOOL>(DlgBrushGet());
                }
                return static_cast<BOOL>(GetStockObject(WHITE_BRUSH));
            }
            return 0;
        case kDlgMsgForgetWindow:
            // With the handle zero, the next Create builds a new window instead of refreshing.
            DlgWr16(page, kPageWindow, 0);
            return 1;
        case WM_TIMER:
            return 0;
        default:
            break;
    }
    // The range runs from 0x112 to 0x115. WM_SYSCOMMAND (0x112) is excluded and WM_TIMER (0x113)
    // has returned above, so just the two scroll messages, 0x114 and 0x115, reach the controls.
    if (page != 0 && message >= WM_INITDIALOG + 2 && message <= WM_VSCROLL && message != WM_SYSCOMMAND) {
        int16_t r = DlgBroadcast(Controls(page), ControlCount(page), dialog, static_cast<uint16_t>(message), 0,
                                 static_cast<uint16_t>(wParam), static_cast<uint32_t>(lParam));
        if (r != 0 && r != kDlgNotHandled) {
            DlgErrorBox(DlgRecordFromTag(DlgRd32(page, kPageRecord)));
        }
    }
    return 0;
}
