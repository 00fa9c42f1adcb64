// Commands that steer the macro itself: going on with a line only when a
// key command may be typed, waiting until a moment of the day, and marking
// the screen's updates held while a run of lines changes what it shows.
#include <cctype>
#include <string>

#include "calc/functions/date_serial.h"
#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/macro/play.h"
#include "commands/macrocmds/common.h"
#include "core/app/mainloop.h"
#include "display/display.h"
#include "display/views.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "platform/user/user.h"

namespace macrocmds {
namespace {

// The keystroke commands whose key is an on/off switch; the program keeps
// no state for them, so they count as off.
constexpr int kSwitchKeyFirst = 53;
constexpr int kSwitchKeyLast = 55;

// Number or text: a line goes on only for a text naming a keystroke
// command that may be typed.
ErrCode CmdIfKey() {
    const ArgSlot& a = Arg(0);
    if ((a.type & kArgText) == 0 || a.text == nullptr) {
        MacroNextLine();
        return kErrOk;
    }
    std::string upper = a.text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int n = CmdKeywordFind(upper.c_str(), upper.size());
    if (n < 0 || n >= kCmdKeystrokeCount || (n >= kSwitchKeyFirst && n <= kSwitchKeyLast)) MacroNextLine();
    return kErrOk;
}

// ---- waiting ----

constexpr UINT kWaitPollMs = 100;
constexpr long double kSecondsPerDay = 86400.0L;
// The clock counts whole seconds, and a moment read from a cell may lie a
// rounding step past the second it names.
constexpr long double kMomentSlack = 0.5L / kSecondsPerDay;

// Cursor kind flags: begin and end a busy phase (the hourglass).
constexpr uint16_t kCursorBusyBegin = 0x80;
constexpr uint16_t kCursorBusyEnd = 0x40;

struct Waiting {
    long double until = 0;
    UINT timer = 0;
    bool busy = false;
    uint16_t savedCursor = 0;
};
Waiting g_wait;

long double NowSerial() {
    DosDateRecord d{};
    DosTimeRecord t{};
    DosGetDate(&d);
    DosGetTime(&t);
    const int32_t day = DateSerialFrom(d.year, d.month, d.day);
    return day + (t.hour * 3600 + t.minute * 60 + t.second) / kSecondsPerDay;
}

KeyEvent WaitKeySource();

void ClockStop() {
    if (g_wait.timer != 0) KillTimer(0, g_wait.timer);
    g_wait.timer = 0;
    if (g_wait.busy) CursorSetKind(static_cast<uint16_t>((g_wait.savedCursor & 0x0F) | kCursorBusyEnd));
    g_wait.busy = false;
}

void WaitEnd() {
    ClockStop();
    g_macroState.modeA &= static_cast<uint16_t>(~kMacroWait);
    MacroKeySourceSet(nullptr);
}

// While the macro waits the keyboard is not its: keys are dropped, and
// Ctrl+Break stops the wait when breaking is on.
KeyEvent WaitKeySource() {
    const KeyEvent key = KeyTakePending();
    if (key == kKeyBreak) {
        KeyFlushPending();
        if ((g_macroState.modeA & kMacroBreakEnds) != 0 && (g_macroState.modeA & kMacroBreakIgnored) == 0) {
            WaitEnd();
            MacroErrorRaise(kErrLockBreak, 1);
        }
    }
    return 0;
}

void WaitTick(HWND, UINT, UINT, DWORD) {
    if (!g_macroState.running || (g_macroState.modeA & kMacroWait) == 0) {
        // The macro ended some other way; only the clock is left to stop.
        ClockStop();
        return;
    }
    // Keys wait in the ring until the engine asks for one: Ctrl+Break must
    // reach the waiting key source now.
    if (KeyBreakTest() != 0 || KeyPendingTest() != 0) {
        MacroPlay(1);
        if ((g_macroState.modeA & kMacroWait) == 0) return;
    }
    if (NowSerial() + kMomentSlack < g_wait.until) return;
    WaitEnd();
    MacroPlaySoon();
}

ErrCode CmdWait() {
    g_wait.until = Arg(0).real;
    g_macroState.modeA |= kMacroWait;
    MacroKeySourceSet(WaitKeySource);
    if (g_wait.timer == 0) g_wait.timer = SetTimer(0, 0, kWaitPollMs, WaitTick);
    if (g_wait.timer == 0) {
        WaitEnd();
        return kErrMemFull;
    }
    if (!g_wait.busy) {
        g_wait.savedCursor = CursorSetKind(kCursorBusyBegin);
        g_wait.busy = true;
    }
    return kErrOk;
}

// Screen updates held (3678) and resumed (3677). The mark lives in the
// macro's mode word, which the macro's end clears; resuming repaints every
// window, so that what changed meanwhile shows at once.
constexpr uint16_t kMacroScreenHeld = 0x0020;

ErrCode CmdScreenHold() {
    g_macroState.modeA |= kMacroScreenHeld;
    return kErrOk;
}

ErrCode CmdScreenResume() {
    g_macroState.modeA &= static_cast<uint16_t>(~kMacroScreenHeld);
    WindowsRepaint(2, 1);
    return kErrOk;
}

}  // namespace

void FlowCommandsInstall() {
    CmdBodySet(3677, CmdScreenResume);
    CmdBodySet(3678, CmdScreenHold);
    CmdBodySet(3687, CmdWait);
    CmdBodySet(3698, CmdIfKey);
}

}  // namespace macrocmds
