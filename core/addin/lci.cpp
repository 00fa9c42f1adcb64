// The host's side of the add-in client library: loaded once, from the
// program directory, the first time a client add-in is needed, and handed
// the host block it reads the host's vector and texts from.
#include <cstring>

#include "core/addin/host.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/outside/QZWLCI/lci_api.h"

namespace {

constexpr int kOrdinals = 16;
constexpr int kBlockVersionText = 760;
constexpr int kBlockInterface = 732;
constexpr int kBlockCommandLevel = 358;
constexpr const char* kVersionText = "5.01.00";

struct LciState {
    HINSTANCE library = 0;
    LciOperation ops[kOrdinals + 1] = {};
    HGLOBAL block = 0;
    AddinFar blockFar = 0;
    bool ready = false;
    int pending = -1;   // the client add-in whose run is not finished
    int calling = -1;   // the client add-in the library runs now
};

LciState& L() {
    static LciState l;
    return l;
}

void Unload() {
    LciState& l = L();
    if (l.library >= 32) FreeLibrary(l.library);
    if (l.block != 0) {
        GlobalUnlock(l.block);
        GlobalFree(l.block);
    }
    l = LciState{};
}

bool BuildBlock() {
    LciState& l = L();
    l.block = GlobalAlloc(GHND, kLciBlockSize);
    if (l.block == 0) return false;
    l.blockFar = GlobalLockFar(l.block);
    auto* b = static_cast<uint8_t*>(FarPtr(l.blockFar));
    AbiPutU16(b + kBlockCommandLevel, 0xFFFF);
    AbiPutU32(b + kLciBlockVector, HostVectorFar());
    std::memcpy(b + kBlockVersionText, kVersionText, std::strlen(kVersionText) + 1);
    AbiPutU32(b + kLciBlockVersion, l.blockFar + kBlockVersionText);
    AbiPutU32(b + kBlockInterface, 0x00040044);
    LciBlockEntries(b);
    return true;
}

// 465: a client add-in's name: its index, name far, argument count, kind
// (ignored: always the client library's), flags (2 words), routine word.
uint32_t SvcRegisterClient(const uint16_t* w) {
    const char* name = static_cast<const char*>(FarPtr(AbiFarFromWords(w + 1)));
    if (name == nullptr) return 0;
    AddinNameEntry e;
    e.kind = kNameClient;
    e.clientIndex = w[0];
    e.args = static_cast<uint8_t>(w[3]);
    e.maxArgs = static_cast<uint8_t>(w[3] >> 8);
    e.flags = static_cast<uint32_t>(w[5]) | (static_cast<uint32_t>(w[6]) << 16);
    e.clientRoutine = w[7];
    return static_cast<uint32_t>(AddinRegisterName(name, (e.flags & kNameCommandFlag) == 0, e));
}

}  // namespace

ErrCode LciLoad() {
    LciState& l = L();
    if (l.ready) return 0;
    std::string path = std::string(KrnProgramDir()) + "/QZWLCI.DLL";
    l.library = LoadLibrary(path.c_str());
    if (l.library < 32) {
        l.library = 0;
        return kErrAddinClientMissing;
    }
    for (int n = 1; n <= kOrdinals; ++n) {
        l.ops[n] = reinterpret_cast<LciOperation>(GetProcAddress(l.library, MAKEINTRESOURCE(n)));
    }
    uint32_t init[1] = {0};
    if (l.ops[1] == nullptr || !BuildBlock() || (init[0] = l.blockFar, l.ops[1](init, 1)) != 0) {
        Unload();
        return kErrAddinClientMissing;
    }
    HostServiceInstall(465, SvcRegisterClient, 8);
    l.ready = true;
    CallbacksIdleUpdate();
    return 0;
}

bool LciReady() { return L().ready; }

AddinFar LciHostBlock() { return L().blockFar; }

uint32_t LciCall(int ordinal, const uint32_t* args, int count) {
    LciState& l = L();
    if (!l.ready || ordinal < 1 || ordinal > kOrdinals || l.ops[ordinal] == nullptr) return kErrAddinClientMissing;
    // While the library runs one client add-in, that one owns the routines
    // it registers (they go when it is removed).
    int index = -1;
    if ((ordinal == 4 || ordinal == 5) && count >= 1) index = static_cast<int>(args[0]);
    if ((ordinal == 6 || ordinal == 7) && count >= 3) index = static_cast<int>(args[2]);
    if (ordinal == 13 && count >= 2) index = static_cast<int>(args[1]);
    int outer = l.calling;
    if (index >= 0) l.calling = index;
    uint32_t r = l.ops[ordinal](args, static_cast<uint16_t>(count));
    l.calling = outer;
    return r;
}

int LciCallingClient() { return L().calling; }

void LciEnd() {
    LciState& l = L();
    bool was = l.ready;
    if (l.ready && l.ops[16] != nullptr) {
        uint32_t args[1] = {l.blockFar};
        l.ops[16](args, 1);
    }
    Unload();
    if (was) CallbacksIdleUpdate();
}

void LciRunPending(int index) { L().pending = index; }

int LciPendingRun() { return L().pending; }

// A run left pending is continued until it finishes. Loads and unloads of
// client add-ins finish before their calls return here, so a pending run is
// all a completion can find left to do.
void LciCompletionStep() {
    LciState& l = L();
    if (!l.ready || l.pending < 0) return;
    uint32_t args[2] = {static_cast<uint32_t>(l.pending), l.blockFar};
    if (LciCall(5, args, 2) != 2) l.pending = -1;
}

void LciIdle(uint16_t commandContext) {
    if (!L().ready) return;
    uint32_t args[2] = {commandContext, L().blockFar};
    LciCall(8, args, 2);
    LciCompletionStep();
}
