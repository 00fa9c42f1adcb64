// A cell's value as tests compare it: "n:<number>", "s:<text>", "ERR",
// "NA", "" for a blank cell, "?" for what holds no value.
#pragma once

#include <cstdio>
#include <string>

#include "base/addr.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"

namespace testsupport {

// Numbers with the given significant digits.
inline std::string CellValueText(CellAddr a, int digits) {
    CellRef r = CellRefGet(a);
    switch (CellKind(r)) {
        case kCellBlank: return "";
        case kCellLabel: return std::string("s:") + TextCellAt(a);
        case kCellErr: return "ERR";
        case kCellNa: return "NA";
        case kCellFormula: {
            const char* text = nullptr;
            uint8_t kind = FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(r)), &text);
            if (kind == 224) return std::string("s:") + (text ? text : "");
            if (kind == 192) return "ERR";
            if (kind == 208) return "NA";
            if (kind != 1) return "?";
            break;
        }
        default: break;
    }
    long double v = 0;
    if (!CellNumberAt(a, &v)) return "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "n:%.*Lg", digits, v);
    return buf;
}

}  // namespace testsupport
