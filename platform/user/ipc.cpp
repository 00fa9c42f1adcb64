// Windows of the user's other processes: registration of our top-level
// windows, proxies for theirs, posted and broadcast messages, and the
// global atoms behind registered window messages.
#include <unistd.h>

#include <cctype>
#include <string>

#include "platform/ipc/ipc.h"
#include "platform/kernel/atom.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// Set once IpcStart has returned 0 in this process. IpcInit alone changes it, and callers that
// test it afterwards answer with false, -1 or an empty list when the service could not start.
bool g_started = false;

// Receives messages from other processes, as installed by IpcInit. They are posted to our queue,
// not sent, and one for a handle that no longer names a window here is dropped.
void Sink(uint16_t hwnd, uint16_t msg, uint16_t wParam, uint32_t lParam) {
    // Going through int32_t keeps the sign where LPARAM is wider than 32 bits: 0xFFFFFFFF arrives
    // as -1, not as 4294967295.
    LPARAM l = static_cast<LPARAM>(static_cast<int32_t>(lParam));
    if (hwnd == HWND_BROADCAST || hwnd == 0) {
        // Works on a copy, so the loop stays valid if the desktop's children change meanwhile;
        // each handle is looked up again for the same reason.
        std::vector<HWND> tops = W(Desktop())->children;
        for (HWND h : tops) {
            Window* w = W(h);
            // "#32768" is the class of popup menus, which take no part in broadcasts.
            if (w != nullptr && w->cls->name != "#32768") {
                PostInternal(h, msg, wParam, l);
            }
        }
        return;
    }
    if (W(hwnd) != nullptr) {
        PostInternal(hwnd, msg, wParam, l);
    }
}

// Another process asked for one of our windows to come to the front.
std::vector<uint16_t> g_activate;
// Only queues the handle. IpcPumpNow runs the queue once IpcPump has returned, so no activation
// happens inside the pump's callback.
void ActivateSink(uint16_t hwnd) { g_activate.push_back(hwnd); }

void RunActivations() {
    std::vector<uint16_t> list;
    // Empties the queue before working on it: a request that arrives during an activation waits
    // for the next run and can't disturb this loop.
    list.swap(g_activate);
    for (uint16_t h : list) {
        Window* w = W(h);
        // The window may have been destroyed or hidden since the request was queued.
        if (w == nullptr || !IsTopLevel(w) || (w->style & WS_VISIBLE) == 0) {
            continue;
        }
        // A window waiting for its modal dialog hands the activation on.
        HWND target = (w->style & WS_DISABLED) != 0 ? GetLastActivePopup(h) : h;
        ScreenRaise();
        if (GetActiveWindow() != target) {
            SetActiveWindow(target);
        }
        // Activation may already have given the focus to some window; that choice is left alone.
        if (GetFocus() == 0) {
            SetFocus(target);
        }
    }
}

uint16_t StateBits(const Window* w) {
    uint16_t s = 0;
    if ((w->style & WS_VISIBLE) != 0) {
        s |= IPC_WINDOW_VISIBLE;
    }
    if ((w->style & WS_MINIMIZE) != 0) {
        s |= IPC_WINDOW_ICONIC;
    }
    if ((w->style & WS_MAXIMIZE) != 0) {
        s |= IPC_WINDOW_ZOOMED;
    }
    if (w->hwnd == GetActiveWindow()) {
        s |= IPC_WINDOW_ACTIVE;
    }
    return s;
}

// Publishes the state of our top-level windows (written only on change).
void SyncStates() {
    Window* d = W(Desktop());
    // There is nothing to publish while no desktop window exists.
    if (d == nullptr) {
        return;
    }
    for (HWND h : d->children) {
        Window* w = W(h);
        // Skips system classes, which IpcRegisterTopLevel never registers either.
        if (w != nullptr && !w->cls->system) {
            IpcSetWindowState(h, StateBits(w));
        }
    }
}

// Derives the service name from the executable: "/opt/bin/calc.bin" becomes "CALC".
std::string ProgramName() {
    char path[4096];
    // readlink writes no terminator, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "CALCORA";
    }
    path[n] = 0;
    std::string s(path);
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) {
        s = s.substr(slash + 1);
    }
    size_t dot = s.rfind('.');
    // A dot in first place starts the name, not an extension, so ".tool" stays whole.
    if (dot != std::string::npos && dot > 0) {
        s = s.substr(0, dot);
    }
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

