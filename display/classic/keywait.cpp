#include "display/classic/keywait.h"

#include "core/app/mainloop.h"
#include "display/classic/hooks.h"
#include "display/host/hoststate.h"
#include "display/host/prompts.h"
#include "frame/keys/translate.h"
#include "platform/win.h"

namespace {

ClassicMenuHooks g_hooks;

KeyEvent WaitForKey() {
    for (;;) {
        if (KeyPendingTest() != 0) {
            KeyEvent key = KeyQueueRead(nullptr);
            if (key != 0) return key;
        }
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return kKeyEscape;
            }
            // The interaction task is the one reading keys here.
            if (msg.message == kMsgTaskRun && msg.wParam == kTaskPrompt) {
                g_taskTable.flags[kTaskPrompt] &= static_cast<uint16_t>(~kTaskPending);
                continue;
            }
            TranslateMessage(&msg);
            // Keys go into the ring for the menu, not to the windows, whose
            // key handling would give them to the interaction.
            if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) {
                KeyMsgTranslate(static_cast<uint16_t>(msg.message), static_cast<uint16_t>(msg.wParam),
                                static_cast<uint32_t>(msg.lParam), 0);
                continue;
            }
            DispatchMessage(&msg);
            continue;
        }
        // A loop told to end has nothing more to wait for.
        if (AppLoopExit != 0) return kKeyEscape;
        MainLoopWait();
        if (AppLoopExit != 0 && KeyPendingTest() == 0) return kKeyEscape;
    }
}

}  // namespace

void ClassicMenuHooksSet(const ClassicMenuHooks& hooks) { g_hooks = hooks; }
const ClassicMenuHooks& ClassicMenuHooksGet() { return g_hooks; }

int InGlueCommand() { return g_hooks.inGlueCommand != nullptr ? g_hooks.inGlueCommand() : 0; }

KeyEvent ClassicPromptKey() {
    const uint16_t key = FmtPromptKey();
    if (key != 0) return key;
    if (FmtHost().keyCancelled != 0) return kKeyEscape;
    // A host channel without a key prompt answers nothing at all.
    return WaitForKey();
}
