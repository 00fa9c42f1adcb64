// The window services. Titles are read as the window manager keeps them,
// in the Windows set: a program's title is compared there, a sheet window's
// title in the program's own set after conversion. Titles are read into
// fixed buffers and cut there; a title longer than the buffer (another
// process may register any) is never written past it.
#include "exchange/shell/windows.h"

#include <cstring>
#include <string>

#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "dialogs/dialogs.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "platform/win.h"

namespace {

constexpr ResTextId kTextUntitled = 3387;
constexpr ResTextId kTextFileRefOpen = 5142;
constexpr ResTextId kTextFileRefClose = 5143;

std::string ToHost(const char* text) {
    char buffer[520];
    TmbcsToHost(text, buffer, sizeof buffer);
    return buffer;
}

std::string FromHost(const char* text) {
    char buffer[1040];
    TmbcsFromHost(text, buffer, sizeof buffer);
    return buffer;
}

struct TitleSearch {
    const char* wanted;   // Windows set, at most kAppTitleBuffer - 1 bytes
    size_t length;
    HWND found;
};

BOOL TitleVisit(HWND hwnd, LPARAM lParam) {
    auto* s = reinterpret_cast<TitleSearch*>(lParam);
    char title[kAppTitleBuffer];
    int n = GetWindowText(hwnd, title, sizeof title);
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) > s->length) title[s->length] = 0;
    if (lstrcmpi(title, s->wanted) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The first top-level window, in EnumWindows' order, whose title begins
// with the given text (the program's own set); 0 when none does.
HWND TitledWindowFind(const char* title) {
    std::string wanted = ToHost(title);
    if (wanted.size() > kAppTitleBuffer - 1) wanted.resize(kAppTitleBuffer - 1);
    TitleSearch s{wanted.c_str(), wanted.size(), 0};
    EnumWindows(TitleVisit, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A window of another of the user's processes is a proxy without a class
// of ours.
bool IsOtherProcess(HWND hwnd) {
    char cls[2];
    return IsWindow(hwnd) && GetClassName(hwnd, cls, sizeof cls) == 0;
}

// Restores a found program window when minimised and gives it the focus.
// Another process takes the focus in its own time: the request reaching
// it is success here.
bool FocusGive(HWND hwnd) {
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    if (IsOtherProcess(hwnd)) return BringWindowToTop(hwnd) != 0;
    SetFocus(hwnd);
    HWND focus = GetFocus();
    return focus != 0 && (focus == hwnd || IsChild(hwnd, focus));
}

// The frame, or the active document window (0 when none).
HWND TargetWindow(int main) {
    if (main != 0) return AppFrameWindow();
    HWND client = AppMdiClientWindow();
    if (client == 0) return 0;
    return static_cast<HWND>(LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0)));
}

bool HasAnyOf(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }

// What a document window answers to a name: its file's whole path, or
// its title without the further-window mark and, for a name without a
// dot, without the extension.
std::string ComparedText(HWND window, bool pathForm, bool withExtension) {
    if (pathForm) {
        int file = ViewWindowFile(window);
        const char* path = file >= 0 ? FileGetPath(static_cast<FileId>(file)) : "";
        return path != nullptr ? path : "";
    }
    char title[520];
    GetWindowText(window, title, sizeof title);
    std::string text = FromHost(title);
    const char* mark = ResTextById(kTextTitleWindowMark);
    if (mark != nullptr && mark[0] != '\0') {
        size_t at = text.find(mark);
        if (at != std::string::npos) text.resize(at);
    }
    if (!withExtension && text.find(' ') == std::string::npos) {
        size_t dot = text.rfind('.');
        if (dot != std::string::npos) text.resize(dot);
    }
    return text;
}

void DocumentActivate(HWND window) {
    HWND client = AppMdiClientWindow();
    if (client != 0 && SheetWindowRecordOf(window) != nullptr && GetParent(window) == client) {
        SendMessage(client, WM_MDIACTIVATE, window, 0);
    } else {
        SetWindowPos(window, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

}  // namespace

ErrCode AppLaunch(const char* commandLine, int minimized, int show, const char* title) {
    if (commandLine == nullptr) commandLine = "";
    if (std::strlen(commandLine) > kAppCommandLineMax) return kErrFileTooLong;
    if (title != nullptr && title[0] != '\0') {
        if (HWND found = TitledWindowFind(title)) {
            FocusGive(found);
            return kErrOk;
        }
    }
    std::string line = ToHost(commandLine);
    UINT result = WinExec(line.c_str(), minimized != 0 ? SW_SHOWMINNOACTIVE : static_cast<UINT>(show));
    if (result > 32) return kErrOk;
    if (result == 0) return kErrMemFull;
    if (result == 2 || result == 3) return kErrAppNotFound;
    return kErrAppStartRefused;
}

ErrCode AppActivate(const char* title) {
    if (title == nullptr || title[0] == '\0') return kErrAppNotFound;
    HWND found = TitledWindowFind(title);
    if (found == 0) return kErrAppNotFound;
    return FocusGive(found) ? kErrOk : kErrAppNotFound;
}

ErrCode WindowSetState(int main, ResTextId state) {
    int cmd = 0;
    switch (state) {
        case kTextStateMinimize: cmd = SW_MINIMIZE; break;
        case kTextStateMaximize: cmd = SW_SHOWMAXIMIZED; break;
        case kTextStateRestore: cmd = SW_RESTORE; break;
        default: return kErrWindowNotReady;
    }
    HWND window = TargetWindow(main);
    if (window != 0) {
        ShowWindow(window, cmd);
        UpdateWindow(window);
    }
    return kErrOk;
}

ErrCode WindowMoveSize(int main, uint32_t position, uint32_t size) {
    HWND window = TargetWindow(main);
    if (window == 0) return kErrOk;
    if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
    RECT r{};
    GetWindowRect(window, &r);
    // The frame that is the Linux window keeps the Linux window's place.
    UserLinuxWindowRect(window, &r);
    if ((GetWindowLong(window, GWL_STYLE) & WS_CHILD) != 0) {
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(0, GetParent(window), corners, 2);
        r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    auto pick = [](uint16_t word, int current) { return word == kWindowKeep ? current : static_cast<int16_t>(word); };
    int x = pick(HIWORD(position), r.left);
    int y = pick(LOWORD(position), r.top);
    int width = pick(HIWORD(size), r.right - r.left);
    int height = pick(LOWORD(size), r.bottom - r.top);
    MoveWindow(window, x, y, width, height, TRUE);
    return kErrOk;
}

ErrCode WindowActivate(const char* name, int file) {
    if (DlgModalActive() == 0) return kErrWindowNotReady;
    if (file != -1) {
        if (HWND window = WindowFindByFile(file)) DocumentActivate(window);
        return kErrOk;
    }
    if (name == nullptr) return kErrWindowNameUnknown;
    std::string wanted = name;
    std::string framedEmpty = std::string(ResTextById(kTextFileRefOpen)) + ResTextById(kTextFileRefClose);
    if (wanted.empty() || wanted == framedEmpty) wanted = ResTextById(kTextUntitled);
    const bool withExtension = wanted.find('.') != std::string::npos;
    const bool pathForm = HasAnyOf(wanted, "/\\:");
    HWND client = AppMdiClientWindow();
    HWND match = 0;
    for (HWND child = client != 0 ? GetWindow(client, GW_CHILD) : 0; child != 0;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowTextLength(child) == 0 || SheetWindowRecordOf(child) == nullptr) continue;
        if (TmbcsCompareNoCase(ComparedText(child, pathForm, withExtension).c_str(), wanted.c_str()) != 0) continue;
        // Two windows answering to the name leave it ambiguous.
        if (match != 0) return kErrWindowNameUnknown;
        match = child;
    }
    if (match == 0) return kErrWindowNameUnknown;
    DocumentActivate(match);
    return kErrOk;
}
