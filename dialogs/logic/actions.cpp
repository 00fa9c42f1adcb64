// The action classes, the trigger stack and queue, and menu commands.
#include <vector>

#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "platform/user/user.h"

namespace {

// A place to come back to. The module is saved beside the object because a call or trigger may
// change the kind's current module, and PopCaller puts both back together.
struct StackEntry {
    DlgFar object;
    HINSTANCE module;
};
// Top of the stack is the back of the vector. A page call pushes one entry, while a trigger or
// menu run pushes two, so whoever pops must know which kind it is undoing.
std::vector<StackEntry> g_stack;

// The record is held by tag instead of by pointer and is looked up again when the entry runs,
// since an entry may wait through several passes. Tag 0 stands for no record.
struct QueueEntry {
    uint32_t record;
    uint16_t pageId;
    DlgFar action;
};
std::vector<QueueEntry> g_queue;

// Class of the last return action that DlgReturnProc stepped. DlgReturnValueProc uses it once and
// puts 39 back, which ExitOf maps to exit 2.
uint8_t g_lastReturn = 39;
DlgFar g_marker = 0;

DlgWindowRecord* Current() { return DlgCtx().current; }
DlgWindowKind* CurrentKind() { return Current() != nullptr ? Current()->kind : nullptr; }
HWND CurrentWindow() { return Current() != nullptr ? Current()->window : 0; }

// Moves the current window's program counter to an offset of the action's definition.
int16_t MoveTo(DlgFar action, uint16_t next) {
    DlgWindowRecord* w = Current();
    if (w == nullptr || w->kind == nullptr) {
        return 0;
    }
    // Definitions store plain offsets, so the next object lies in the same segment as the action.
    // Offset 0 means there is no next object: the counter stays put and the result is 0.
    DlgFar target = next == 0 ? 0 : MakeFar(FarSelector(action), next);
    if (target == 0) {
        return 0;
    }
    return DlgMoveFocus(w, w->kind->counter, target);
}

void SetCurrent(DlgFar object) {
    DlgSetCurrent(Current(), object);
}

DlgFar Controls(DlgFar page) { return DlgAt(page, DlgRd16(page, kPageControls)); }

int16_t Broadcast(DlgFar page, uint16_t message, uint16_t w2, uint32_t l) {
    return DlgBroadcast(Controls(page), DlgRd8(page, kPageControlCount), static_cast<HWND>(DlgRd16(page, kPageWindow)),
                        message, 0, w2, l);
}

// Looks the break key up in the page's own key list, so a page that fails to open can leave by the
// same target as a user pressing that key.
DlgFar BreakTarget(DlgFar page) {
    return DlgKeyLookup(DlgAt(page, DlgRd16(page, kPageKeyList)), DlgAt(page, DlgRd16(page, kPageTargetList)),
                        kKeyBreak);
}

// Takes the object that called off the trigger stack and makes its module
// the current kind's again.
int16_t PopCaller(DlgFar* object) {
    HINSTANCE module = 0;
    int16_t r = TriggerPop(object, &module);
    if (r != 0) {
        DlgReport(r);
        return r;
    }
    // The module goes back before the caller hears anything, so a page or trigger that the caller
    // starts next is loaded and saved with the caller's own module.
    if (DlgWindowKind* k = CurrentKind()) {
        k->currentModule = module;
    }
    return 0;
}

int16_t Popped(uint16_t cls, DlgFar action, uint16_t exitCode) {
    DlgFar object = 0;
    if (int16_t r = PopCaller(&object); r != 0) {
        return r;
    }
    // The return class travels in w2, where DlgCallProc reads it to choose its next object. The
    // answer to this message is the function's result; the answer of method 14 is dropped.
    int16_t r = DlgSend(object, CurrentWindow(), kDlgMsgReturned, 0, cls, action);
    // Kind method 14 hears the same exit the call action takes for the class.
    DlgMethodCall(Current(), 14, exitCode, 0);
    return r;
}

// Class 38 gives exit 1 and class 40 gives exit 3. Anything else, 39 included, gives 2.
// DlgCallProc splits the classes the same way, so the two must change together.
uint16_t ExitOf(uint8_t cls) { return cls == 38 ? 1 : cls == 40 ? 3 : 2; }

}  // namespace

