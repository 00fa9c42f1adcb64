// A private X server with a real window manager on it, for the tests that
// check what the Linux desktop sees of the program's window: Xvfb on a
// display number of its own, openbox managing it, and the command-line
// tools a user's desktop would use on the window (xprop, xdotool, wmctrl,
// xwininfo). Both servers are started and stopped by their process ids and
// end with the test process, even one that crashed.
//
// The desktop is opened once per process, and SDL and the X libraries keep
// memory until the process ends that the leak checker cannot match: a test
// on this server runs in a process of its own when the desktop is open
// already or the leak checker is on (RunInOwnProcess).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/screen.h"

class WindowManagerDisplay {
public:
    WindowManagerDisplay() = default;
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;
    ~WindowManagerDisplay() { Stop(); }

    // The tools missing from PATH, blank-separated ("" when all are there).
    static std::string MissingTools() {
        std::string missing;
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "wmctrl", "xwininfo"}) {
            if (!OnPath(tool)) missing += std::string(missing.empty() ? "" : " ") + tool;
        }
        return missing;
    }

    // Starts the server and the window manager and points DISPLAY at them;
    // the reason when it could not ("" when it did).
    std::string Start() {
        // Servers that pick the first free number race each other for it
        // when tests start together (the loser announces the number and
        // ends): this one takes a number of its own, and the next when that
        // one turns out to be taken.
        std::string why;
        for (int attempt = 0; attempt < 8; ++attempt) {
            int number = 300 + static_cast<int>((static_cast<unsigned>(getpid()) * 7u + attempt * 131u) % 600u);
            why = StartServer(number);
            if (why.empty()) why = StartWindowManager();
            if (why.empty()) return "";
            Stop();
        }
        return why;
    }

    void Stop() {
        for (pid_t* pid : {&wm_, &xvfb_}) {
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
        }
    }

    const std::string& Display() const { return display_; }

    // What a command printed on its standard output (errors go nowhere).
    static std::string Output(const std::string& command) {
        std::string out;
        FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
        if (p == nullptr) return out;
        char buf[4096];
        size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }
    static bool Ok(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    // The X window of this process (the window manager's _NET_WM_PID), 0
    // when there is none.
    static unsigned long OwnWindow(bool onlyVisible = false) {
        std::string out = Output(std::string("xdotool search ") + (onlyVisible ? "--onlyvisible " : "") +
                                 "--pid " + std::to_string(getpid()));
        return std::strtoul(out.c_str(), nullptr, 10);
    }
    // xwininfo's "Map State" of a window: IsViewable, IsUnMapped, IsUnviewable.
    static std::string MapState(unsigned long window) {
        std::string out = Output("xwininfo -id " + std::to_string(window));
        size_t at = out.find("Map State: ");
        if (at == std::string::npos) return "";
        at += 11;
        return out.substr(at, out.find('\n', at) - at);
    }
    // The numbers of a CARDINAL property of the window, as xprop prints them.
    static std::vector<unsigned long> Cardinals(unsigned long window, const char* property) {
        // A format of its own, so that xprop prints an icon as its numbers.
        std::string out = Output("xprop -id " + std::to_string(window) + " -f " + property + " 32c ' = $0+' " +
                                 property);
        std::vector<unsigned long> values;
        size_t at = out.find(" = ");
        if (at == std::string::npos) return values;
        const char* p = out.c_str() + at + 3;
        while (*p != 0) {
            char* end = nullptr;
            unsigned long v = std::strtoul(p, &end, 10);
            if (end == p) break;
            values.push_back(v);
            p = end;
            while (*p == ',' || *p == ' ' || *p == '\n' || *p == '\t') ++p;
        }
        return values;
    }

    static bool WaitFor(const std::function<bool()>& done, int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // True when the test ran in a process of its own (the caller then
    // skips, after checking *passed); sets up the leak checker's options
    // for that process. Always for a test that starts the program, which
    // runs once per process.
    static bool RunInOwnProcess(const char* flag, bool* passed, bool always = false) {
        bool leakChecked = false;
#if defined(__SANITIZE_ADDRESS__)
        leakChecked = true;
#endif
        if (std::getenv(flag) != nullptr || (!always && !leakChecked && !ScreenIsOpen())) return false;
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
        std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
        pid_t child = fork();
        if (child == 0) {
            setenv("ASAN_OPTIONS", (asan + ":detect_leaks=0").c_str(), 1);
            setenv(flag, "1", 1);
            execl("/proc/self/exe", "xwm", filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        *passed = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return true;
    }

private:
    std::string StartServer(int number) {
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        display_ = ":" + std::to_string(number);
        xvfb_ = fork();
        if (xvfb_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            Quiet();
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", display_.c_str(), "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (xvfb_ < 0) {
            close(fds[0]);
            return "fork failed";
        }
        // The server writes its number once it takes clients.
        char buf[16] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) return "Xvfb did not start on " + display_;
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return "";
    }

    // A server just started may still turn its first clients away, for
    // longer while the machine is busy: the window manager is started again
    // until it stays, and is there once it announces itself on the root
    // window.
    std::string StartWindowManager() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Ok("wmctrl -m")) {
            if (std::chrono::steady_clock::now() > until) return "openbox did not take the display " + display_;
            if (waitpid(xvfb_, nullptr, WNOHANG) == xvfb_) {
                xvfb_ = -1;
                return "Xvfb ended on " + display_;
            }
            if (wm_ > 0 && waitpid(wm_, nullptr, WNOHANG) == wm_) wm_ = -1;
            if (wm_ < 0) {
                wm_ = fork();
                if (wm_ == 0) {
                    prctl(PR_SET_PDEATHSIG, SIGTERM);
                    Quiet();
                    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
                    _exit(127);
                }
                if (wm_ < 0) return "fork failed";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    static bool OnPath(const char* tool) {
        const char* path = std::getenv("PATH");
        std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
        size_t from = 0;
        while (from <= dirs.size()) {
            size_t to = dirs.find(':', from);
            if (to == std::string::npos) to = dirs.size();
            std::string file = dirs.substr(from, to - from) + "/" + tool;
            if (access(file.c_str(), X_OK) == 0) return true;
            from = to + 1;
        }
        return false;
    }
    static void Quiet() {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }

    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    std::string display_;
};
