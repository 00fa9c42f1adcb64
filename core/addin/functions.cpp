// Add-in @functions and macro commands: two name tables, and the ways of
// calling what they name. A direct routine works on the value stack itself
// through the host services; a client add-in's routine is called by the
// client library; a bridged routine gets its arguments converted by type
// letters, as its own compiled code expects them, and its result is pushed
// back as a value.
//
// Bridge letters (the first is the result's): A 16-bit logical, B 16-bit
// integer, C 32-bit integer, D 64-bit real, E zero-terminated string in the
// first buffer, F the string as it is, G counted string in the first
// buffer, H/I/J/K far pointers to a real, a 32-bit and a 16-bit integer and
// a logical, L a string in the third buffer the routine may change, M a
// counted string in the second buffer.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "platform/kernel/memory.h"

AddinHostHooks g_addinHooks;

namespace {

constexpr uint32_t kCallFailed = 0x10001;
constexpr int kStringBuffer = 255;
constexpr uint8_t kVariableArgs = 31;
const char* const kBridgeLetters = "ABCDEFGHIJKLM";

using NameTable = std::map<std::string, std::unique_ptr<AddinNameEntry>>;
struct NameTables {
    NameTable functions;
    NameTable commands;
};

NameTables& T() {
    static NameTables t;
    return t;
}

std::string NameKey(const char* name) {
    if (*name == '@') ++name;
    std::string key;
    for (; *name != '\0' && key.size() < static_cast<size_t>(kNameMax); ++name) {
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(*name)));
    }
    return key;
}

void DropN(int n) {
    if (g_addinHooks.valueDrop != nullptr && n > 0) g_addinHooks.valueDrop(n);
}

void PushErr() {
    if (g_addinHooks.pushErr != nullptr) g_addinHooks.pushErr();
}

// A logical from a number 0 or 1, or from the words of true and false.
bool TakeLogical(int depth, uint16_t* out) {
    int kind = g_addinHooks.valueKind(depth);
    if (kind == kAddinValueNumber) {
        long double v = g_addinHooks.valueNumber(depth);
        if (v != 0 && v != 1) return false;
        *out = v == 1 ? 1 : 0;
        return true;
    }
    if (kind != kAddinValueString) return false;
    const char* s = g_addinHooks.valueString(depth);
    if (s != nullptr && strcasecmp(s, "TRUE") == 0) {
        *out = 1;
        return true;
    }
    if (s != nullptr && strcasecmp(s, "FALSE") == 0) {
        *out = 0;
        return true;
    }
    return false;
}

// The bridge's work block: three string buffers, a slot per argument for
// values passed by address, the result buffer, and room for unconverted
// strings.
struct BridgeBlock {
    HGLOBAL memory = 0;
    AddinFar far = 0;
    uint8_t* bytes = nullptr;
    ~BridgeBlock() {
        if (memory != 0) {
            GlobalUnlock(memory);
            GlobalFree(memory);
        }
    }
};
constexpr uint32_t kBufFirst = 0;
constexpr uint32_t kBufSecond = 256;
constexpr uint32_t kBufThird = 512;
constexpr uint32_t kSlots = 768;                       // 31 slots of 8 bytes
constexpr uint32_t kResult = kSlots + 8 * kVariableArgs;
constexpr uint32_t kPlain = kResult + 8;               // 31 strings of 256 bytes
constexpr uint32_t kBridgeBytes = kPlain + 256 * kVariableArgs;

// Copies a string, cut to fit 255 bytes with its terminator, into the
// Windows character set unless the routine takes it as it is; counted
// strings keep their length in the first byte.
void PutString(uint8_t* to, const char* s, bool counted, bool convert) {
    char text[kStringBuffer] = {};
    if (convert) {
        TmbcsToHost(s, text, kStringBuffer);
    } else {
        std::strncpy(text, s, kStringBuffer - 1);
    }
    size_t n = std::strlen(text);
    if (counted) {
        to[0] = static_cast<uint8_t>(n);
        std::memcpy(to + 1, text, n + 1);
    } else {
        std::memcpy(to, text, n + 1);
    }
}

// A string the routine gave back, from the Windows character set.
void PushHostString(const char* s) {
    char text[4 * kStringBuffer] = {};
    TmbcsFromHost(s, text, sizeof text);
    g_addinHooks.pushString(text);
}

// A result that does not fit gives ERR (the arguments are gone already).
uint32_t ResultErr() {
    PushErr();
    return 0;
}

