/*
 * Keeps ranges as hidden names owned by the current file, so two files can use one setting name
 * independently. Setting, reading and dropping go through the name layer, and no state is held
 * here.
 */
#include "model/analysis/settings.h"

#include "core/files/openfiles.h"
#include "model/analysis/common.h"
#include "model/names/rangenames.h"

namespace {

int16_t Owner() { return static_cast<int16_t>(FileCurrent()); }

}  // namespace

std::string AnalysisSettingNumbered(const char* name, int n) {
    std::string s = name;
    // Byte 0 is the marker and stays; "#SK" with n = 3 becomes the bytes 0x19, 3, 'S', 'K'. Zero
    // must not be passed, since it would end the name early in c_str().
    s[1] = static_cast<char>(n);
    return s;
}

ErrCode AnalysisSettingSet(const std::string& name, const RangeRecord& range) {
    if (!RangeIsSet(range)) return AnalysisSettingDrop(name);
    return RangeNameHiddenAssign(name.c_str(), range.start, range.end, Owner());
}

RangeRecord AnalysisSettingGet(const std::string& name) {
    FarAddr node = RangeNameFind(name.c_str(), Owner());
    RangeRecord r;
    if (node == 0 || RangeNameRange(node, &r) != kErrOk || !RangeIsSet(r)) return RangeRecord{};
    r.kind = kRangeKindPlain;
    return r;
}

ErrCode AnalysisSettingDrop(const std::string& name) {
    FarAddr node = RangeNameFind(name.c_str(), Owner());
    return node != 0 ? RangeNameDelete(node) : kErrOk;
}

void AnalysisSettingsForget(const std::vector<std::string>& names) {
    for (int i = 0; i < FileCount(); ++i)
        for (const std::string& name : names)
            if (FarAddr node = RangeNameFind(name.c_str(), static_cast<int16_t>(FileNumberAt(i)))) RangeNameDelete(node);
}