DlgFar DlgResumeMarker() {
    // The marker is made on first use and then shared: each trigger run pushes the same far
    // address. It carries no data besides its class, so sharing it between nested triggers does no
    // harm.
    if (g_marker == 0) {
        HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 4);
        g_marker = h != 0 ? GlobalLockFar(h) : 0;
        DlgWr8(g_marker, kObjClass, 43);
    }
    return g_marker;
}

uint8_t DlgLastReturnClass() { return g_lastReturn; }

int16_t TriggerPush(DlgFar object, HINSTANCE module) {
    if (g_stack.size() == g_stack.capacity()) {
        g_stack.reserve(g_stack.size() + 100);
    }
    g_stack.push_back({object, module});
    return 0;
}

// An empty stack gives -14 and leaves both outputs untouched, so callers must test the result
// before using them.
int16_t TriggerPop(DlgFar* object, HINSTANCE* module) {
    if (g_stack.empty()) {
        return -14;
    }
    *object = g_stack.back().object;
    *module = g_stack.back().module;
    g_stack.pop_back();
    return 0;
}

DlgFar TrigArgPeek(uint16_t n) {
    // Counts from the top, starting at 1. With three entries, n = 1 reads index 2 and n = 3 reads
    // index 0; n = 0 or n = 4 gives 0.
    if (n == 0 || n > g_stack.size()) {
        return 0;
    }
    return g_stack[g_stack.size() - n].object;
}

int16_t TriggerPopPairs(uint16_t n) {
    int16_t first = 0;
    DlgFar o;
    HINSTANCE m;
    // DlgTriggerRun pushes two entries per trigger, so n = 3 removes six. The loop goes on after a
    // failed pop and the first error is the one returned.
    for (uint32_t i = 0; i < 2u * n; ++i) {
        int16_t r = TriggerPop(&o, &m);
        if (r != 0 && first == 0) {
            first = r;
        }
    }
    return first;
}

void TriggerPopAll() { g_stack.clear(); }

// Swapping with an empty vector gives up the storage too, whereas clear in TriggerPopAll keeps the
// capacity for later pushes.
void TriggerFree() { std::vector<StackEntry>().swap(g_stack); }

uint16_t TriggerDepth() { return static_cast<uint16_t>(g_stack.size()); }

int16_t TriggerFire(DlgFar object, uint16_t event) {
    DlgFar page = DlgPageOf(object);
    DlgFar table = DlgAt(object, DlgRd16(object, kObjTriggers));
    uint8_t n = DlgRd8(object, kObjTriggerCount);
    // The table holds pairs of words, an event and the offset of its action, so pair i starts at
    // byte 4 * i. The loop does not stop at the first match: an event listed twice queues two
    // actions.
    for (uint8_t i = 0; i < n && table != 0; ++i) {
        if (DlgRd16(table, static_cast<uint16_t>(4 * i)) != event) {
            continue;
        }
        // While DlgOpenPageProc has the opening bit set, events other than kTrigPageOpened are
        // dropped, not postponed. This keeps controls that change while being filled from starting
        // actions.
        bool opening = (DlgRd8(page, kPageRunFlags) & 0x01) != 0;
        if (opening && event != kTrigPageOpened) {
            continue;
        }
        // The page counts its triggers so that DlgClosePageProc and DlgRestartPageProc know how
        // many pairs of stack entries to drop.
        DlgWr8(page, kPageTriggerCount, static_cast<uint8_t>(DlgRd8(page, kPageTriggerCount) + 1));
        DlgFar action = DlgAt(object, DlgRd16(table, static_cast<uint16_t>(4 * i + 2)));
        DlgTriggerQueueAdd(DlgRecordFromTag(DlgRd32(page, kPageRecord)),
                           DlgRd16(DlgDefinitionOf(object), kDefId), action, 1);
    }
    return 0;
}

int16_t DlgTriggerQueueAdd(DlgWindowRecord* record, uint16_t pageId, DlgFar action, uint16_t continueFlag) {
    g_queue.push_back({record != nullptr ? record->tag : 0, pageId, action});
    if (continueFlag != 0) {
        DlgRequestContinue();
    }
    return 0;
}

uint16_t DlgTriggerQueueCount() { return static_cast<uint16_t>(g_queue.size()); }

