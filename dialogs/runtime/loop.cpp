// The event fetch, the toolkit loop, the idle pass and command dispatch.
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "dialogs/commands/commands.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "frame/keys/dispatch.h"
#include "platform/user/user.h"

namespace {

// One instance serves the event fetch, the loop, the idle pass and command dispatch. The flags
// link calls that do not call each other: DlgRun sets idleDone and firstPass when it stops,
// DlgIdlePass reads the first, and the next DlgRun reads the second.
DlgRuntime g_rt;

// A hook that is not set answers a zero value of its return type, so the callers read it as "no",
// "no key" or "no text" without a test of their own. The arguments are evaluated either way.
template <typename F, typename... A>
auto Call(F f, A... a) -> decltype(f(a...)) {
    using R = decltype(f(a...));
    if constexpr (std::is_void_v<R>) {
        if (f != nullptr) {
            f(a...);
        }
    } else {
        return f != nullptr ? f(a...) : R{};
    }
}

bool ClassicMenu() { return Call(DlgHooksGet().classicMenuActive) != 0; }

// The toolkit's own loop codes are small; a menu command that answers a
// message number has failed and told the user so itself. Its chain still
// runs to its return: left halfway, the menu-command guard would stay set
// until the next key and swallow the close or the command that follows.
constexpr int16_t kFirstMessageNumber = 1000;

// An answer of 1024 from an object of this class makes DlgRun step on, while 14 from the same
// object is still a loop code. The class test keeps large answers of other classes going to the
// switch.
bool CommandEndedWithItsError(DlgFar object, int16_t answer) {
    return answer >= kFirstMessageNumber && DlgClassOf(object) == kSlotMenuCommandAction;
}

DlgWindowKind* CurrentKind() {
    DlgWindowRecord* w = DlgCtx().current;
    return w != nullptr ? w->kind : nullptr;
}

}  // namespace

DlgRuntime& DlgRt() { return g_rt; }

void DlgRuntimeReset() { g_rt = DlgRuntime{}; }

void DlgReport(int16_t code) {
    if (code < 0 && code != kDlgNotHandled && code != kDlgCancelled) {
        ErrReport(code);
    }
}

void DlgRequestContinue() { TaskRequest(kTaskPrompt); }

// The word is the interaction engine's: a toolkit command that completes
// sets it so that the engine's next pass runs the toolkit's input loop,
// which shows the page the command asked for. A command run from a macro
// inside the engine's own step loop depends on it.
void ReadyStateSet(uint16_t value) {
    g_rt.readyState = value;
    ReadyStateWord() = value;
}

// A set hook replaces the box altogether and its result is passed on. Otherwise only Cancel means
// stop; any other button lets the loop go on.
int DlgErrorBox(DlgWindowRecord* record) {
    const DlgHooks& h = DlgHooksGet();
    if (h.errorBox != nullptr) {
        return h.errorBox(record);
    }
    return ErrShowBox() == IDCANCEL ? 1 : 0;
}

void DlgKeyToMenu(uint32_t key) { Call(DlgHooksGet().keyToPending, key); }

void DlgQueueKey(uint16_t key, uint16_t notify) { Call(DlgHooksGet().keyQueue, key, notify); }

uint32_t DlgKeyMsgTranslate(UINT message, WPARAM wParam, LPARAM lParam) {
    return Call(DlgHooksGet().keyMsgTranslate, message, wParam, lParam);
}

void DlgKeysDrain() {
    // The bound ends the drain even if the hook never runs out of keys.
    for (int guard = 0; guard < 4096 && Call(DlgHooksGet().keyNext) != 0; ++guard) {
    }
}

