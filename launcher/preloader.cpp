// The launcher QZRW: splash window, start of the main program, hand-over of
// a file to a main program that already runs.
#include "launcher/preloader.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win.h"

namespace {

// Runs one start of the launcher, with the facts of that run kept in this shared state.
// PreloaderMain fills it in first, since the path comparison, the hand-over and the start of the
// main program read it. A main program found running gets the file through HandOver, and the
// launcher returns at once. Otherwise StartMain launches one, and RunLoop pumps messages until the
// splash window's timer destroys that window. The window exists even when no splash is shown,
// because it receives the announcement and carries the timer.
PreloaderState g_state;
// Kept apart from g_state so that PreloaderReset, which PreloaderMain calls first, leaves the
// replacements in force.
PreloaderSeams g_seams;
char g_caption[32] = "";

DWORD Now() { return g_seams.tick != nullptr ? g_seams.tick() : GetCurrentTime(); }

std::string LoadStr(UINT id) {
    char buf[256] = {};
    LoadString(g_state.instance, id, buf, sizeof buf);
    return buf;
}

int Box(HWND owner, const std::string& text) {
    return MessageBox(owner, text.c_str(), g_caption, MB_OK | MB_ICONEXCLAMATION);
}

// The cast to unsigned char keeps letters above 0x7F from reaching the conversion as negative
// values.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(KrnUpper1252(static_cast<unsigned char>(c)));
    }
    return s;
}

// The current directory as a DOS path: the process's working folder.
std::string CurrentDir() {
    // The host's working folder comes first; the DOS drive and directory serve only when it cannot
    // be read or has no DOS form. Drive numbers count from 0 for A, so drive 2 with directory DATA
    // gives "C:\DATA".
    char buf[PATH_MAX];
    std::string dos;
    if (getcwd(buf, sizeof buf) != nullptr && KrnHostToDos(buf, &dos)) {
        return dos.size() > 255 ? dos.substr(0, 255) : dos;
    }
    int drive = DosGetCurrentDrive();
    std::string dir;
    DosGetCurrentDir(drive, &dir);
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
}

