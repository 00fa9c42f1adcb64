// The frame window: its procedure with the display contexts and timers it
// sets up, its commands (with the dual accelerator table), the launcher's
// hand-over, the session end and the macro recording of its moves and sizes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainwin.h"
#include "app/mainwin_internal.h"
#include "commands/commands.h"
#include "commands/glue/menucmds.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/files/container.h"
#include "core/text/tmbcs.h"
#include "dialogs/dialogs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/titles/titles.h"
#include "display/display.h"
#include "exchange/exchange.h"
#include "files/dialogs/filedlg.h"
#include "frame/frame.h"
#include "frame/panel/panel.h"  // panel
#include "frame/statusbar/statusbar.h"
#include "print/print.h"
#include "platform/win.h"

namespace mainwin {

namespace {

// ---- Display context set-up (frame WM_CREATE) -------------------------------

void CornerBorder(HDC dc, HBITMAP bmp) {
    BITMAP info{};
    if (GetObject(bmp, sizeof info, &info) == 0) {
        return;
    }
    HBITMAP old = static_cast<HBITMAP>(SelectObject(dc, bmp));
    HPEN pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    HPEN oldPen = static_cast<HPEN>(SelectObject(dc, pen));
    // A black line along the top and the left edge.
    MoveTo(dc, 0, info.bmHeight - 1);
    LineTo(dc, 0, 0);
    LineTo(dc, info.bmWidth, 0);
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
}

// Menu items whose commands belong to parts this program does not have:
// mail, links to other programs' data, the style gallery and the database
// bridge. Picking one says so rather than nothing.
bool BelongsToMissingPart(UINT id) {
    switch (id) {
        case 530:                                 // Send post
        case 566:                                 // Koplinger
        case 593:                                 // Galleri
        case 623:                                 // Database
        case 624: case 625: case 626:
            return true;
        default:
            return false;
    }
}

}  // namespace

void DisplayContextFree() {
    FrameState& fs = G().fs;
    if (fs.cornerDC != 0) {
        if (fs.cornerOld != 0) {
            SelectObject(fs.cornerDC, fs.cornerOld);
        }
        DeleteDC(fs.cornerDC);
        fs.cornerDC = 0;
        fs.cornerOld = 0;
    }
    for (HBITMAP& b : fs.corners) {
        if (b != 0) {
            DeleteObject(b);
            b = 0;
        }
    }
    if (fs.memDC != 0) {
        DeleteDC(fs.memDC);
        fs.memDC = 0;
    }
    if (fs.displayIC != 0) {
        DeleteDC(fs.displayIC);
        fs.displayIC = 0;
    }
}


namespace {

bool DisplayContextSetUp(HWND frame) {
    FrameState& fs = G().fs;
    fs.displayIC = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (fs.displayIC == 0) {
        return false;
    }
    fs.memDC = CreateCompatibleDC(fs.displayIC);
    if (fs.memDC == 0) {
        return false;
    }
    const uint16_t ids[3] = {kResBmpCorner1, kResBmpCorner2, kResBmpCorner3};
    for (int i = 0; i < 3; ++i) {
        fs.corners[i] = LoadBitmap(G().resLib, MAKEINTRESOURCE(ids[i]));
        if (fs.corners[i] == 0) {
            return false;
        }
        CornerBorder(fs.memDC, fs.corners[i]);
    }
    fs.cornerDC = CreateCompatibleDC(fs.displayIC);
    if (fs.cornerDC == 0) {
        return false;
    }
    fs.cornerOld = static_cast<HBITMAP>(SelectObject(fs.cornerDC, fs.corners[0]));
    fs.arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    if (SetTimer(frame, kTimerClock, kTimerClockMs, nullptr) == 0) {
        return false;
    }
    if (SetTimer(frame, kTimerIdle, kTimerIdleMs, nullptr) == 0) {
        KillTimer(frame, kTimerClock);
        return false;
    }
    return true;
}

LRESULT FrameCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    UINT id = wParam;
    // Commands of the control panel's own controls.
    if ((id == 806 || id == 807) && LOWORD(static_cast<uintptr_t>(lParam)) != 0) {
        LRESULT r = DlgSend(DlgTopWindow(), static_cast<uint16_t>(id), WM_COMMAND, lParam);
        if (r != 0) {
            ErrReport(static_cast<int>(r));
        }
        return 0;
    }
    if (id >= 0xF000) {
        return DefFrameProc(hwnd, g.fs.mdiClient, WM_COMMAND, wParam, lParam);
    }
    if (id >= kDualAccelFirst && id < kDualAccelFirst + kDualAccelCount && LOWORD(static_cast<uintptr_t>(lParam)) == 0 &&
        HIWORD(static_cast<uintptr_t>(lParam)) == 1) {
        int rc = DualAccelLoad();
        if (rc != 0) {
            ErrReport(rc);
            return 0;
        }
        uint16_t command = 0;
        uint16_t key = 0;
        if (!DualAccelEntry(static_cast<int>(id - kDualAccelFirst), &command, &key)) {
            return 0;
        }
        if (g.hooks.editLineTakesKey != nullptr && g.hooks.editLineTakesKey(key)) {
            return 0;
        }
        id = command;
        if (id == 525 && g.hooks.currentIsServerDoc != nullptr && g.hooks.currentIsServerDoc()) {
            id = 526;
        }
        wParam = static_cast<WPARAM>(id);
    }
    // The File menu's commands that no toolkit binding runs, picked or sent
    // by an accelerator (Ctrl+S).
    if (LOWORD(static_cast<uintptr_t>(lParam)) == 0 && MenuCommandIsOurs(static_cast<uint16_t>(id))) {
        MenuCommandRun(static_cast<uint16_t>(id));
        return 0;
    }
    // The window list of the Window menu belongs to the MDI client.
    if (id >= kFirstMdiChildId && id < kFirstMdiChildId + 100) {
        return DefFrameProc(hwnd, g.fs.mdiClient, WM_COMMAND, wParam, lParam);
    }
    // The outside connections' dialogs of the Database menu.
    if (LOWORD(static_cast<uintptr_t>(lParam)) == 0 && g.hooks.databaseCommand != nullptr &&
        g.hooks.databaseCommand(hwnd, static_cast<uint16_t>(id))) {
        return 0;
    }
    if (LOWORD(static_cast<uintptr_t>(lParam)) == 0 && BelongsToMissingPart(id)) {
        ErrSetCurrent(kErrCannotLoad, nullptr);
        ErrShowBox();
        return 0;
    }
    // A command the toolkit binds (a menu item, an accelerator) runs through
    // the toolkit while the interaction rests at ready; in the middle of an
    // entry or a prompt the window takes it as the key it stands for.
    if (DialogsStarted() && EditLevelIsBase() != 0 && MenuCommandBound(DlgTopWindow(), static_cast<uint16_t>(id))) {
        MenuCommandRun(DlgTopWindow(), static_cast<uint16_t>(id), 0, 0);
        return 0;
    }
    if (HWND child = ActiveMdiChild()) {
        return SendMessage(child, WM_COMMAND, wParam, lParam);
    }
    if (g.hooks.frameCommand != nullptr) {
        return g.hooks.frameCommand(hwnd, wParam, lParam);
    }
    return 0;
}

LRESULT HandOver(WPARAM wParam) {
    ATOM atom = static_cast<ATOM>(wParam);
    if (atom == 0) {
        return 0;
    }
    if (!FrameProgramReady()) {
        GlobalDeleteAtom(atom);
        return 0;
    }
    // Read one byte more than a path may have: a longer name is refused
    // rather than opened cut short.
    char name[256];
    UINT n = GlobalGetAtomName(atom, name, sizeof name);
    // The atom goes before the open, which may wait on a box for as long
    // as the user likes.
    GlobalDeleteAtom(atom);
    if (n == 0 || n > static_cast<UINT>(kHandOverMaxPath)) {
        return 0;
    }
    char internal[3 * kHandOverMaxPath + 1];
    TmbcsFromHost(name, internal, sizeof internal);
    WsFileOpen(internal);
    return 1;
}

// The bytes a dropped file's name may have, its NUL with it.
constexpr UINT kDroppedNameBytes = 158;

// Dropped files open as File Open opens them, taken from the last to the
// first. A name that does not fit, or that the Windows set cannot spell (it
// has "?" where it could not), is that file's error; the others still open.
LRESULT DroppedFilesOpen(HDROP drop) {
    if (!FrameProgramReady()) {
        DragFinish(drop);
        return 0;
    }
    HCURSOR before = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
    ShowCursor(TRUE);
    LRESULT opened = 0;
    UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    for (UINT i = count; i-- > 0;) {
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::string name(length, '\0');
        DragQueryFile(drop, i, name.data(), static_cast<UINT>(length + 1));
        std::string internal(3 * static_cast<size_t>(length) + 1, '\0');
        TmbcsFromHost(name.c_str(), internal.data(), static_cast<uint16_t>(std::min<size_t>(internal.size(), 0xFFFF)));
        internal.resize(std::strlen(internal.c_str()));
        if (length == 0) {
            // nothing to open
        } else if (length >= kDroppedNameBytes) {
            FileDlgMessage(kErrFileTooLong, internal.c_str());
        } else if (name.find_first_of("?*") != std::string::npos) {
            FileDlgMessage(kErrFileBadPath, internal.c_str());
        } else if (WsFileOpen(internal.c_str()) == kErrOk) {
            opened = 1;
        }
        TaskRequestPrompt();
    }
    ShowCursor(FALSE);
    if (before != 0) {
        SetCursor(before);
    }
    DragFinish(drop);
    return opened;
}

LRESULT QueryEndSession(HWND hwnd) {
    if (!FrameProgramReady()) {
        ErrReport(kErrSessionBusy);
        return 0;
    }
    if (UnsavedFilesCheck() != 0) {
        char caption[128];
        char text[256];
        TextToWindows(kTextFrameCaption, caption, sizeof caption);
        TextToWindows(kTextUnsavedQuery, text, sizeof text);
        int answer = MessageBox(hwnd, text, caption, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
        return answer == IDOK ? 1 : 0;
    }
    return 1;
}

void FrameDestroyed(HWND hwnd) {
    DragDropRevokeAll();
    ContainerSessionEnd();
    DisplayContextFree();
    KillTimer(hwnd, kTimerClock);
    KillTimer(hwnd, kTimerIdle);
}

// A move or size the user made through the system menu becomes a macro
// command while a macro is being recorded.
void RecordFrameMoveOrSize(UINT msg, const RECT& r) {
    MainWinGlobals& g = G();
    bool asked = msg == WM_MOVE ? g.fs.recordMove != 0 : g.fs.recordSize != 0;
    if (!asked || g.hooks.macroRecording == nullptr || g.hooks.recordMacroText == nullptr ||
        !g.hooks.macroRecording()) {
        return;
    }
    char keyword[40] = {};
    ResTextCopy(kTextMacroWindowKeyword, keyword, sizeof keyword);
    char text[96];
    if (msg == WM_MOVE) {
        std::snprintf(text, sizeof text, "{%s %d;%d}", keyword, static_cast<int>(r.left),
                      static_cast<int>(r.top));
    } else {
        std::snprintf(text, sizeof text, "{%s ;;%d;%d}", keyword, static_cast<int>(r.right - r.left),
                      static_cast<int>(r.bottom - r.top));
    }
    g.hooks.recordMacroText(text);
}

}  // namespace

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    switch (msg) {
        case WM_CREATE:
            if (!DisplayContextSetUp(hwnd)) {
                DisplayContextFree();
                KillTimer(hwnd, kTimerClock);
                KillTimer(hwnd, kTimerIdle);
                return -1;
            }
            DragAcceptFiles(hwnd, TRUE);
            // A bar that cannot be made leaves the frame without one.
            StatusBarCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam)->hInstance);
            return 0;
        case WM_DESTROY:
            StatusBarClose();
            FrameDestroyed(hwnd);
            return 0;
        case WM_MOVE:
        case WM_SIZE:
            if (!IsIconic(hwnd)) {
                RECT r{};
                GetWindowRect(hwnd, &r);
                if (!IsZoomed(hwnd)) {
                    fs.placement = r;
                }
                RecordFrameMoveOrSize(msg, r);
            }
            fs.recordMove = 0;
            fs.recordSize = 0;
            // The bar takes the bottom of the client area; what follows lays
            // the panel and the sheets out in the rest.
            if (msg == WM_SIZE) {
                int cx = LOWORD(static_cast<uintptr_t>(lParam));
                int cy = HIWORD(static_cast<uintptr_t>(lParam));
                int bar = StatusBarPlace(cx, cy);
                if (bar > 0) lParam = MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(std::max(0, cy - bar)));
            }
            // ---- panel: the docked control panel takes the top of the client area ----
            if (msg == WM_SIZE) {
                LRESULT done = DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
                int cx = LOWORD(static_cast<uintptr_t>(lParam));
                int cy = HIWORD(static_cast<uintptr_t>(lParam));
                int top = ControlPanelPlace(cx);
                if (top > 0 && fs.mdiClient != 0) MoveWindow(fs.mdiClient, 0, top, cx, std::max(0, cy - top), TRUE);
                // The layer window (the print preview) covers where the sheets are.
                if (fs.layer.active != 0 && fs.client != 0) {
                    MoveWindow(fs.client, 0, std::max(0, top), cx, std::max(0, cy - std::max(0, top)), TRUE);
                }
                return done;
            }
            // ---- end panel ----
            return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
        case WM_PAINT:
            if (g.host.paint != nullptr) {
                g.host.paint(hwnd);
            } else {
                PAINTSTRUCT ps;
                BeginPaint(hwnd, &ps);
                EndPaint(hwnd, &ps);
            }
            return 0;
        case WM_CLOSE:
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_QUERYENDSESSION:
            return QueryEndSession(hwnd);
        case WM_ENDSESSION:
            if (wParam != 0) {
                AppExit();
                FrameDestroyed(hwnd);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SYSCOLORCHANGE:
            ViewColoursReload();
            return 0;
        case WM_CTLCOLOR: {
            HDC dc = static_cast<HDC>(wParam);
            UINT type = HIWORD(static_cast<uintptr_t>(lParam));
            if (type == 2) {  // list box
                return static_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
            }
            if (g.ctlBrush == 0) {
                g.ctlBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            }
            SetBrushOrg(dc, 0, 0);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            if (type != 1) {  // every control but edits draws on the brush
                SetBkMode(dc, TRANSPARENT);
            }
            return static_cast<LRESULT>(g.ctlBrush);
        }
        case WM_WININICHANGE:
            PrinterIniChanged(lParam);
            StatusBarIntlReset();  // the clock reads [intl] again
            return 0;
        case WM_ACTIVATEAPP:
            fs.active = wParam != 0 ? 1 : 0;
            if (fs.active != 0) {
                CursorRefresh(MouseCursorKind());
            } else {
                SheetDragEnd();
                SetCursor(fs.arrow);
            }
            return 0;
        case WM_MOUSEACTIVATE:
            if (fs.active == 0 && !IsIconic(hwnd)) {
                return MA_ACTIVATEANDEAT;
            }
            return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
        case WM_NCPAINT:
        case WM_NCACTIVATE:
            // A text the program shows over the caption is drawn again
            // whenever the caption is.
            if (TitleBarTextActive() != 0) {
                LRESULT r = DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
                TitleBarShow(TitleBarOnShow());
                return r;
            }
            break;
        case WM_NCHITTEST: {
            LRESULT r = DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
            return DlgInputFilterCheck(static_cast<int>(r), msg, wParam, lParam);
        }
        case WM_COMMAND:
            return FrameCommand(hwnd, wParam, lParam);
        case WM_SYSCOMMAND: {
            UINT cmd = wParam & 0xFFF0;
            // The frame gives no window: its close is the program's exit,
            // not the close of the window in front.
            if (DlgSysCommandFilter(nullptr, cmd) != 0) {
                return 0;
            }
            if (cmd == SC_SIZE) {
                fs.recordSize = 1;
            } else if (cmd == SC_MOVE) {
                fs.recordMove = 1;
            } else if (cmd == SC_CLOSE) {
                // Changed files are saved or kept first; Cancel keeps the
                // program running.
                if (MenuExitAsk() != kErrOk) {
                    return 0;
                }
                // Closing the frame is File Exit: the shut-down ladder runs.
                AppExit();
                return 0;
            }
            return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
        }
        case WM_TIMER:
            if (wParam == kTimerClock) {
                TaskRun(kTaskClock);
            } else if (wParam == kTimerIdle) {
                TaskRun(kTaskIdleTimer);
            }
            return 0;
        case WM_INITMENU:
        case WM_INITMENUPOPUP:
        case WM_MENUSELECT:
            DlgMenuState(msg, wParam, lParam);
            return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
        case WM_DROPFILES:
            return DroppedFilesOpen(static_cast<HDROP>(wParam));
        case WM_RENDERFORMAT:
            ClipRenderFormat(wParam);
            return 0;
        case kMsgDdeSettings:
            DdeSettingsMessage(wParam, lParam);
            return 0;
        case WM_DRAWITEM: {
            // Owner-drawn items are drawn by the control that asked.
            const DRAWITEMSTRUCT* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (dis != nullptr && dis->hwndItem != 0 && dis->hwndItem != hwnd && IsWindow(dis->hwndItem)) {
                return SendMessage(dis->hwndItem, msg, wParam, lParam);
            }
            return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
        }
        case WM_MEASUREITEM: {
            MEASUREITEMSTRUCT* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (mis != nullptr && (mis->CtlID == kListAtFunctions || mis->CtlID == kListAtFunctionsPanel)) {
                AtFunctionListMeasure(mis);
                return 1;
            }
            return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
        }
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED: {
            if (IsIconic(hwnd) || (msg == WM_PALETTECHANGED && static_cast<HWND>(wParam) == hwnd)) {
                return 0;
            }
            MainWinGlobals& g = G();
            bool changed = g.hooks.realizePalette != nullptr && g.hooks.realizePalette(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return changed ? 1 : 0;
        }
        case kMsgToolkitHelp:
            if (G().hooks.toolkitHelp != nullptr) {
                G().hooks.toolkitHelp(wParam, lParam);
            }
            return 0;
        case kMsgHandOver:
            return HandOver(wParam);
        case kMsgTaskRun:
            TaskRun(wParam);
            return 0;
        default:
            break;
    }
    if (IsKeyMessage(msg) && TranslateKeyHook(hwnd, msg, wParam, lParam)) {
        return 0;
    }
    return DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
}

}  // namespace mainwin

