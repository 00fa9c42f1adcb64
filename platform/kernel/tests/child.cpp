/*
 * Starts the krnchild program with fork and execv and talks to it through pipes. RunChild reads
 * the output until the child closes it and then waits for the exit status. RunningChild waits for
 * the word "ready" and keeps the write end of the child's stdin, whose closing tells the child to
 * end.
 */
#include "child.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel/system.h"

namespace {

// The pointers borrow from exe and args, so both must outlive the returned array.
std::vector<char*> Argv(const std::string& exe, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::string RunChild(const std::vector<std::string>& args, int* exitCode) {
    std::string exe = std::string(KrnProgramDir()) + "/krnchild";
    int out[2];
    if (pipe(out) != 0) {
        return "";
    }
    std::vector<char*> argv = Argv(exe, args);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    // With this copy of the write end still open, the read loop would never see end of file.
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (exitCode != nullptr) {
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return text;
}

RunningChild::RunningChild(const std::vector<std::string>& args) {
    std::string exe = std::string(KrnProgramDir()) + "/krnchild";
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return;
    }
    std::vector<char*> argv = Argv(exe, args);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        // A child keeping this write end would hold its own stdin open for ever.
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    char buf[16];
    ssize_t n = read(out[0], buf, sizeof buf);
    ready_ = n >= 5 && std::string(buf, 5) == "ready";
    close(out[0]);
}

// The pipe must close before waitpid, because the child runs until its stdin ends. A second call
// does nothing.
void RunningChild::Stop() {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

RunningChild::~RunningChild() {
    Stop();
}
