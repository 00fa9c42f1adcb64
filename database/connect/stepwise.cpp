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


void TextTo(uint32_t far, const std::string& text, size_t size) {
    char* p = static_cast<char*>(FarPtr(far));
    if (!p || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(p, text.data(), n);
    p[n] = 0;
}

// Takes the request's user id and password for a step: the answer that
// asks for what is missing, or 0.
ErrCode Logins(bool needsUser, bool needsPassword, const ConnStepRequest& r, int userSlot, int passwordSlot) {
    bool userMissing = false;
    if (needsUser) {
        if (r.user && *r.user) ConnLoginSet(userSlot, r.user);
        else userMissing = true;
    }
    if (needsPassword) {
        if (r.password && *r.password) ConnLoginSet(passwordSlot, r.password);
        else return userMissing ? kConnNeedsBoth : kConnNeedsPassword;
    }
    return userMissing ? kConnNeedsUser : kErrOk;
}

}  // namespace

ErrCode ExtConnectSteps(const ConnStepRequest& r, ConnStepAnswer* out) {
    ConnState& s = Conn();
    *out = ConnStepAnswer{};
    ErrCode rc = ExtNameSplit(r.name.c_str());
    if (rc != kErrOk && rc != kConnPartEmpty) return rc;
    if (ErrCode ready = ExtDriverManagerReady()) return ready;
    out->began = true;

    uint16_t step = 0;
    const uint16_t target = r.target;
    auto run = [&]() -> ErrCode {
        if (target == 0) return kErrOk;
        if (ErrCode e = ExtSelectDriver()) return e;
        if (ErrCode e = ExtDriverInfo()) return e;
        if (s.database.empty() || !g_connDriver) {
            if (ErrCode e = Logins(s.driverNeedsUser, s.driverNeedsPassword, r, kLoginDriverUser, kLoginDriverPassword))
                return e;
        }
        if (ErrCode e = ExtConnectDriver()) return e;
        step = 1;
        if (ExtSelectDatabase() == kConnPartEmpty) return kErrOk;
        if (target == 1) return kErrOk;
        if (ErrCode e = ExtDatabaseInfo()) return e;
        if (ErrCode e = Logins(s.databaseNeedsUser, s.databaseNeedsPassword, r, kLoginDatabaseUser,
                               kLoginDatabasePassword))
            return e;
        if (ErrCode e = ExtConnectDatabase()) return e;
        step = 2;
        if (ExtCheckTablePart() == kConnPartEmpty) return kErrOk;
        if (target == 2) return kErrOk;
        int exists = 0;
        if (ErrCode e = ExtTableExists(&exists)) return e;
        if (r.create && exists) return kErrConnTableExists;
        step = 3;
        if (target == 3) return kErrOk;
        if (r.range.empty()) return kConnNeedsRangeName;
        if (ErrCode e = RangeNameCheckNew(r.range.c_str())) return e;
        if (ErrCode e = r.create ? ExtTableAbsentCheck() : ExtTableOpenRecorded(r.range.c_str())) return e;
        step = 4;
        return kErrOk;
    };
    rc = run();
    // Nothing the request brought stays held.
    ConnLoginsWipe();

    out->step = step;
    out->reached = step == target;
    if (rc == kConnPartEmpty || rc == kConnQuiet || rc == kErrMessageShown) rc = kErrOk;
    const uint16_t outStep = out->reached ? r.reachedValue : step;
    if (outStep != 0 || rc <= 79) {
        if (step == 3) {
            RangeNameFromTable(&out->range);
            if (!out->range.empty() && RangeNameCheckNew(out->range.c_str()) != kErrOk) out->range.clear();
            out->rangeWritten = true;
        } else if (step < 3) {
            // The level of the step reached, whatever value the caller gave
            // a reached target.
            s.level = step == 0 ? kLevelDriver : step == 1 ? kLevelDatabase : kLevelTable;
            out->name = ExtNamePrefix();
            out->nameWritten = true;
        }
        ErrCode listRc = ExtNameListBuild(&out->list);
        out->hasList = true;
        if (rc == kErrOk) rc = listRc;
    }
    return rc;
}

ErrCode ExtConnectStepwise(uint32_t requestFar) {
    auto* p = static_cast<uint8_t*>(FarPtr(requestFar));
    if (!p) return kErrMemFull;
    const uint32_t nameFar = MemRd32(p + kOffName);
    const uint32_t rangeFar = MemRd32(p + kOffRange);
    ConnStepRequest r;
    std::string user, password, range;
    ConnAddinText(nameFar, &r.name);
    const bool hasUser = ConnAddinText(MemRd32(p + kOffUser), &user);
    const bool hasPassword = ConnAddinText(MemRd32(p + kOffPassword), &password);
    ConnAddinText(rangeFar, &r.range);
    r.user = hasUser ? user.c_str() : nullptr;
    r.password = hasPassword ? password.c_str() : nullptr;
    r.target = MemRd16(p + kOffTarget);
    r.reachedValue = MemRd16(p + kOffReachedValue);
    r.create = MemRd16(p + kOffCreate) != 0;
    ConnStepAnswer a;
    ErrCode rc = ExtConnectSteps(r, &a);
    std::fill(password.begin(), password.end(), '\0');
    std::fill(user.begin(), user.end(), '\0');
    // A name that does not split or no driver manager: nothing is written.
    if (!a.began) return rc;
    MemWr16(p + kOffStep, a.reached ? r.reachedValue : a.step);
    MemWr16(p + kOffReached, a.reached ? 1 : 0);
    MemWr32(p + kOffList, 0);
    if (a.rangeWritten) TextTo(rangeFar, a.range, kRangeBuffer);
    if (a.nameWritten) TextTo(nameFar, a.name, kNameBuffer);
    if (a.hasList) {
        const uint32_t far = ConnNameListToFar(a.list);
        if (!far && rc == kErrOk) rc = kErrMemFull;
        MemWr32(p + kOffList, far);
    }
    return rc;
}

bool ConnAddinText(uint32_t far, std::string* out) {
    out->clear();
    if (far == 0) return false;
    const char* p = static_cast<const char*>(FarPtr(far));
    if (!p) return false;
    size_t n = 0;
    while (n < kServiceText && p[n]) ++n;
    out->assign(p, n);
    return true;
}