// Cheap to call again, so the functions below call it on entry. After a failed start g_started
// stays false and the next call tries once more.
void IpcInit() {
    static pid_t startedBy = 0;
    if (g_started && startedBy == getpid()) {
        return;
    }
    // A forked process needs a service of its own.
    g_started = false;
    startedBy = getpid();
    // The program may have started the service under its own name already;
    // a second start keeps that name.
    if (IpcStart(ProgramName().c_str()) == 0) {
        g_started = true;
        IpcSetSink(Sink);
        IpcSetActivateSink(ActivateSink);
    }
}

int IpcFd() {
    IpcInit();
    return g_started ? IpcPollFd() : -1;
}

// The order matters: pumping fills the activation queue, running it changes which window is
// active, and only then are the states published, so others see the result.
void IpcPumpNow() {
    IpcInit();
    if (g_started) {
        IpcPump();
        RunActivations();
        SyncStates();
    }
}

void IpcRegisterTopLevel(Window* w) {
    if (w->cls->system) {
        return;
    }
    IpcInit();
    if (g_started) {
        IpcRegisterWindow(w->hwnd, w->cls->name.c_str(), w->title.c_str());
    }
}

// Doesn't call IpcInit: without a running service there is no registration to take back.
void IpcUnregisterTopLevel(Window* w) {
    if (g_started) {
        IpcUnregisterWindow(w->hwnd);
    }
}

// Finds by class name only; a class given as an atom is refused. The result is false too when no
// proxy handle could be had.
bool IpcFindRemote(LPCSTR cls, LPCSTR title, HWND* out) {
    if (cls == nullptr || IS_INTRESOURCE(cls)) {
        return false;
    }
    IpcInit();
    IpcRemoteWindow rw{};
    if (!g_started || !IpcFindWindow(cls, title, &rw)) {
        return false;
    }
    *out = ProxyFor(rw.pid, rw.hwnd);
    return *out != 0;
}

bool IpcPostRemote(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    IpcInit();
    if (!g_started) {
        return false;
    }
    IpcRemoteWindow rw{w->remotePid, w->remoteHwnd};
    // Only 32 bits of lParam travel; Sink widens them again with their sign. IpcPost reports
    // success as 0.
    return IpcPost(rw, msg, wParam, static_cast<uint32_t>(lParam)) == 0;
}

void IpcBroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    IpcInit();
    if (g_started) {
        IpcBroadcast(msg, wParam, static_cast<uint32_t>(lParam));
    }
}

bool IpcRemoteState(const Window* w, uint16_t* state) {
    IpcInit();
    return IpcWindowState(IpcRemoteWindow{w->remotePid, w->remoteHwnd}, state);
}

bool IpcActivateRemote(const Window* w) {
    IpcInit();
    return g_started && IpcActivate(IpcRemoteWindow{w->remotePid, w->remoteHwnd}) == 0;
}

std::vector<HWND> IpcRemoteTopLevels() {
    std::vector<HWND> out;
    IpcInit();
    if (!g_started) {
        return out;
    }
    // Collects first and makes the proxies afterwards, so ProxyFor never runs inside the
    // enumeration callback.
    std::vector<IpcRemoteWindow> found;
    IpcEnumWindows([](const IpcRemoteWindow& rw, const char*, const char*, void* c) {
        static_cast<std::vector<IpcRemoteWindow>*>(c)->push_back(rw);
        return true;
    }, &found);
    for (const IpcRemoteWindow& rw : found) {
        if (HWND h = ProxyFor(rw.pid, rw.hwnd)) {
            out.push_back(h);
        }
    }
    return out;
}

int IpcRemoteTitle(const Window* w, char* buffer, int size) {
    IpcInit();
    return IpcWindowTitle(IpcRemoteWindow{w->remotePid, w->remoteHwnd}, buffer, size);
}

UINT GlobalAtomFor(LPCSTR name) { return GlobalAddAtom(name); }

}  // namespace user