int16_t DlgTriggerQueueRun() {
    DlgWindowKind* k = CurrentKind();
    if (g_queue.empty() || k == nullptr) {
        return 0;
    }
    std::vector<QueueEntry> present;
    // The loop works on a private copy, so an action that queues another trigger cannot disturb
    // the iteration, and the new entry waits for the next pass.
    present.swap(g_queue);
    std::vector<QueueEntry> waiting;
    for (const QueueEntry& e : present) {
        // Read again for each entry, because running one can move the counter into another
        // definition. An entry runs only while the counter is in the definition that holds its
        // action; otherwise it is kept for later.
        DlgFar currentDef = DlgDefinitionOf(CurrentKind() != nullptr ? CurrentKind()->counter : 0);
        if (DlgDefinitionOf(e.action) == currentDef) {
            int16_t r = DlgTriggerRun(DlgRecordFromTag(e.record), e.pageId, FarOffset(e.action));
            (void)r;
        } else {
            waiting.push_back(e);
        }
    }
    // Entries added during the run stay in front of the ones still waiting.
    g_queue.insert(g_queue.end(), waiting.begin(), waiting.end());
    return 0;
}

void DlgTriggerQueueFree() { std::vector<QueueEntry>().swap(g_queue); }

int16_t DlgTriggerRun(DlgWindowRecord* record, uint16_t pageId, uint16_t offset) {
    if (record == nullptr || record->kind == nullptr) {
        return 0;
    }
    DlgWindowKind* k = record->kind;
    // The order matters. The interrupted position goes below and the marker on top, so a return
    // pops the marker first, and DlgResumeProc then pops the position and goes back to it. With
    // the two swapped, the interrupted object would be told of a return it never called for.
    TriggerPush(k->counter, k->currentModule);
    TriggerPush(DlgResumeMarker(), k->currentModule);
    int16_t r = DlgPageGoto(record, k->currentModule, pageId, static_cast<int16_t>(offset), 0);
    if (r != 0) {
        DlgReport(r);
    }
    DlgRequestContinue();
    return r;
}

int16_t DlgFocusStepFrom(DlgFar object, uint16_t noStep, uint32_t key) {
    if (noStep != 0) {
        return 0;
    }
    return DlgFocusStep(object, key);
}

// ---- Classes ---------------------------------------------------------------

