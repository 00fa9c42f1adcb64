// The add-in client library: loads client add-ins (shared objects of ours
// exporting the LCIADDIN table), starts them, and forwards the host's
// calls of their runs, @functions and commands to them.
#include <cstring>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/outside/QZWLCI/lci_api.h"

namespace {

// A slot of the client list. A null table marks it free, and that is the test used throughout.
struct Client {
    HINSTANCE library = 0;
    const LciAddinTable* table = nullptr;
    bool pending = false;
};

struct State {
    uint32_t hostBlock = 0;
    // Set by Init and cleared by End; Load refuses to work without it.
    bool ready = false;
    // The position in this list is the index the host holds, so Remove empties a slot and does not
    // erase it.
    std::vector<Client> clients;
};
State g_state;

constexpr uint32_t kNotAddin = 9735;
constexpr uint32_t kNotActive = 9737;

// Gives null for an index out of range or a free slot. The pointer goes into the vector, so it
// must not be kept across a Load, which may move the elements.
Client* Find(uint32_t index) {
    if (index >= g_state.clients.size() || g_state.clients[index].table == nullptr) return nullptr;
    return &g_state.clients[index];
}

uint32_t Init(const uint32_t* a, uint16_t n) {
    if (n < 1 || FarPtr(a[0]) == nullptr) return kNotActive;
    g_state.hostBlock = a[0];
    g_state.ready = true;
    return 0;
}

// Loads the library and hands out its index, but does not start the add-in; that is the separate
// operation Start.
uint32_t Load(const uint32_t* a, uint16_t n) {
    if (!g_state.ready || n < 5) return kNotActive;
    const char* path = static_cast<const char*>(FarPtr(a[0]));
    auto* out = static_cast<uint8_t*>(FarPtr(a[4]));
    if (path == nullptr || out == nullptr) return kNotAddin;
    HINSTANCE lib = LoadLibrary(path);
    // LoadLibrary reports failure by a value below 32, not only by 0.
    if (lib < 32) return kNotAddin;
    auto fn = reinterpret_cast<LciAddinTableFn>(GetProcAddress(lib, "LCIADDIN"));
    const LciAddinTable* table = fn != nullptr ? fn() : nullptr;
    if (table == nullptr) {
        // A library without a usable table gets no slot, so nothing later would release it.
        FreeLibrary(lib);
        return kNotAddin;
    }
    // The lowest free slot is taken: with 0, 1 and 2 loaded and 1 removed, the next add-in gets 1,
    // and 0 and 2 keep their indexes.
    size_t index = 0;
    while (index < g_state.clients.size() && g_state.clients[index].table != nullptr) ++index;
    if (index == g_state.clients.size()) g_state.clients.emplace_back();
    g_state.clients[index] = Client{lib, table, false};
    out[0] = static_cast<uint8_t>(index);
    out[1] = static_cast<uint8_t>(index >> 8);
    return 0;
}

uint32_t Start(const uint32_t* a, uint16_t n) {
    Client* c = n >= 2 ? Find(a[1]) : nullptr;
    if (c == nullptr) return kNotActive;
    // An add-in without a start routine counts as started; a missing run, function or command
    // routine is an error instead.
    return c->table->start != nullptr ? c->table->start(a[0], static_cast<uint16_t>(a[1])) : 0;
}

uint32_t RunWith(const uint32_t* a, uint16_t n, uint16_t how) {
    Client* c = n >= 1 ? Find(a[0]) : nullptr;
    if (c == nullptr || c->table->run == nullptr) return kNotActive;
    uint32_t r = c->table->run(how);
    // The answer 2 means the run is unfinished, and each run or continue sets the flag anew.
    c->pending = r == 2;
    return r;
}

uint32_t Run(const uint32_t* a, uint16_t n) { return RunWith(a, n, 4); }
uint32_t Continue(const uint32_t* a, uint16_t n) { return RunWith(a, n, 5); }

uint32_t Function(const uint32_t* a, uint16_t n) {
    Client* c = n >= 3 ? Find(a[2]) : nullptr;
    if (c == nullptr || c->table->function == nullptr) return kNotActive;
    return c->table->function(static_cast<uint16_t>(a[0]), static_cast<uint16_t>(a[1]));
}

uint32_t Command(const uint32_t* a, uint16_t n) {
    Client* c = n >= 3 ? Find(a[2]) : nullptr;
    if (c == nullptr || c->table->command == nullptr) return kNotActive;
    return c->table->command(static_cast<uint16_t>(a[0]), static_cast<uint16_t>(a[1]));
}

uint32_t Nothing(const uint32_t*, uint16_t) { return 0; }

// Operations 9, 10 and 11 (parameter block, host block): the operations
// here finish at once, so the library calls the caller's routine through
// the pair of the context the host took, then ends the operation.
uint32_t StartOperation(const uint32_t* a, uint16_t n) {
    // The arguments are read only when both were passed; otherwise the pointers stay null and the
    // check below refuses.
    const auto* params = n >= 2 ? static_cast<const uint8_t*>(FarPtr(a[0])) : nullptr;
    const auto* block = n >= 2 ? static_cast<const uint8_t*>(FarPtr(a[1])) : nullptr;
    if (params == nullptr || block == nullptr) return kNotActive;
    uint16_t k = static_cast<uint16_t>(params[kLciParamContext] | (params[kLciParamContext + 1] << 8));
    if (k >= kLciCallbackPairs) return kNotActive;
    uint32_t argument = 0;
    for (int i = 0; i < 4; ++i) argument |= static_cast<uint32_t>(params[kLciParamArgument + i]) << (8 * i);
    // For context 2 the pair is at 416 + 32 = 448: the ending routine at 448, the calling one at
    // 456.
    const uint8_t* pair = block + kLciBlockCallbacks + 16 * k;
    auto end = reinterpret_cast<LciHostCallback>(LciGetEntry(pair));
    auto call = reinterpret_cast<LciHostCallback>(LciGetEntry(pair + 8));
    // Both are checked before either is called, so an operation is never left half done.
    if (end == nullptr || call == nullptr) return kNotActive;
    // This must come before end, which frees the context holding the routine to be called.
    call(argument);
    end(0);
    return 0;
}

void Drop(Client& c) {
    if (c.table == nullptr) return;
    // The add-in's end routine and its table lie in the library, so the call must come before
    // FreeLibrary. A free slot returned earlier, which lets End drop every slot.
    if (c.table->end != nullptr) c.table->end();
    FreeLibrary(c.library);
    c = Client{};
}

uint32_t Remove(const uint32_t* a, uint16_t n) {
    Client* c = n >= 1 ? Find(a[0]) : nullptr;
    if (c == nullptr) return kNotActive;
    Drop(*c);
    return 0;
}

uint32_t End(const uint32_t*, uint16_t) {
    for (Client& c : g_state.clients) Drop(c);
    // Ready is cleared too, so Init is needed again before the next Load.
    g_state = State{};
    return 0;
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "LCIINIT", Init)
KRN_EXPORT(3, "LCILOAD", Load)
KRN_EXPORT(4, "LCIRUN", Run)
KRN_EXPORT(5, "LCICONTINUE", Continue)
KRN_EXPORT(6, "LCIFUNCTION", Function)
KRN_EXPORT(7, "LCICOMMAND", Command)
KRN_EXPORT(8, "LCIIDLE", Nothing)
KRN_EXPORT(9, "LCISTART9", StartOperation)
KRN_EXPORT(10, "LCISTART10", StartOperation)
KRN_EXPORT(11, "LCISTART11", StartOperation)
KRN_EXPORT(13, "LCISTART", Start)
KRN_EXPORT(14, "LCIREMOVE", Remove)
KRN_EXPORT(15, "LCIREFRESH", Nothing)
KRN_EXPORT(16, "LCIEND", End)
KRN_EXPORTS_END
