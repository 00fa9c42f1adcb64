// The step-wise connect add-ins call: each call resumes at the first step
// not done, and answers 65 to 68 when it needs a user id, a password, both
// or a range name before it can go on.
#include <cstring>
#include <string>

#include "core/memory/farmem.h"
#include "database/connect/connect.h"
#include "database/connect/namelists.h"
#include "database/connect/registry.h"
#include "platform/kernel/memory.h"

namespace {

// The request record: +0 name text (82 bytes at least), +4 user id, +8
// password, +12 range name buffer (16 bytes at least), +16 target step, +18
// value for a reached target, +20 create flag; out +22 step, +24 list, +28
// target reached.
constexpr uint32_t kOffName = 0, kOffUser = 4, kOffPassword = 8, kOffRange = 12, kOffTarget = 16;
constexpr uint32_t kOffReachedValue = 18, kOffCreate = 20, kOffStep = 22, kOffList = 24, kOffReached = 28;
constexpr size_t kNameBuffer = 82;
constexpr size_t kRangeBuffer = 16;
constexpr size_t kServiceText = 256;

// An add-in's text, at most 256 bytes, copied before anything reads it.
bool TextAt(uint32_t far, std::string* out) {
    out->clear();
    if (far == 0) return false;
    const char* p = static_cast<const char*>(FarPtr(far));
    if (!p) return false;
    size_t n = 0;
    while (n < kServiceText && p[n]) ++n;
    out->assign(p, n);
    return true;
}

void TextTo(uint32_t far, const std::string& text, size_t size) {
    char* p = static_cast<char*>(FarPtr(far));
    if (!p || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(p, text.data(), n);
    p[n] = 0;
}

// Takes the request's user id and password for a step: the answer that
// asks for what is missing, or 0.
ErrCode Logins(bool needsUser, bool needsPassword, uint32_t userFar, uint32_t passwordFar, int userSlot,
               int passwordSlot) {
    std::string user, password;
    bool userMissing = false;
    if (needsUser) {
        if (TextAt(userFar, &user) && !user.empty()) ConnLoginSet(userSlot, user.c_str());
        else userMissing = true;
    }
    if (needsPassword) {
        if (TextAt(passwordFar, &password) && !password.empty()) {
            ConnLoginSet(passwordSlot, password.c_str());
        } else {
            std::fill(password.begin(), password.end(), '\0');
            return userMissing ? kConnNeedsBoth : kConnNeedsPassword;
        }
    }
    std::fill(password.begin(), password.end(), '\0');
    return userMissing ? kConnNeedsUser : kErrOk;
}

}  // namespace

ErrCode ExtConnectStepwise(uint32_t requestFar) {
    auto* r = static_cast<uint8_t*>(FarPtr(requestFar));
    if (!r) return kErrMemFull;
    ConnState& s = Conn();
    const uint32_t nameFar = MemRd32(r + kOffName);
    const uint32_t userFar = MemRd32(r + kOffUser);
    const uint32_t passwordFar = MemRd32(r + kOffPassword);
    const uint32_t rangeFar = MemRd32(r + kOffRange);
    const uint16_t target = MemRd16(r + kOffTarget);
    const bool create = MemRd16(r + kOffCreate) != 0;

    std::string name;
    TextAt(nameFar, &name);
    ErrCode rc = ExtNameSplit(name.c_str());
    if (rc != kErrOk && rc != kConnPartEmpty) return rc;
    if (ErrCode ready = ExtDriverManagerReady()) return ready;

    uint16_t step = 0;
    auto run = [&]() -> ErrCode {
        if (target == 0) return kErrOk;
        if (ErrCode e = ExtSelectDriver()) return e;
        if (ErrCode e = ExtDriverInfo()) return e;
        if (s.database.empty() || !g_connDriver) {
            if (ErrCode e = Logins(s.driverNeedsUser, s.driverNeedsPassword, userFar, passwordFar, kLoginDriverUser,
                                   kLoginDriverPassword))
                return e;
        }
        if (ErrCode e = ExtConnectDriver()) return e;
        step = 1;
        if (ExtSelectDatabase() == kConnPartEmpty) return kErrOk;
        if (target == 1) return kErrOk;
        if (ErrCode e = ExtDatabaseInfo()) return e;
        if (ErrCode e = Logins(s.databaseNeedsUser, s.databaseNeedsPassword, userFar, passwordFar,
                               kLoginDatabaseUser, kLoginDatabasePassword))
            return e;
        if (ErrCode e = ExtConnectDatabase()) return e;
        step = 2;
        if (ExtCheckTablePart() == kConnPartEmpty) return kErrOk;
        if (target == 2) return kErrOk;
        int exists = 0;
        if (ErrCode e = ExtTableExists(&exists)) return e;
        if (create && exists) return kErrConnTableExists;
        step = 3;
        if (target == 3) return kErrOk;
        std::string range;
        if (!TextAt(rangeFar, &range) || range.empty()) return kConnNeedsRangeName;
        if (ErrCode e = RangeNameCheckNew(range.c_str())) return e;
        if (ErrCode e = create ? ExtTableAbsentCheck() : ExtTableOpenRecorded(range.c_str())) return e;
        step = 4;
        return kErrOk;
    };
    rc = run();
    // Nothing the request brought stays held.
    ConnLoginsWipe();

    const uint16_t outStep = step == target ? MemRd16(r + kOffReachedValue) : step;
    MemWr16(r + kOffStep, outStep);
    MemWr16(r + kOffReached, step == target ? 1 : 0);
    MemWr32(r + kOffList, 0);
    if (rc == kConnPartEmpty || rc == kConnQuiet || rc == kErrMessageShown) rc = kErrOk;
    if (outStep != 0 || rc <= 79) {
        if (step == 3) {
            std::string proposal;
            RangeNameFromTable(&proposal);
            if (!proposal.empty() && RangeNameCheckNew(proposal.c_str()) != kErrOk) proposal.clear();
            TextTo(rangeFar, proposal, kRangeBuffer);
        } else if (step < 3) {
            // The level of the step reached, whatever value the caller gave
            // a reached target.
            s.level = step == 0 ? kLevelDriver : step == 1 ? kLevelDatabase : kLevelTable;
            TextTo(nameFar, ExtNamePrefix(), kNameBuffer);
        }
        ConnNameList list;
        ErrCode listRc = ExtNameListBuild(&list);
        uint32_t far = ConnNameListToFar(list);
        if (!far && listRc == kErrOk) listRc = kErrMemFull;
        MemWr32(r + kOffList, far);
        if (rc == kErrOk) rc = listRc;
    }
    return rc;
}
