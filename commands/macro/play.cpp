#include "commands/macro/play.h"

#include "commands/macro/interp.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "platform/user/user.h"

namespace {

// At ready the engine wakes only for a key waiting in the ring: the macro's
// key goes there, read as typed while the macro counts as suspended.
void KeyAtReady(KeyEvent key) {
    uint16_t suspended = g_macroState.modeA & kMacroSuspended;
    g_macroState.modeA |= kMacroSuspended;
    KeyQueuePut(static_cast<uint16_t>(key), 1, 0);
    InteractionTask();
    g_macroState.modeA = static_cast<uint16_t>((g_macroState.modeA & ~kMacroSuspended) | suspended);
}

}  // namespace

int MacroPlay(int maxSteps) {
    for (int i = 0; i < maxSteps && g_macroState.running; ++i) {
        if ((g_macroState.modeA & kMacroWait) != 0) {
            // The waiting command's key source reads the user's keys when
            // the engine asks for them.
            if (KeyPendingTest() == 0 && KeyBreakTest() == 0 && KeyPendingSlot() == 0) break;
            InteractionTask();
            continue;
        }
        if (!ModeAtReady()) {
            InteractionTask();   // the engine asks the macro for its keys
            continue;
        }
        KeyEvent key = MacroKeyFor(0);
        if (key != 0) {
            KeyAtReady(key);
        } else if ((MacroStateFlags() & kMacroStepMask) == 1 && KeyPendingTest() == 0) {
            break;   // single-stepping: the next step waits for a key
        }
    }
    return g_macroState.running ? 1 : 0;
}

namespace {

UINT g_playTimer = 0;
// Steps of one turn: between turns the message loop runs, so that the
// user's Ctrl+Break reaches a macro that loops.
constexpr int kPlaySlice = 500;

// The macro a key started plays once the key's own handling is done: the
// interaction engine is still busy with that key when the start comes.
void PlayLater(HWND, UINT, UINT, DWORD) {
    KillTimer(0, g_playTimer);
    g_playTimer = 0;
    if (ModeEngineBusy()) {
        // A yield inside that handling (a long recalculation polling for
        // Break) delivered the timer early: the engine would take none of
        // the macro's keys now, and they would pile up in the ring while
        // the macro's commands ran ahead of them. The play starts again
        // once the engine is done with its key.
        ModeEngineWhenDone(MacroPlaySoon);
        return;
    }
    if (MacroPlay(kPlaySlice) != 0 && (g_macroState.modeA & kMacroWait) == 0 && (MacroStateFlags() & kMacroStepMask) != 1) {
        MacroPlaySoon();
    }
}

}  // namespace

void MacroPlaySoon() {
    if (g_playTimer == 0) g_playTimer = SetTimer(0, 0, 0, PlayLater);
    if (g_playTimer == 0) MacroPlay(kPlaySlice);
}

uint16_t MacroStartForLetter(uint16_t letter) {
    if (letter < 'A' || letter > 'Z') return 1;
    if (MacroRunKeyMacro(static_cast<KeyCode>(kKeyCtrlA + (letter - 'A'))) == 0) return 1;
    MacroPlaySoon();
    return 0;
}

void MacroPlayReset() {
    if (g_playTimer != 0) KillTimer(0, g_playTimer);
    g_playTimer = 0;
}