using namespace mainwin;

FrameState* FrameStateGet() { return &G().fs; }

uint16_t AppIsActive() { return G().fs.active; }

bool FrameProgramReady() { return DlgModalActive() != 0 && EditLevelIsBase() != 0; }

int DualAccelLoad() {
    MainWinGlobals& g = G();
    if (g.dualLoaded) {
        return 0;
    }
    HRSRC res = FindResource(g.resLib, MAKEINTRESOURCE(kResDualAccel), RT_RCDATA);
    if (res == 0) {
        return -4;
    }
    HGLOBAL mem = LoadResource(g.resLib, res);
    if (mem == 0) {
        return -1;
    }
    DWORD size = SizeofResource(g.resLib, res);
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(mem));
    int rc = -4;
    if (p != nullptr && size >= 2) {
        uint16_t count = static_cast<uint16_t>(p[0] | (p[1] << 8));
        // The table covers the accelerator commands 775 to 791 and no more.
        if (count <= kDualAccelCount && size >= 2u + 4u * count) {
            for (uint16_t i = 0; i < count; ++i) {
                const uint8_t* e = p + 2 + 4 * i;
                g.dualCommand[i] = static_cast<uint16_t>(e[0] | (e[1] << 8));
                g.dualKey[i] = static_cast<uint16_t>(e[2] | (e[3] << 8));
            }
            g.dualCount = count;
            g.dualLoaded = true;
            rc = 0;
        }
    }
    UnlockResource(mem);
    FreeResource(mem);
    return rc;
}

bool DualAccelEntry(int index, uint16_t* command, KeyCode* keyCode) {
    MainWinGlobals& g = G();
    if (!g.dualLoaded || index < 0 || index >= g.dualCount) {
        return false;
    }
    *command = g.dualCommand[index];
    *keyCode = g.dualKey[index];
    return true;
}
