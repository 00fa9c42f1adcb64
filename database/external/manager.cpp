// The driver manager is loaded once, on first use, from the program
// directory under the name resource text 7684 gives; its environment record
// lives as long as the library.
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/app/restext.h"
#include "database/external/driver.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/win.h"

namespace {

constexpr ResTextId kTextManagerName = 7684;
constexpr ErrCode kErrShown = 3;
constexpr ErrCode kErrNoManager = 10;

struct ManagerState {
    HINSTANCE library = 0;
    DbmOrdinal ordinals[kDbmOrdinals + 1] = {};
    uint8_t environment[kDbmEnvironmentSize] = {};
    bool loaded = false;
};

ManagerState& M() {
    static ManagerState m;
    return m;
}

void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

ErrCode DriverManagerLoad() {
    ManagerState& m = M();
    if (m.loaded) return kErrOk;
    char name[80] = {};
    ResTextCopy(kTextManagerName, name, sizeof name);
    if (name[0] == 0) return kErrNoManager;
    std::string path = std::string(KrnProgramDir()) + "/" + name;
    m.library = LoadLibrary(path.c_str());
    if (m.library < 32) {
        m.library = 0;
        return kErrNoManager;
    }
    for (int n = 1; n <= kDbmOrdinals; ++n)
        m.ordinals[n] = reinterpret_cast<DbmOrdinal>(GetProcAddress(m.library, MAKEINTRESOURCE(n)));
    if (m.ordinals[1] == nullptr || m.ordinals[2] == nullptr) {
        FreeLibrary(m.library);
        m = ManagerState{};
        return kErrNoManager;
    }
    // The record's fixed words: its tag, the version word and the magic the
    // manager checks.
    std::memset(m.environment, 0, sizeof m.environment);
    PutU32(m.environment + 0, 0x00040044);
    m.environment[8] = 8;
    PutU32(m.environment + 68, 0xDEEDAB11);
    m.environment[72] = 2;
    char message[kDbmMessageSize] = {};
    DbmWord args[3] = {DbmW(m.environment), DbmW(message), kDbmMessageSize};
    if (m.ordinals[1](args) != 0) {
        message[kDbmMessageSize - 1] = 0;
        FreeLibrary(m.library);
        m = ManagerState{};
        if (message[0] != 0) {
            ErrReportText(kErrShown, message, static_cast<uint16_t>(std::strlen(message)));
            return kErrShown;
        }
        return kErrNoManager;
    }
    m.loaded = true;
    return kErrOk;
}

ErrCode DriverManagerEnsure() { return M().loaded ? kErrOk : DriverManagerLoad(); }

void DriverManagerUnload() {
    ManagerState& m = M();
    if (!m.loaded) return;
    DbmWord args[1] = {DbmW(m.environment)};
    m.ordinals[2](args);
    FreeLibrary(m.library);
    m = ManagerState{};
}

DbmOrdinal DriverManagerOrdinal(int n) {
    if (n < 1 || n > kDbmOrdinals || !M().loaded) return nullptr;
    return M().ordinals[n];
}

uint8_t* DriverManagerEnvironment() { return M().environment; }

uint16_t DbmCall(int n, std::initializer_list<DbmWord> args) {
    DbmOrdinal op = DriverManagerOrdinal(n);
    if (op == nullptr) return kDrvNoSuchDriver;
    DbmWord words[kDrvArgsMax] = {};
    int i = 0;
    for (DbmWord w : args) {
        if (i == kDrvArgsMax) break;
        words[i++] = w;
    }
    return op(words);
}