uint32_t Bridge(AddinNameEntry* e, int n) {
    const AddinHostHooks& h = g_addinHooks;
    if (h.valueKind == nullptr || h.pushNumber == nullptr || h.pushString == nullptr) return kCallFailed;
    if (e->types.empty() || static_cast<int>(e->types.size()) - 1 != n) return kCallFailed;
    BridgeBlock b;
    b.memory = GlobalAlloc(GHND, kBridgeBytes);
    if (b.memory == 0) return kCallFailed;
    b.far = GlobalLockFar(b.memory);
    b.bytes = static_cast<uint8_t*>(FarPtr(b.far));
    std::vector<uint8_t> args;
    auto put16 = [&args](uint16_t v) {
        args.push_back(static_cast<uint8_t>(v));
        args.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&put16](uint32_t v) { put16(static_cast<uint16_t>(v)); put16(static_cast<uint16_t>(v >> 16)); };
    char resultLetter = e->types[0];
    if (resultLetter == 'D') put32(b.far + kResult);
    for (int i = 1; i <= n; ++i) {
        char letter = e->types[static_cast<size_t>(i)];
        int depth = n - i;
        int kind = h.valueKind(depth);
        uint32_t slot = kSlots + 8u * static_cast<uint32_t>(i - 1);
        uint8_t* sp = b.bytes + slot;
        bool isNumber = kind == kAddinValueNumber;
        bool isString = kind == kAddinValueString;
        switch (letter) {
            case 'A':
            case 'K': {
                uint16_t v = 0;
                if (!TakeLogical(depth, &v)) return kCallFailed;
                if (letter == 'A') {
                    put16(v);
                } else {
                    AbiPutU16(sp, v);
                    put32(b.far + slot);
                }
                break;
            }
            case 'B':
            case 'J':
            case 'C':
            case 'I':
            case 'D':
            case 'H': {
                if (!isNumber) return kCallFailed;
                long double v = h.valueNumber(depth);
                if (letter == 'B') put16(static_cast<uint16_t>(static_cast<int16_t>(v)));
                if (letter == 'C') put32(static_cast<uint32_t>(static_cast<int32_t>(v)));
                if (letter == 'J') AbiPutU16(sp, static_cast<uint16_t>(static_cast<int16_t>(v)));
                if (letter == 'I') AbiPutU32(sp, static_cast<uint32_t>(static_cast<int32_t>(v)));
                double d = static_cast<double>(v);
                if (letter == 'D') {
                    uint64_t bits = 0;
                    std::memcpy(&bits, &d, sizeof d);
                    put32(static_cast<uint32_t>(bits));
                    put32(static_cast<uint32_t>(bits >> 32));
                }
                if (letter == 'H') std::memcpy(sp, &d, sizeof d);
                if (letter == 'J' || letter == 'I' || letter == 'H') put32(b.far + slot);
                break;
            }
            case 'E':
            case 'F':
            case 'G':
            case 'L':
            case 'M': {
                if (!isString) return kCallFailed;
                const char* s = h.valueString(depth);
                if (s == nullptr) s = "";
                uint32_t at = letter == 'M' ? kBufSecond
                              : letter == 'L' ? kBufThird
                              : letter == 'F' ? kPlain + 256u * static_cast<uint32_t>(i - 1)
                                              : kBufFirst;
                PutString(b.bytes + at, s, letter == 'G' || letter == 'M', letter != 'F');
                put32(b.far + at);
                break;
            }
            default:
                return kCallFailed;
        }
    }
    uint32_t r = e->routine(args.data(), static_cast<uint16_t>(args.size()));
    DropN(n);
    const void* p = FarPtr(r);
    switch (resultLetter) {
        case 'A':
            if ((r & 0xFFFF) > 1) return ResultErr();
            h.pushNumber(r & 1);
            break;
        case 'B': h.pushNumber(static_cast<int16_t>(r)); break;
        case 'C': h.pushNumber(static_cast<int32_t>(r)); break;
        case 'D':
        case 'H': {
            if (p == nullptr) return ResultErr();
            double d = 0;
            std::memcpy(&d, p, sizeof d);
            h.pushNumber(d);
            break;
        }
        case 'E':
        case 'F':
            if (p == nullptr) return ResultErr();
            PushHostString(static_cast<const char*>(p));
            break;
        case 'G': {
            if (p == nullptr) return ResultErr();
            const auto* c = static_cast<const uint8_t*>(p);
            std::string s(reinterpret_cast<const char*>(c + 1), c[0]);
            PushHostString(s.c_str());
            break;
        }
        case 'I':
        case 'J':
        case 'K': {
            if (p == nullptr) return ResultErr();
            const auto* c = static_cast<const uint8_t*>(p);
            long double v = resultLetter == 'I' ? static_cast<int32_t>(AbiGetU32(c)) : static_cast<int16_t>(AbiGetU16(c));
            if (resultLetter == 'K' && v != 0 && v != 1) return ResultErr();
            h.pushNumber(v);
            break;
        }
        case 'L':
            if (b.bytes[kBufThird] == 0) return ResultErr();
            PushHostString(reinterpret_cast<const char*>(b.bytes + kBufThird));
            break;
        default:
            return ResultErr();
    }
    return 0;
}