int16_t DlgOpenPageProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    DlgWindowRecord* w = Current();
    DlgWindowKind* k = CurrentKind();
    const DlgHooks& h = DlgHooksGet();
    // Bit 0x10 marks a page whose opening ran to the end. It is cleared first and set again only
    // on the successful path, so it stays clear after a failure.
    DlgWr8(page, kPageFlags, static_cast<uint8_t>(DlgRd8(page, kPageFlags) & ~0x10));
    int16_t r = DlgModelessPush(page);
    if (r != 0) {
        DlgReport(r);
        return r;
    }
    DlgFar top = TrigArgPeek(1);
    // Only a class 37 object on top counts as the caller. A page opened by a trigger finds the
    // marker there, gets caller 0, and so has no page to hand a return value to.
    DlgWr32(page, kPageCaller, top != 0 && DlgClassOf(top) == 37 ? top : 0);
    DlgWr16(page, kPageResult, 0);
    DlgWr16(page, kPageFlagRegister, 0);
    DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(DlgRd8(page, kPageRunFlags) | 0x01));
    DlgWr32(page, kPageRecord, w != nullptr ? w->tag : 0);
    uint8_t flags = DlgRd8(page, kPageFlags);
    bool paused = h.macroPausedPlain != nullptr && h.macroPausedPlain() != 0;
    // Bit 0x04 is set only if a macro is paused and bit 0x02 is clear. In every other case it is
    // cleared, so a value left from an earlier opening does not linger.
    flags = static_cast<uint8_t>((paused && (flags & 0x02) == 0) ? (flags | 0x04) : (flags & ~0x04));
    DlgWr8(page, kPageFlags, flags);
    DlgWr16(page, kPageModule, k != nullptr ? static_cast<uint16_t>(k->currentModule) : 0);
    DlgFar classes = DlgAt(page, DlgRd16(page, kPageClassList));
    // The classes the page uses are told before its controls are created. A class that does not
    // handle the message is fine, but any other nonzero answer stops the opening.
    for (uint8_t i = 0; i < DlgRd8(page, kPageClassCount) && classes != 0; ++i) {
        r = DlgSlotCall(DlgRd8(classes, i), 0, 0, kDlgMsgClassReady, 0, 0, 0);
        if (r != 0 && r != kDlgNotHandled) {
            DlgReport(r);
            return r;
        }
    }
    if (h.cursorSetKind != nullptr) {
        h.cursorSetKind(0);
    }
    DlgPageModeApply(page, 0);
    r = Broadcast(page, kDlgMsgCreated, 0, 0);
    // The command glue fills the page's bound controls and may name a key
    // to start on once the page is shown.
    uint16_t key = 0;
    // The fill sits between the two creation broadcasts, so controls already hold their values
    // when kDlgMsgCreated2 arrives. From here on each stage is skipped once r is nonzero.
    if (r == 0 && h.pageFill != nullptr) {
        r = h.pageFill(page, &key);
    }
    if (r == 0) {
        r = Broadcast(page, kDlgMsgCreated2, 0, 0);
    }
    DlgFar start = 0;
    if (r == 0) {
        if (DlgRd16(page, kPageId) != 257 && h.cursorSetKind != nullptr) {
            h.cursorSetKind(3);
        }
        start = DlgAt(action, DlgRd16(action, 4));
        DlgFar cell = DlgScratchCell(1);
        // The cell is cleared first so that an old address cannot pass for an answer. A control
        // that wants the focus writes its own address there, and it then replaces the start object
        // named by the action.
        DlgWr32(cell, 0, 0);
        DlgFar first = DlgAt(start, DlgRd16(start, kObjSiblings));
        if (DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kDlgMsgInitialFocus, 0, 0, cell) ==
                kDlgNotHandled &&
            DlgRd32(cell, 0) != 0) {
            start = DlgRd32(cell, 0);
        }
        SetCurrent(start);
        // Only a focusable object is noted as the page's focus, because closing the page or
        // calling another one sends kDlgMsgFocusLost to whatever is noted.
        if (DlgIsFocusable(start)) {
            DlgWr16(page, kPageFocus, FarOffset(start));
        }
        r = DlgSend(start, CurrentWindow(), kDlgMsgFocusGained, 0, 0, start);
    }
    if (r == 0) {
        r = Broadcast(page, kDlgMsgNotify, kDlgNotifyPageOpened, 0);
        if (r == kDlgNotHandled) {
            r = 0;
        }
    }
    if (r == 0) {
        DlgMethodCall(w, 12, page, 0);
        // The opening bit comes off before the step to the requested key, so triggers fired by
        // that step are not dropped by TriggerFire.
        DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(DlgRd8(page, kPageRunFlags) & ~0x01));
        if (key != 0) {
            DlgFocusStepFrom(start, 0, key);
        }
        // With another page already open, the window beneath is disabled so that input goes to the
        // new page.
        if (DlgModelessCount() > 1) {
            HWND below = static_cast<HWND>(DlgRd16(DlgModelessAt(2), kPageWindow));
            if (below != 0) {
                EnableWindow(below, FALSE);
            }
        }
        DlgWr8(page, kPageFlags, static_cast<uint8_t>(DlgRd8(page, kPageFlags) | 0x10));
        return 0;
    }
    DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(DlgRd8(page, kPageRunFlags) & ~0x01));
    // After a failure the counter is sent to the break target, so the program carries on along its
    // cancel path while the error still goes back to the caller.
    DlgFar cancel = BreakTarget(page);
    if (cancel != 0) {
        SetCurrent(DlgLinkStrip(cancel));
    }
    return r;
}

