#include "commands/macro/transcriptwin.h"

#include <cstring>
#include <string>

#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/memory/pool.h"
#include "dialogs/defs/defs.h"
#include "dialogs/menus/menus.h"
#include "dialogs/object/object.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

struct MenuPair {
    uint16_t menu;
    uint16_t command;
};
constexpr MenuPair kMenuCommands[8] = {
    {539, kTranscriptCut},   {542, kTranscriptCopy},     {544, kTranscriptPaste},
    {547, kTranscriptClear}, {549, kTranscriptClearAll}, {760, kTranscriptMinimizeToggle},
    {675, kTranscriptPlayBack}, {676, kTranscriptMakeButton},
};

// The transcript is the one window of the key editor's kind: while it has
// the focus that kind is current (its menu context and quick menu), and
// the worksheet takes over again when it leaves.
constexpr uint16_t kKeyEditorKind = 1600;
constexpr int16_t kKeyEditorMode = 4;
constexpr uint16_t kMenuExit = 535;
constexpr uint16_t kMenuCloseTranscript = 524;
constexpr uint16_t kShowTranscript = 1629;
constexpr uint16_t kHelpTranscript = 425;
constexpr int kFontPoints = 10;
constexpr ErrCode kErrClassNotMade = 9469;

struct WindowState {
    HWND window = 0;
    HWND control = 0;
    WNDPROC editProc = nullptr;
    bool registered = false;
    DlgWindowRecord* record = nullptr;
    DlgFar object = 0;           // the control's object on the key editor's page
    HFONT font = 0;              // made for the control
    HFONT oldFont = 0;           // the one it replaced
    char* given = nullptr;       // the lines last handed to a macro button
};
WindowState g_w;

bool IsTranscriptMenu(uint32_t id) {
    for (const MenuPair& p : kMenuCommands) {
        if (p.menu == id) return true;
    }
    return false;
}

int16_t TranscriptClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
void ControlUnbind();

// The kind's method: menu commands of the eight pairs go to the control,
// closing hides the window, exit goes to the frame; the rest is the tool
// kinds' default.
int32_t TranscriptMethod(DlgWindowRecord* record, uint16_t query, uint32_t a1, uint32_t a2) {
    switch (query) {
    case 11:
        if (IsTranscriptMenu(a1)) return TranscriptMenuCommand(static_cast<uint16_t>(a1)) == 0 ? 1 : 0;
        break;
    case 21:
        if (HWND frame = AppFrameWindow()) PostMessage(frame, WM_COMMAND, kMenuExit, 0);
        return 1;
    case 22:
        if (g_w.window != 0) ShowWindow(g_w.window, SW_HIDE);
        return 1;
    case 36: {
        // A macro button drawn after "make button" asks for its text: the
        // lines that were selected, kept until the next request.
        if (TranscriptWindowRecord().textRequested == 0) return 0;
        std::string lines = TranscriptSelectedLines();
        char* block = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(lines.size())));
        if (block == nullptr) return 0;
        std::memcpy(block, lines.data(), lines.size());
        if (g_w.given != nullptr) MemFreeBlock(g_w.given);
        g_w.given = block;
        return static_cast<int32_t>(MemFarOf(block));
    }
    case 1:
        if (a1 == kShowTranscript) {
            TranscriptShow(1);
            return 1;
        }
        break;
    default:
        break;
    }
    return DlgToolKindMethod(record, query, a1, a2);
}

// The key editor's kind, made the first time the transcript is shown while
// the toolkit runs; nullptr when the toolkit or the kind's definition is
// not there (the transcript then works on its own).
DlgWindowKind* KeyEditorKind() {
    DlgContext& c = DlgCtx();
    if (c.worksheetKind == nullptr) return nullptr;
    // The kind's page holds the control's object: its class must be there
    // before the page loads (a toolkit started again has reset the table).
    if (DlgClassProcGet(kDlgSlotTranscript) != TranscriptClassProc) {
        DlgClassProcSet(kDlgSlotTranscript, TranscriptClassProc);
    }
    if (c.modeKinds[kKeyEditorMode] != nullptr) return c.modeKinds[kKeyEditorMode];
    HINSTANCE lib = DlgResourceLibrary();
    if (lib == 0 || FindResource(lib, MAKEINTRESOURCE(kKeyEditorKind), RT_RCDATA) == 0) return nullptr;
    DlgWindowKind* kind = DlgWindowKindCreate(lib, kKeyEditorKind, TranscriptMethod);
    c.modeKinds[kKeyEditorMode] = kind;
    return kind;
}