// Loads the add-in that owns an entry known before its add-in was loaded:
// 0 when the routine is there, else why not.
ErrCode EnsureRoutine(AddinNameEntry* e) {
    if (e->routine != nullptr || e->clientIndex >= 0) return 0;
    if (e->builtin == nullptr) return kErrCannotLoad;
    ErrCode rc = AddinLoad(e->builtin);
    if (rc > 2) return rc;
    return e->routine != nullptr || e->clientIndex >= 0 ? 0 : kErrCannotLoad;
}

}  // namespace

int AddinRegisterName(const char* name, bool function, const AddinNameEntry& entry) {
    if (name == nullptr) return 0;
    std::string key = NameKey(name);
    if (key.empty()) return 0;
    if (entry.kind == kNameBridge) {
        if (entry.types.empty() || entry.types.size() > kVariableArgs + 1u) return 0;
        for (char c : entry.types) {
            if (std::strchr(kBridgeLetters, c) == nullptr || c == '\0') return 0;
        }
    }
    auto& table = function ? T().functions : T().commands;
    std::unique_ptr<AddinNameEntry>& slot = table[key];
    if (slot == nullptr) {
        slot = std::make_unique<AddinNameEntry>();
    } else if (slot->routine != nullptr && slot->ownerId != entry.ownerId) {
        return 0;   // another add-in's name
    }
    AddinTableEntry* builtin = slot->builtin;
    *slot = entry;
    if (slot->builtin == nullptr) slot->builtin = builtin;
    slot->name = key;
    if (slot->kind == kNameBridge) slot->args = static_cast<uint8_t>(slot->types.size() - 1);
    if (slot->maxArgs == 0) slot->maxArgs = slot->args;
    return 1;
}

int AddinNameRemove(const char* name, bool function) {
    auto& table = function ? T().functions : T().commands;
    auto it = table.find(NameKey(name));
    if (it == table.end()) return 0;
    table.erase(it);
    return 1;
}

AddinNameEntry* AddinFunctionFind(const char* name) {
    auto it = T().functions.find(NameKey(name));
    return it != T().functions.end() ? it->second.get() : nullptr;
}

AddinNameEntry* AddinCommandFind(const char* name) {
    auto it = T().commands.find(NameKey(name));
    return it != T().commands.end() ? it->second.get() : nullptr;
}

std::vector<std::string> AddinNames(bool functions, bool commands) {
    std::vector<std::string> out;
    if (functions) {
        for (const auto& [k, v] : T().functions) out.push_back(k);
    }
    if (commands) {
        for (const auto& [k, v] : T().commands) out.push_back(k);
    }
    return out;
}

ErrCode AddinFunctionCall(AddinNameEntry* e, int n) {
    if (e == nullptr || n < e->args || n > (e->maxArgs == kVariableArgs ? kVariableArgs : std::max(e->args, e->maxArgs))) {
        return 1;
    }
    std::string name = e->name;
    if (EnsureRoutine(e) != 0) return 1;
    e = AddinFunctionFind(name.c_str());
    if (e == nullptr) return 1;
    uint32_t r = kCallFailed;
    switch (e->kind) {
        case kNameDirect: {
            AddinFar record = AddinFindRecord(e->ownerId);
            if (record == 0 || e->routine == nullptr) return 1;
            uint8_t args[2];
            AbiPutU16(args, static_cast<uint16_t>(n));
            int16_t saved = RecordMarker(record);
            RecordSetMarker(record, kMarkEntry);
            r = AddinCallGate(record, e->routine, sizeof args, args);
            if (AddinFindRecord(e->ownerId) != 0) RecordSetMarker(record, saved);
            break;
        }
        case kNameClient: {
            uint32_t args[4] = {e->clientRoutine, static_cast<uint32_t>(n), static_cast<uint32_t>(e->clientIndex),
                                LciHostBlock()};
            r = LciCall(6, args, 4);
            break;
        }
        case kNameBridge:
            if (e->routine == nullptr) return 1;
            r = Bridge(e, n);
            break;
        default:
            return 1;
    }
    return r == 0 ? 0 : 1;
}

void AddinFunctionRun(int n, AddinNameEntry* entry) {
    if (entry == nullptr || AddinFunctionCall(entry, n) != 0) {
        DropN(n);
        PushErr();
    }
}

bool AddinFunctionRunByName(const char* name, int n) {
    AddinNameEntry* e = AddinFunctionFind(name);
    if (e == nullptr) return false;
    AddinFunctionRun(n, e);
    return true;
}