int16_t DlgClosePageProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    // Entries pushed for this page's triggers would otherwise stay above the caller's entry, and
    // the next return would pop the wrong object. The count is zeroed so that they are not popped
    // twice.
    TriggerPopPairs(DlgRd8(page, kPageTriggerCount));
    DlgWr8(page, kPageTriggerCount, 0);
    DlgFar focus = DlgAt(page, DlgRd16(page, kPageFocus));
    HWND dialog = static_cast<HWND>(DlgRd16(page, kPageWindow));
    if (DlgIsFocusable(focus)) {
        // The focused control can refuse to let go. A nonzero answer ends the close here, with the
        // window and the page's place on the modeless stack unchanged.
        int16_t r = DlgSend(focus, dialog, kDlgMsgFocusLost, 0, 0, focus);
        if (r != 0) {
            DlgReport(r);
            return r;
        }
        DlgWr16(page, kPageFocus, 0);
    }
    DlgWindowRecord* w = DlgRecordFromTag(DlgRd32(page, kPageRecord));
    // A nonzero answer from method 13 means the window is to be kept. Its controls are still
    // unbound and the page still forgets the handle; only DestroyWindow is skipped.
    bool kept = DlgMethodCall(w, 13, static_cast<uint32_t>(dialog), page) != 0;
    if (dialog != 0) {
        HWND parent = GetParent(dialog);
        if (parent != 0) {
            // The parent is enabled before the dialog goes away. If it were still disabled at that
            // moment, Windows would activate some other window instead.
            EnableWindow(parent, TRUE);
        }
        int16_t r = Broadcast(page, kDlgMsgUnbind, 0, 0);
        if (r != 0) {
            return r;
        }
        if (!kept && !DestroyWindow(dialog)) {
            return -11;
        }
        DlgWr16(page, kPageWindow, 0);
    }
    // The page's window word is 0 by now, whether or not there was a dialog, so the controls get
    // this message without a window.
    int16_t r = Broadcast(page, kDlgMsgClosed, 0, 0);
    if (r != 0) {
        return r;
    }
    DlgFar popped = 0;
    r = DlgModelessPop(&popped);
    if (r != 0) {
        DlgReport(r);
        return r;
    }
    SetCurrent(DlgAt(action, DlgRd16(action, 4)));
    return 0;
}

int16_t DlgCallProc(DlgFar action, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    DlgWindowRecord* w = Current();
    DlgWindowKind* k = CurrentKind();
    if (message == kDlgMsgStep || message == kDlgMsgFirstStep) {
        if (k == nullptr) {
            return 0;
        }
        DlgFar page = DlgAt(action, DlgRd16(action, 2));
        DlgFar focus = page != 0 ? DlgAt(page, DlgRd16(page, kPageFocus)) : 0;
        if (focus != 0) {
            // The focus is given up before anything is pushed, so a refusal leaves the trigger
            // stack as it was and the call can be stepped again.
            int16_t r = DlgSend(focus, window, kDlgMsgFocusLost, 0, 0, focus);
            if (r != 0) {
                DlgReport(r);
                return r;
            }
            DlgWr16(page, kPageFocus, 0);
        }
        TriggerPush(action, k->currentModule);
        uint16_t id = DlgRd16(action, 4);
        // Ids from 4500 to 7000, both ends included, are loaded from the module now current; all
        // others come from the kind's own module. So 4500 uses the current module and 4499 the
        // kind's.
        HINSTANCE module = (id >= 4500 && id <= 7000) ? k->currentModule : k->module;
        int16_t r = DlgPageGoto(w, module, id, -1, 0);
        if (r != 0) {
            DlgReport(r);
        }
        return r;
    }
    if (message == kDlgMsgReturned) {
        // Each way of returning has its own next offset: class 38 reads the word at 6, class 40
        // the one at 10, and any other class the one at 8.
        uint16_t field = w2 == 38 ? 6 : w2 == 40 ? 10 : 8;
        int16_t r = MoveTo(action, DlgRd16(action, field));
        DlgReport(r);
        return r;
    }
    return DlgBaseDefault(action, window, message, w1, w2, l);
}

int16_t DlgReturnProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    uint8_t cls = DlgClassOf(action);
    g_lastReturn = cls;
    return Popped(cls, action, ExitOf(cls));
}

int16_t DlgResumeProc(DlgFar marker, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message != kDlgMsgReturned) {
        return DlgBaseDefault(marker, window, message, w1, w2, l);
    }
    DlgFar object = 0;
    // The marker itself is already off the stack when this message arrives. This second pop takes
    // the position that DlgTriggerRun saved beneath it, along with its module.
    if (int16_t r = PopCaller(&object); r != 0) {
        return r;
    }
    DlgSend(object, window, kDlgMsgResume, w1, w2, l);
    DlgWindowRecord* w = Current();
    return DlgMoveFocus(w, w != nullptr && w->kind != nullptr ? w->kind->counter : 0, object);
}

