// A private X server for tests that meet other programs on a display
// (Xvfb on a display number of its own), and other programs run beside the
// program under test while it goes on handling its messages.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A private X server on a display number of its own; the next number when
// that one is taken (servers started together race for free numbers).
class PrivateXServer {
public:
    ~PrivateXServer() { Stop(); }
    // False when Xvfb cannot be started. Servers of tests that run together
    // race for numbers: each process tries numbers of its own, and a
    // number is not used twice in a process.
    bool Start(const char* screen = "320x240x24") {
        static unsigned started = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            unsigned step = started++;
            int number = 1500 + static_cast<int>((static_cast<unsigned>(getpid()) * 7u + step * 131u) % 600u);
            if (StartOn(number, screen)) return true;
        }
        return false;
    }
    // False once the server has ended.
    bool Running() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& Display() const { return display_; }

private:
    // The server is known to run once a client is let in; one that ends
    // meanwhile found its number taken.
    bool StartOn(int number, const char* screen) {
        std::string display = ":" + std::to_string(number);
        pid_ = fork();
        if (pid_ == 0) {
            // The server ends with the test, even one that crashed, and
            // keeps nothing of the test's output open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", display.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", screen,
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) return false;
        bool ended = false;
        for (int wait = 0; wait < 400 && !ended; ++wait) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                ended = true;
                break;
            }
            if (TakesClients(display)) {
                // Still running a moment later: the client met this server,
                // not one of another test that holds the number.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    ended = true;
                    break;
                }
                display_ = display;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        return false;
    }
    static bool TakesClients(const std::string& display);
    pid_t pid_ = -1;
    std::string display_;
};

inline bool HaveTool(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// What a tool wrote, and whether it ended well. While it runs, pump lets
// the program answer it (the program's loop, or a driver's turn): a tool
// that asks the program for its clipboard waits for that answer.
struct ToolRun {
    bool ok = false;
    std::string out;
    std::string err;
};

inline void ReadSome(int fd, std::string* into, bool* open) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into->append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) *open = false;
        return;
    }
}

// readOutput false: the tool's output is not waited for (a tool that stays
// behind, as xclip serving what it took, keeps no output of ours open).
// A tool that has not ended within limit is stopped, and its error output
// says so.
inline ToolRun RunToolOnce(const std::vector<std::string>& args, const std::function<void()>& pump,
                           const std::string& input, bool readOutput,
                           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    ToolRun r;
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        if (readOutput) {
            dup2(out[1], 1);
        } else {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
        }
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The input is written while the loop runs: a large one fills the pipe.
    size_t written = 0;
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    bool inOpen = true;
    bool outOpen = true;
    bool errOpen = true;
    int status = -1;
    bool ended = false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pump();
        if (inOpen) {
            while (written < input.size()) {
                ssize_t n = write(in[1], input.data() + written, input.size() - written);
                if (n <= 0) break;
                written += static_cast<size_t>(n);
            }
            if (written == input.size()) {
                close(in[1]);
                inOpen = false;
            }
        }
        pollfd p{out[0], POLLIN, 0};
        poll(&p, 1, outOpen ? 5 : 0);
        if (outOpen) ReadSome(out[0], &r.out, &outOpen);
        if (errOpen) ReadSome(err[0], &r.err, &errOpen);
        if (!outOpen || !readOutput) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended && (!outOpen || !readOutput)) break;
    }
    if (errOpen) ReadSome(err[0], &r.err, &errOpen);
    if (inOpen) close(in[1]);
    close(out[0]);
    close(err[0]);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        r.err += "[" + args[0] + " did not end within " + std::to_string(limit.count()) + " ms and was stopped]";
    }
    r.ok = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// A server just started, or busy with other tests, may turn a client away
// for a while: the tool is run again until it is let in, all the runs
// within one limit together.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::function<void()>& pump,
                       const std::string& input = "", bool readOutput = true,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    ToolRun r;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.ok = false;
            r.err += "[" + args[0] + " was not let in within " + std::to_string(limit.count()) + " ms]";
            break;
        }
        r = RunToolOnce(args, pump, input, readOutput, left);
        if (r.ok || r.err.find("Can't open display") == std::string::npos) break;
        for (int i = 0; i < 10; ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return r;
}

// Whether a client is let in (a tool that reads the clipboard tells).
inline bool PrivateXServer::TakesClients(const std::string& display) {
    ToolRun r = RunToolOnce({"xclip", "-o", "-display", display, "-selection", "clipboard"}, [] {}, "", true);
    return r.err.find("Can't open display") == std::string::npos;
}

}  // namespace testsupport
