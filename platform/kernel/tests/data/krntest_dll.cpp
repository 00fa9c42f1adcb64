// Exports of the kernel's test library, reached by name and by ordinal.
#include "platform/kernel/module.h"

namespace {
int Twice(int v) { return 2 * v; }
int Answer() { return 42; }
}  // namespace

KRN_EXPORTS_BEGIN
    KRN_EXPORT(1, "TWICE", Twice)
    KRN_EXPORT(7, "_Answer", Answer)
KRN_EXPORTS_END