int16_t DlgReturnValueProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    uint8_t count = DlgRd8(page, kPageTriggerCount);
    // The return below takes this trigger's entries off the stack itself, so the page counts one
    // fewer and a later close does not pop them again.
    if (count > 0) {
        DlgWr8(page, kPageTriggerCount, static_cast<uint8_t>(count - 1));
    }
    DlgFar caller = DlgRd32(page, kPageCaller);
    // The value reaches the calling page's result only if the word at 6 is 0 and a caller was
    // noted at opening. A DlgSwitchProc action on that page can then branch on it.
    if (DlgRd16(action, 6) == 0 && caller != 0) {
        DlgFar callerPage = DlgPageOf(caller);
        DlgWr16(callerPage, kPageResult, DlgRd16(action, 4));
    }
    // The remembered class decides one return. After a class 38 return, cls is 38, the exit is 1
    // and the caller goes on at its word at 6; without a fresh DlgReturnProc, the next time gives
    // 39 and exit 2.
    uint8_t cls = g_lastReturn;
    g_lastReturn = 39;
    return Popped(cls, action, ExitOf(cls));
}

int16_t DlgSetStateProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message == kDlgMsgResume) {
        return MoveTo(action, DlgRd16(action, 4));
    }
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    // The counter moves on before the target hears anything, so a trigger started by the message
    // saves the next object as its return position and this action is not repeated.
    int16_t moved = MoveTo(action, DlgRd16(action, 4));
    uint16_t op = DlgRd16(action, 6);
    uint16_t targetWord = DlgRd16(action, 8);
    DlgFar target = DlgAt(action, targetWord);
    uint32_t value = DlgRd32(action, 10);
    HWND item = static_cast<HWND>(DlgRd16(target, kObjWindow));
    uint16_t flagsReg = DlgRd16(page, kPageFlagRegister);
    switch (op) {
        case 1:
            // The stored value is turned round here and for kDlgMsgShow: 0 is sent as 1, and any
            // other value as 0.
            return DlgSend(target, item, kDlgMsgEnable, 0, value == 0 ? 1 : 0, 0);
        case 2:
            return DlgSend(target, item, kDlgMsgShow, 0, value == 0 ? 1 : 0, 0);
        case 3:
            return DlgSend(target, item, kDlgMsgSetValue, static_cast<uint16_t>(value >> 16),
                           static_cast<uint16_t>(value), 0);
        case 4:
            // In operations 4 to 6 the word at 8 is a bit mask, not an offset. With a register of
            // 0x0005 and a mask of 0x0006, operation 4 leaves 0x0007, operation 5 leaves 0x0001,
            // and operation 6 gives result 0 because not all mask bits are set.
            DlgWr16(page, kPageFlagRegister, flagsReg | targetWord);
            break;
        case 5:
            DlgWr16(page, kPageFlagRegister, static_cast<uint16_t>(flagsReg & ~targetWord));
            break;
        case 6:
            DlgWr16(page, kPageResult, (flagsReg & targetWord) == targetWord ? 1 : 0);
            break;
        default:
            break;
    }
    return moved;
}

int16_t DlgSendMessageProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message == kDlgMsgResume) {
        int16_t r = MoveTo(action, DlgRd16(action, 18));
        DlgReport(r);
        return r;
    }
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    // The top four bits change how the fields are read and the low twelve choose the way of
    // sending. 0x8000 is refused before the counter moves.
    uint16_t modeFlags = DlgRd16(action, 6);
    if (modeFlags & 0x8000) {
        MessageBox(0, "GAF_USEBUFF", "Dialog definition", MB_OK);
        return kDlgErrMemory;
    }
    DlgFar target;
    if (modeFlags & 0x4000) {
        DlgFar caller = DlgRd32(page, kPageCaller);
        uint16_t n = DlgRd16(action, 4);
        // Here the word at 4 is an index starting at 1 into offsets kept in the caller from byte
        // 14 on: n = 1 reads byte 14 and n = 3 reads byte 18. This lets one page serve several
        // callers.
        target = caller == 0 ? 0 : DlgAt(caller, DlgRd16(caller, static_cast<uint16_t>(14 + 2 * (n - 1))));
    } else {
        target = DlgAt(action, DlgRd16(action, 4));
    }
    uint32_t a = DlgRd32(action, 10);
    uint32_t l = DlgRd32(action, 14);
    // A definition can hold only an offset to its own data, so these two bits ask for it to be
    // made a full far address in the action's segment. The high word of the stored value is
    // dropped.
    if (modeFlags & 0x2000) {
        a = MakeFar(FarSelector(action), static_cast<uint16_t>(a));
    }
    if (modeFlags & 0x1000) {
        l = MakeFar(FarSelector(action), static_cast<uint16_t>(l));
    }
    uint16_t msg = DlgRd16(action, 8);
    MoveTo(action, DlgRd16(action, 18));
    HWND item = static_cast<HWND>(DlgRd16(target, kObjWindow));
    int16_t r = 0;
    // 24 sends to the target alone, while 25 and 26 go to its whole sibling array through
    // DlgSendToArray and DlgBroadcast. Any other code sends nothing and the result is 0.
    switch (modeFlags & 0x0FFF) {
        case 24:
            r = DlgSend(target, item, msg, static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(a), l);
            break;
        case 25: {
            DlgFar first = DlgAt(target, DlgRd16(target, kObjSiblings));
            r = DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), item, msg, static_cast<uint16_t>(a >> 16),
                               static_cast<uint16_t>(a), l);
            break;
        }
        case 26: {
            DlgFar first = DlgAt(target, DlgRd16(target, kObjSiblings));
            r = DlgBroadcast(first, DlgRd8(first, kObjSiblingCount), item, msg, static_cast<uint16_t>(a >> 16),
                             static_cast<uint16_t>(a), l);
            break;
        }
        default:
            break;
    }
    // The answer goes into the page for a later switch, and the step itself returns 0, so a
    // nonzero answer does not count as a failed step.
    DlgWr16(page, kPageResult, static_cast<uint16_t>(r));
    return 0;
}

