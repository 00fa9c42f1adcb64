// What tests and the in-process driver use to run the window manager.
#include "platform/user/testapi.h"

#include "platform/screen/headless.h"
#include "platform/user/internal.h"

namespace user {
void ResetAccels();
void ResetCursors();
void ResetNetConnections();
}  // namespace user

using namespace user;

int UserRunUntilIdleWith(HWND accelWindow, HACCEL accel) {
    BeginIdleRound();
    int n = 0;
    MSG m;
    for (int guard = 0; guard < 100000; ++guard) {
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE) == 0) {
            break;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));  // kept for the program's own loop
            break;
        }
        ++n;
        if (accel != 0 && TranslateAccelerator(accelWindow, accel, &m) != 0) {
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EndIdleRound();
    if (g_sendDepth == 0 && DispatchDepth() == 0) {
        FreeGraveyard();
    }
    FlushScreen();
    return n;
}

int UserRunUntilIdle() { return UserRunUntilIdleWith(0, 0); }

bool UserQuitPending(int* code) {
    MSG m;
    if (PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0 && m.message == WM_QUIT) {
        if (code != nullptr) {
            *code = static_cast<int>(m.wParam);
        }
        return true;
    }
    return false;
}

void UserClearQuit() {
    MSG m;
    PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void UserFlushScreen() { FlushScreen(); }

bool UserMenuActive() { return MenuActive(); }

void UserReset() {
    MenuCancel();
    ResetWindows();
    ResetMenus();
    ResetAccels();
    ResetQueue();
    ResetFocusState();
    ResetCursors();
    ResetNetConnections();
    HeadlessClearMessageBoxes();
}
