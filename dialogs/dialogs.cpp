// Dialog toolkit entry points used by start-up and the frame.
#include "dialogs/dialogs.h"

#include <string>

#include "core/app/mainloop.h"
#include "frame/frame.h"
#include "platform/user/user.h"

namespace {

HWND g_frame = 0;
HWND g_mdi = 0;
HACCEL g_accel = 0;
uint8_t g_rootFlags = 0;
uint16_t g_lastPage = 0;
int g_filterMode = 0;
bool g_paintPending = false;
bool g_titleSaved = false;
std::string g_savedTitle;

}  // namespace

ErrCode DialogLibLoad(HINSTANCE) { return kErrOk; }

int DialogSystemStart() { return 0; }

ErrCode DlgFrameBind(HWND frame, HWND mdiClient) {
    g_frame = frame;
    g_mdi = mdiClient;
    g_rootFlags = frame != 0 ? 0x02 : 0;
    return kErrOk;
}

ErrCode DlgMenuInstall(HMENU, HACCEL accel) {
    g_accel = accel;
    AppSetCurrentAccel(accel);
    return kErrOk;
}

HACCEL DlgCurrentAccel() { return g_accel; }

LRESULT DlgMenuState(UINT, WPARAM, LPARAM) { return 0; }

uint16_t DlgModalActive() { return g_rootFlags & 0x02; }

HWND DlgModalStackEntry(int) { return 0; }

int DlgPaintPending() { return g_paintPending ? 1 : 0; }

void DlgPaintFinish() { g_paintPending = false; }

void DlgPaintRequest() { g_paintPending = true; }

int DlgInputFilterCheck(int answer, UINT, WPARAM, LPARAM) { return answer; }

int DlgInputFilterSet(int mode, HWND) {
    int previous = g_filterMode;
    g_filterMode = mode;
    return previous;
}

int DlgSysCommandFilter(void*, UINT) { return 0; }

LRESULT DlgSend(void*, uint16_t, UINT, LPARAM) { return 0; }

void* DlgTopWindow() { return nullptr; }

LRESULT DlgDefaultProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

ErrCode DlgShowPage(uint16_t page) {
    g_lastPage = page;
    return kErrOk;
}

uint16_t DlgLastPageShown() { return g_lastPage; }

void MouseClickLatch(int) {}

void TitleBarShowText(const char* text) {
    if (g_frame == 0) {
        return;
    }
    if (text != nullptr) {
        if (!g_titleSaved) {
            char buffer[128] = {};
            GetWindowText(g_frame, buffer, sizeof buffer);
            g_savedTitle = buffer;
            g_titleSaved = true;
        }
        SetWindowText(g_frame, text);
    } else if (g_titleSaved) {
        SetWindowText(g_frame, g_savedTitle.c_str());
        g_titleSaved = false;
    }
}

int EditLevelIsBaseFwd() { return EditLevelIsBase(); }

void DialogsReset() {
    g_frame = 0;
    g_mdi = 0;
    g_accel = 0;
    g_rootFlags = 0;
    g_lastPage = 0;
    g_filterMode = 0;
    g_paintPending = false;
    g_titleSaved = false;
    AppSetCurrentAccel(0);
}