void Activate(bool on) {
    if (g_w.record == nullptr) return;
    DlgContext& c = DlgCtx();
    if (on) {
        if (c.current != g_w.record) DlgWindowActivate(g_w.record);
        MenuActiveKindSet(kKeyEditorMode);
    } else if (c.current == g_w.record) {
        DlgWindowRecord* sheet = c.currentWorksheet;
        if (sheet != nullptr) DlgWindowActivate(sheet);
        MenuActiveKindSet(0);
    }
}

void ForgetRecord() {
    if (g_w.record == nullptr) return;
    Activate(false);
    DlgWindowRecordDestroy(g_w.record);
    g_w.record = nullptr;
}

// The control shows the transcript as the recorder left it.
void ShowText() {
    if (g_w.control == 0 || GetFocus() == g_w.control) return;
    SetWindowText(g_w.control, Transcript().text.c_str());
}

// What the user edited becomes the transcript.
void TakeText() {
    if (g_w.control == 0) return;
    int length = GetWindowTextLength(g_w.control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(g_w.control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    Transcript().text = text;
}

void SelectionFromControl() {
    DWORD sel = static_cast<DWORD>(SendMessage(g_w.control, EM_GETSEL, 0, 0));
    TranscriptSelect(LOWORD(sel), HIWORD(sel));
}

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS:
        TranscriptFocus(1);
        Activate(true);
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProc(g_w.editProc, hwnd, msg, wParam, lParam);
        TakeText();
        TranscriptFocus(0);
        Activate(false);
        return r;
    }
    case WM_RBUTTONDOWN: {
        // The transcript's quick menu, at the pointer.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        ClientToScreen(hwnd, &at);
        MenuQuickShow(at.x, at.y);
        return 0;
    }
    default:
        break;
    }
    return CallWindowProc(g_w.editProc, hwnd, msg, wParam, lParam);
}

// The window is a document window among the sheets when the frame has
// its MDI client, so that a click in it or in a sheet moves the keyboard
// there and the frame's menu bar stays the one of the window in front.
bool IsDocumentWindow(HWND hwnd) {
    HWND mdi = AppMdiClientWindow();
    return mdi != 0 && GetParent(hwnd) == mdi;
}

LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsDocumentWindow(hwnd)) return DefMDIChildProc(hwnd, msg, wParam, lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND ActiveDocument(HWND mdi) {
    return static_cast<HWND>(LOWORD(static_cast<uintptr_t>(SendMessage(mdi, WM_MDIGETACTIVE, 0, 0))));
}

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        if (g_w.control != 0) MoveWindow(g_w.control, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return DefaultProc(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        // The keyboard given to the window goes on to its text.
        DefaultProc(hwnd, msg, wParam, lParam);
        if (g_w.control != 0 && IsWindow(g_w.control)) SetFocus(g_w.control);
        return 0;
    case WM_COMMAND:
        if (lParam == 0) return TranscriptMenuCommand(LOWORD(wParam)) == 0 ? 0 : 1;
        break;
    case WM_DESTROY:
        ControlUnbind();
        ForgetRecord();
        g_w.window = 0;
        g_w.control = 0;
        TranscriptViewSet(nullptr);
        break;
    default:
        break;
    }
    return DefaultProc(hwnd, msg, wParam, lParam);
}

bool Register() {
    // Asked of the class table each time: a desktop that was reset (a new
    // program start in the same process) has forgotten the classes.
    WNDCLASS have{};
    if (g_w.registered && GetClassInfo(0, kTranscriptWindowClass, &have)) return true;
    WNDCLASS edit{};
    if (!GetClassInfo(0, "edit", &edit)) return false;
    g_w.editProc = edit.lpfnWndProc;
    WNDCLASS control = edit;
    control.lpfnWndProc = ControlProc;
    control.lpszClassName = kTranscriptControlClass;
    WNDCLASS window{};
    window.lpfnWndProc = WindowProc;
    window.cbWndExtra = 4;  // the toolkit's window record
    window.lpszClassName = kTranscriptWindowClass;
    if (RegisterClass(&control) == 0 || RegisterClass(&window) == 0) return false;
    g_w.registered = true;
    return true;
}

// The control over the whole client area of its window, in Helv at 10
// points, holding no more than the transcript's limit.
HWND ControlCreate(HWND parent) {
    RECT client{};
    GetClientRect(parent, &client);
    HWND control = CreateWindow(kTranscriptControlClass, "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0,
                                client.right, client.bottom, parent, 0, 0, nullptr);
    if (control == 0) return 0;
    int dpi = 96;
    if (HDC dc = GetDC(0)) {
        dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(0, dc);
    }
    g_w.font = CreateFont(-(kFontPoints * dpi + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                          "Helv");
    g_w.oldFont = static_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
    if (g_w.font != 0) SendMessage(control, WM_SETFONT, g_w.font, FALSE);
    SendMessage(control, EM_LIMITTEXT, kTranscriptLimit, 0);
    return control;
}

// The control gives back the font it had; the one made for it goes.
void ControlFontRestore() {
    if (g_w.font == 0) return;
    if (g_w.control != 0 && IsWindow(g_w.control)) SendMessage(g_w.control, WM_SETFONT, g_w.oldFont, FALSE);
    DeleteObject(g_w.font);
    g_w.font = 0;
    g_w.oldFont = 0;
}

void ControlUnbind() {
    if (g_w.object != 0) DlgSend(g_w.object, g_w.window, kDlgMsgUnbind, 0, 0, 0);
    else ControlFontRestore();
}

// A command of the window run on the control: what the user typed there
// is the transcript first, and the control shows the outcome.
int ControlCommand(uint16_t command) {
    if (g_w.control != 0) {
        if (GetFocus() == g_w.control) TakeText();
        SelectionFromControl();
    }
    int rc = TranscriptCommand(command);
    ShowText();
    return rc;
}

// The class of the control's object on the key editor's page: it makes
// the control when the page is bound to the transcript's window, takes the
// window's commands and names the help topic of the transcript.
int16_t TranscriptClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
    case kDlgMsgClassInit:
        if (Register()) return 0;
        ErrSetCurrent(kErrClassNotMade, nullptr);
        return kDlgErrAlreadySet;
    case kDlgMsgClassEnd:
        return 0;
    case kDlgMsgBind:
        if (g_w.control == 0) g_w.control = ControlCreate(window);
        if (g_w.control == 0) return kDlgErrMemory;
        g_w.object = object;
        DlgWr16(object, kObjWindow, static_cast<uint16_t>(g_w.control));
        return 0;
    case kDlgMsgUnbind:
        ControlFontRestore();
        DlgWr16(object, kObjWindow, 0);
        if (g_w.object == object) g_w.object = 0;
        return 0;
    case kDlgMsgHelpContext:
        return static_cast<int16_t>(kHelpTranscript);
    default:
        break;
    }
    for (const MenuPair& p : kMenuCommands) {
        if (p.command == message) return static_cast<int16_t>(ControlCommand(message));
    }
    return DlgObjectDefault(object, window, message, w1, w2, l);
}

// The object on the kind's command page that the window binds, 0 without
// the toolkit's kind or when the page holds another class.
DlgFar PageObject(DlgWindowKind* kind) {
    if (kind == nullptr || kind->commandPage == 0) return 0;
    DlgFar entry = DlgDefinitionEntry(kind->commandPage);
    DlgFar object = entry != 0 && DlgClassOf(entry) == 4 ? DlgAt(entry, DlgRd16(entry, 4)) : entry;
    return object != 0 && DlgClassOf(object) == kDlgSlotTranscript ? object : 0;
}

}  // namespace

