// The add-in side of the host services: the vector kept at start-up, the
// dispatcher every call goes through, and raising an error to the host.
// All of the translator's calls use the switched dispatcher (slot +60):
// whatever stack the add-in runs on, the handler runs on the host's.
#include <cstring>

#include "platform/kernel/memory.h"
#include "translator/xlator.h"

namespace xl {

namespace {

struct HostBinding {
    HostServiceVector* vector = nullptr;
    HGLOBAL data = 0;
    AddinFar dataFar = 0;
};

HostBinding& B() {
    static HostBinding b;
    return b;
}

}  // namespace

void HostVectorBind(AddinFar vector) { B().vector = static_cast<HostServiceVector*>(FarPtr(vector)); }

bool HostBound() { return B().vector != nullptr; }

uint32_t Host(uint16_t service, std::initializer_list<uint16_t> words) {
    HostServiceVector* v = B().vector;
    if (v == nullptr) return 0;
    auto dispatch = reinterpret_cast<HostDispatchFn>(v->slots[kSlotDispatchSwitched]);
    return dispatch(service, static_cast<uint16_t>(words.size()), words.size() > 0 ? words.begin() : nullptr);
}

void HostRaise(Err code) {
    HostServiceVector* v = B().vector;
    if (v == nullptr) return;
    reinterpret_cast<HostRaiseErrorFn>(v->slots[kSlotRaiseError])(code);
}

uint16_t HostSetErrorText(AddinFar text) {
    HostServiceVector* v = B().vector;
    if (v == nullptr) return 3;
    return reinterpret_cast<HostSetErrorTextFn>(v->slots[kSlotSetErrorText])(text);
}

AddinFar DataFar() {
    HostBinding& b = B();
    if (b.data == 0) {
        b.data = GlobalAlloc(GHND, kDataBytes);
        if (b.data != 0) b.dataFar = GlobalLockFar(b.data);
    }
    return b.dataFar;
}

uint8_t* DataBytes() { return static_cast<uint8_t*>(FarPtr(DataFar())); }

}  // namespace xl
