// Start-up, shut-down, the dialog window class and the decoration library.
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "dialogs/commands/commands.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/menus/menus.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

// Brings the dialog toolkit up and takes it down again, with the state the steps share kept in
// g_set. DlgStartup comes first: it stores the two instances, loads the context definition,
// settles the look and registers the dialog window class. DlgMainSetup then builds the window
// kinds from the stored resource library and ties them to the frame's menu. DialogLibLoadAt reads
// the look to decide how the decoration library is set up, and Entry reaches that library's
// functions. DlgShutdown undoes the steps, guided by the installed and registered flags.
struct Settings {
    uint8_t greatLooking = 1;
    COLORREF colour = RGB(192, 192, 192);
    HBRUSH brush = 0;
    HINSTANCE library = 0;
    HINSTANCE program = 0;
    HINSTANCE resLib = 0;
    bool classRegistered = false;
    RSRCHDLRPROC previousHandler = nullptr;
    bool handlerInstalled = false;
    bool menuFilterInstalled = false;
};
Settings g_set;

// The decoration library's entries, taken by ordinal.
using Ord100 = void (*)(uint16_t instance);
using Ord101 = void (*)();
using Ord102 = void (*)(uint16_t frame, uint16_t message, uint16_t w, uint32_t l);
using Ord103 = void (*)(uint16_t window, uint32_t options);
using Ord104 = void (*)(uint16_t window);
using Ord106 = void (*)(const char* className);
using Ord108 = void (*)(uint16_t module, uint16_t take);
using Ord109 = void (*)(const void* classTable);
using Ord111 = uint32_t (*)(uint16_t window);

// Null comes back both without a library and for an ordinal the library lacks, so callers test the
// pointer before calling it. The cast is unchecked: F must match the ordinal's real signature.
template <typename F>
F Entry(uint16_t ordinal) {
    if (g_set.library == 0) {
        return nullptr;
    }
    return reinterpret_cast<F>(GetProcAddress(g_set.library, MAKEINTRESOURCE(ordinal)));
}

// {class name, control kind} as the library's ordinal 109 reads them.
struct LibClass {
    const char* name;
    uint16_t kind;
};
// The null name closes the table, because DialogLibLoadAt passes the pointer without a count; new
// rows go before it. Classes may share a kind, as the three rows with 3 do.
const LibClass kLibClasses[] = {
    {"Gimbutton", 0}, {"Gimlistbox", 1}, {"Davirid", 2}, {"Ridirero", 3},
    {"Palette_window", 3}, {"Palette_popup", 3}, {"Viroduvir", 4}, {nullptr, 0},
};

// Runs behind the handler it replaced, which gets the first turn at loading. A dialog template
// begins with its 32-bit style, low byte first, so DS_MODALFRAME (0x80) sits in byte 0: 0xC0
// becomes 0x40. If the block cannot be locked it is returned unchanged.
HGLOBAL DialogResourceHandler(HGLOBAL memory, HINSTANCE module, HRSRC resource) {
    HGLOBAL h = g_set.previousHandler != nullptr ? g_set.previousHandler(memory, module, resource) : memory;
    if (auto* b = static_cast<uint8_t*>(GlobalLock(h))) {
        b[0] = static_cast<uint8_t>(b[0] & ~0x80);   // no modal frame without the look
        GlobalUnlock(h);
    }
    return h;
}

}  // namespace

HINSTANCE DlgProgramInstance() { return g_set.program; }
HINSTANCE DlgResourceLibrary() { return g_set.resLib; }
HINSTANCE DialogLibHandle() { return g_set.library; }

// The setting has three outcomes: 0 turns the look off, 2 (also the default when the entry is
// absent) lets the display decide, and other values force it on.
void GreatLookingDialogsRead() {
    int v = IniGetInt("CONFIG", "great_looking_dialogs", 2);
    if (v == 0) {
        g_set.greatLooking = 0;
    } else if (v == 2) {
        g_set.greatLooking = 1;
        HDC dc = GetDC(0);
        if (dc != 0) {
            // A display that cannot show this grey exactly answers with another colour, and the
            // look is dropped. Without a device context the look stays on.
            if (GetNearestColor(dc, RGB(192, 192, 192)) != RGB(192, 192, 192)) {
                g_set.greatLooking = 0;
            }
            ReleaseDC(0, dc);
        }
    } else {
        g_set.greatLooking = 1;
    }
}

