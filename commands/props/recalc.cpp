#include "commands/props/recalc.h"

#include "commands/props/props.h"

namespace {

constexpr uint16_t kPropRecalcMode = 781;
constexpr uint16_t kPropRecalcOrder = 769;
constexpr uint16_t kPropRecalcIterations = 577;
constexpr PropBounds kIterationBounds{1, kRecalcIterationsMax};

}  // namespace

ErrCode RecalcSettingsApply(bool manual, int order, const char* iterations) {
    if (ErrCode e = PropValidate(kPropRecalcIterations, kPropWindow, iterations, &kIterationBounds)) return e;
    if (order < 0 || order > 2) order = 0;
    // A choice is the value's first byte; the order's 0 is the terminator.
    const char orderChoice[2] = {static_cast<char>(order), 0};
    if (ErrCode e = PropApply(kPropRecalcOrder, kPropState, orderChoice, nullptr, -1)) return e;
    if (ErrCode e = PropApply(kPropRecalcIterations, kPropWindow, iterations, nullptr, -1)) return e;
    // The mode last: switching back to automatic recalculates with the
    // order and count just set.
    return PropApply(kPropRecalcMode, kPropState, manual ? "\x01" : "", nullptr, -1);
}