// Lets one mouse message of each kind through per event fetch. 513, 514 and 515 are left button
// down, up and double-click and take bits 1, 2 and 4; the first of a kind answers 1, repeats
// answer 0. DlgNextEvent clears the latch with 1 and, when it returns a live key, fills it with 0
// (value 7), so clicks are then refused until the next fetch.
uint16_t MouseClickLatch(uint16_t what) {
    switch (what) {
        case 0:
            g_rt.mouseLatch = 7;
            return 0;
        case 1:
            g_rt.mouseLatch = 0;
            return 0;
        case 513: case 514: case 515: {
            uint16_t bit = static_cast<uint16_t>(1u << (what - 513));
            // The loop is woken even for a click that is refused below.
            DlgRequestContinue();
            if ((g_rt.mouseLatch & bit) != 0) {
                return 0;
            }
            g_rt.mouseLatch |= bit;
            return 1;
        }
        default:
            return 0;
    }
}

// The result is the flag bit itself, 0 or 2, so test it for nonzero and do not compare it with 1.
uint16_t DlgAtRest() {
    DlgWindowKind* k = CurrentKind();
    if (k == nullptr || k->counter == 0) {
        return 0;
    }
    return DlgRd8(k->counter, kObjFlags) & 0x02;
}

// The sources are tried in a fixed order: replayed text, deferred work, the classic menu's first
// pass, a pending yield, a pending Escape, then the key queue. Key and shown character are cleared
// first, so the early returns without a key leave both 0.
uint16_t DlgNextEvent(uint32_t* key, uint16_t* shown) {
    const DlgHooks& h = DlgHooksGet();
    *key = 0;
    *shown = 0;
    if (g_rt.typedSet) {
        const DlgTypedSource& s = g_rt.typed;
        const char* p = s.text;
        // The index counts characters, not bytes, and TMBCS characters differ in width, so the
        // position is found by walking from the start of the text on each call.
        for (uint16_t i = 0; i < *s.index && *p != 0; ++i) {
            TmbcsSkipChar(p);
        }
        if (*p != 0) {
            *key = TmbcsPeekChar(p);
            *shown = s.shown[*s.index];
            ++*s.index;
            return kDlgEventKey;
        }
        // Once the text is used up the source is dropped and the same call goes on to live input.
        // The text, shown characters and index belong to the supplier and must stay valid until
        // then.
        g_rt.typedSet = false;
        g_rt.typed = DlgTypedSource{};
    }
    g_rt.menuCommandGuard = 0;
    MouseClickLatch(1);
    // Deferred work has to wait until the current object is at rest. The value returned, 14, is
    // also the loop code on which DlgRun calls DlgDeferredRun.
    if (DlgCtx().deferredCount != 0 && DlgAtRest()) {
        return kDlgEventDeferred;
    }
    if (ClassicMenu() && Call(h.classicMenuFirstKey) == 0) {
        Call(h.classicMenuFirstKeySet);
        return kDlgEventLeave;
    }
    if (Call(h.editLineNoYield) == 0 && TaskYieldPending()) {
        return kDlgEventYield;
    }
    bool escape = Call(h.escapePending) != 0;
    // With an Escape pending the key queue is not read, so a waiting key is kept for a later
    // fetch. Escape also bypasses the classic menu branch below.
    uint32_t k = escape ? kKeyEscape : Call(h.keyNext);
    uint16_t sh = static_cast<uint16_t>(k);
    // Only codes below 6145 can have a text. Without one, the shown character is the low 16 bits
    // of the code.
    if (k != 0 && k < 6145) {
        uint16_t text = Call(h.keyText, k);
        if (text != 0) {
            sh = text;
        }
    }
    *key = k;
    *shown = sh;
    uint16_t cls;
    if (!escape && ClassicMenu()) {
        if (k == ':' || k == '/') {
            DlgKeyToMenu(k);
        }
        // ':' is 58, so both tests hold for k = 0 alone. A code such as 256 also has a zero low
        // byte but is not below 58, so it leaves the loop.
        cls = ((k & 0xFF) == 0 && k < ':') ? kDlgEventNone : kDlgEventLeave;
    } else if (k == 6166) {
        DlgHelp(0);
        *key = 0;
        cls = kDlgEventNone;
    } else if (k == 6214) {
        Call(h.beep);
        *key = 0;
        cls = kDlgEventNone;
    } else if (k == 0) {
        cls = kDlgEventNone;
    } else if (k >= 6184 && k <= 6209) {
        DlgKeyToMenu(k);
        cls = kDlgEventLeave;
    } else {
        cls = kDlgEventKey;
    }
    if (cls == kDlgEventKey) {
        MouseClickLatch(0);
    }
    return cls;
}

