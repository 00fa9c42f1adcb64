// The main windows: resource library, window classes, frame, client and
// control-panel windows, the MDI client subclass and the shell services.
#include "app/mainwin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "core/files/container.h"
#include "core/text/tmbcs.h"
#include "dialogs/dialogs.h"
#include "display/display.h"
#include "exchange/exchange.h"
#include "frame/frame.h"
#include "print/print.h"
#include "platform/win.h"

namespace {

// One bit per class in the order of kClasses.
enum ClassBit : uint16_t {
    kBitFrame = 0x0001,
    kBitClient = 0x0002,
    kBitPanel = 0x0004,
    kBitSheet = 0x0008,
    kBitDdeClient = 0x0010,
    kBitDdeServer = 0x0020,
    kBitSheetArea = 0x0040,
    kBitSplit = 0x0080,
    kBitTab = 0x0100,
    kBitScrollBar = 0x0200,
    kBitMdiClient = 0x0400,
};

struct MainWinGlobals {
    FrameState fs{};
    FrameHostHooks host{};
    FrameHooks hooks{};
    HINSTANCE resLib = 0;
    uint16_t classBits = 0;
    bool traceClasses = false;   // the macro trace and key-edit classes
    WNDPROC sysScrollProc = nullptr;
    WNDPROC sysMdiProc = nullptr;
    HBRUSH ctlBrush = 0;
    // Dual accelerator commands.
    bool dualLoaded = false;
    uint16_t dualCount = 0;
    uint16_t dualCommand[kDualAccelCount]{};
    KeyCode dualKey[kDualAccelCount]{};
    // The nested modal loop.
    uint16_t modalExit = 0;
    MailRecord mail{};
};

MainWinGlobals& G() {
    static MainWinGlobals g;
    return g;
}

HINSTANCE ProgramInstance() { return AppInstance; }

// ---- Helpers ----------------------------------------------------------------

// A resource text in the Windows character set.
void TextToWindows(ResTextId id, char* out, uint16_t size) {
    char internal[256];
    ResTextCopy(id, internal, sizeof internal);
    TmbcsToHost(internal, out, size);
}

HWND ActiveMdiChild() {
    FrameState& fs = G().fs;
    if (fs.mdiClient == 0) {
        return 0;
    }
    return static_cast<HWND>(LOWORD(static_cast<uintptr_t>(SendMessage(fs.mdiClient, WM_MDIGETACTIVE, 0, 0))));
}

bool TranslateKeyHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return G().hooks.translateKey != nullptr && G().hooks.translateKey(hwnd, msg, wParam, lParam);
}

bool IsKeyMessage(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }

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

// ---- Control-panel text grid --------------------------------------------------

void GridResize(int cx, int cy) {
    FrameState& fs = G().fs;
    int cellCx = fs.cellCx > 0 ? fs.cellCx : 8;
    int cellCy = fs.cellCy > 0 ? fs.cellCy : 16;
    int cols = (cx + cellCx - 1) / cellCx;
    int lines = (cy + cellCy - 1) / cellCy;
    if (cols < 0) {
        cols = 0;
    }
    if (lines < 0) {
        lines = 0;
    }
    std::free(fs.grid);
    fs.grid = nullptr;
    fs.gridCols = static_cast<int16_t>(cols);
    fs.gridLines = static_cast<int16_t>(lines);
    size_t bytes = static_cast<size_t>(cols) * static_cast<size_t>(lines);
    if (bytes > 0) {
        fs.grid = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (fs.grid == nullptr) {
            fs.gridCols = 0;
            fs.gridLines = 0;
        }
    }
}

// Places the control-panel window with a client area of 80 characters by
// the given number of lines of its font.
void PanelPlace(int lines, bool move) {
    FrameState& fs = G().fs;
    if (fs.panel == 0) {
        return;
    }
    RECT r{0, 0, 80 * (fs.cellCx > 0 ? fs.cellCx : 8), lines * (fs.cellCy > 0 ? fs.cellCy : 16)};
    AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLong(fs.panel, GWL_STYLE)), FALSE);
    RECT now{};
    GetWindowRect(fs.panel, &now);
    int x = move ? 30 : now.left;
    int y = move ? 30 : now.top;
    MoveWindow(fs.panel, x, y, r.right - r.left, r.bottom - r.top, TRUE);
}

