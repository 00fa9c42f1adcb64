// What a range name of the current file stands for, as text: the tests of
// the name page read the names a macro or the user made with it.
#pragma once

#include <string>

#include "core/files/openfiles.h"
#include "display/views.h"
#include "model/names/rangenames.h"

namespace macrotest {

// "" when the current file has no such name.
inline std::string NameRangeText(const char* name) {
    FarAddr n = RangeNameFind(name, FileCurrent());
    RangeRecord r;
    if (n == 0 || RangeNameRange(n, &r) != kErrOk) return "";
    char text[64] = {};
    RangeFormatTextIn(r, kAddrNone, text, sizeof text, 0);
    return text;
}

}  // namespace macrotest
