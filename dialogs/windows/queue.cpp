// The deferred queue, accelerator suspension, and the frame-level filters.
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/memory/farmem.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/user/user.h"

namespace {
// While g_depth is non-zero, g_saved holds the table to bring back. AccelResume does not clear
// g_saved, so its value means something only during a suspension.
HACCEL g_current = 0;
HACCEL g_saved = 0;
uint16_t g_depth = 0;

// The main loop translates with the current table.
void AppSetCurrentAccelTracked(HACCEL accel) {
    g_current = accel;
    AppSetCurrentAccel(accel);
}
HACCEL AppCurrentAccelGet() { return g_current; }
}  // namespace

void AccelSet(HACCEL accel) {
    // Setting a table outright forgets any suspension, so an AccelResume still owed finds depth 0
    // and leaves the new table alone.
    g_depth = 0;
    g_saved = 0;
    AppSetCurrentAccelTracked(accel);
}

void AccelSuspend() {
    // Only the outermost call saves. A nested one would find 0 as the current table and lose the
    // real one.
    if (g_depth == 0) {
        g_saved = AppCurrentAccelGet();
        AppSetCurrentAccelTracked(0);
    }
    ++g_depth;
}

void AccelResume() {
    // The table returns only with the last resume: two suspends and two resumes take the depth
    // through 1, 2, 1, 0. An extra resume at depth 0 does nothing.
    if (g_depth == 1) {
        AppSetCurrentAccelTracked(g_saved);
    }
    if (g_depth > 0) {
        --g_depth;
    }
}

void AccelReplaceSuspended(HACCEL accel) {
    // Whatever the depth was, the next single resume installs this table. From depth 3, the two
    // resumes after that have no effect.
    g_depth = 1;
    g_saved = accel;
    AppSetCurrentAccelTracked(0);
}

HACCEL AccelCurrent() { return AppCurrentAccelGet(); }

HACCEL AccelSuspendedTable() { return g_saved; }

uint16_t AccelDepth() { return g_depth; }

void DlgDeferredAppend(uint32_t object, uint16_t operation) {
    DlgContext& c = DlgCtx();
    if (c.deferredCount == c.deferredCapacity) {
        uint32_t capacity = static_cast<uint32_t>(c.deferredCapacity) + 16;
        // Entries take 6 bytes and the block size must fit 16 bits. Growing in steps of 16 from 0,
        // 10912 entries (65472 bytes) is the last size allowed; 10928 would need 65568.
        void* grown = capacity * 6 > 0xFFFF ? nullptr : MemReallocBlock(c.deferred, static_cast<uint16_t>(capacity * 6));
        if (grown == nullptr) {
            ErrReport(kDlgErrMemory);
            DlgErrorBox(c.current);
            // Running the queue empties it and so makes room without growing. Inside a run this
            // call returns at once, the queue stays full and the new entry is dropped.
            DlgDeferredRun();
            if (c.deferredCount == c.deferredCapacity) {
                return;
            }
        } else {
            c.deferred = static_cast<uint8_t*>(grown);
            c.deferredCapacity = static_cast<uint16_t>(capacity);
        }
    }
    uint8_t* e = c.deferred + c.deferredCount * 6;
    MemWr16(e, static_cast<uint16_t>(object));
    MemWr16(e + 2, static_cast<uint16_t>(object >> 16));
    MemWr16(e + 4, operation);
    ++c.deferredCount;
}

void DlgDeferredAppendAndContinue(uint32_t object, uint16_t operation) {
    DlgDeferredAppend(object, operation);
    DlgRequestContinue();
}

