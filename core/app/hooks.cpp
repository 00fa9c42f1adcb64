/*
 * Routes before and after notifications to two listeners and folds their answers into one result
 * code. EventNotify and EventNotifyPost test the event's bits, then CallListener tries the
 * program's listener ahead of the add-ins' one, and EventCombine decides which code survives. The
 * listeners and their bit tables are global state. A listener has to be set before its bits,
 * because the bit setters answer 0 and store nothing without one.
 */
#include "core/app/hooks.h"

namespace {

struct HookState {
    EventHookProc proc = nullptr;
    EventHookProc program = nullptr;
    uint16_t aux[kEventAuxWords] = {};
};

HookState g_hooks;
// Two bits per event: bit 2 * (e mod 8) + 1 of word e / 8 is the before bit,
// bit 2 * (e mod 8) the after bit.
uint16_t EventHookBits[kEventWords] = {};
// The same bits for the program's own listener.
uint16_t ProgramBits[kEventWords] = {};

inline uint16_t Shift(uint16_t e) { return static_cast<uint16_t>(2 * (e % 8)); }

// The range test comes first and short-circuits, so an event of 792 or more reads as off instead
// of indexing past the table. Event 9 uses word 1 with shift 2: its before bit is bit 3, its after
// bit is bit 2.
bool PhaseBit(const uint16_t* bits, uint16_t e, uint16_t phase) {
    return e < kEventCount && (bits[e / 8] >> (Shift(e) + (phase == 0 ? 1 : 0))) & 1;
}

uint16_t Call(EventHookProc proc, uint16_t e, uint16_t phase, uint16_t result, const void* args) {
    EventRecord record{e, phase, result, 0, 0};
    EventHookCall call{&record, args};
    uint16_t answer = proc(&call);
    record.answer = answer;
    return answer;
}

uint16_t CallListener(uint16_t e, uint16_t phase, uint16_t result, const void* args) {
    if (g_hooks.program != nullptr && PhaseBit(ProgramBits, e, phase)) {
        uint16_t answer = Call(g_hooks.program, e, phase, result, args);
        // A nonzero before answer settles the matter, so the add-ins' listener does not get the
        // before call.
        if (phase == 0 && answer != 0) {
            return answer;
        }
        if (phase != 0) {
            result = EventCombine(answer, result, 1);
        }
        if (g_hooks.proc == nullptr || !PhaseBit(EventHookBits, e, phase)) {
            return phase == 0 ? answer : result;
        }
    }
    if (g_hooks.proc == nullptr || !PhaseBit(EventHookBits, e, phase)) {
        return phase == 0 ? 0 : result;
    }
    uint16_t answer = Call(g_hooks.proc, e, phase, result, args);
    return phase == 0 ? answer : EventCombine(answer, result, 1);
}

bool AnyBitSet() {
    for (uint16_t w : EventHookBits) {
        if (w != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool EventBeforeBit(uint16_t e) { return PhaseBit(EventHookBits, e, 0) || PhaseBit(ProgramBits, e, 0); }

bool EventAfterBit(uint16_t e) { return PhaseBit(EventHookBits, e, 1) || PhaseBit(ProgramBits, e, 1); }

// An after listener can turn success into an error but cannot hide an earlier error: incoming 5
// with answer 0 stays 5. A memory-full answer outranks both. An after answer of 1 over an incoming
// 0 counts as success and gives 0.
uint16_t EventCombine(uint16_t answer, uint16_t incoming, uint16_t phase) {
    if (answer == kErrMemFull) {
        return kErrMemFull;
    }
    if (incoming != 0) {
        return incoming;
    }
    if (phase == 1 && answer == 1) {
        return 0;
    }
    return answer;
}

uint16_t EventNotify(uint16_t e, const void* args) {
    if (!EventBeforeBit(e)) {
        return 0;
    }
    uint16_t answer = EventCombine(CallListener(e, 0, 0, args), 0, 0);
    // The caller returns on a nonzero answer and skips EventNotifyPost, so the after phase is
    // raised here to keep the two notifications paired.
    if (answer != 0 && EventAfterBit(e)) {
        return EventCombine(CallListener(e, 1, answer, args), answer, 1);
    }
    return answer;
}

uint16_t EventNotifyPost(uint16_t e, uint16_t result, const void* args) {
    if (!EventAfterBit(e)) {
        return result;
    }
    return EventCombine(CallListener(e, 1, result, args), result, 1);
}

EventHookProc EventHookSet(EventHookProc proc) {
    EventHookProc previous = g_hooks.proc;
    // Only removal clears the bits; a listener that replaces another inherits them.
    if (proc == nullptr) {
        for (uint16_t& w : EventHookBits) {
            w = 0;
        }
    }
    g_hooks.proc = proc;
    return previous;
}

EventHookProc EventHookGet() { return g_hooks.proc; }

uint16_t EventBitsSetWord(uint16_t w, uint16_t bits) {
    if (g_hooks.proc == nullptr || w >= kEventWords) {
        return 0;
    }
    EventHookBits[w] = bits;
    // Clearing the last bit also unregisters the listener, so EventHookSet is needed again before
    // more bits can be set.
    if (!AnyBitSet()) {
        g_hooks.proc = nullptr;
        return 0;
    }
    return 1;
}

uint16_t EventBitsOn(uint16_t e, uint16_t bits) {
    if (e >= kEventCount) {
        return 0;
    }
    uint16_t word = static_cast<uint16_t>(EventHookBits[e / 8] | ((bits & 3) << Shift(e)));
    return EventBitsSetWord(e / 8, word);
}

uint16_t EventBitsOff(uint16_t e, uint16_t bits) {
    if (e >= kEventCount) {
        return 0;
    }
    uint16_t word = static_cast<uint16_t>(EventHookBits[e / 8] & ~((bits & 3) << Shift(e)));
    return EventBitsSetWord(e / 8, word);
}

uint16_t EventBitsWord(uint16_t w) { return w < kEventWords ? EventHookBits[w] : 0; }

uint16_t EventAuxWord(uint16_t w) { return w < kEventAuxWords ? g_hooks.aux[w] : 0; }

void EventAuxWordSet(uint16_t w, uint16_t value) {
    if (w < kEventAuxWords) {
        g_hooks.aux[w] = value;
    }
}

void EventIdleTask() { EventNotify(kEventIdle); }

void EventHooksReset() {
    g_hooks.proc = nullptr;
    g_hooks.program = nullptr;
    for (uint16_t& w : EventHookBits) {
        w = 0;
    }
    for (uint16_t& w : ProgramBits) {
        w = 0;
    }
}

// Unlike the add-ins' listener, this one stays registered while it has no bits set.
void EventProgramHookSet(EventHookProc proc) {
    g_hooks.program = proc;
    if (proc == nullptr) {
        for (uint16_t& w : ProgramBits) {
            w = 0;
        }
    }
}

uint16_t EventProgramBitsOn(uint16_t e, uint16_t bits) {
    if (e >= kEventCount || g_hooks.program == nullptr) {
        return 0;
    }
    ProgramBits[e / 8] = static_cast<uint16_t>(ProgramBits[e / 8] | ((bits & 3) << Shift(e)));
    return 1;
}