int16_t DlgWindowMethodProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    int32_t answer = DlgMethodCall(Current(), 5, action, page);
    DlgWr16(page, kPageResult, static_cast<uint16_t>(answer));
    // An answer from 4500 to 7000 is also shown as an error. It is still stored and the program
    // still moves on, so the definition can branch on it.
    if (answer >= 4500 && answer <= 7000) {
        ErrReport(static_cast<int>(answer));
    }
    MoveTo(action, DlgRd16(action, 16));
    return 0;
}

int16_t DlgSwitchProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    uint16_t result = DlgRd16(page, kPageResult);
    // The default target is used when nothing matches. Cases are value and offset pairs from byte
    // 8: with a count of 2, values are read at 8 and 12 and targets at 10 and 14, and the first
    // match wins.
    uint16_t target = DlgRd16(action, 4);
    uint16_t count = DlgRd16(action, 6);
    for (uint16_t i = 0; i < count; ++i) {
        if (DlgRd16(action, static_cast<uint16_t>(8 + 4 * i)) == result) {
            target = DlgRd16(action, static_cast<uint16_t>(10 + 4 * i));
            break;
        }
    }
    return MoveTo(action, target);
}

int16_t DlgRestartPageProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep && message != kDlgMsgFirstStep) {
        return 0;
    }
    DlgFar page = DlgAt(action, DlgRd16(action, 2));
    // The page stays open, but its triggers are abandoned: their saved positions are dropped so
    // that the restarted page does not return into them.
    TriggerPopPairs(DlgRd8(page, kPageTriggerCount));
    DlgWr8(page, kPageTriggerCount, 0);
    DlgFar target = DlgAt(action, DlgRd16(action, 4));
    DlgFar cell = DlgScratchCell(2);
    DlgWr32(cell, 0, 0);
    DlgFar first = DlgAt(target, DlgRd16(target, kObjSiblings));
    if (DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kDlgMsgInitialFocus, 0, 0, cell) == kDlgNotHandled) {
        DlgFar willing = DlgRd32(cell, 0);
        // A control that asks for the focus is accepted only if its kObjGroupBack equals the
        // target's; otherwise the page restarts at the target named by the action.
        if (willing != 0 && DlgRd8(willing, kObjGroupBack) == DlgRd8(target, kObjGroupBack)) {
            target = willing;
        }
    }
    DlgWindowRecord* w = Current();
    return DlgMoveFocus(w, w != nullptr && w->kind != nullptr ? w->kind->counter : 0, target);
}

int16_t DlgNoOpProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t) { return 0; }