namespace {
uint32_t g_commandFlags = 0;
}

uint32_t AddinCurrentCommandFlags() { return g_commandFlags; }

ErrCode AddinCommandRun(uint16_t argument, AddinNameEntry* e) {
    if (e == nullptr) return kErrCannotLoad;
    // Commands run one at a time, but one may run another: the outer's
    // flags come back when the inner ends.
    struct FlagsScope {
        uint32_t saved = g_commandFlags;
        ~FlagsScope() { g_commandFlags = saved; }
    } scope;
    g_commandFlags = e->flags;
    if (e->routine == nullptr && e->builtin != nullptr && e->builtin->state == kStateUnavailable) {
        e->builtin->state = kStateNotLoaded;
    }
    std::string name = e->name;
    ErrCode rc = EnsureRoutine(e);
    if (rc == 0 && (e = AddinCommandFind(name.c_str())) != nullptr) {
        rc = kErrCannotLoad;
        if (e->kind == kNameClient) {
            uint32_t args[4] = {e->clientRoutine, argument, static_cast<uint32_t>(e->clientIndex), LciHostBlock()};
            uint32_t r = LciCall(7, args, 4);
            rc = r <= 2 ? 0 : static_cast<ErrCode>(r);
        } else {
            AddinFar record = AddinFindRecord(e->ownerId);
            if (record != 0 && e->routine != nullptr) {
                uint8_t args[2];
                AbiPutU16(args, argument);
                int16_t saved = RecordMarker(record);
                RecordSetMarker(record, kMarkEntry);
                uint32_t r = AddinCallGate(record, e->routine, sizeof args, args);
                if (AddinFindRecord(e->ownerId) != 0) RecordSetMarker(record, saved);
                rc = r <= 2 ? 0 : (r == 3 ? AddinErrorSetCurrent(AddinErrorText()) : static_cast<ErrCode>(r));
            }
        }
    }
    if (g_addinHooks.statusShow != nullptr) g_addinHooks.statusShow(rc);
    return rc;
}

void AddinNamesDropOwner(uint16_t id, int clientIndex) {
    for (auto* table : {&T().functions, &T().commands}) {
        for (auto it = table->begin(); it != table->end();) {
            AddinNameEntry* e = it->second.get();
            bool owned = (id != 0 && e->ownerId == id) || (clientIndex >= 0 && e->clientIndex == clientIndex);
            if (owned && e->builtin != nullptr) {
                // A built-in add-in's name stays known: its next use loads it again.
                e->routine = nullptr;
                e->clientIndex = -1;
                e->ownerId = 0;
                ++it;
            } else if (owned) {
                it = table->erase(it);
            } else {
                ++it;
            }
        }
    }
}

uint16_t AddinRegisterFunction(AddinFar name, uint16_t args, AddinFar types, uint16_t kind, uint32_t flags,
                               AddinRoutine routine) {
    const char* n = static_cast<const char*>(FarPtr(name));
    AddinFar record = AddinCurrentRecord();
    if (n == nullptr || record == 0) return 0;
    AddinNameEntry e;
    e.routine = routine;
    e.ownerId = RecordId(record);
    e.args = static_cast<uint8_t>(args);
    e.maxArgs = static_cast<uint8_t>(args >> 8);
    const char* t = static_cast<const char*>(FarPtr(types));
    e.types = t != nullptr ? t : "";
    e.kind = kind;
    e.flags = flags;
    return static_cast<uint16_t>(AddinRegisterName(n, (flags & kNameCommandFlag) == 0, e));
}

void FunctionsReset() {
    for (auto* table : {&T().functions, &T().commands}) {
        table->clear();
    }
}

// The names the add-ins that come with the program bring, known before any
// of them is loaded: using one loads that add-in alone, which then enters
// its routine under the same name.
void AddinInstallBuiltins() {
    struct Install {
        const char* display;
        bool function;
        ResTextId first;
        ResTextId last;
    };
    static const Install kInstalls[] = {
        {"Solver", true, 0x3000, 0x3001},
        {"Range Routing", false, 3948, 3949},
        {"Maps", false, 3950, 3951},
        {"Version Tracker", true, 5614, 5614},
        {"Version Tracker", true, 5616, 5620},
        {"Version Tracker", false, 3904, 3918},
    };
    for (const Install& in : kInstalls) {
        AddinTableEntry* owner = AddinBuiltinByName(in.display);
        for (ResTextId id = in.first; owner != nullptr && id <= in.last; ++id) {
            const char* name = ResTextById(id);
            if (*name == '\0') continue;
            AddinNameEntry e;
            e.builtin = owner;
            e.kind = kNameFunction;
            e.maxArgs = kVariableArgs;
            AddinRegisterName(name, in.function, e);
        }
    }
}
