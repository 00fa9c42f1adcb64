// The main windows' shared state and what keeps no window of its own: the
// tables of hooks, the nested modal loop, the mail probe and the reset.
// The windows themselves: frame.cpp (the frame), clientwin.cpp (the client
// window and the control panel), mdiclient.cpp (the MDI client), shell.cpp
// (the shell services), errorbox.cpp (the error box), reslib.cpp (the
// resource library, the classes and the frame's making and end).
#include "app/mainwin.h"

#include <cstdio>
#include <cstring>

#include "app/mainwin_internal.h"
#include "app/wiring.h"
#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "dialogs/dialogs.h"
#include "platform/win.h"

namespace mainwin {

MainWinGlobals& G() {
    static MainWinGlobals g;
    return g;
}

// A resource text in the Windows character set.
void TextToWindows(ResTextId id, char* out, uint16_t size) {
    char internal[256];
    ResTextCopy(id, internal, sizeof internal);
    TmbcsToHost(internal, out, size);
}

bool TranslateKeyHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return G().hooks.translateKey != nullptr && G().hooks.translateKey(hwnd, msg, wParam, lParam);
}

}  // namespace mainwin

using namespace mainwin;

int AppModalLoop(HWND dialog) {
    MainWinGlobals& g = G();
    g.modalExit = 0;
    MSG msg;
    while (g.modalExit == 0) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        // The dialog's own keys (Tab, arrows, Enter, Escape) come first.
        if (dialog != 0 && IsDialogMessage(dialog, &msg)) {
            continue;
        }
        HACCEL accel = DlgCurrentAccel();
        if (accel != 0 && g.fs.frame != 0 && TranslateAccelerator(g.fs.frame, accel, &msg)) {
            continue;
        }
        if (g.fs.mdiClient != 0 && TranslateMDISysAccel(g.fs.mdiClient, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 1;
}

void AppModalLoopEnd() {
    G().modalExit = 1;
    g_taskTable.stop = 1;
}

uint16_t MailProbe() {
    MainWinGlobals& g = G();
    g.mail = MailRecord{};
    char section[32] = {};
    char key[32] = {};
    LoadString(g.resLib, 271, section, sizeof section);
    LoadString(g.resLib, 272, key, sizeof key);
    char app[22] = {};
    GetProfileString(section, key, "", app, sizeof app);
    if (app[0] != '\0') {
        char programKey[32] = {};
        LoadString(g.resLib, 273, programKey, sizeof programKey);
        char program[158] = {};
        GetProfileString(section, programKey, "", program, sizeof program);
        if (program[0] != '\0') {
            std::memcpy(g.mail.application, app, sizeof app);
            LoadString(g.resLib, 275, g.mail.entry, sizeof g.mail.entry);
            std::snprintf(g.mail.program, sizeof g.mail.program, "%s", program);
            char known[32] = {};
            LoadString(g.resLib, 283, known, sizeof known);
            if (lstrcmpi(app, known) == 0) {
                g.mail.kind = 1;
            } else {
                LoadString(g.resLib, 285, known, sizeof known);
                if (lstrcmpi(app, known) == 0) {
                    g.mail.kind = 2;
                }
            }
            return g.mail.kind;
        }
    }
    char mailSection[32] = {};
    char smi[32] = {};
    char mapi[32] = {};
    LoadString(g.resLib, 279, mailSection, sizeof mailSection);
    LoadString(g.resLib, 277, smi, sizeof smi);
    LoadString(g.resLib, 280, mapi, sizeof mapi);
    if (GetProfileInt(mailSection, smi, 0) == 1) {
        g.mail.kind = 3;
    } else if (GetProfileInt(mailSection, mapi, 0) == 1) {
        g.mail.kind = 4;
    }
    return g.mail.kind;
}

const MailRecord& MailInfo() { return G().mail; }

void FrameSetHooks(const FrameHooks& hooks) { G().hooks = hooks; }
FrameHooks MainWinFrameHooks() { return G().hooks; }
FrameHostHooks MainWinHostHooks() { return G().host; }

void MainWinReset() {
    MainWinGlobals& g = G();
    AppWireErrorBox(false);
    FrameDestroy();
    FrameClassesUnregister();
    if (g.resLib != 0) {
        FreeLibrary(g.resLib);
        g.resLib = 0;
    }
    FrameHooks hooks = g.hooks;
    g = MainWinGlobals{};
    g.hooks = hooks;
}