namespace {

// Bound ranges: block b covers b*256..b*256+255, packed from its first id
// to its last bound id; an id outside them has no action (0).
uint16_t BoundAction(DlgFar bindings, uint16_t command) {
    uint16_t blocks = DlgRd16(bindings, 24);
    // The high byte picks the block, whose first id and table offset start at 28 + 4 * b. Command
    // 546 is 0x0222, so b is 2 and the words are at 36 and 38. If they held 544 and 200, the
    // action would be read at 200 + 2 * 2 = 204.
    uint16_t b = static_cast<uint16_t>(command >> 8);
    if (b >= blocks) {
        return 0;
    }
    uint16_t first = DlgRd16(bindings, static_cast<uint16_t>(28 + 4 * b));
    uint16_t table = DlgRd16(bindings, static_cast<uint16_t>(30 + 4 * b));
    uint16_t nextTable = 0;
    // A block without bindings has table offset 0, so the search passes over it to the next real
    // table. If there is none, the size of the definition is the limit.
    for (uint16_t j = static_cast<uint16_t>(b + 1); j < blocks && nextTable == 0; ++j) {
        nextTable = DlgRd16(bindings, static_cast<uint16_t>(30 + 4 * j));
    }
    if (table == 0 || command < first) {
        return 0;
    }
    // Worked out in 32 bits so that a large offset cannot wrap round and pass the bounds test.
    // With a table at 200 and the next at 206, ids up to first + 2 fit, while first + 3 would read
    // from the next table.
    uint32_t at = table + 2u * (command - first);
    // The table ends where the next block's table starts (or at the last
    // bound id); ids beyond it are not bound.
    bool inside = nextTable == 0 ? at + 2 <= DlgDefinitionSize(bindings) : at + 2 <= nextTable;
    if (!inside || (command - first) >= 256) {
        return 0;
    }
    return DlgRd16(bindings, static_cast<uint16_t>(at));
}

}  // namespace

// Answers without running anything. A bindings resource that fails to load counts as not bound and
// is not reported, unlike in MenuCommandRun.
bool MenuCommandBound(DlgWindowRecord* record, uint16_t command) {
    if (record == nullptr || record->kind == nullptr || command == 0) {
        return false;
    }
    DlgWindowKind* k = record->kind;
    DlgFar bindings = 0;
    if (DlgResourceLoad(k->module, k->bindingsId, &bindings, k->tag) != 0 || bindings == 0) {
        return false;
    }
    return BoundAction(bindings, command) != 0;
}

int16_t MenuCommandRun(DlgWindowRecord* record, uint16_t command, uint16_t source, uint16_t restrict) {
    const DlgHooks& h = DlgHooksGet();
    DlgRuntime& rt = DlgRt();
    // A command that arrives while the guard is up is dropped, not queued, and still returns 0, so
    // 0 does not prove that an action ran.
    if ((h.classicMenuActive != nullptr && h.classicMenuActive() != 0) || rt.menuCommandGuard != 0 || command == 0) {
        return 0;
    }
    if (restrict != 0 && source != 1) {
        return 0;
    }
    // Deferred work runs before the guard is raised, so a menu command it starts is not turned
    // away by the guard set below.
    DlgDeferredRun();
    if (source == 1 && h.macroActive != nullptr && h.macroActive() != 0) {
        return 0;
    }
    rt.menuCommandGuard = 1;
    DlgCtx().pastePending = 0;
    if (record == nullptr || record->kind == nullptr) {
        rt.menuCommandGuard = 0;
        return 0;
    }
    // The id is sign-extended for the method, so 0xFFFE arrives as 0xFFFFFFFE. A nonzero answer
    // means the window kind dealt with the command itself, and its bindings are not consulted.
    if (DlgMethodCall(record, 11, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(command))), 0) !=
        0) {
        ReadyStateSet(1);
        DlgRequestContinue();
        rt.menuCommandGuard = 0;
        return 0;
    }
    DlgWindowKind* k = record->kind;
    DlgFar bindings = 0;
    int16_t r = DlgResourceLoad(k->module, k->bindingsId, &bindings, k->tag);
    if (r != 0) {
        DlgReport(r);
        // The guard is lowered before the error box and the restart, so commands raised while they
        // run are not ignored.
        rt.menuCommandGuard = 0;
        DlgErrorBox(record);
        DlgWindowRestart(record);
        return r;
    }
    uint16_t actionsId = DlgRd16(bindings, 26);
    uint16_t action = BoundAction(bindings, command);
    if (action == 0) {
        rt.menuCommandGuard = 0;
        return 0;
    }
    // A menu action runs as a trigger: the window's present position is saved first, and a return
    // from the action brings the window back to it. The offset found in the bindings applies to
    // the definition named by actionsId, not to the bindings themselves.
    r = DlgTriggerRun(record, actionsId, action);
    ReadyStateSet(1);
    DlgRequestContinue();
    return r;
}
