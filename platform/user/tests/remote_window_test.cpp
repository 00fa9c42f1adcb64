// A window of another process through its proxy: its state as that
// process publishes it, and activation asked of that process.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fixture.h"

namespace {

using RemoteWindowTest = UserTest;

// The second process: a minimised main window and another window that is
// active. It exits 0 once its main window was restored and activated by
// the other process (and its desktop raised), 3 when that never came.
[[noreturn]] void RunRemote() {
    UserReset();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "UserTestRemote";
    RegisterClass(&wc);
    HWND main = CreateWindow("UserTestRemote", "Hoved", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, 0, 0, 0,
                             nullptr);
    ShowWindow(main, SW_MINIMIZE);
    HWND other = CreateWindow("UserTestRemote", "Annet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150, 0, 0,
                              0, nullptr);
    SetActiveWindow(other);
    int raised = HeadlessRaiseCount();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        UserRunUntilIdle();
        if (GetActiveWindow() == main && IsIconic(main) == 0 && HeadlessRaiseCount() > raised) {
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _exit(3);
}

template <typename Pred>
bool WaitFor(Pred pred) {
    for (int i = 0; i < 500; ++i) {
        if (pred()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(RemoteWindowTest, StateQueriesAndActivationReachTheOwningProcess) {
    HWND own = Top();
    SetFocus(own);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RunRemote();
    }
    HWND remote = 0;
    EXPECT_TRUE(WaitFor([&] {
        remote = FindWindow("UserTestRemote", "Hoved");
        return remote != 0 && IsIconic(remote) != 0;
    }));
    EXPECT_NE(IsWindowVisible(remote), 0);
    EXPECT_EQ(IsZoomed(remote), 0);
    // As a second start does: restore it, then give it the focus.
    EXPECT_NE(ShowWindow(remote, SW_RESTORE), 0);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(remote) == 0; }));
    EXPECT_EQ(SetFocus(remote), own);
    EXPECT_EQ(GetFocus(), own);  // the focus stays in this process
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The process has ended: its window is neither visible nor iconic now.
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(remote) == 0; }));
    EXPECT_EQ(IsIconic(remote), 0);
    EXPECT_EQ(BringWindowToTop(remote), FALSE);
}

// A process that made a proxy and ends without tidying up leaves nothing
// behind for the leak checker of sanitizer builds (it would fail the exit).
TEST_F(RemoteWindowTest, ProxiesGoWithTheProcess) {
    Top("Synlig");
    UserRunUntilIdle();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserReset();  // the windows copied from the parent are not ours
        HWND proxy = FindWindow("RecTest", "Synlig");
        std::exit(proxy != 0 && IsWindowVisible(proxy) != 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