uint16_t DlgGreatLooking() { return g_set.greatLooking & 1; }

HBRUSH DlgBrushCreate() {
    g_set.colour = RGB(192, 192, 192);
    g_set.brush = GdiBrushCreate(g_set.colour);
    return g_set.brush;
}
HBRUSH DlgBrushGet() { return g_set.brush; }
// Clearing the handle makes a second call harmless and keeps DlgBrushGet from handing out a
// deleted brush.
void DlgBrushDelete() {
    if (g_set.brush != 0) {
        DeleteObject(g_set.brush);
        g_set.brush = 0;
    }
}

LRESULT DialogDefProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(window, message, wParam, lParam);
}

// Superclasses an existing window class: it copies the base's description, changes name, owner and
// procedure, and returns the base's procedure so that the new one can pass messages on. Null means
// the base is unknown or the registration failed.
WNDPROC WndClassDerive(const char* name, const char* base, HINSTANCE instance, uint16_t moreExtra,
                       uint16_t* baseExtra, WNDPROC procedure, UINT moreStyle) {
    WNDCLASS wc{};
    if (!GetClassInfo(0, base, &wc)) {
        return nullptr;
    }
    WNDPROC baseProc = wc.lpfnWndProc;
    if (baseExtra != nullptr) {
        *baseExtra = static_cast<uint16_t>(wc.cbWndExtra);
    }
    wc.style |= moreStyle | CS_GLOBALCLASS;
    wc.hInstance = instance;
    wc.lpfnWndProc = procedure;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = name;
    // The added bytes follow the base's own, whose offsets stay valid. With 6 base bytes and 4
    // more the class has 10, and the caller's data starts at 6, the value stored through
    // baseExtra.
    wc.cbWndExtra += moreExtra;
    return RegisterClass(&wc) != 0 ? baseProc : nullptr;
}

// The message filter of the menus (quick-menu picks with the right button,
// F1 on a menu item). The platform offers every message to each filter in
// turn, so this one answers for itself and passes nothing on.
namespace {
LRESULT MenuFilterHookProc(int code, WPARAM, LPARAM lParam) {
    return MenuFilterMessage(code, reinterpret_cast<MSG*>(lParam));
}
}  // namespace

// Returns 0, the code from DlgContextLoad, -4 without cursor or background brush, or kDlgErrMemory
// when the class cannot be registered. It stops at the first failure.
int16_t DlgStartup(HINSTANCE program, HINSTANCE resourceLibrary) {
    g_set.program = program;
    g_set.resLib = resourceLibrary;
    DlgClassInstancesSet(program, resourceLibrary);
    // ---- The control and command-action classes take their slots before
    // any is used. ----
    DlgControlsInstall();
    DlgCommandActionsInstall();
    // ---- end of the control and command-action classes ----
    DlgFar context = 0;
    int16_t r = DlgContextLoad(resourceLibrary, kDlgContextId, &context);
    if (r != 0) {
        ErrReport(r);
        return r;
    }
    DlgCtx().definition = context;
    GreatLookingDialogsRead();
    DlgBrushCreate();
    HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    if (arrow == 0 || white == 0) {
        return -4;
    }
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogDefProc;
    // DefDlgProc needs the first DLGWINDOWEXTRA bytes for itself; the 4 added ones begin at
    // kDlgPagePointerOffset.
    wc.cbWndExtra = DLGWINDOWEXTRA + 4;
    wc.hInstance = program;
    wc.hCursor = arrow;
    wc.hbrBackground = static_cast<HBRUSH>(white);
    wc.lpszClassName = kDlgWindowClass;
    // Registering the same class name twice fails, so a repeated start-up must skip this.
    if (!g_set.classRegistered) {
        if (RegisterClass(&wc) == 0) {
            return kDlgErrMemory;
        }
        g_set.classRegistered = true;
    }
    DlgMenuFilterInstall();
    DlgClassBroadcast(0, kDlgMsgClassInit, 0, static_cast<uint16_t>(program), 0);
    return 0;
}

void DlgMenuFilterInstall() {
    if (!g_set.menuFilterInstalled) {
        SetWindowsHook(WH_MSGFILTER, MenuFilterHookProc);
        g_set.menuFilterInstalled = true;
    }
}

