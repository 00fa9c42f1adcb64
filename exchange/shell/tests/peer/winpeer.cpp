// A second program of the user's for the window service tests: it
// registers one top-level window with the title it is given, as another
// copy of the program would, and writes to its report file the show
// command it was started with ("show <n>", when WinExec gave one) and what
// the other processes ask of that window ("ready <pid>", "activate",
// "syscommand <code>"). It ends on SIGTERM, or after a minute at the latest.
//
//   winpeer REPORT-FILE TITLE [iconic]
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ipc/ipc.h"

namespace {

constexpr uint16_t kWindow = 0x0104;
constexpr uint16_t kSysCommand = 0x0112;
const char* g_report = nullptr;
volatile sig_atomic_t g_stop = 0;

void Report(const char* line) {
    if (FILE* f = std::fopen(g_report, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

void OnMessage(uint16_t hwnd, uint16_t msg, uint16_t wParam, uint32_t) {
    if (hwnd == kWindow && msg == kSysCommand) {
        char line[32];
        std::snprintf(line, sizeof line, "syscommand %u", static_cast<unsigned>(wParam));
        Report(line);
    }
}

void OnActivate(uint16_t hwnd) {
    if (hwnd == kWindow) Report("activate");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_report = argv[1];
    signal(SIGTERM, [](int) { g_stop = 1; });
    if (const char* show = std::getenv("CALCORA_SHOW")) {
        char line[32];
        std::snprintf(line, sizeof line, "show %d", std::atoi(show));
        Report(line);
    }
    if (IpcStart("WINPEER") != 0) return 3;
    IpcSetSink(OnMessage);
    IpcSetActivateSink(OnActivate);
    if (IpcRegisterWindow(kWindow, "WinPeer", argv[2]) != 0) return 4;
    bool iconic = argc > 3 && std::strcmp(argv[3], "iconic") == 0;
    IpcSetWindowState(kWindow, static_cast<uint16_t>(IPC_WINDOW_VISIBLE | (iconic ? IPC_WINDOW_ICONIC : 0)));
    char ready[32];
    std::snprintf(ready, sizeof ready, "ready %d", static_cast<int>(getpid()));
    Report(ready);
    const time_t end = std::time(nullptr) + 60;
    while (g_stop == 0 && std::time(nullptr) < end) {
        struct pollfd p {IpcPollFd(), POLLIN, 0};
        if (poll(&p, 1, 100) > 0) IpcPump();
    }
    IpcStop();
    return 0;
}