HWND TranscriptShow(int code) {
    if (g_w.window == 0 && code == kTranscriptShowCreate) {
        if (!Register()) return 0;
        // Two fifths of the frame's width, a third of its height, at two
        // thirds of the way down: among the sheets when the frame has its
        // MDI client, else a window of its own.
        RECT area{0, 0, 640, 480};
        HWND frame = AppFrameWindow();
        HWND mdi = AppMdiClientWindow();
        if (mdi != 0) GetClientRect(mdi, &area);
        else if (frame != 0) GetClientRect(frame, &area);
        int width = (area.right - area.left) * 2 / 5;
        int height = (area.bottom - area.top) / 3;
        int top = area.top + (area.bottom - area.top) * 2 / 3;
        char title[80];
        ResTextCopy(kTextTranscriptTitle, title, sizeof title);
        // The sheet in front keeps the keyboard (and the recorder goes on
        // writing) until the user clicks into the transcript.
        HWND before = mdi != 0 ? ActiveDocument(mdi) : 0;
        if (mdi != 0) {
            MDICREATESTRUCT mcs{};
            mcs.szClass = kTranscriptWindowClass;
            mcs.szTitle = title;
            mcs.x = area.left;
            mcs.y = top;
            mcs.cx = width;
            mcs.cy = height;
            g_w.window = static_cast<HWND>(LOWORD(static_cast<uintptr_t>(
                SendMessage(mdi, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)))));
            if (g_w.window != 0 && before != 0) SendMessage(mdi, WM_MDIACTIVATE, before, 0);
        } else {
            g_w.window = CreateWindow(kTranscriptWindowClass, title, WS_OVERLAPPEDWINDOW, area.left, top, width,
                                      height, frame, 0, 0, nullptr);
        }
        if (g_w.window == 0) return 0;
        DlgWindowKind* kind = KeyEditorKind();
        if (kind != nullptr) {
            g_w.record = DlgWindowRecordCreate(kind);
            if (g_w.record != nullptr) DlgWindowAttach(g_w.window, g_w.record);
        }
        // The page's object makes the control; without the toolkit the
        // window makes it alike.
        if (DlgFar object = PageObject(kind)) DlgSend(object, g_w.window, kDlgMsgBind, 0, 0, 0);
        if (g_w.control == 0) g_w.control = ControlCreate(g_w.window);
        TranscriptCreate();
        TranscriptViewSet(ShowText);
        ShowText();
        uint32_t end = Transcript().endPosition;
        SendMessage(g_w.control, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(end), static_cast<WORD>(end))));
        // With no sheet to stay in front, the window had the keyboard
        // before its text was there.
        if (GetFocus() == g_w.window) SetFocus(g_w.control);
    }
    if (g_w.window == 0) return 0;
    if (IsDocumentWindow(g_w.window)) {
        ShowWindow(g_w.window, SW_SHOWNA);
        SetWindowPos(g_w.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        ShowWindow(g_w.window, SW_SHOW);
    }
    return g_w.window;
}

HWND TranscriptControlWindow() { return g_w.control; }

int TranscriptMenuCommand(uint16_t menuId) {
    for (const MenuPair& p : kMenuCommands) {
        if (p.menu != menuId) continue;
        if (g_w.object != 0) return DlgSend(g_w.object, g_w.window, p.command, 0, 0, 0);
        return ControlCommand(p.command);
    }
    return 0;
}

void TranscriptWindowDestroy() {
    if (g_w.window != 0 && IsWindow(g_w.window)) DestroyWindow(g_w.window);
    ControlUnbind();
    ForgetRecord();
    if (g_w.given != nullptr) MemFreeBlock(g_w.given);
    g_w.given = nullptr;
    g_w.window = 0;
    g_w.control = 0;
    TranscriptViewSet(nullptr);
}