void DlgDeferredRun() {
    DlgContext& c = DlgCtx();
    // An operation may lead back here. The outer loop rereads deferredCount, so it also picks up
    // entries appended meanwhile, in order.
    if (c.deferredNesting != 0) {
        return;
    }
    ++c.deferredNesting;
    while (c.deferredIndex < c.deferredCount) {
        const uint8_t* e = c.deferred + c.deferredIndex * 6;
        // The entry is copied out and the index advanced before the operation runs, because the
        // operation may append and so move the block.
        uint32_t object = MemRd32(e);
        uint16_t op = MemRd16(e + 4);
        ++c.deferredIndex;
        switch (op) {
            case kDeferDestroy:
                DlgWindowRecordDestroy(DlgRecordFromTag(object));
                break;
            case kDeferActivate:
                DlgWindowActivateNow(DlgRecordFromTag(object));
                break;
            case kDeferKindSwitch: {
                // The old kind is looked up when the entry runs, not when it was queued. Mode -1,
                // or one outside 0 to 4, gives no old kind.
                int16_t m = c.mode;
                DlgKindSwitch(m >= 0 && m < 5 ? c.modeKinds[m] : nullptr, DlgKindFromTag(object));
                break;
            }
            case kDeferRecord3820:
                // The recorder is not wired yet: the text block is only freed.
                MemFreeBlock(FarPtr(object));
                break;
            default:
                break;
        }
    }
    c.deferredCount = 0;
    c.deferredIndex = 0;
    --c.deferredNesting;
}

int DlgSysCommandFilter(DlgWindowRecord* record, UINT command) {
    const DlgHooks& h = DlgHooksGet();
    // A hook that is not installed counts as inactive.
    bool macro = h.macroActive != nullptr && h.macroActive() != 0;
    bool classic = h.classicMenuActive != nullptr && h.classicMenuActive() != 0;
    bool nesting = h.editLineNesting != nullptr && h.editLineNesting() != 0;
    if (DlgRt().dialogOpen == 0 && (!nesting || command != SC_CLOSE) && DlgInputFilterMode() != 32) {
        // The cases compare the whole value, so the caller must already have masked off the low
        // four bits that Windows uses itself in WM_SYSCOMMAND.
        switch (command) {
            case SC_SIZE: case SC_MOVE: case SC_NEXTWINDOW: case SC_PREVWINDOW:
                return nesting ? 1 : 0;
            case SC_MINIMIZE: case SC_MAXIMIZE: case SC_RESTORE:
                return 0;
            case SC_CLOSE: {
                if (classic || DlgRt().menuCommandGuard != 0 || macro) {
                    return 1;
                }
                DlgKeysDrain();
                int32_t r = record == nullptr ? DlgMethodCall(DlgCtx().currentWorksheet, 21, 0, 0)
                                              : DlgMethodCall(record, 22, 0, 0);
                // A non-zero answer raises the guard, and further close commands then return 1
                // without calling the method until the guard is cleared.
                DlgRt().menuCommandGuard = static_cast<uint16_t>(r);
                return r != 0 ? 1 : 0;
            }
            default:
                if (classic || DlgRt().menuCommandGuard != 0 || (macro && command != SC_TASKLIST)) {
                    return 1;
                }
                return 0;
        }
    }
    if (command == SC_CLOSE && DlgRt().dialogOpen != 0) {
        DlgRt().menuCommandGuard = 1;
    }
    return 1;
}

int16_t DlgCallWndProc(DlgFar object, WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       uint16_t flag, LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_NCHITTEST: {
            LRESULT hit = previous != nullptr ? CallWindowProc(previous, window, message, wParam, lParam) : HTCLIENT;
            *result = DlgInputFilterHit(static_cast<int32_t>(hit), window, message, wParam, lParam);
            return 0;
        }
        case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_SYSCHAR: {
            uint32_t key = DlgKeyMsgTranslate(message, wParam, lParam);
            const DlgHooks& h = DlgHooksGet();
            bool macro = h.macroActive != nullptr && h.macroActive() != 0;
            DlgWindowRecord* w = DlgCtx().current;
            // Keys step the dialog logic only if this object is where the current window's program
            // counter stands. Otherwise a translated key just requests a continue.
            if (!macro && key != 0 && flag == 0 && w != nullptr && w->kind != nullptr && w->kind->counter == object) {
                // Stepping ends when the object answers non-zero or the counter moves on. The
                // limit stops an object that does neither from looping for ever.
                for (int guard = 0; guard < 10000; ++guard) {
                    int16_t r = DlgSend(object, w->window, kDlgMsgStep, 0, 0, object);
                    if (DlgTriggerQueueCount() != 0) {
                        DlgTriggerQueueRun();
                    }
                    if (r != 0 || w->kind->counter != object) {
                        break;
                    }
                }
            } else if (key != 0) {
                DlgRequestContinue();
            }
            return 0;
        }
        default:
            *result = previous != nullptr ? CallWindowProc(previous, window, message, wParam, lParam) : 0;
            return 0;
    }
}
