// The message after a translation whose log recorded something. It waits
// until the load that wrote the log has returned and the program is idle
// again (a timer of the window manager, so it never opens in the middle of
// the open), then dialog 2400 of this library names the log; its Forklar
// button opens the log in the text editor. A macro in progress gets the
// host's error report instead.
#include <cstdio>
#include <cstring>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "translator/xlator.h"

namespace xl {

namespace {

constexpr int kDialog = 2400;
constexpr int kControlMessage = 102;
constexpr int kControlExplain = 100;
constexpr uint16_t kTextMessage = 3082;
constexpr uint16_t kTextAgain = 3135;
constexpr uint16_t kTextNoEditor = 3083;
constexpr uint16_t kTextExtension = 3136;
constexpr uint16_t kTextLogExt = 771;
constexpr UINT kDelayMs = 50;

struct Message {
    bool pending = false;
    UINT timer = 0;
    char text[600] = {};        // in the Windows set
    char noEditor[600] = {};
    char log[200] = {};         // in the Windows set
};

Message& M() {
    static Message m;
    return m;
}

// The program's set to the Windows set, through the host.
void ToWindows(const char* text, char* out, size_t size) {
    uint8_t* d = DataBytes();
    std::strncpy(reinterpret_cast<char*>(d + kDataText), text, kDataTextBytes - 1);
    d[kDataText + kDataTextBytes - 1] = 0;
    AddinFar far = DataFar() + kDataText;
    Host(378, {Lo(far), Hi(far), Lo(far), Hi(far), static_cast<uint16_t>(kDataTextBytes)});
    std::strncpy(out, reinterpret_cast<char*>(d + kDataText), size - 1);
    out[size - 1] = 0;
}

// Opens the log in the text editor; "write" when there is no "notepad".
// The path is quoted: it may hold blanks.
void Explain(HWND dialog) {
    char command[260];
    std::snprintf(command, sizeof command, "notepad \"%s\"", M().log);
    if (WinExec(command, SW_SHOWNORMAL) >= 32) return;
    std::snprintf(command, sizeof command, "write \"%s\"", M().log);
    if (WinExec(command, SW_SHOWNORMAL) >= 32) return;
    MessageBox(dialog, M().noEditor, "Calcora Release 5", MB_OK | MB_ICONEXCLAMATION);
}

BOOL Proc(HWND dialog, UINT message, WPARAM w, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemText(dialog, kControlMessage, M().text);
        return TRUE;
    case WM_COMMAND:
        if (w == IDOK || w == IDCANCEL) {
            EndDialog(dialog, static_cast<int>(w));
            return TRUE;
        }
        if (w == kControlExplain) {
            Explain(dialog);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void Show(HWND, UINT, UINT, DWORD) {
    Message& m = M();
    KillTimer(0, m.timer);
    m.timer = 0;
    HINSTANCE self = GetModuleHandle("QZTXLATE.DLL");
    DialogBoxParam(self, MAKEINTRESOURCE(kDialog), GetActiveWindow(), Proc, 0);
    m.pending = false;
}

}  // namespace

void MessageShow(const char* document, const char* log) {
    Message& m = M();
    char text[600];
    const bool again = m.pending;
    if (again) XlatorFormat(text, sizeof text, XlatorText(kTextAgain), log, nullptr);
    else XlatorFormat(text, sizeof text, XlatorText(kTextMessage), document, log);
    const bool macro = Host(271, {}) != 0;
    if (!macro) {
        char hint[200];
        XlatorFormat(hint, sizeof hint, XlatorText(kTextExtension), XlatorText(kTextLogExt), nullptr);
        std::strncat(text, hint, sizeof text - std::strlen(text) - 1);
    }
    // A second translation while the first message still waits only adds
    // its log to it.
    if (again) {
        char windows[600];
        ToWindows(text, windows, sizeof windows);
        std::strncat(m.text, " ", sizeof m.text - std::strlen(m.text) - 1);
        std::strncat(m.text, windows, sizeof m.text - std::strlen(m.text) - 1);
        return;
    }
    if (macro) {
        uint8_t* d = DataBytes();
        size_t n = strnlen(text, kDataTextBytes - 1);
        std::memcpy(d + kDataText, text, n);
        d[kDataText + n] = 0;
        AddinFar far = DataFar() + kDataText;
        Host(691, {Lo(far), Hi(far), static_cast<uint16_t>(std::strlen(text)), 7991, 0});
        return;
    }
    ToWindows(text, m.text, sizeof m.text);
    ToWindows(log, m.log, sizeof m.log);
    char noEditor[600];
    XlatorFormat(noEditor, sizeof noEditor, XlatorText(kTextNoEditor), log, nullptr);
    ToWindows(noEditor, m.noEditor, sizeof m.noEditor);
    m.timer = SetTimer(0, 0, kDelayMs, Show);
    m.pending = m.timer != 0;
}

}  // namespace xl
