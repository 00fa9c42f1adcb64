// What tests and the in-process driver use to run the window manager.
#include "platform/user/testapi.h"

#include <cstring>
#include <deque>

#include "platform/user/internal.h"

namespace user {
// Runs the window manager for tests: it pumps messages until none are ready, records message boxes
// and answers them with keys given beforehand. UserAnswerMessageBoxes queues the keys and installs
// AnswerBoxHook, which posts one key each time a box runs out of input. The boxes, the keys and
// the chained hook live for the whole process, so UserReset clears the first two between tests.
void ResetAccels();
void ResetCursors();
void ResetNetConnections();
}  // namespace user

namespace {

std::vector<UserMessageBox>& Boxes() {
    static std::vector<UserMessageBox> boxes;
    return boxes;
}

// Keys that answer the next message boxes, and the idle hook that was set
// before they were given.
std::deque<UINT>& BoxKeys() {
    static std::deque<UINT> keys;
    return keys;
}
UserModalIdleHook g_chainedHook = nullptr;

bool IsMessageBox(HWND hwnd) {
    char name[16];
    return GetClassName(hwnd, name, sizeof name) > 0 && std::strcmp(name, "#MessageBox") == 0;
}

void AnswerBoxHook(HWND win) {
    if (IsMessageBox(win) && !BoxKeys().empty()) {
        UINT vk = BoxKeys().front();
        BoxKeys().pop_front();
        // The box's loop makes the character of the key, as for typed keys.
        PostMessage(win, WM_KEYDOWN, vk, 1);
        PostMessage(win, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
        return;
    }
    // Reached for dialogs other than message boxes, and for boxes once the keys are used up.
    if (g_chainedHook != nullptr) {
        g_chainedHook(win);
    }
}

}  // namespace

namespace user {

size_t RecordMessageBox(const char* caption, const char* text, UINT style) {
    // The answer starts as 0, and the index returned is what RecordMessageBoxAnswer needs later.
    // After a clear, an old index is ignored if out of range.
    Boxes().push_back(UserMessageBox{caption != nullptr ? caption : "", text != nullptr ? text : "", style, 0});
    return Boxes().size() - 1;
}

void RecordMessageBoxAnswer(size_t index, int answer) {
    if (index < Boxes().size()) {
        Boxes()[index].answer = answer;
    }
}

}  // namespace user

using namespace user;

const std::vector<UserMessageBox>& UserMessageBoxes() { return Boxes(); }

void UserClearMessageBoxes() { Boxes().clear(); }

void UserAnswerMessageBoxes(std::vector<UINT> keys) {
    BoxKeys().insert(BoxKeys().end(), keys.begin(), keys.end());
    UserModalIdleHook previous = UserSetModalIdleHook(AnswerBoxHook);
    // On a second call the previous hook is AnswerBoxHook itself; chaining to that would make it
    // call itself without end.
    if (previous != AnswerBoxHook) {
        g_chainedHook = previous;
    }
}

int UserRunUntilIdleWith(HWND accelWindow, HACCEL accel) {
    BeginIdleRound();
    int n = 0;
    MSG m;
    // The limit ends the loop even if handlers keep posting new messages.
    for (int guard = 0; guard < 100000; ++guard) {
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE) == 0) {
            break;
        }
        if (m.message == WM_QUIT) {
            // Posting it again needs the break after it, or the loop would fetch the same WM_QUIT
            // over and over.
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
    // Skipped when called from inside a window procedure, while a send or dispatch is still under
    // way.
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
    ResetBinding();
    ResetWindows();
    ResetMenus();
    ResetAccels();
    ResetQueue();
    ResetFocusState();
    ResetCursors();
    ResetDrops();
    ResetNetConnections();
    UserClearMessageBoxes();
    BoxKeys().clear();
    UserResetClipboard();
}