// Steps the current object until a code ends the run. The result is 0 when the toolkit is to be
// left and 1 otherwise, which includes reaching the pass limit with code still 0; code 9 instead
// returns the dispatch's own answer.
int DlgRun() {
    DlgContext& ctx = DlgCtx();
    if (DlgTriggerQueueCount() != 0) {
        DlgTriggerQueueRun();
    }
    int16_t code = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        // Window, kind and counter are read again on each pass, because a step, a trigger or a
        // command may have changed them.
        DlgWindowRecord* w = ctx.current;
        DlgWindowKind* k = w != nullptr ? w->kind : nullptr;
        if (k == nullptr || k->counter == 0) {
            code = kDlgEventLeave;
            break;
        }
        uint16_t message = kDlgMsgStep;
        // While the classic menu is active the flag stays set, so the first-step message is
        // postponed and not lost.
        if (g_rt.firstPass != 0 && !ClassicMenu()) {
            message = kDlgMsgFirstStep;
            g_rt.firstPass = 0;
        }
        DlgFar object = k->counter;
        int16_t r = DlgSend(object, w->window, message, 0, 0, object);
        DlgTriggerQueueRun();
        g_rt.lastStep = r;
        if (r == 0 || CommandEndedWithItsError(object, r)) {
            continue;
        }
        if (r < 0) {
            if (DlgErrorBox(w) != 0) {
                code = kDlgEventLeave;
                break;
            }
            continue;
        }
        int16_t handled = 0;
        bool leave = false;
        switch (r) {
            case 4:
                DlgHelp(0);
                break;
            case 6:
                code = kDlgEventLeave;
                g_rt.idleDone = 0;
                // The next run opens with the first-step message again, and clearing idleDone lets
                // the idle pass run before it.
                g_rt.firstPass = 1;
                leave = true;
                break;
            case 7:
                handled = DlgDispatchCommand(1, 0);
                code = 7;
                // A command that itself answers 6 turns the result from 1 into 0 and makes the
                // next run start afresh.
                if (handled == 6) {
                    g_rt.firstPass = 1;
                    code = kDlgEventLeave;
                }
                g_rt.idleDone = 1;
                leave = true;
                break;
            case 8:
                handled = DlgEndCommand(6);
                break;
            case 9:
                return DlgDispatchCommand(8, 0);
            case 10:
                handled = DlgEndCommand(8);
                break;
            case 11: {
                int16_t page = DlgSend(k->counter, w->window, kDlgMsgPageToShow, 0, 0, k->counter);
                handled = DlgShowPageById(static_cast<uint16_t>(page));
                break;
            }
            case 14:
                DlgDeferredRun();
                break;
            default:
                // Codes without a case end the run: 5 equals kDlgEventLeave and gives 0, while 1
                // or 2 gives 1.
                code = r;
                g_rt.idleDone = 0;
                leave = true;
                break;
        }
        if (handled < 0 && handled != kDlgCancelled) {
            DlgErrorBox(w);
        }
        if (leave) {
            break;
        }
    }
    return code == kDlgEventLeave ? 0 : 1;
}

int16_t DlgIdlePass() {
    const DlgHooks& h = DlgHooksGet();
    Call(h.panelErrorShow);
    if (Call(h.macroActive) != 0 && (Call(h.macroState) & 3) != 1) {
        return 0;
    }
    if (g_rt.idleDone != 0) {
        return 0;
    }
    // Marked before the object is looked up, so the pass happens once until DlgRun clears the
    // flag, even when there is no object to tell.
    g_rt.idleDone = 1;
    DlgWindowRecord* w = DlgCtx().current;
    DlgWindowKind* k = w != nullptr ? w->kind : nullptr;
    if (k == nullptr || k->counter == 0) {
        return 0;
    }
    uint16_t message = kDlgMsgIdleSame;
    if (k->previousCounter != k->counter) {
        k->previousCounter = k->counter;
        message = kDlgMsgIdleChanged;
    }
    int16_t r = DlgSend(k->counter, w->window, message, 0, 0, k->counter);
    if (r < 0 && r != kDlgNotHandled) {
        DlgErrorBox(w);
    }
    return r;
}