// ---- Window procedures -----------------------------------------------------------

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
    // The window list of the Window menu belongs to the MDI client.
    if (id >= kFirstMdiChildId && id < kFirstMdiChildId + 100) {
        return DefFrameProc(hwnd, g.fs.mdiClient, WM_COMMAND, wParam, lParam);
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
    LRESULT answer = 0;
    if (FrameProgramReady()) {
        // Read one byte more than a path may have: a longer name is refused
        // rather than opened cut short.
        char name[256];
        UINT n = GlobalGetAtomName(atom, name, sizeof name);
        if (n > 0 && n <= static_cast<UINT>(kHandOverMaxPath)) {
            char internal[3 * kHandOverMaxPath + 1];
            TmbcsFromHost(name, internal, sizeof internal);
            WsFileOpen(internal);
            answer = 1;
        }
    }
    GlobalDeleteAtom(atom);
    return answer;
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
            return 0;
        case WM_DESTROY:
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
        case WM_NCHITTEST: {
            LRESULT r = DefFrameProc(hwnd, fs.mdiClient, msg, wParam, lParam);
            return DlgInputFilterCheck(static_cast<int>(r), msg, wParam, lParam);
        }
        case WM_COMMAND:
            return FrameCommand(hwnd, wParam, lParam);
        case WM_SYSCOMMAND: {
            UINT cmd = wParam & 0xFFF0;
            if (DlgSysCommandFilter(DlgTopWindow(), cmd) != 0) {
                return 0;
            }
            if (cmd == SC_SIZE) {
                fs.recordSize = 1;
            } else if (cmd == SC_MOVE) {
                fs.recordMove = 1;
            } else if (cmd == SC_CLOSE) {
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
            DroppedFilesOpen(wParam);
            return 0;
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

LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    switch (msg) {
        case WM_CREATE:
            fs.clientDC = GetDC(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (fs.layer.active != 0 && g.host.clientPaint != nullptr) {
                g.host.clientPaint(hwnd, dc, &ps.rcPaint);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE:
            if (g.host.layerSize != nullptr) {
                g.host.layerSize(hwnd, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            }
            return 0;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            if (fs.frame != 0) {
                return SendMessage(fs.frame, msg, wParam, lParam);
            }
            return 0;
        default:
            break;
    }
    if (IsKeyMessage(msg) && TranslateKeyHook(hwnd, msg, wParam, lParam)) {
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FrameState& fs = G().fs;
    switch (msg) {
        case WM_CREATE: {
            fs.panelDC = GetDC(hwnd);
            SetBkMode(fs.panelDC, OPAQUE);
            SelectObject(fs.panelDC, GetStockObject(SYSTEM_FIXED_FONT));
            TEXTMETRIC tm{};
            GetTextMetrics(fs.panelDC, &tm);
            fs.cellCx = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
            fs.cellCy = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 16);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
            for (int line = 0; line < fs.gridLines && fs.grid != nullptr; ++line) {
                char text[512];
                int n = fs.gridCols < static_cast<int>(sizeof text) ? fs.gridCols : static_cast<int>(sizeof text);
                for (int i = 0; i < n; ++i) {
                    uint8_t c = fs.grid[line * fs.gridCols + i];
                    text[i] = static_cast<char>(c == 0 ? ' ' : c);
                }
                TextOut(dc, 0, line * fs.cellCy, text, n);
            }
            EndPaint(hwnd, &ps);
            if (fs.gridLines > 3) {
                TaskRequest(kTaskScreenUpdate);
            }
            return 0;
        }
        case WM_SIZE:
            GridResize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return 0;
        default:
            break;
    }
    if (IsKeyMessage(msg) && TranslateKeyHook(hwnd, msg, wParam, lParam)) {
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    if (IsKeyMessage(msg)) {
        TranslateKeyHook(hwnd, msg, wParam, lParam);
    }
    if (g.sysMdiProc == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return CallWindowProc(g.sysMdiProc, hwnd, msg, wParam, lParam);
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    if (g.sysScrollProc == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return CallWindowProc(g.sysScrollProc, hwnd, msg, wParam, lParam);
}

// The sheet window is an MDI child; its own procedure comes with the sheet
// display.
LRESULT SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- Layer mode ----------------------------------------------------------------------

void LayerEnter(uint16_t flags, const char* title) {
    FrameState& fs = G().fs;
    if (fs.layer.active != 0) {
        return;
    }
    fs.layer.flags = flags;
    fs.layer.trackerWindow = FindWindow("_ZandWindow", nullptr);
    if (fs.layer.trackerWindow != 0) {
        ShowWindow(fs.layer.trackerWindow, SW_MINIMIZE);
    }
    ShowWindow(fs.mdiClient, SW_HIDE);
    ShowWindow(fs.client, SW_SHOW);
    if ((flags & kLayerHidePanelWindow) != 0) {
        ShowWindow(fs.panel, SW_HIDE);
    }
    fs.layer.restoredSheet = 0;
    if (HWND child = ActiveMdiChild(); child != 0 && IsZoomed(child)) {
        fs.layer.restoredSheet = child;
        ShowWindow(child, SW_RESTORE);
    }
    GetWindowText(fs.frame, fs.layer.savedTitle, sizeof fs.layer.savedTitle);
    std::string t = fs.layer.savedTitle;
    if (title != nullptr) {
        t += " - ";
        t += title;
    }
    SetWindowText(fs.frame, t.c_str());
    fs.layer.active = 1;
}

void LayerLeave() {
    FrameState& fs = G().fs;
    if (fs.layer.active == 0) {
        return;
    }
    SetWindowText(fs.frame, fs.layer.savedTitle);
    if (fs.layer.restoredSheet != 0 && IsWindow(fs.layer.restoredSheet)) {
        ShowWindow(fs.layer.restoredSheet, SW_SHOWMAXIMIZED);
    }
    if ((fs.layer.flags & kLayerHidePanelWindow) != 0) {
        ShowWindow(fs.panel, SW_SHOW);
    }
    ShowWindow(fs.client, SW_HIDE);
    ShowWindow(fs.mdiClient, SW_SHOW);
    if (fs.layer.trackerWindow != 0 && IsWindow(fs.layer.trackerWindow)) {
        ShowWindow(fs.layer.trackerWindow, SW_RESTORE);
    }
    fs.layer = FrameLayerMode{};
}

// Shell service 8: range and position of a window's scroll bar.
LRESULT ScrollBarSet(const ScrollBarRecord* r) {
    if (r == nullptr || (r->bar != SB_HORZ && r->bar != SB_VERT)) {
        return 0;
    }
    HWND w = r->window == kScrollActiveView ? ViewActiveWindow() : r->window;
    if (w == 0 || !IsWindow(w)) {
        return 0;
    }
    int previous = GetScrollPos(w, r->bar);
    SetScrollRange(w, r->bar, 0, r->maximum, TRUE);
    SetScrollPos(w, r->bar, r->position, TRUE);
    return previous;
}

// Shell service 13: the cursor table.
LRESULT CursorTableFill(int count, HCURSOR* table) {
    if (count == 0 || table == nullptr) {
        return 0;
    }
    table[0] = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
    for (int i = 1; i < count; ++i) {
        table[i] = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    }
    // Entry 5 only exists in a table of at least 6 entries; a shorter one
    // is not written past its end.
    if (count > 5) {
        table[5] = LoadCursor(G().resLib, MAKEINTRESOURCE(kResCursorTable5));
    }
    return 1;
}

void MetricsRead() {
    FrameMetrics& m = G().fs.metrics;
    m.screenCx = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
    m.screenCy = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
    m.captionCy = static_cast<int16_t>(GetSystemMetrics(SM_CYCAPTION));
    m.borderCx = static_cast<int16_t>(GetSystemMetrics(SM_CXBORDER));
    m.borderCy = static_cast<int16_t>(GetSystemMetrics(SM_CYBORDER));
    m.vscrollCx = static_cast<int16_t>(GetSystemMetrics(SM_CXVSCROLL));
    m.hscrollCy = static_cast<int16_t>(GetSystemMetrics(SM_CYHSCROLL));
    m.mousePresent = static_cast<int16_t>(GetSystemMetrics(SM_MOUSEPRESENT));
}

bool RegisterOne(uint16_t bit, const WNDCLASS& wc) {
    if (RegisterClass(&wc) == 0) {
        return false;
    }
    G().classBits |= bit;
    return true;
}

// A class of our own over a class of the system: the system's procedure is
// kept (null when the system has no such class and it need not have one) for
// ours to call.
bool RegisterSuperclass(const char* systemName, bool needed, WNDPROC proc, WNDPROC* systemProc, uint16_t bit,
                        const char* name) {
    WNDCLASS sys{};
    if (!GetClassInfo(0, systemName, &sys)) {
        if (needed) {
            return false;
        }
        sys = WNDCLASS{};
    }
    *systemProc = sys.lpfnWndProc;
    sys.lpfnWndProc = proc;
    sys.hInstance = ProgramInstance();
    sys.lpszClassName = name;
    sys.style &= static_cast<UINT>(~CS_GLOBALCLASS);
    return RegisterOne(bit, sys);
}

}  // namespace

// ---- The error box --------------------------------------------------------------

// The error box reads the resource library's strings and is owned by the
// frame unless the dialog toolkit names another owner.
int MainWinErrorString(uint16_t id, char* buffer, int size) { return LoadString(G().resLib, id, buffer, size); }
HWND MainWinErrorOwner() { return G().fs.frame; }
int MainWinErrorDialog(uint16_t dialog, HWND owner, const char* text, bool hasHelp) {
    return ErrDialogShow(G().resLib, dialog, owner, text, hasHelp);
}

// ---- Public routines ---------------------------------------------------------------

int AppModuleDir(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    char path[260];
    int n = GetModuleFileName(AppInstance, path, sizeof path);
    if (n <= 0) {
        // No program module (tests): the program directory itself.
        std::string dos;
        if (!KrnHostToDos(KrnProgramDir(), &dos) || dos.size() + 1 >= sizeof path) {
            buffer[0] = '\0';
            return 0;
        }
        std::snprintf(path, sizeof path, "%s\\", dos.c_str());
        n = static_cast<int>(std::strlen(path));
    }
    char* cut = std::strrchr(path, '\\');
    int len = cut != nullptr ? static_cast<int>(cut - path) + 1 : 0;
    if (len + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, path, static_cast<size_t>(len));
    buffer[len] = '\0';
    return len;
}

ErrCode FrameClassesRegister() {
    MainWinGlobals& g = G();
    HINSTANCE inst = ProgramInstance();
    HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));

    // The program's own classes, in the order they are registered.
    struct OwnClass {
        uint16_t bit;
        const char* name;
        WNDPROC proc;
        UINT style;
        int clsExtra;
        int wndExtra;
        uint16_t icon;  // icon resource of the resource library, 0 for none
        bool arrow;     // the arrow cursor
        bool gray;      // a light gray background
    };
    const OwnClass own[] = {
        {kBitFrame, kClassFrame, FrameProc, 0, 0, 4, kResIconFrame, true, false},
        {kBitClient, kClassClient, ClientProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_CLASSDC, 0, 0, 0, false,
         false},
        {kBitPanel, kClassPanel, PanelProc, CS_DBLCLKS | CS_CLASSDC | CS_NOCLOSE, 0, 0, 0, true, false},
        {kBitSheet, kClassSheet, SheetProc, CS_BYTEALIGNWINDOW, 0, 8, kResIconSheet, false, false},
        {kBitDdeClient, kClassDdeClient, PlainProc, 0, 0, 4, 0, false, false},
        {kBitDdeServer, kClassDdeServer, PlainProc, 0, 0, 4, 0, false, false},
        {kBitSheetArea, kClassSheetArea, PlainProc, CS_BYTEALIGNWINDOW | CS_CLASSDC | CS_DBLCLKS, 0, 0, 0, false,
         false},
        {kBitSplit, kClassSplit, PlainProc, 0, 0, 2, 0, false, false},
        {kBitTab, kClassTab, PlainProc, CS_BYTEALIGNWINDOW | CS_DBLCLKS, 2, 2, 0, true, true},
    };
    for (const OwnClass& c : own) {
        WNDCLASS wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        wc.cbClsExtra = c.clsExtra;
        wc.cbWndExtra = c.wndExtra;
        wc.hInstance = inst;
        if (c.icon != 0) {
            wc.hIcon = LoadIcon(g.resLib, MAKEINTRESOURCE(c.icon));
        }
        if (c.arrow) {
            wc.hCursor = arrow;
        }
        if (c.gray) {
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        }
        wc.lpszClassName = c.name;
        if (!RegisterOne(c.bit, wc)) {
            return kErrCannotLoad;
        }
    }

    // Superclasses of the system's scroll bar and MDI client: their
    // procedures are kept and called.
    // Without the system's scroll bar class the superclass still exists,
    // answering as a plain window.
    if (!RegisterSuperclass("SCROLLBAR", false, ScrollBarProc, &g.sysScrollProc, kBitScrollBar, kClassScrollBar) ||
        !RegisterSuperclass("MDICLIENT", true, MdiClientProc, &g.sysMdiProc, kBitMdiClient, kClassMdiClient)) {
        return kErrCannotLoad;
    }
    return kErrOk;
}

void FrameClassesUnregister() {
    MainWinGlobals& g = G();
    const struct {
        uint16_t bit;
        const char* name;
    } classes[] = {
        {kBitFrame, kClassFrame},         {kBitClient, kClassClient},       {kBitPanel, kClassPanel},
        {kBitSheet, kClassSheet},         {kBitDdeClient, kClassDdeClient}, {kBitDdeServer, kClassDdeServer},
        {kBitSheetArea, kClassSheetArea}, {kBitSplit, kClassSplit},         {kBitTab, kClassTab},
        {kBitScrollBar, kClassScrollBar}, {kBitMdiClient, kClassMdiClient},
    };
    for (const auto& c : classes) {
        if ((g.classBits & c.bit) != 0) {
            UnregisterClass(c.name, ProgramInstance());
            g.classBits &= static_cast<uint16_t>(~c.bit);
        }
    }
    if (g.traceClasses) {
        g.traceClasses = false;
        if (g.hooks.traceClassesUnregister != nullptr) {
            g.hooks.traceClassesUnregister();
        }
    }
}

ErrCode FrameCreate() {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    HINSTANCE inst = ProgramInstance();

    char caption[128 + 40];
    TextToWindows(kTextFrameCaption, caption, 128);
    if (IniGetInt("Build String", "Show", 0) != 0) {
#ifdef NDEBUG
        std::strcat(caption, " [OPT Build 20.0B - 11/22/98]");
#else
        std::strcat(caption, " [DEB Build 20.0B - 11/22/98]");
#endif
    }

    fs.menu = LoadMenu(g.resLib, MAKEINTRESOURCE(kResMenuFrame));
    fs.accel = LoadAccelerators(g.resLib, MAKEINTRESOURCE(kResAccelFrame));
    if (fs.menu == 0 || fs.accel == 0) {
        return kErrCannotLoad;
    }
    HMENU windowMenu = GetSubMenu(fs.menu, kWindowMenuIndex);

    fs.frame = CreateWindow(kClassFrame, caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, fs.menu, inst, nullptr);
    if (fs.frame == 0) {
        return kErrCannotLoad;
    }
    fs.client = CreateWindow(kClassClient, nullptr, WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                             fs.frame, 0, inst, nullptr);
    fs.panel = CreateWindow(kClassPanel, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, fs.frame, 0, inst,
                            nullptr);
    CLIENTCREATESTRUCT ccs{};
    ccs.hWindowMenu = windowMenu;
    ccs.idFirstChild = kFirstMdiChildId;
    RECT area{};
    GetClientRect(fs.frame, &area);
    fs.mdiClient = CreateWindow(kClassMdiClient, nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                area.right, area.bottom, fs.frame, 0, inst, &ccs);
    if (fs.client == 0 || fs.panel == 0 || fs.mdiClient == 0) {
        return kErrCannotLoad;
    }
    AppSetFrameWindows(fs.frame, fs.mdiClient);

    ErrCode rc = DlgFrameBind(fs.frame, fs.mdiClient);
    if (rc == kErrOk) {
        rc = DlgMenuInstall(fs.menu, fs.accel);
    }
    if (rc != kErrOk) {
        ErrReport(rc);
        return rc;
    }
    PanelPlace(3, true);
    return kErrOk;
}

void FrameDestroy() {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    if (fs.frame != 0 && IsWindow(fs.frame)) {
        // The menu goes with the frame.
        DestroyWindow(fs.frame);
        fs.menu = 0;
    }
    if (fs.menu != 0) {
        DestroyMenu(fs.menu);
        fs.menu = 0;
    }
    if (fs.accel != 0) {
        DestroyAcceleratorTable(fs.accel);
        fs.accel = 0;
    }
    DisplayContextFree();
    std::free(fs.grid);
    fs.grid = nullptr;
    fs.gridCols = 0;
    fs.gridLines = 0;
    if (g.ctlBrush != 0) {
        DeleteObject(g.ctlBrush);
        g.ctlBrush = 0;
    }
    if (AppFrameWindow() == fs.frame) {
        AppSetFrameWindows(0, 0);
    }
    fs.frame = 0;
    fs.mdiClient = 0;
    fs.client = 0;
    fs.panel = 0;
    fs.clientDC = 0;
    fs.panelDC = 0;
}

int ResLibLoad(void* hostRecord) {
    MainWinGlobals& g = G();
    g.host = hostRecord != nullptr ? *static_cast<const FrameHostHooks*>(hostRecord) : FrameHostHooks{};
    std::free(g.fs.grid);
    g.fs = FrameState{};

    char path[260];
    int n = AppModuleDir(path, sizeof path - 16);
    std::strcpy(path + n, kResLibName);
    HINSTANCE lib = LoadLibrary(path);
    if (lib < 32) {
        return 0;
    }
    g.resLib = lib;
    bool ok = DialogSystemStart() == 0;
    ok = ok && FrameClassesRegister() == kErrOk;
    if (ok) {
        MetricsRead();
        // The macro trace and key-edit classes belong to the macro recorder.
        if (g.hooks.traceClassesRegister != nullptr) {
            ok = g.hooks.traceClassesRegister() != 0;
            g.traceClasses = ok;
        }
    }
    ok = ok && FrameCreate() == kErrOk;
    ok = ok && DialogLibLoad(ProgramInstance()) == kErrOk;
    if (!ok) {
        FrameDestroy();
        FrameClassesUnregister();
        FreeLibrary(g.resLib);
        g.resLib = 0;
        return 0;
    }
    AppWireErrorBox(true);
    return 1;
}

HINSTANCE ResLibHandle() { return G().resLib; }

void FrameEnd() {
    MainWinGlobals& g = G();
    AppWireErrorBox(false);
    FrameDestroy();
    PostQuitMessage(0);
    FrameClassesUnregister();
    g.dualLoaded = false;
    if (g.resLib != 0) {
        FreeLibrary(g.resLib);
        g.resLib = 0;
    }
}

void FrameShowInitial(int nCmdShow, int embedding) {
    FrameState& fs = G().fs;
    if (fs.frame == 0) {
        return;
    }
    int cmd = nCmdShow;
    if (embedding != 0) {
        cmd = SW_HIDE;
    } else if (cmd == SW_SHOWNORMAL && IniGetInt("START UP", "Maximized", 0) != 0) {
        cmd = SW_SHOWMAXIMIZED;
    }
    ShowWindow(fs.client, SW_HIDE);
    ShowWindow(fs.panel, SW_HIDE);
    ShowWindow(fs.frame, cmd);
    ShowWindow(fs.mdiClient, SW_SHOW);
    UpdateWindow(fs.frame);
    if (IsIconic(fs.frame)) {
        fs.minimisedAtStart = 1;
    }
}

LRESULT ShellService(int n, intptr_t a, intptr_t b) {
    FrameState& fs = G().fs;
    switch (n) {
        case 2:
            if (a != 0) {
                ShowWindow(fs.panel, SW_SHOWNOACTIVATE);
            } else {
                ShowWindow(fs.panel, SW_HIDE);
                InvalidateRect(fs.frame, nullptr, TRUE);
            }
            return 0;
        case 3:
            PanelPlace(a == 1 ? 3 : static_cast<int>(b), false);
            return 0;
        case 4:
            return G().hooks.selectDisplayFont != nullptr
                       ? G().hooks.selectDisplayFont(static_cast<HDC>(a), static_cast<int>(b))
                       : 0;
        case 11:
            return G().hooks.sheetMouse != nullptr ? G().hooks.sheetMouse(a, b) : SheetMouseService(n, a, b);
        case 5:
            LayerEnter(static_cast<uint16_t>(a), reinterpret_cast<const char*>(b));
            return 0;
        case 6:
            LayerLeave();
            return 0;
        case 7: {
            HWND w = static_cast<HWND>(a);
            DWORD style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
            style = b != 0 ? (style | WS_VSCROLL | WS_HSCROLL) : (style & ~(WS_VSCROLL | WS_HSCROLL));
            SetWindowLong(w, GWL_STYLE, static_cast<LONG>(style));
            SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            return 0;
        }
        case 8:
            return ScrollBarSet(reinterpret_cast<const ScrollBarRecord*>(a));
        case 9:
            return reinterpret_cast<LRESULT>(&fs);
        case 10:
            return reinterpret_cast<LRESULT>(&fs.metrics);
        case 12:
            FrameShowInitial(static_cast<int>(a), static_cast<int>(b));
            return 0;
        case 13:
            return CursorTableFill(static_cast<int>(a), reinterpret_cast<HCURSOR*>(b));
        case 100:
            return DlgPaintPending();
        case 101:
            DlgPaintFinish();
            return 0;
        case kShellTraceUpdate:
        case kShellTraceMacroStart:
        case kShellTraceMacroEnd:
            return TraceWindowService(n, a, b);
        case 109:
            return HelpService(reinterpret_cast<const void*>(a));
        case 300:
            return ControlPanelShow(static_cast<int>(a));
        case 302:
            return ControlPanelText(static_cast<int>(a), reinterpret_cast<const char*>(b));
        default:
            if (n >= 400 && n <= 402) {
                return SheetMouseService(n, a, b);
            }
            if (n >= 500 && n <= 508) {
                return SheetWindowService(n, a, b);
            }
            return 0;
    }
}

FrameState* FrameStateGet() { return &G().fs; }

uint16_t AppIsActive() { return G().fs.active; }

bool FrameProgramReady() { return DlgModalActive() != 0 && EditLevelIsBase() != 0; }

int AppModalLoop(HWND dialog) {
    MainWinGlobals& g = G();
    g.modalExit = 0;
    MSG msg;
    while (g.modalExit == 0) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        // The dialog's own keys (Tab, arrows, Enter, Escape) come first.
        if (dialog != 0 && IsDialogMessage(dialog, &msg)) {
            continue;
        }
        HACCEL accel = DlgCurrentAccel();
        if (accel != 0 && g.fs.frame != 0 && TranslateAccelerator(g.fs.frame, accel, &msg)) {
            continue;
        }
        if (g.fs.mdiClient != 0 && TranslateMDISysAccel(g.fs.mdiClient, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 1;
}

void AppModalLoopEnd() {
    G().modalExit = 1;
    g_taskTable.stop = 1;
}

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

uint16_t MailProbe() {
    MainWinGlobals& g = G();
    g.mail = MailRecord{};
    char section[32] = {};
    char key[32] = {};
    LoadString(g.resLib, 271, section, sizeof section);
    LoadString(g.resLib, 272, key, sizeof key);
    char app[22] = {};
    GetProfileString(section, key, "", app, sizeof app);
    if (app[0] != '\0') {
        char programKey[32] = {};
        LoadString(g.resLib, 273, programKey, sizeof programKey);
        char program[158] = {};
        GetProfileString(section, programKey, "", program, sizeof program);
        if (program[0] != '\0') {
            std::memcpy(g.mail.application, app, sizeof app);
            LoadString(g.resLib, 275, g.mail.entry, sizeof g.mail.entry);
            std::snprintf(g.mail.program, sizeof g.mail.program, "%s", program);
            char known[32] = {};
            LoadString(g.resLib, 283, known, sizeof known);
            if (lstrcmpi(app, known) == 0) {
                g.mail.kind = 1;
            } else {
                LoadString(g.resLib, 285, known, sizeof known);
                if (lstrcmpi(app, known) == 0) {
                    g.mail.kind = 2;
                }
            }
            return g.mail.kind;
        }
    }
    char mailSection[32] = {};
    char smi[32] = {};
    char mapi[32] = {};
    LoadString(g.resLib, 279, mailSection, sizeof mailSection);
    LoadString(g.resLib, 277, smi, sizeof smi);
    LoadString(g.resLib, 280, mapi, sizeof mapi);
    if (GetProfileInt(mailSection, smi, 0) == 1) {
        g.mail.kind = 3;
    } else if (GetProfileInt(mailSection, mapi, 0) == 1) {
        g.mail.kind = 4;
    }
    return g.mail.kind;
}

const MailRecord& MailInfo() { return G().mail; }

void FrameSetHooks(const FrameHooks& hooks) { G().hooks = hooks; }
FrameHooks MainWinFrameHooks() { return G().hooks; }
FrameHostHooks MainWinHostHooks() { return G().host; }

void MainWinReset() {
    MainWinGlobals& g = G();
    AppWireErrorBox(false);
    FrameDestroy();
    FrameClassesUnregister();
    if (g.resLib != 0) {
        FreeLibrary(g.resLib);
        g.resLib = 0;
    }
    FrameHooks hooks = g.hooks;
    g = MainWinGlobals{};
    g.hooks = hooks;
}
