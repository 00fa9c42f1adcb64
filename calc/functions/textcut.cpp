// @LEFT and @RIGHT: the first or last count characters of a text. An ERR or
// NA count stands for the largest count before screening, so that the whole
// text results; only the text's own ERR or NA becomes the result.
#include <cstring>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"

namespace {

constexpr int kTextMax = 512;

// Screens (text, count); answers the count (>= 0) with the text left on
// top, or -1 when the result is already on the stack.
int ScreenTextCount() {
    static const uint8_t kMasks[2] = {kMaskValue, kMaskString};  // from the last argument
    if (ValTopTag() == kTagErr || ValTopTag() == kTagNa) {
        ValDrop();
        ValPushInt(kTextMax);
    }
    if (!FnArgsScreenEach(2, kMasks)) return -1;
    if (!ValArg1Numeric()) {
        ValCollapse(1);
        return -1;
    }
    NumPrimTable.trunc();
    if (NumPrimTable.sign() < 0) {
        ValDropNPushErr(2);
        return -1;
    }
    if (NumPrimTable.cmpLong(kTextMax) > 0) {
        ValDrop();
        return kTextMax;
    }
    return static_cast<int>(ValPopLong());
}

void Cut(int n, bool fromLeft) {
    if (n != 2) {
        ValDropNPushErr(n);
        return;
    }
    int count = ScreenTextCount();
    if (count < 0) return;
    const char* text = ValStringAt(0);
    const char* from = text;
    const char* to = text + std::strlen(text);
    int chars = TmbcsCharCount(text);
    if (fromLeft) {
        const char* p = text;
        for (int i = 0; i < count && *p; ++i) TmbcsSkipChar(p);
        to = p;
    } else if (count < chars) {
        const char* p = text;
        for (int i = 0; i < chars - count; ++i) TmbcsSkipChar(p);
        from = p;
    }
    size_t len = static_cast<size_t>(to - from);
    if (len > static_cast<size_t>(kTextMax)) len = kTextMax;
    char* out = StrPoolAlloc(len);
    if (!out) {
        ValDropNPushErr(1);
        return;
    }
    std::memcpy(out, from, len);
    out[len] = 0;
    ValDrop();
    ValPushOwnedString(out);
}

void FnLeft(int n) { Cut(n, true); }
void FnRight(int n) { Cut(n, false); }

}  // namespace

void FnRegisterTextCut() {
    FnRegisterOpcode(104, FnLeft);
    FnRegisterOpcode(105, FnRight);
}
