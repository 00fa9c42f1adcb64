// The resource library and what is made with it: the program's window
// classes (and the system's classes we superclass), the screen metrics, the
// frame with its child windows, the initial show and the frame end.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainwin.h"
#include "app/mainwin_internal.h"
#include "app/wiring.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "database/criteria/control.h"
#include "dialogs/dialogs.h"
#include "display/tabs/tabs.h"
#include "display/windows/sheetwin.h"
#include "frame/panel/panel.h"
#include "platform/win.h"

using namespace mainwin;

namespace {

// One bit per class in the order of kClasses.
enum ClassBit : uint16_t {
    // Each class has its own bit, so classBits can record any partial registration; with all
    // eleven registered it reads 0x07FF.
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

// The sheet display's bars: the system procedure kept at registration is
// handed to them.
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This runs on each message, before the call below, so the sheet display's procedure works
    // with the system procedure currently held in the globals.
    ScrollBarSystemProcSet(G().sysScrollProc);
    return ScrollBarWndProc(hwnd, msg, wParam, lParam);
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Runs after ResLibLoad has zeroed the frame state; the values are a snapshot and stay as they are
// until the next load.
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
    // The bit is set only after a successful registration, because FrameClassesUnregister takes it
    // as proof that there is a class to remove. Registering the frame and then the client gives
    // 0x0001 | 0x0002 = 0x0003.
    G().classBits |= bit;
    return true;
}

// A class of our own over a class of the system: the system's procedure is
// kept (null when the system has no such class and it need not have one) for
// ours to call.
bool RegisterSuperclass(const char* systemName, bool needed, WNDPROC proc, WNDPROC* systemProc, uint16_t bit,
                        const char* name) {
    // The system's class description is the starting point, so its extra bytes, cursor and
    // background carry over to our class; the system procedure relies on its own window bytes
    // being there.
    WNDCLASS sys{};
    if (!GetClassInfo(0, systemName, &sys)) {
        if (needed) {
            return false;
        }
        // Starting from an empty description makes the kept system procedure null, which callers
        // of it have to check for.
        sys = WNDCLASS{};
    }
    *systemProc = sys.lpfnWndProc;
    sys.lpfnWndProc = proc;
    sys.hInstance = ProgramInstance();
    sys.lpszClassName = name;
    // A global class would be visible to other modules; without the flag the name belongs to the
    // program instance, under which FrameClassesUnregister later looks it up.
    sys.style &= static_cast<UINT>(~CS_GLOBALCLASS);
    return RegisterOne(bit, sys);
}


}  // namespace

