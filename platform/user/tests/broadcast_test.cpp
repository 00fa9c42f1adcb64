/*
 * Checks that a registered message posted to HWND_BROADCAST crosses from one process to another.
 * The test forks; the child resets its user state, makes a listener window and pumps messages
 * until its window procedure records a result, which becomes the exit code. The parent polls
 * FindWindow until that window shows up and only then posts, since a broadcast sent earlier would
 * find no listener.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fixture.h"

namespace {

using BroadcastTest = UserTest;

// A second process: a listener window that waits for the registered
// message and exits 0 when it came with the expected parameters.
int g_wanted = 0;
// Doubles as the child's exit code: 1 while nothing came, 0 for the expected parameters, 2 for
// wrong ones.
int g_result = 1;
LRESULT ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == static_cast<UINT>(g_wanted) && msg != 0) {
        g_result = (wParam == 7 && lParam == 0x12345) ? 0 : 2;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

[[noreturn]] void RunListener() {
    UserReset();
    WNDCLASS wc;
    wc.lpfnWndProc = ListenerProc;
    wc.lpszClassName = "UserTestListener";
    RegisterClass(&wc);
    g_wanted = RegisterWindowMessage("CalcoraUserTestPing");
    CreateWindow("UserTestListener", "Listener", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_result == 1 && std::chrono::steady_clock::now() < end) {
        UserRunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // _exit skips the exit handlers and the test framework's state that fork copied from the
    // parent.
    _exit(g_result);
}

TEST_F(BroadcastTest, RegisteredBroadcastReachesAnotherProcess) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RunListener();
    }
    // Wait for the listener's window to be known, then broadcast.
    HWND remote = 0;
    for (int i = 0; i < 400 && remote == 0; ++i) {
        remote = FindWindow("UserTestListener", nullptr);
        if (remote == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_NE(remote, 0);
    EXPECT_TRUE(IsWindow(remote));
    EXPECT_EQ(FindWindow("UserTestListener", nullptr), remote);  // one proxy per remote window
    UINT ping = RegisterWindowMessage("CalcoraUserTestPing");
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, ping, 7, 0x12345));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