// Works without a frame or menu by leaving out the steps that need them. Returns -17 when a window
// kind cannot be made.
int16_t DlgMainSetup(HMENU menu, HACCEL accel) {
    DlgContext& c = DlgCtx();
    if (c.frame != 0 && menu != 0) {
        SetMenu(c.frame, menu);
    }
    c.frameMenu = menu;
    c.frameAccel = accel;
    AccelSet(accel);
    c.binding = DlgEmbeddedFind(420);
    // The frame menu's table learns the bar's popups, and that the worksheet
    // kind owns them.
    DlgFar menuTable = DlgEmbeddedFind(406);
    uint8_t* table = DlgBytes(menuTable);
    uint32_t tableSize = DlgDefinitionSize(menuTable);
    if (menu != 0) {
        MenuTableBindHandles(table, tableSize, menu, 0);
    }
    DlgWindowKind* sheet = DlgWindowKindCreate(g_set.resLib, 401, DlgHooksGet().worksheetMethod);
    if (sheet == nullptr) {
        return -17;
    }
    // Both fields point at one kind. DlgShutdown destroys it through modeKinds, so it must not be
    // freed through worksheetKind as well.
    c.modeKinds[0] = sheet;
    c.worksheetKind = sheet;
    MenuTableSetOwner(table, tableSize, sheet->tag);
    if (c.frame != 0) {
        DrawMenuBar(c.frame);
    }
    // Bit 0 of flags records that the command page has had its first activation; DlgShutdown sends
    // the closing message only when it is set.
    if ((sheet->flags & 1) == 0 && sheet->commandPage != 0) {
        DlgFar entry = DlgDefinitionEntry(sheet->commandPage);
        // An entry of class 4 stands for another object, whose offset is the word at its offset 4.
        // Any other entry is itself the target.
        DlgFar target = entry != 0 && DlgClassOf(entry) == 4 ? DlgAt(entry, DlgRd16(entry, 4)) : entry;
        DlgSend(target, 0, kDlgMsgFirstActivation, 0, 0, 0);
        sheet->flags |= 1;
    }
    // The tool kinds are optional definitions: a resource library that lacks
    // them leaves those modes without a kind.
    const uint16_t tools[] = {414, 412, 410};
    for (int i = 0; i < 3; ++i) {
        // Looking first separates an absent definition, which is skipped, from one that is there
        // but fails to become a kind, which ends the setup.
        HRSRC res = FindResource(g_set.resLib, MAKEINTRESOURCE(tools[i]), RT_RCDATA);
        if (res == 0) {
            continue;
        }
        DlgWindowKind* k = DlgWindowKindCreate(g_set.resLib, tools[i], DlgToolKindMethod);
        if (k == nullptr) {
            return -17;
        }
        // Slot 0 is the worksheet's, so 414, 412 and 410 land in modes 1, 2 and 3.
        c.modeKinds[i + 1] = k;
    }
    return 0;
}

// The worksheet procedure is fetched from the hooks on each call, so a hook changed later takes
// effect here too. Without one the answer is 0.
int32_t DlgToolKindMethod(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2) {
    if (method == 27) {
        return 1;
    }
    DlgMethodProc sheet = DlgHooksGet().worksheetMethod;
    return sheet != nullptr ? sheet(record, method, a1, a2) : 0;
}

// The order matters: the command page and the classes get their closing messages while kinds,
// definitions and the class table still exist.
int16_t DlgShutdown() {
    DlgContext& c = DlgCtx();
    DlgWindowKind* sheet = c.worksheetKind;
    if (sheet != nullptr && (sheet->flags & 1) != 0 && sheet->commandPage != 0) {
        DlgFar entry = DlgDefinitionEntry(sheet->commandPage);
        DlgFar target = entry != 0 && DlgClassOf(entry) == 4 ? DlgAt(entry, DlgRd16(entry, 4)) : entry;
        DlgSend(target, 0, kDlgMsgClosed, 0, 0, 0);
        sheet->flags &= static_cast<uint8_t>(~1);
    }
    DlgClassBroadcast(0, kDlgMsgClassEnd, 0, static_cast<uint16_t>(g_set.program), 0);
    if (g_set.classRegistered) {
        UnregisterClass(kDlgWindowClass, g_set.program);
        g_set.classRegistered = false;
    }
    DlgBrushDelete();
    if (g_set.menuFilterInstalled) {
        UnhookWindowsHook(WH_MSGFILTER, MenuFilterHookProc);
        g_set.menuFilterInstalled = false;
    }
    // The worksheet kind goes last. Slots may be empty, since the tool kinds are optional and
    // DlgMainSetup does not fill slot 4.
    const int order[] = {2, 3, 4, 1, 0};
    for (int m : order) {
        if (c.modeKinds[m] != nullptr) {
            DlgWindowKindDestroy(c.modeKinds[m]);
            c.modeKinds[m] = nullptr;
        }
    }
    if (c.definition != 0) {
        DlgResourceFree(g_set.resLib, kDlgContextId);
    }
    DlgResourceCacheClear();
    DlgTriggerQueueFree();
    TriggerFree();
    DialogLibFree(g_set.program);
    DlgContextClear();
    DlgClassTableReset();
    DlgRuntimeReset();
    DlgInputFilterReset();
    return 0;
}

