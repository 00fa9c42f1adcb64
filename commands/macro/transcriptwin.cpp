#include "commands/macro/transcriptwin.h"

#include <string>

#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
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

struct WindowState {
    HWND window = 0;
    HWND control = 0;
    WNDPROC editProc = nullptr;
    bool registered = false;
};
WindowState g_w;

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
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProc(g_w.editProc, hwnd, msg, wParam, lParam);
        TakeText();
        TranscriptFocus(0);
        return r;
    }
    default:
        break;
    }
    return CallWindowProc(g_w.editProc, hwnd, msg, wParam, lParam);
}

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        if (g_w.control != 0) MoveWindow(g_w.control, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COMMAND:
        if (lParam == 0) return TranscriptMenuCommand(LOWORD(wParam)) == 0 ? 0 : 1;
        break;
    case WM_DESTROY:
        g_w.window = 0;
        g_w.control = 0;
        TranscriptViewSet(nullptr);
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool Register() {
    if (g_w.registered) return true;
    WNDCLASS edit{};
    if (!GetClassInfo(0, "edit", &edit)) return false;
    g_w.editProc = edit.lpfnWndProc;
    WNDCLASS control = edit;
    control.lpfnWndProc = ControlProc;
    control.lpszClassName = kTranscriptControlClass;
    WNDCLASS window{};
    window.lpfnWndProc = WindowProc;
    window.lpszClassName = kTranscriptWindowClass;
    if (RegisterClass(&control) == 0 || RegisterClass(&window) == 0) return false;
    g_w.registered = true;
    return true;
}

}  // namespace

HWND TranscriptShow(int code) {
    if (g_w.window == 0 && code == kTranscriptShowCreate) {
        if (!Register()) return 0;
        // Two fifths of the frame's width, a third of its height, at two
        // thirds of the way down.
        RECT area{0, 0, 640, 480};
        HWND frame = AppFrameWindow();
        if (frame != 0) GetClientRect(frame, &area);
        int width = (area.right - area.left) * 2 / 5;
        int height = (area.bottom - area.top) / 3;
        char title[80];
        ResTextCopy(kTextTranscriptTitle, title, sizeof title);
        g_w.window = CreateWindow(kTranscriptWindowClass, title, WS_OVERLAPPEDWINDOW, area.left,
                                  area.top + (area.bottom - area.top) * 2 / 3, width, height, frame, 0, 0, nullptr);
        if (g_w.window == 0) return 0;
        RECT client{};
        GetClientRect(g_w.window, &client);
        g_w.control = CreateWindow(kTranscriptControlClass, "",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0,
                                   0, client.right, client.bottom, g_w.window, 0, 0, nullptr);
        SendMessage(g_w.control, EM_LIMITTEXT, kTranscriptLimit, 0);
        TranscriptCreate();
        TranscriptViewSet(ShowText);
        ShowText();
        uint32_t end = Transcript().endPosition;
        SendMessage(g_w.control, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(end), static_cast<WORD>(end))));
    }
    if (g_w.window != 0) ShowWindow(g_w.window, SW_SHOW);
    return g_w.window;
}

HWND TranscriptControlWindow() { return g_w.control; }

int TranscriptMenuCommand(uint16_t menuId) {
    for (const MenuPair& p : kMenuCommands) {
        if (p.menu != menuId) continue;
        if (g_w.control != 0) {
            if (GetFocus() == g_w.control) TakeText();
            SelectionFromControl();
        }
        int rc = TranscriptCommand(p.command);
        ShowText();
        return rc;
    }
    return 0;
}

void TranscriptWindowDestroy() {
    if (g_w.window != 0 && IsWindow(g_w.window)) DestroyWindow(g_w.window);
    g_w.window = 0;
    g_w.control = 0;
    TranscriptViewSet(nullptr);
}
