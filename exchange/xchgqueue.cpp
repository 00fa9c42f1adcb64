#include "exchange/xchgqueue.h"

#include <new>

#include "core/app/mainloop.h"
#include "frame/frame.h"
#include "frame/modes/engine.h"
#include "platform/user/user.h"

namespace {

ErrCode ReportErrorWord(XchgRequest& q) { return q.error; }
// The DDE kinds wait for the DDE client and server.
ErrCode NotYet(XchgRequest&) { return kErrDdeNoServer; }

struct Queue {
    XchgRequest* first = nullptr;
    XchgRequest* last = nullptr;
    XchgHandler handlers[kXchgKindCount] = {};
    ErrCode lastError = 0;
    ErrCode reported = 0;   // the pending error this queue raised, until the next run
    UINT retryTimer = 0;
};
Queue g;

constexpr UINT kRetryMilliseconds = 110;

void RetryLater(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    g.retryTimer = 0;
    TaskRequest(kTaskClipFormats);
}

XchgHandler HandlerOf(uint16_t kind) {
    if (kind >= kXchgKindCount) return NotYet;
    if (g.handlers[kind] != nullptr) return g.handlers[kind];
    return kind == kXchgDeferredError ? ReportErrorWord : NotYet;
}

}  // namespace

XchgRequest* XchgRequestAdd() {
    auto* q = new (std::nothrow) XchgRequest;
    if (q == nullptr) return nullptr;
    if (g.last != nullptr) g.last->next = q;
    else g.first = q;
    g.last = q;
    return q;
}

void XchgRequestDiscard() {
    XchgRequest* q = g.first;
    if (q == nullptr) return;
    g.first = q->next;
    if (g.first == nullptr) g.last = nullptr;
    delete q;
}

XchgRequest* XchgQueueFirst() { return g.first; }
bool XchgQueueIsEmpty() { return g.first == nullptr; }

void XchgHandlerSet(uint16_t kind, XchgHandler handler) {
    if (kind < kXchgKindCount) g.handlers[kind] = handler;
}

void XchgQueueRun() {
    if (g.first != nullptr) g.lastError = kErrOk;
    // A request runs after the screen was brought up to date for the key
    // that queued it: the screen follows once more. With manual
    // recalculation nothing else would ask, and a cleared cell would still
    // show its value.
    struct ScreenFollows {
        bool ran = false;
        ~ScreenFollows() {
            if (ran) TaskRequest(kTaskScreenUpdate);
        }
    } screen;
    bool failed = false;
    while (g.first != nullptr && !failed) {
        // Never in the middle of an entry, a prompt or a menu.
        if (EditLevelIsBase() == 0) break;
        screen.ran = true;
        XchgRequest* q = g.first;
        ErrCode e = HandlerOf(q->kind)(*q);
        XchgRequestDiscard();
        if (e != kErrOk) {
            // Reported once; out of memory is never hidden behind a later
            // error. The requests behind stay for the next turn.
            g.lastError = e;
            if (g.reported != kErrMemFull) {
                g.reported = e;
                ModePendingErrorSet(e);
            }
            TaskRequestPrompt();
            failed = true;
        }
    }
    if (!failed) g.reported = kErrOk;
    // A blocked queue is tried again a little later, until the interaction
    // is back at its base.
    if (g.first == nullptr) return;
    if (failed && EditLevelIsBase() != 0) TaskRequest(kTaskClipFormats);
    else if (g.retryTimer == 0) g.retryTimer = SetTimer(0, 0, kRetryMilliseconds, RetryLater);
}

ErrCode XchgLastRunError() { return g.lastError; }

void XchgQueueReset() {
    if (g.retryTimer != 0) KillTimer(0, g.retryTimer);
    g.retryTimer = 0;
    while (g.first != nullptr) XchgRequestDiscard();
    g.lastError = kErrOk;
    g.reported = kErrOk;
}