// Interrupts the top window's program: the current counter is pushed on the window's return stack
// and the command target takes its place, to be stepped by DlgRun until DlgEndCommand pops the old
// counter. Without a target or window it answers 0 and changes nothing.
int16_t DlgDispatchCommand(uint16_t flags, uint32_t data) {
    DlgContext& ctx = DlgCtx();
    uint16_t message = (flags & 8) ? kDlgMsgCommandKeyUp : kDlgMsgCommand;
    if (ctx.commandTarget == 0) {
        return 0;
    }
    DlgWindowRecord* w = DlgTopWindow();
    DlgWindowKind* k = w != nullptr ? w->kind : nullptr;
    if (k == nullptr) {
        return 0;
    }
    if (Call(DlgHooksGet().editLineNesting) == 0) {
        AccelSuspend();
        uint32_t pc = k->counter;
        int16_t r = DlgGrowArrayPush(&k->returnStack, &pc);
        // Flag 8 stores the same return point twice, so two DlgEndCommand calls come back to the
        // same object.
        if (r == 0 && (flags & 8)) {
            r = DlgGrowArrayPush(&k->returnStack, &pc);
        }
        if (r != 0) {
            AccelResume();
            return r;
        }
    }
    // The counter moves before the message is sent, so the handler already runs as the window's
    // current object.
    k->counter = ctx.commandTarget;
    int16_t r = DlgSend(ctx.commandTarget, w->window, message, 0, flags, data);
    if (r >= 0) {
        DlgRequestContinue();
    } else if (r != kDlgCancelled) {
        DlgErrorBox(w);
    }
    return r;
}

int16_t DlgEndCommand(uint16_t flags) {
    DlgContext& ctx = DlgCtx();
    uint16_t message = (flags & 8) ? kDlgMsgCommandEnd8 : kDlgMsgCommandEnd;
    AccelResume();
    if (ctx.commandTarget == 0) {
        return 0;
    }
    DlgWindowRecord* w = DlgTopWindow();
    DlgWindowKind* k = w != nullptr ? w->kind : nullptr;
    if (k == nullptr) {
        return 0;
    }
    uint32_t pc = 0;
    int16_t r = DlgGrowArrayPop(&k->returnStack, &pc);
    if (r != 0) {
        return r;
    }
    // The interrupted object is current again before it hears that the command ended. If the pop
    // failed, the counter was left as it was.
    k->counter = pc;
    r = DlgSend(pc, w->window, message, 0, 0, 0);
    if (r >= 0) {
        DlgRequestContinue();
    }
    if (DlgClassOf(pc) == 9) {
        Call(DlgHooksGet().cursorSetKind, static_cast<uint16_t>(1));
    }
    return r;
}

// The target can refuse to end: any nonzero answer, error codes included, leaves the return stack
// untouched and gives 0.
int16_t DlgEndCommandAsk(uint16_t flags) {
    DlgFar target = DlgCtx().commandTarget;
    if (target != 0 && DlgSend(target, 0, kDlgMsgCommandEnd, 0, 0, 0) != 0) {
        return 0;
    }
    return DlgEndCommand(flags);
}

void DlgHelp(uint16_t topic) {
    DlgWindowRecord* w = DlgTopWindow();
    if (w == nullptr || w->kind == nullptr) {
        return;
    }
    // Topic 0 means the current object is asked for its own context; if that is 0 too, no help is
    // shown.
    if (topic == 0 && w->kind->counter != 0) {
        topic = static_cast<uint16_t>(DlgSend(w->kind->counter, w->window, kDlgMsgHelpContext, 0, 0, 0));
    }
    if (topic != 0) {
        DlgMethodCall(w, 8, topic, 0);
        Call(DlgHooksGet().helpShow, topic);
    }
}
