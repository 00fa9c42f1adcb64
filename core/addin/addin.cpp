// The add-in host and the add-ins started with the program.
#include "core/addin/addin.h"

namespace {

struct AddinGlobals {
    HostAppRecord record{};
    HostServiceVector vector{};
    bool ready = false;
    int started = 0;
};

AddinGlobals& G() {
    static AddinGlobals g;
    return g;
}

}  // namespace

ErrCode AddinHostSetUp() {
    AddinGlobals& g = G();
    g.vector = HostServiceVector{};
    g.record = HostAppRecord{};
    g.vector.slots[0] = &g.record;
    g.record.vector = &g.vector;
    g.ready = true;
    return kErrOk;
}

bool AddinHostReady() { return G().ready; }

const HostAppRecord* AddinHostRecord() { return G().ready ? &G().record : nullptr; }

const HostServiceVector* AddinHostVector() { return G().ready ? &G().vector : nullptr; }

ErrCode AddinStartMarked(const char** failedName) {
    if (failedName != nullptr) {
        *failedName = nullptr;
    }
    // No add-in is marked for start until the add-in manager marks them.
    G().started = 0;
    return kErrOk;
}

int AddinStartedCount() { return G().started; }

void AddinsEnd() { G().started = 0; }

void AddinReset() { G() = AddinGlobals{}; }
