// The analysis pages' fields answered by a paused macro's arguments.
#include "commands/props/analysis.h"

#include "commands/macro/pausedargs.h"

namespace {

enum : uint16_t {
    kWhatIfOne = 3954,
    kWhatIfTwo = 3955,
    kWhatIfThree = 3956,
    kFrequency = 3957,
    kFrequencyDialog = 3958,
    kInvert = 3959,
    kMultiply = 3960,
    kInvertDialog = 3961,
    kMultiplyDialog = 3962,
    kRegression = 3963,
    kRegressionDialog = 3964,
    kParse = 3971,
    kParseDialog = 3972,
};

// Which argument of a command fills each range field (0: none), in the
// order of the field numbers: the what-if table, its formula, inputs 1-3,
// then the first, the second and the output range. Each command's variant
// that names the page (its "-DIALOG" keyword) takes its arguments alike.
constexpr int kRangeFields = kPropAnalysisOutput - kPropWhatIfTable + 1;
struct CommandFields {
    uint16_t first;
    uint16_t last;
    uint8_t argument[kRangeFields];
};
const CommandFields kCommandFields[] = {
    {kWhatIfOne, kWhatIfOne, {1, 0, 2, 0, 0, 0, 0, 0}},       // table; input
    {kWhatIfTwo, kWhatIfTwo, {1, 0, 2, 3, 0, 0, 0, 0}},       // table; input 1; input 2
    {kWhatIfThree, kWhatIfThree, {1, 2, 3, 4, 5, 0, 0, 0}},   // table; formula; inputs 1-3
    {kFrequency, kFrequencyDialog, {0, 0, 0, 0, 0, 1, 2, 0}}, // values; bins
    {kInvert, kInvert, {0, 0, 0, 0, 0, 1, 0, 2}},             // matrix; output
    {kInvertDialog, kInvertDialog, {0, 0, 0, 0, 0, 1, 0, 2}},
    {kMultiply, kMultiply, {0, 0, 0, 0, 0, 1, 2, 3}},         // first; second; output
    {kMultiplyDialog, kMultiplyDialog, {0, 0, 0, 0, 0, 1, 2, 3}},
    {kRegression, kRegressionDialog, {0, 0, 0, 0, 0, 1, 2, 3}},   // X; Y; output
    {kParse, kParseDialog, {0, 0, 0, 0, 0, 1, 2, 0}},         // input; output
};

bool IsRangeField(uint16_t number) { return number >= kPropWhatIfTable && number <= kPropAnalysisOutput; }

int ArgumentFor(uint16_t number, uint16_t command) {
    for (const CommandFields& c : kCommandFields) {
        if (command >= c.first && command <= c.last) return c.argument[number - kPropWhatIfTable];
    }
    return 0;
}

ErrCode ReadRangeField(const PropCall& call, uint16_t number) {
    int n = ArgumentFor(number, PropPausedCommand());
    if (n == 0 || MacroPausedArgText(n, call.buffer, call.size) == 0) {
        PropUnknown(call);
        return kErrOk;
    }
    if (call.status != nullptr) *call.status = kPropStatusFromMacro;
    return kErrOk;
}

// The choice a paused command makes on its page; -1 when it makes none.
int ChoiceOf(uint16_t number, uint16_t command) {
    struct Row {
        uint16_t property;
        uint16_t command;
        uint16_t value;
    };
    static const Row kRows[] = {
        {kPropMatrixInvert, kInvert, 1},      {kPropMatrixInvert, kInvertDialog, 1},
        {kPropMatrixInvert, kMultiply, 0},    {kPropMatrixInvert, kMultiplyDialog, 0},
        {kPropWhatIfKind, kWhatIfOne, 0},     {kPropWhatIfKind, kWhatIfTwo, 1},
        {kPropWhatIfKind, kWhatIfThree, 2},
    };
    for (const Row& r : kRows) {
        if (r.property == number && r.command == command) return r.value;
    }
    return -1;
}

ErrCode ReadChoice(const PropCall& call, uint16_t number) {
    int value = ChoiceOf(number, PropPausedCommand());
    // Opened by the user the page keeps the choice it shows.
    if (value < 0) {
        PropUnknown(call);
    } else {
        PropPutWord(call, static_cast<uint16_t>(value));
    }
    return kErrOk;
}

}  // namespace

bool AnalysisPropRead(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    uint16_t category = PropCategoryOf(call.selector);
    if (category == kPropRange && IsRangeField(number)) {
        ReadRangeField(call, number);
        return true;
    }
    if (category == kPropState && (number == kPropMatrixInvert || number == kPropWhatIfKind)) {
        ReadChoice(call, number);
        return true;
    }
    return false;
}