// Returns 0 whether or not the library loaded; DialogLibHandle tells which.
int16_t DialogLibLoadAt(HINSTANCE program, const char* directory) {
    // This happens even if the library then fails to load. The flag also prevents a second
    // installation, which would save DialogResourceHandler as its own predecessor and make it call
    // itself.
    if (g_set.greatLooking == 0 && !g_set.handlerInstalled && g_set.resLib != 0) {
        g_set.previousHandler = SetResourceHandler(g_set.resLib, RT_DIALOG, DialogResourceHandler);
        g_set.handlerInstalled = true;
    }
    std::string path = directory != nullptr ? directory : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    path += "TSQDLG02.DLL";
    HINSTANCE lib = LoadLibrary(path.c_str());
    // LoadLibrary reports errors as values up to 32. Of these, 0 and 8 mean too little memory and
    // are reported as such below; others, such as 2 for a file not found, become kErrDialogLib.
    if (lib > 32) {
        // Must be stored before the calls below, as Entry answers null while it is 0.
        g_set.library = lib;
        if (auto f = Entry<Ord100>(100)) f(static_cast<uint16_t>(program));
        if (auto f = Entry<Ord106>(106)) f(kDlgWindowClass);
        if (g_set.greatLooking) {
            if (auto f = Entry<Ord109>(109)) f(kLibClasses);
            if (auto f = Entry<Ord103>(103)) f(0, 3);
        } else if (auto f = Entry<Ord103>(103)) {
            f(0, 1);
        }
        if (auto f = Entry<Ord102>(102)) f(static_cast<uint16_t>(DlgCtx().frame), kDlgMsgHelpOpenDialog, 0, 0);
        return 0;
    }
    if (lib == 0 || lib == 8) {
        ErrReport(kDlgErrMemory);
    } else {
        ErrSetCurrent(kErrDialogLib, nullptr);
    }
    g_set.library = 0;
    if (DlgCtx().current != nullptr) {
        DlgErrorBox(DlgCtx().current);
    }
    return 0;
}

int16_t DialogLibFree(HINSTANCE) {
    if (g_set.handlerInstalled) {
        SetResourceHandler(g_set.resLib, RT_DIALOG, g_set.previousHandler);
        g_set.handlerInstalled = false;
        g_set.previousHandler = nullptr;
    }
    if (g_set.library != 0) {
        // The library's own closing call has to come before FreeLibrary, after which its code may
        // be gone.
        if (auto f = Entry<Ord101>(101)) f();
        FreeLibrary(g_set.library);
        g_set.library = 0;
    }
    return 0;
}

// Adds 0x10 to the options the window already has: 3 becomes 0x13. If ordinal 111 is missing, the
// options start from 0.
void DlgWindowDecorate(HWND window, uint16_t) {
    if (g_set.library == 0) {
        return;
    }
    if (auto f = Entry<Ord104>(104)) f(static_cast<uint16_t>(window));
    uint32_t options = 0;
    if (auto f = Entry<Ord111>(111)) options = f(static_cast<uint16_t>(window));
    if (auto f = Entry<Ord103>(103)) f(static_cast<uint16_t>(window), options | 0x10);
}

void DialogLibTakeModule(HINSTANCE module, uint16_t take) {
    if (auto f = Entry<Ord108>(108)) f(static_cast<uint16_t>(module), take);
}