int AppModuleDir(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    char path[260];
    int n = GetModuleFileName(AppInstance, path, sizeof path);
    if (n <= 0) {
        // No program module (tests): the program directory itself.
        std::string dos;
        // The appended backslash and the terminator both need room: a directory of 258 characters
        // just fills the 260 bytes, and one of 259 is refused.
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

// Needs the resource library loaded, since the icons come from it. It stops at the first class
// that cannot be registered and undoes nothing itself; the classes made so far stay marked in
// classBits, and ResLibLoad removes them through FrameClassesUnregister.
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
        // Bytes Windows reserves in each window of the class, which the window procedure can use
        // for its own per-window data.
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
        {kBitSheet, kClassSheet, SheetWndProc, CS_BYTEALIGNWINDOW, 0, 8, kResIconSheet, false, false},
        {kBitDdeClient, kClassDdeClient, PlainProc, 0, 0, 4, 0, false, false},
        {kBitDdeServer, kClassDdeServer, PlainProc, 0, 0, 4, 0, false, false},
        {kBitSheetArea, kClassSheetArea, SheetAreaWndProc, CS_BYTEALIGNWINDOW | CS_CLASSDC | CS_DBLCLKS, 0, 0, 0, false,
         false},
        {kBitSplit, kClassSplit, SplitWndProc, 0, 0, 2, 0, false, false},
        {kBitTab, kClassTab, TabWndProc, CS_BYTEALIGNWINDOW | CS_DBLCLKS, 2, 2, 0, true, true},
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
        // A class without a cursor leaves the pointer's shape to its window procedure, which must
        // set it as the mouse moves.
        if (c.arrow) {
            wc.hCursor = arrow;
        }
        // The other classes keep a null brush, so Windows erases nothing for them. A stock brush
        // needs no deletion.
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

// Can be called after a partial registration or a second time, since each bit is cleared as its
// class goes. The windows must be destroyed first, because Windows refuses to unregister a class
// that still has windows.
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
    // The recorder's classes are registered by a hook and have no bit of their own, so this flag
    // decides whether the matching hook has to run.
    if (g.traceClasses) {
        g.traceClasses = false;
        if (g.hooks.traceClassesUnregister != nullptr) {
            g.hooks.traceClassesUnregister();
        }
    }
}

// Stores each handle in the frame state as soon as it is made, so that after a failure at any step
// FrameDestroy, called by ResLibLoad, can release what exists.
ErrCode FrameCreate() {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    HINSTANCE inst = ProgramInstance();

    // The text is limited to 128 bytes with its terminator; the other 40 leave room for the 29
    // characters of the build suffix.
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
    // Taken before the frame exists, because the MDI client receives it at creation and appends
    // the list of open child windows to it.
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
    // Windows numbers the MDI children upwards from this identifier, so the frame's command
    // numbers must stay clear of the range starting at 901.
    ccs.idFirstChild = kFirstMdiChildId;
    RECT area{};
    GetClientRect(fs.frame, &area);
    // Created without the visible style; FrameShowInitial shows it after the frame itself.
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
    // ---- panel: the control panel docked under the menu bar ----
    rc = ControlPanelCreate(fs.frame, inst);
    if (rc != kErrOk) {
        ErrReport(rc);
        return rc;
    }
    GetClientRect(fs.frame, &area);
    // The control panel answers the height it takes up, and the MDI client gets the rest. With a
    // client area 400 high and a top of 60 it is 340 high; if the area is only 50 high the height
    // becomes 0 instead of negative.
    int top = ControlPanelPlace(area.right);
    MoveWindow(fs.mdiClient, 0, top, area.right, area.bottom > top ? area.bottom - top : 0, TRUE);
    // ---- end panel ----
    return kErrOk;
}

// Works on a complete frame, a half-built one or none at all, as each handle is tested or cleared
// along the way. It must run before the classes are unregistered and the resource library is
// freed.
void FrameDestroy() {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    ControlPanelDestroy();  // panel
    if (fs.frame != 0 && IsWindow(fs.frame)) {
        // The menu goes with the frame.
        DestroyWindow(fs.frame);
        fs.menu = 0;
    }
    // Reached with a menu only when no frame took it over, for example when the accelerators
    // failed to load.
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
    // The comparison needs the old handle, so it comes before the fields are zeroed; frame windows
    // registered by someone else are left alone.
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

// Builds everything in dependent steps: ok carries the result along, and once a step fails the
// later ones are skipped and the common clean-up below runs.
int ResLibLoad(void* hostRecord) {
    MainWinGlobals& g = G();
    g.host = hostRecord != nullptr ? *static_cast<const FrameHostHooks*>(hostRecord) : FrameHostHooks{};
    // The state block owns the grid, so it is freed before the block is overwritten and the
    // pointer lost.
    std::free(g.fs.grid);
    g.fs = FrameState{};

    char path[260];
    // The 16 bytes held back are for the library name, which takes 12 with its terminator.
    int n = AppModuleDir(path, sizeof path - 16);
    std::strcpy(path + n, kResLibName);
    HINSTANCE lib = LoadLibrary(path);
    // Handles below 32 are error codes in the Windows 3.x convention, not modules.
    if (lib < 32) {
        return 0;
    }
    g.resLib = lib;
    bool ok = DialogSystemStart() == 0;
    // The criteria dialogs' pages hold the criteria control.
    if (ok) CriteriaControlInstall();
    ok = ok && FrameClassesRegister() == kErrOk;
    if (ok) {
        MetricsRead();
        // The macro trace and key-edit classes belong to the macro recorder.
        if (g.hooks.traceClassesRegister != nullptr) {
            ok = g.hooks.traceClassesRegister() != 0;
            // Recorded only on success, so the clean-up does not ask the recorder to remove
            // classes it never registered.
            g.traceClasses = ok;
        }
    }
    ok = ok && FrameCreate() == kErrOk;
    ok = ok && DialogLibLoad(ProgramInstance()) == kErrOk;
    if (!ok) {
        // The order matters: windows go before their classes, and the library goes last because
        // the icons and the menu were loaded from it.
        FrameDestroy();
        FrameClassesUnregister();
        FreeLibrary(g.resLib);
        g.resLib = 0;
        return 0;
    }
    // Connected only now, because the box draws on the library's strings and dialogs and on the
    // frame as its owner.
    AppWireErrorBox(true);
    return 1;
}

HINSTANCE ResLibHandle() { return G().resLib; }

// The error box is disconnected first, since it uses both the frame and the library that are about
// to go.
void FrameEnd() {
    MainWinGlobals& g = G();
    AppWireErrorBox(false);
    FrameDestroy();
    PostQuitMessage(0);
    FrameClassesUnregister();
    // The dual accelerator table counts as not loaded from here on, so its next use reads it
    // again.
    g.dualLoaded = false;
    if (g.resLib != 0) {
        FreeLibrary(g.resLib);
        g.resLib = 0;
    }
}

// An embedded start always hides the frame. The Maximized setting replaces only a normal show, so
// a start requested as minimised stays minimised.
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
    // Paints the frame at once instead of waiting for the message loop to get to it.
    UpdateWindow(fs.frame);
    // Asks the window itself rather than testing cmd, so the flag reflects the state the frame
    // really ended up in.
    if (IsIconic(fs.frame)) {
        fs.minimisedAtStart = 1;
    }
}
