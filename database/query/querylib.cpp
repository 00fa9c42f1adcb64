// Loading and calling the query library.
#include "database/query/querylib.h"

#include <string>

#include "core/addin/host.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"

namespace {

// Binds a DLL from the program directory by ordinal and passes calls on to it. One static record
// holds the module handle, the operation table and the ready flag; ready is set only after the
// start operation returns 0. QueryLibCall loads on demand, so a failed load is tried again at the
// next call, and QueryLibEnd empties the record.
struct QueryLib {
    HINSTANCE library = 0;
    DqaOperation ops[kDqaOrdinals + 1] = {};
    bool ready = false;
};

QueryLib& L() {
    static QueryLib l;
    return l;
}

uint32_t Dispatch(uint16_t service, uint16_t count, const uint16_t* words) {
    return HostDispatch(service, count, words);
}

}  // namespace

ErrCode QueryLibLoad() {
    QueryLib& l = L();
    if (l.ready) return kErrOk;
    // Only the program's own copy: a library of that name elsewhere on the
    // search path is never taken.
    const std::string path = std::string(KrnProgramDir()) + "/QZWDQA.DLL";
    l.library = LoadLibrary(path.c_str());
    if (l.library < 32) {
        l.library = 0;
        return kErrDbNotSupported;
    }
    // Slot 0 stays null because ordinals start at 1; QueryLibCall answers a null slot with
    // kErrDbNotSupported.
    for (uint16_t n = 1; n <= kDqaOrdinals; ++n)
        l.ops[n] = reinterpret_cast<DqaOperation>(GetProcAddress(l.library, MAKEINTRESOURCE(n)));
    const auto entry = reinterpret_cast<uintptr_t>(&Dispatch);
    // The address of Dispatch goes over as two 32-bit words, low half first.
    const uint32_t args[2] = {static_cast<uint32_t>(entry), static_cast<uint32_t>(static_cast<uint64_t>(entry) >> 32)};
    if (l.ops[kDqaStart] == nullptr || l.ops[kDqaStart](args, 2) != 0) {
        QueryLibEnd();
        return kErrDbNotSupported;
    }
    l.ready = true;
    return kErrOk;
}

bool QueryLibReady() { return L().ready; }

uint16_t QueryLibCall(uint16_t ordinal, const uint32_t* args, uint16_t count) {
    if (QueryLibLoad() != kErrOk) return kErrDbNotSupported;
    QueryLib& l = L();
    if (ordinal < 1 || ordinal > kDqaOrdinals || l.ops[ordinal] == nullptr) return kErrDbNotSupported;
    return static_cast<uint16_t>(l.ops[ordinal](args, count));
}

ErrCode QueryLibStatus(uint16_t status) {
    return status == kDqaFieldPresent || status == kDqaOrderPending ? kErrOk : status;
}

void QueryLibEnd() {
    QueryLib& l = L();
    if (l.library >= 32) FreeLibrary(l.library);
    l = QueryLib{};
}
