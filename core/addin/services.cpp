// The host service table and its dispatcher. Each of the 1,209 service
// numbers names a host routine, a cell that holds one (filled at run time),
// or nothing. The dispatcher refuses what would have called through a bad
// entry: a number beyond the table, an entry without a handler, a word
// count other than the routine's, a call beyond the nesting limit. Its
// answer is then an error code instead of the handler's result, and the
// reason is kept for the host.
#include <cstring>

#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/app/config.h"
#include "platform/kernel/memory.h"

namespace {

struct ServiceEntry {
    HostHandler handler = nullptr;
    HostHandler* cell = nullptr;   // indirect: the handler lives here
    int words = kServiceAnyWords;
};

struct ServiceState {
    ServiceEntry table[kHostServiceCount];
    HostHandler catchAll = nullptr;
    ErrCode lastError = 0;
};

ServiceState& S() {
    static ServiceState s;
    return s;
}

const char* FarText(const uint16_t* w) { return static_cast<const char*>(FarPtr(AbiFarFromWords(w))); }

// ---- The host's own core services ------------------------------------------------

uint32_t SvcZero(const uint16_t*) { return 0; }

uint32_t SvcStrSize(const uint16_t* w) {
    const char* s = FarText(w);
    return s != nullptr ? static_cast<uint32_t>(std::strlen(s) + 1) : 0;
}

// The program's mode answer: the 32-bit windowed program.
uint32_t SvcMode(const uint16_t*) { return 26; }

uint32_t SvcDropAddin(const uint16_t* w) {
    AddinDropById(w[0]);
    return 0;
}

uint32_t SvcSetCurrentError(const uint16_t* w) {
    const char* text = FarText(w);
    return AddinErrorSetCurrent(text != nullptr ? text : "");
}

// 660: section, key, default, buffer (far each), size.
uint32_t SvcIniGet(const uint16_t* w) {
    char* buffer = static_cast<char*>(FarPtr(AbiFarFromWords(w + 6)));
    if (buffer == nullptr || w[8] == 0) return 0;
    const char* def = FarText(w + 4);
    return IniGetString(FarText(w), FarText(w + 2), def != nullptr ? def : "", buffer, w[8]);
}

uint32_t SvcIniPut(const uint16_t* w) {
    const char* section = FarText(w);
    if (section == nullptr) return 0;
    return static_cast<uint32_t>(IniPutString(section, FarText(w + 2), FarText(w + 4)));
}

// 462: id, name far, argument count, types far, kind, flags (2 words),
// routine (4 words: a native entry point of the add-in).
uint32_t SvcRegisterById(const uint16_t* w) {
    AddinNameEntry e;
    e.routine = AbiRoutineFromWords(w + 9);
    e.ownerId = w[0];
    e.args = static_cast<uint8_t>(w[3]);
    const char* types = FarText(w + 4);
    e.types = types != nullptr ? types : "";
    e.kind = w[6];
    e.flags = static_cast<uint32_t>(w[7]) | (static_cast<uint32_t>(w[8]) << 16);
    const char* name = FarText(w + 1);
    if (name == nullptr || AddinFindRecord(w[0]) == 0) return 0;
    return static_cast<uint32_t>(AddinRegisterName(name, (e.flags & kNameCommandFlag) == 0, e));
}

// 464: name far, 1 for the @function table, 0 for the command table.
uint32_t SvcNameRemove(const uint16_t* w) {
    const char* name = FarText(w);
    return name != nullptr ? static_cast<uint32_t>(AddinNameRemove(name, w[2] != 0)) : 0;
}

}  // namespace

void HostServicesReset() {
    ServiceState& s = S();
    for (ServiceEntry& e : s.table) e = ServiceEntry{};
    s.catchAll = nullptr;
    s.lastError = 0;
    // Services kept for compatibility answer 0 and do nothing.
    for (int n : {173, 174, 179, 180, 226, 698}) HostServiceInstall(n, SvcZero, 0);
    HostServiceInstall(452, SvcZero, 5);
    HostServiceInstall(32, SvcStrSize, 2);
    HostServiceInstall(143, SvcMode, 0);
    HostServiceInstall(277, SvcDropAddin, 1);
    HostServiceInstall(328, SvcSetCurrentError, 2);
    HostServiceInstall(462, SvcRegisterById, 13);
    HostServiceInstall(464, SvcNameRemove, 3);
    HostServiceInstall(660, SvcIniGet, 9);
    HostServiceInstall(661, SvcIniPut, 6);
    ShimsInstall();
    HostFilesInstall();
    AddinRoutinesInstall();
    AddinPromptServicesInstall();
    if (g_addinHooks.installServices != nullptr) g_addinHooks.installServices();
}

void HostServiceInstall(int n, HostHandler handler, int words) {
    if (n < 0 || n >= kHostServiceCount) return;
    S().table[n] = ServiceEntry{handler, nullptr, words};
}

void HostServiceInstallCell(int n, HostHandler* cell, int words) {
    if (n < 0 || n >= kHostServiceCount) return;
    S().table[n] = ServiceEntry{nullptr, cell, words};
}

void HostServiceSet(HostHandler handler, int16_t n) {
    ServiceState& s = S();
    if (n < 0) {
        s.catchAll = handler;
    } else if (n < kHostServiceCount) {
        // A replacement takes the words of the routine it replaces.
        ServiceEntry& e = s.table[n];
        if (e.cell != nullptr) {
            *e.cell = handler;
        } else {
            e.handler = handler;
        }
    }
}

HostHandler HostServiceGet(int16_t n) {
    const ServiceState& s = S();
    if (n < 0) return s.catchAll;
    if (n >= kHostServiceCount) return nullptr;
    const ServiceEntry& e = s.table[n];
    return e.cell != nullptr ? *e.cell : e.handler;
}

int HostServiceWords(int n) {
    return n >= 0 && n < kHostServiceCount ? S().table[n].words : kServiceAnyWords;
}

uint32_t HostDispatch(uint16_t service, uint16_t count, const uint16_t* words) {
    ServiceState& s = S();
    s.lastError = 0;
    HostHandler handler = nullptr;
    int want = kServiceAnyWords;
    if (service & kServiceCatchAll) {
        handler = s.catchAll;
    } else if (service < kHostServiceCount) {
        const ServiceEntry& e = s.table[service];
        // A cell is followed once: its contents are the handler.
        handler = e.cell != nullptr ? *e.cell : e.handler;
        want = e.words;
    } else {
        s.lastError = kErrAddinServiceBad;
        return s.lastError;
    }
    if (handler == nullptr) {
        s.lastError = kErrAddinServiceBad;
    } else if ((want != kServiceAnyWords && count != want) || (count > 0 && words == nullptr)) {
        s.lastError = kErrAddinWordCount;
    } else if (GateDepth() > kAddinMaxNesting) {
        s.lastError = kErrAddinNesting;
    }
    if (s.lastError != 0) return s.lastError;
    // Handlers read at most `count` words; a handler entered without a
    // count still gets a readable block.
    uint16_t none[16] = {};
    return handler(count > 0 ? words : none);
}

ErrCode HostDispatchLastError() { return S().lastError; }
