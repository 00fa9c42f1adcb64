// The call gate: every call into an add-in passes here, so that the host
// knows which add-in runs (the current record) and how deeply calls are
// nested. Add-ins run on the caller's native stack: the saved stack words
// of the record are kept as fields, nothing switches to them.
//
// Raising an error cannot unwind an add-in's native frames here, so a
// raise marks the gate call in progress: the add-in returns at once, and
// the gate answers the raised code instead of what the routine returned.
// An add-in that ends itself is unloaded the same way, once its routine has
// returned to the gate (its code must not go while it still runs).
#include <cstdlib>
#include <cstring>

#include "core/addin/host.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "platform/kernel/memory.h"

namespace {

struct GateLevel {
    AddinFar record = 0;
    bool raised = false;
    uint16_t code = 0;
    bool endSelf = false;
};

struct GateState {
    AddinFar current = 0;
    int depth = 0;
    GateLevel levels[kAddinMaxNesting + 1];
    char errorText[256] = {};
};

GateState& G() {
    static GateState g;
    return g;
}

}  // namespace

void GateReset() { G() = GateState{}; }

int GateDepth() { return G().depth; }

bool GateRunning(uint16_t id) {
    const GateState& g = G();
    for (int level = 1; level <= g.depth; ++level) {
        if (RecordId(g.levels[level].record) == id) return true;
    }
    return false;
}

uint32_t AddinCallGate(AddinFar record, AddinRoutine routine, uint16_t bytes, const uint8_t* args) {
    GateState& g = G();
    uint8_t* r = RecordBytes(record);
    if (r == nullptr || routine == nullptr) return kErrAddinServiceBad;
    // The saved-stack array has 50 levels; a deeper call is refused.
    if (g.depth >= kAddinMaxNesting) return kErrAddinNesting;
    // A record that was never registered is not called while idle.
    if (AbiGetU16(r + kAddinRecMarker) == 0 && static_cast<int16_t>(AbiGetU16(r + kAddinRecRegistered)) != -1) return 0;
    AddinFar previous = g.current;
    ++g.depth;
    g.levels[g.depth] = GateLevel{record, false, 0, false};
    g.current = record;
    uint32_t result = routine(bytes > 0 ? args : nullptr, bytes);
    GateLevel level = g.levels[g.depth];
    --g.depth;
    g.current = previous;
    if (level.raised) result = level.code;
    if (level.endSelf) {
        uint16_t id = RecordId(record);
        AddinUnloadDriver(id, true);
        AddinDropById(id);
        result = 0;
    }
    return result;
}

void HostRaiseError(uint16_t code) {
    GateState& g = G();
    if (g.depth == 0) return;
    GateLevel& level = g.levels[g.depth];
    if (!level.raised) {
        level.raised = true;
        level.code = code;
    }
}

uint16_t HostYield() {
    GateState& g = G();
    // Not while the add-in is being started, ended or notified.
    if (g.current != 0 && RecordMarker(g.current) != 0) return 1;
    AppYield(1, 0);
    return 0;
}

uint16_t AddinEndSelf() {
    GateState& g = G();
    if (g.depth != 1) return static_cast<uint16_t>(g.depth > 0 ? g.depth - 1 : 0);
    g.levels[1].endSelf = true;
    return 0;
}

uint16_t AddinCallDepth() { return static_cast<uint16_t>(G().depth - 1); }

// Host code asking outside any call gets the add-in called last at this
// level (none at the base); the depth is left alone, so that the next gate
// call still counts from where it is.
AddinFar AddinCurrentRecord() { return G().current; }

// The frame holds the saved current record (far, 4 bytes).
void AddinFramePush(AddinFar frame, AddinFar record) {
    GateState& g = G();
    if (g.depth >= kAddinMaxNesting) return;
    if (auto* f = static_cast<uint8_t*>(FarPtr(frame))) AbiPutU32(f, g.current);
    g.current = record;
    ++g.depth;
    g.levels[g.depth] = GateLevel{record, false, 0, false};
}

void AddinFramePop(AddinFar frame, uint16_t) {
    GateState& g = G();
    if (const auto* f = static_cast<const uint8_t*>(FarPtr(frame))) {
        AddinFar saved = AbiGetU32(f);
        if (saved != 0) g.current = saved;
    }
    if (g.depth > 0) --g.depth;
}

uint16_t AddinSetErrorText(AddinFar text) {
    GateState& g = G();
    const char* t = static_cast<const char*>(FarPtr(text));
    std::strncpy(g.errorText, t != nullptr ? t : "", sizeof g.errorText - 1);
    return 3;
}

const char* AddinErrorText() { return G().errorText; }

// The error layer owns the current text (it frees it when replaced).
ErrCode AddinErrorSetCurrent(const char* text) {
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) return kErrMemFull;
    std::memcpy(copy, text, n + 1);
    ErrSetCurrent(-2, copy);
    return static_cast<ErrCode>(-2);
}
