// What the modal loops of dialogs and message boxes do when they run out of
// input. On a screen with a user they wait for it. On the headless desktop
// only the test gives input, and the test is waiting for the loop to end:
// the loop calls the test's idle hook, waits for timers that are about due,
// for a short while in all, and then gives up, counting the loop abandoned
// so that a test never waits for ever. The while is counted from the test's
// last turn: a test that reads a box a few turns after it came up finds it
// there however slow the machine is.
#include <algorithm>

#include "platform/screen/screen.h"
#include "platform/user/internal.h"
#include "platform/user/testapi.h"

namespace user {

namespace {

UserModalIdleHook g_modalIdleHook = nullptr;
int g_abandoned = 0;

}  // namespace

bool CallModalIdleHook(HWND win) {
    if (ScreenIsHeadless() && g_modalIdleHook != nullptr) {
        g_modalIdleHook(win);
        return true;
    }
    return false;
}

bool WaitForModalInput(uint32_t* waited) {
    if (!ScreenIsHeadless()) {
        WaitMessage();
        return true;
    }
    int wait = NextTimerWait();
    constexpr uint32_t kHeadlessPatienceMs = 1000;
    if (wait >= 0 && wait <= 250 && *waited + static_cast<uint32_t>(wait) <= kHeadlessPatienceMs) {
        uint32_t before = ScreenTickCount();
        WaitForInput(wait);
        *waited += std::max<uint32_t>(ScreenTickCount() - before, 1);
        return true;
    }
    ++g_abandoned;
    return false;
}

}  // namespace user

using namespace user;

UserModalIdleHook UserSetModalIdleHook(UserModalIdleHook hook) {
    UserModalIdleHook previous = g_modalIdleHook;
    g_modalIdleHook = hook;
    return previous;
}

int UserDialogsAbandoned() { return g_abandoned; }
