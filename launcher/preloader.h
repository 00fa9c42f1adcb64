// QZRW, the launcher: the program the user starts. When the main program
// already runs from the same directory it brings it forward and hands it the
// file named on the command line (message 1124 with a global atom);
// otherwise it shows the splash window, starts MAINQZRW and keeps the
// splash up until the main program announces itself ("MAINQZRWLoaded"),
// at least 5 and at most 40 seconds. The main program only runs while this
// module is loaded, so the launcher stays until the splash is gone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

constexpr const char* kPreloaderClass = "CorePreloader";
constexpr const char* kPreloaderIcon = "Icon_QzrW";
constexpr const char* kPreloaderLogo = "LogoBmp_QzrW";
constexpr const char* kMainLoadedMessage = "MAINQZRWLoaded";
constexpr const char* kMainModule = "MAINQZRW";
constexpr const char* kMainExe = "MAINQZRW.EXE";
constexpr const char* kMainFrameClass = "QzrWParent";
constexpr UINT kMsgMainHandOver = 1124;
constexpr UINT kSplashTimer = 1;
constexpr UINT kSplashTickMs = 50;
constexpr uint32_t kSplashMinMs = 5000;
constexpr uint32_t kSplashMaxMs = 40000;
constexpr int kSplashTextTop = 242;
// The main program reads at most this many bytes of the hand-over atom.
constexpr int kPreloaderMaxPath = 128;

// Strings of the launcher's own string table.
constexpr UINT kStrCaption = 10;
constexpr UINT kStrSwitchFirst = 25;   // 25..28: switches that suppress the splash
constexpr UINT kStrSwitchLast = 28;
constexpr UINT kStrAnotherCopy = 60;
constexpr UINT kStrNoTimer = 61;
constexpr UINT kStrPathTooLong = 62;
constexpr UINT kStrExecFailed = 65;
constexpr UINT kStrNoResources = 76;
constexpr UINT kStrNotice = 80;

// Entry of QZRW: answers the message loop's wParam, or 0.
int PreloaderMain(HINSTANCE hInstance, const char* lpCmdLine, int nCmdShow);
// The splash window procedure, exported as ordinal 1.
LRESULT PL_MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers this process as module "QZRW" with the launcher's exports and
// resources; the instance handle.
HINSTANCE PreloaderInitProgram(int argc, char** argv);

// The file a command line names: the first argument that is neither a
// switch nor a switch's value (the "w" switch names the file itself);
// empty when there is none. Double quotes group an argument.
std::string PreloaderFileArgument(const char* cmdLine);
// The file made absolute against the current directory: used as it stands
// when empty, beginning with "\" or "-", or with ":" or "\" as its second or
// third character; else joined to the directory when that file exists.
std::string PreloaderAbsolutePath(const std::string& file, const std::string& currentDir);

// Replaceable parts, for tests that run the launcher in-process: how the
// main program is started (WinExec), the tick source of the close rule
// (GetCurrentTime) and how the message loop waits (WaitMessage).
struct PreloaderSeams {
    UINT (*exec)(LPCSTR cmdLine, UINT show) = nullptr;
    DWORD (*tick)() = nullptr;
    void (*wait)() = nullptr;
};
void PreloaderSetSeams(const PreloaderSeams& seams);

// What a run did (tests).
struct PreloaderState {
    HINSTANCE instance = 0;
    std::string cmdLine;
    int cmdShow = 0;
    std::string currentDir;
    std::string mainPath;
    HWND splash = 0;
    DWORD startTick = 0;
    HDC memDC = 0;
    HBITMAP prepared = 0;
    UINT loadedMessage = 0;
    bool mainUp = false;
    bool noSplash = false;
    // Outcome.
    bool foundRunning = false;
    ATOM handedAtom = 0;
    std::string handedPath;
    std::string execLine;
    DWORD closedAfter = 0;   // ticks from start when the splash closed
};
const PreloaderState& PreloaderGetState();
void PreloaderReset();
