// The in-process program driver and child programs for tests.
#include "testsupport/driver.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Milliseconds that AdvanceTime has added, over all drivers of the process. It isn't set back
// between programs, so a test should compare differences rather than totals.
uint32_t g_clock = 0;

// The driver whose program is running now (one at a time).
ProgramDriver* g_current = nullptr;
// Set only on the thread that ThreadMain runs on. WaitHook reads it so that another thread never
// gives away or waits for the program's turn.
thread_local bool t_programThread = false;

// A program that does not come back to its wait routine within this time is
// stuck (a loop that waits some other way, or an endless loop).
constexpr auto kTurnLimit = std::chrono::seconds(60);

}  // namespace

// programTurn says whose turn it is and is guarded by mu. Both sides sleep on the one cv, each
// waiting for the opposite value.
struct ProgramDriver::Impl {
    std::mutex mu;
    std::condition_variable cv;
    bool programTurn = false;
    std::thread thread;
};

ProgramDriver::~ProgramDriver() {
    if (impl_ == nullptr) {
        return;
    }
    if (Running()) {
        PostQuitMessage(0);
        for (int i = 0; i < 20 && Running(); ++i) {
            RunUntilIdle();
        }
    }
    // Join must come before delete: ended_ is set while the thread still holds mu, which it has
    // yet to release.
    if (ended_) {
        impl_->thread.join();
        delete impl_;
    } else {
        // Still inside the program: it can neither be joined nor freed.
        impl_->thread.detach();
    }
    if (g_current == this) {
        g_current = nullptr;
    }
}

void ProgramDriver::ThreadMain(Entry entry) {
    t_programThread = true;
    {
        // Holds the entry back until Start reaches Resume.
        std::unique_lock<std::mutex> lock(impl_->mu);
        impl_->cv.wait(lock, [&] { return impl_->programTurn; });
    }
    int code = entry();
    // The result is stored before the turn goes back, under the same lock, so the test side can
    // read ended_ and exitCode_ without locking once Resume returns.
    std::lock_guard<std::mutex> lock(impl_->mu);
    exitCode_ = code;
    ended_ = true;
    impl_->programTurn = false;
    impl_->cv.notify_all();
}

void ProgramDriver::Resume() {
    std::unique_lock<std::mutex> lock(impl_->mu);
    impl_->programTurn = true;
    impl_->cv.notify_all();
    // The wait releases mu, which lets the program take it to hand the turn back. Past the limit
    // the program may still be running, so returning would let both sides run at once.
    if (!impl_->cv.wait_for(lock, kTurnLimit, [&] { return !impl_->programTurn; })) {
        std::fprintf(stderr, "program driver: the program did not come back to its message loop\n");
        std::abort();
    }
}

// A driver serves for one program, since started_ is never cleared. True is also the answer when
// the entry returned at once.
bool ProgramDriver::Start(Entry entry) {
    if (started_ || g_current != nullptr) {
        return false;
    }
    started_ = true;
    g_current = this;
    // impl_ has to exist before the thread does, because ThreadMain locks its mutex first.
    impl_ = new Impl;
    impl_->thread = std::thread([this, entry]() { ThreadMain(entry); });
    Resume();
    if (ended_) {
        g_current = nullptr;
    }
    return true;
}

bool ProgramDriver::RunUntilIdle() {
    if (!Running()) {
        return false;
    }
    Resume();
    if (ended_ && g_current == this) {
        g_current = nullptr;
    }
    return !ended_;
}

bool ProgramDriver::AdvanceTime(uint32_t ms, uint32_t step) {
    if (step == 0) {
        step = 1;
    }
    for (uint32_t done = 0; done < ms && Running(); done += step) {
        // The last step is cut to what remains: 120 ms in steps of 50 gives 50, 50 and 20.
        uint32_t now = step < ms - done ? step : ms - done;
        g_clock += now;
        HeadlessAdvanceTime(now);
        RunUntilIdle();
    }
    return Running();
}

// The condition is tested at least once, even with a timeout of 0, and testing goes on after the
// program has ended.
bool ProgramDriver::RunUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        RunUntilIdle();
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

uint32_t DriverClockNow() { return g_clock; }

// Static, so it finds its driver through g_current. Returning from it sends the program back into
// its message loop.
void ProgramDriver::WaitHook() {
    ProgramDriver* d = g_current;
    if (d == nullptr || !t_programThread) {
        WaitMessage();
        return;
    }
    std::unique_lock<std::mutex> lock(d->impl_->mu);
    d->impl_->programTurn = false;
    d->impl_->cv.notify_all();
    // No time limit here: the test may take as long as it likes over its own turn.
    d->impl_->cv.wait(lock, [&] { return d->impl_->programTurn; });
}

void ProgramDriver::PressKey(uint16_t vk, uint8_t ch) {
    HeadlessPressKey(vk, ch);
    RunUntilIdle();
}

void ProgramDriver::KeyDown(uint16_t vk, uint8_t ch) {
    HeadlessPostKey(vk, true, ch);
    RunUntilIdle();
}

void ProgramDriver::KeyUp(uint16_t vk) {
    HeadlessPostKey(vk, false);
    RunUntilIdle();
}

// All three events are queued before the program gets its turn, so it meets them in a single
// round.
void ProgramDriver::Click(int x, int y, uint8_t button) {
    HeadlessPostMouseMove(x, y);
    HeadlessPostMouseButton(button, true, x, y);
    HeadlessPostMouseButton(button, false, x, y);
    RunUntilIdle();
}

uint32_t ProgramDriver::Pixel(int x, int y) const { return HeadlessPixel(x, y); }

bool ProgramDriver::WritePng(const std::string& path) const {
    UserFlushScreen();
    return HeadlessWritePng(path.c_str());
}

// ---- Child programs ------------------------------------------------------------

std::vector<std::string> DriverSplitCommandLine(const std::string& line) {
    return KrnSplitCommandLine(line.c_str());
}

ChildProgram::~ChildProgram() {
    if (pid_ > 0 && Running()) {
        kill(pid_, SIGKILL);
        // Collects the killed child, so that no zombie is left.
        Wait(5000);
    }
}

bool ChildProgram::Start(const std::string& name, const std::vector<std::string>& args, int show) {
    if (pid_ > 0) {
        return false;
    }
    std::string path = std::string(KrnProgramDir()) + "/" + name;
    std::vector<std::string> store;
    store.push_back(path);
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once store is complete, as a later insertion could move the strings
    // and leave them dangling.
    for (std::string& s : store) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore = KrnStartEnvironment(static_cast<UINT>(show));
    std::vector<char*> envp;
    for (std::string& s : envStore) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return false;
    }
    pid_ = pid;
    status_ = -1;
    return true;
}

// A child can be collected only once, so its raw status is kept for later calls. An exit with 3
// answers 3 each time; a child ended by a signal answers -2. A timeout of 0 polls once.
int ChildProgram::Wait(int timeoutMs) {
    if (pid_ <= 0) {
        return -1;
    }
    if (status_ != -1) {
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= end) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Exit codes lie between 0 and 255, so -1 from Wait cannot be one. The poll also collects a child
// that has just ended.
bool ChildProgram::Running() { return pid_ > 0 && Wait(0) == -1 && status_ == -1; }
