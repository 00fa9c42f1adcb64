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
    bool Start() {
        for (int attempt = 0; attempt < 8; ++attempt) {
            int number = 1500 + static_cast<int>((static_cast<unsigned>(getpid()) * 7u + attempt * 131u) % 600u);
            if (StartOn(number)) return true;
        }
        return false;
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
    bool StartOn(int number) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string display = ":" + std::to_string(number);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "320x240x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        char buf[16] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return false;
        }
        display_ = display;
        return true;
    }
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
};

inline ToolRun RunTool(const std::vector<std::string>& args, const std::function<void()>& pump,
                       const std::string& input = "", bool readOutput = true) {
    ToolRun r;
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        if (readOutput) {
            dup2(out[1], 1);
        } else {
            // A tool that stays behind (xclip serving what it took) keeps no
            // pipe of ours open.
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
        }
        int null = open("/dev/null", O_RDWR);
        dup2(null, 2);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The input is written while the loop runs: a large one fills the pipe.
    size_t written = 0;
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    bool inOpen = true;
    bool outOpen = true;
    int status = -1;
    bool ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
        if (outOpen) {
            pollfd p{out[0], POLLIN, 0};
            poll(&p, 1, 5);
            char buf[65536];
            for (;;) {
                ssize_t n = read(out[0], buf, sizeof buf);
                if (n > 0) {
                    r.out.append(buf, static_cast<size_t>(n));
                    continue;
                }
                if (n == 0) outOpen = false;
                break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended && !outOpen) break;
        if (ended && !readOutput) break;
    }
    if (inOpen) close(in[1]);
    close(out[0]);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    r.ok = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace testsupport