// Keeps the trailing backslash, so a file name can be appended directly: "C:\QZ\QZRW" gives
// "C:\QZ\". A path without a backslash gives an empty string.
std::string ModuleDir(HINSTANCE module) {
    char path[260] = {};
    int n = GetModuleFileName(module, path, sizeof path);
    std::string s(path, n > 0 ? static_cast<size_t>(n) : 0);
    size_t cut = s.rfind('\\');
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

// Our programs have no ".EXE" on disk: a running copy's file name matches
// the expected one with or without it.
bool SameProgramFile(const std::string& actual, const std::string& expected) {
    if (KrnCompareNoCase(actual.c_str(), expected.c_str()) == 0) {
        return true;
    }
    return KrnCompareNoCase((actual + ".EXE").c_str(), expected.c_str()) == 0;
}

// A running main program that counts: the same directory and a frame.
bool FindRunning(HWND* frame) {
    HMODULE main = GetModuleHandle(kMainModule);
    if (main == 0) {
        return false;
    }
    g_state.foundRunning = true;
    char path[260] = {};
    int n = GetModuleFileName(main, path, sizeof path);
    std::string actual(path, n > 0 ? static_cast<size_t>(n) : 0);
    *frame = 0;
    // The path comparison needs g_state.mainPath, so PreloaderMain must build that before it calls
    // here.
    if (!SameProgramFile(actual, g_state.mainPath)) {
        return true;
    }
    *frame = FindWindow(kMainFrameClass, nullptr);
    return true;
}

int HandOver(HWND frame, int nCmdShow) {
    // A start that asks for a minimised window leaves an already minimised frame alone. With any
    // other show value a minimised frame is restored, while an open one keeps its size.
    if (nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINNOACTIVE) {
        if (!IsIconic(frame)) {
            ShowWindow(frame, nCmdShow);
        }
    } else if (IsIconic(frame)) {
        ShowWindow(frame, SW_RESTORE);
    }
    SetFocus(frame);
    std::string file = PreloaderFileArgument(g_state.cmdLine.c_str());
    if (file.empty()) {
        return 0;
    }
    std::string path = PreloaderAbsolutePath(file, g_state.currentDir);
    // The main program reads no more than this of the atom: a longer path
    // would be opened cut short, so it is refused here.
    if (path.size() > static_cast<size_t>(kPreloaderMaxPath)) {
        Box(0, LoadStr(kStrPathTooLong) + "\n" + path);
        return 0;
    }
    ATOM atom = GlobalAddAtom(path.c_str());
    if (atom == 0) {
        return 0;
    }
    g_state.handedPath = path;
    // Once the message is posted the atom belongs to the receiver, which must delete it. If
    // posting fails nobody else will, so it is deleted here. handedAtom is set only after a
    // successful post.
    if (!PostMessage(frame, kMsgMainHandOver, atom, 0)) {
        GlobalDeleteAtom(atom);
        return 0;
    }
    g_state.handedAtom = atom;
    return 0;
}

// Draws the logo and the notice once into a memory bitmap that WM_PAINT then copies. On success
// the logo is deleted here and the caller must not use it again.
bool SplashPaint(HBITMAP logo, int width, int height) {
    HDC screen = GetDC(0);
    g_state.memDC = CreateCompatibleDC(screen);
    g_state.prepared = CreateCompatibleBitmap(screen, width, height);
    // Both conditions must hold for the white background: fewer than 3 colours and a single bit
    // per pixel.
    bool mono = GetDeviceCaps(screen, NUMCOLORS) < 3 && GetDeviceCaps(screen, BITSPIXEL) < 2;
    ReleaseDC(0, screen);
    if (g_state.memDC == 0 || g_state.prepared == 0) {
        return false;
    }
    HDC dc = g_state.memDC;
    SelectObject(dc, g_state.prepared);
    HBRUSH brush = CreateSolidBrush(mono ? RGB(255, 255, 255) : static_cast<COLORREF>(0x808000));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    HDC src = CreateCompatibleDC(dc);
    HBITMAP old = static_cast<HBITMAP>(SelectObject(src, logo));
    BitBlt(dc, 0, 0, width, height, src, 0, 0, SRCCOPY);
    // The logo has to leave the source context before that goes, so that it can be deleted further
    // down.
    SelectObject(src, old);
    DeleteDC(src);

    int logPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
    // Turns 8 points into pixels; adding 36, half of 72, rounds to the nearest. At 96 dots per
    // inch (768 + 36) / 72 gives 11. The minus sign asks for character height rather than cell
    // height.
    HFONT font = CreateFont(-((8 * logPixelsY + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    HFONT oldFont = static_cast<HFONT>(SelectObject(dc, font));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    std::string notice = LoadStr(kStrNotice);
    // Measure the wrapped text, then centre it in the part below the line.
    RECT box{15, 0, width - 15, 0};
    // DT_CALCRECT draws nothing; it only adjusts the rectangle to the wrapped text. With a height
    // of 342 and text 40 high, the top becomes 242 + (100 - 40) / 2 = 272.
    DrawText(dc, notice.c_str(), -1, &box, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    int textHeight = box.bottom - box.top;
    int top = kSplashTextTop + ((height - kSplashTextTop) - textHeight) / 2;
    RECT place{15, top, width - 15, top + textHeight};
    DrawText(dc, notice.c_str(), -1, &place, DT_WORDBREAK | DT_CENTER);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(brush);
    DeleteObject(logo);
    return true;
}

bool StartMain(int nCmdShow) {
    // The user's arguments go first and the directory last, as in "C:\QZ\MAINQZRW.EXE -q A.CW4 -d
    // C:\DATA". The line is recorded before the start, so it can be read after a failure too.
    std::string line = g_state.mainPath + " " + g_state.cmdLine + " -d " + g_state.currentDir;
    g_state.execLine = line;
    UINT rc = g_seams.exec != nullptr ? g_seams.exec(line.c_str(), static_cast<UINT>(nCmdShow))
                                      : WinExec(line.c_str(), static_cast<UINT>(nCmdShow));
    // WinExec reports success with a value above 32; anything lower is an error number, which is
    // shown to the user.
    if (rc > 32) {
        return true;
    }
    char text[300];
    std::snprintf(text, sizeof text, "%s %d.", LoadStr(kStrExecFailed).c_str(), static_cast<int>(rc));
    MessageBox(g_state.splash, text, g_caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Clears each handle after freeing it, so a second call does nothing. Both WM_DESTROY and
// PreloaderReset come here.
void FreeSplashBitmap() {
    if (g_state.prepared != 0) {
        DeleteObject(g_state.prepared);
        g_state.prepared = 0;
    }
    if (g_state.memDC != 0) {
        DeleteDC(g_state.memDC);
        g_state.memDC = 0;
    }
}

int RunLoop() {
    MSG msg{};
    for (;;) {
        // Empties the queue before waiting, so the launcher sleeps only when there is nothing left
        // to handle. WM_DESTROY posts the quit message that ends the loop.
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        if (g_seams.wait != nullptr) {
            g_seams.wait();
        } else {
            WaitMessage();
        }
    }
}

}  // namespace

std::string PreloaderFileArgument(const char* cmdLine) {
    std::vector<std::string> args = KrnSplitCommandLine(cmdLine);
    // The main program's reading: a value switch (d, i, w, ~, lower case
    // only) without a value takes the next plain argument; the first plain
    // argument that no switch takes is the file; "w" names the file itself.
    char pending = 0;
    std::string file;
    for (const std::string& a : args) {
        if (!a.empty() && (a[0] == '-' || a[0] == '/')) {
            // A lone "-" or "/" has no letter and is skipped like an unknown switch.
            char c = a.size() > 1 ? a[1] : 0;
            if (c == 'd' || c == 'i' || c == 'w' || c == '~') {
                // Only a bare two-character switch waits for a value. "-dC:\DATA" carries its own,
                // so the next plain argument is free to be the file.
                if (a.size() == 2) {
                    pending = c;
                } else if (c == 'w' && file.empty()) {
                    file = a.substr(2);
                }
            }
            continue;
        }
        if (pending != 0) {
            // The value is used up even when a file was found earlier, so in "A.CW4 -w B.CW4" the
            // answer stays A.CW4.
            if (pending == 'w' && file.empty()) {
                file = a;
            }
            pending = 0;
            continue;
        }
        if (file.empty()) {
            file = a;
        }
    }
    return file;
}

std::string PreloaderAbsolutePath(const std::string& file, const std::string& currentDir) {
    if (file.empty() || file[0] == '\\' || file[0] == '-' || (file.size() > 1 && (file[1] == ':' || file[1] == '\\')) ||
        (file.size() > 2 && (file[2] == ':' || file[2] == '\\'))) {
        return file;
    }
    std::string dir = currentDir;
    // A root directory keeps no trailing backslash before the join.
    if (!dir.empty() && dir.back() == '\\') {
        dir.pop_back();
    }
    std::string joined = dir + "\\" + file;
    uint8_t attributes = 0;
    // A name that cannot be found under the directory goes back as it was typed, so the caller may
    // still get a relative name.
    if (DosGetAttributes(joined.c_str(), &attributes) == DOSERR_OK) {
        return joined;
    }
    return file;
}

void PreloaderSetSeams(const PreloaderSeams& seams) { g_seams = seams; }

const PreloaderState& PreloaderGetState() { return g_state; }

void PreloaderReset() {
    // The handles must be freed before the state is overwritten, or they would be lost.
    FreeSplashBitmap();
    g_state = PreloaderState{};
    g_caption[0] = '\0';
}

LRESULT PL_MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Registering the same text gives the same number in every program, which is how the
            // main program's announcement is recognised. The number is known only at run time, so
            // it is compared after the switch.
            g_state.loadedMessage = RegisterWindowMessage(kMainLoadedMessage);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            // With no splash prepared nothing is copied, but BeginPaint and EndPaint still run;
            // without them the area would stay invalid and WM_PAINT would keep coming.
            if (g_state.memDC != 0) {
                RECT r{};
                GetClientRect(hwnd, &r);
                BitBlt(dc, 0, 0, r.right, r.bottom, g_state.memDC, 0, 0, SRCCOPY);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_TIMER: {
            // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
            // 0x100 is 512 ticks.
            DWORD ticks = Now() - g_state.startTick;
            // An announcement after 2 s waits for the first tick at or past 5000 ms; one after 7 s
            // closes the window at the next tick. Without one the time must exceed 40000 ms.
            if ((g_state.mainUp && ticks >= kSplashMinMs) || (!g_state.mainUp && ticks > kSplashMaxMs)) {
                KillTimer(hwnd, kSplashTimer);
                g_state.closedAfter = ticks;
                DestroyWindow(hwnd);
            }
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            FreeSplashBitmap();
            g_state.splash = 0;
            return 0;
        default:
            break;
    }
    // The test for 0 matters when registration failed: message 0 would otherwise count as the
    // announcement.
    if (g_state.loadedMessage != 0 && message == g_state.loadedMessage) {
        g_state.mainUp = true;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int PreloaderMain(HINSTANCE hInstance, const char* lpCmdLine, int nCmdShow) {
    PreloaderReset();
    WNDCLASS wc{};
    wc.lpfnWndProc = PL_MAINWNDPROC;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, kPreloaderIcon);
    wc.lpszClassName = kPreloaderClass;
    RegisterClass(&wc);
    g_state.instance = hInstance;
    g_state.cmdLine = lpCmdLine != nullptr ? lpCmdLine : "";
    g_state.cmdShow = nCmdShow;
    // Loaded before the first message box, which takes its title from here.
    LoadString(hInstance, kStrCaption, g_caption, sizeof g_caption);
    g_state.currentDir = CurrentDir();
    char mainPath[300];
    std::snprintf(mainPath, sizeof mainPath, "%s%s", ModuleDir(hInstance).c_str(), kMainExe);
    g_state.mainPath = mainPath;

    HWND frame = 0;
    if (FindRunning(&frame)) {
        if (frame != 0) {
            return HandOver(frame, nCmdShow);
        }
        Box(0, LoadStr(kStrAnotherCopy));
        UnregisterClass(kPreloaderClass, hInstance);
        return 0;
    }

    HBITMAP logo = LoadBitmap(hInstance, kPreloaderLogo);
    if (logo == 0) {
        Box(0, LoadStr(kStrNoResources));
        UnregisterClass(kPreloaderClass, hInstance);
        return 0;
    }
    BITMAP info{};
    GetObject(logo, sizeof info, &info);
    int width = info.bmWidth;
    int height = info.bmHeight;
    g_state.splash = CreateWindow(kPreloaderClass, "", WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, 0, 0, hInstance,
                                  nullptr);
    if (g_state.splash == 0) {
        UnregisterClass(kPreloaderClass, hInstance);
        DeleteObject(logo);
        return 0;
    }
    // Taken before the timer starts, so the first tick already measures from a valid start.
    g_state.startTick = Now();
    if (SetTimer(g_state.splash, kSplashTimer, kSplashTickMs, nullptr) == 0) {
        Box(0, LoadStr(kStrNoTimer));
        DeleteObject(logo);
        DestroyWindow(g_state.splash);
        return 0;
    }
    std::string upper = Upper(g_state.cmdLine);
    for (UINT id = kStrSwitchFirst; id <= kStrSwitchLast; ++id) {
        std::string sw = Upper(LoadStr(id));
        // An empty string is found in any text, so a missing table entry would suppress the splash
        // on every start. The search covers the whole command line, not separate arguments, so "x
        // /EMBEDDINGy" counts as well.
        if (!sw.empty() && upper.find(sw) != std::string::npos) {
            g_state.noSplash = true;
        }
    }
    if (g_state.noSplash || nCmdShow == SW_SHOWMINNOACTIVE) {
        DeleteObject(logo);
    } else {
        if (!SplashPaint(logo, width, height)) {
            Box(0, LoadStr(kStrNoResources));
            DestroyWindow(g_state.splash);
            return 0;
        }
        // A maximised start applies to the main program only; the splash keeps the size of its
        // logo. A show value of 0 keeps it hidden.
        ShowWindow(g_state.splash, nCmdShow != 0 ? SW_SHOWNORMAL : SW_HIDE);
        // Paints at once, since the message loop does not run until the main program has been
        // started.
        UpdateWindow(g_state.splash);
    }

    if (!StartMain(nCmdShow)) {
        DestroyWindow(g_state.splash);
        // The quit message the destruction posted belongs to this run.
        MSG msg;
        // Left in the queue, the quit message would end the next message loop on this thread at
        // once.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                break;
            }
            DispatchMessage(&msg);
        }
        UnregisterClass(kPreloaderClass, hInstance);
        return 0;
    }
    int rc = RunLoop();
    UnregisterClass(kPreloaderClass, hInstance);
    return rc;
}

KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "PL_MAINWNDPROC", PL_MAINWNDPROC)
KRN_EXPORTS_END

HINSTANCE PreloaderInitProgram(int argc, char** argv) {
    // An instance of 0 makes the program's main function end with exit code 1.
    return KrnInitProgram("QZRW", argc, argv, CalcoraExports, CalcoraExportCount, CalcoraResources,
                          CalcoraResourceCount);
}
