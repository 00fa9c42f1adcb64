// The crosstab macro command: {KRYSSTABELL range;row field;column field;
// summary field;kind}, the line the assistant records. It checks the range
// as the assistant's first step does and builds the same table.
#include <string>

#include "commands/runner/runner.h"
#include "database/crosstab/crosstab.h"

namespace {

constexpr uint16_t kCmdCrosstab = 3864;
constexpr ErrCode kErrMacroArgsMissing = 9297;

std::string ArgText(int i) {
    if (!MacroArgPresent(i)) return std::string();
    const ArgSlot& s = CmdArgs().slots[i];
    if (s.text) return s.text;
    return CmdArgs().text + CmdArgs().offsets[i];
}

ErrCode CmdCrosstab() {
    for (int i = 0; i < 5; ++i)
        if (!MacroArgPresent(i)) return kErrMacroArgsMissing;
    const std::string range = ArgText(0);
    RangeRecord checked;
    if (ErrCode rc = CrosstabValidateRange(range.c_str(), &checked)) return rc;
    return CrosstabBuild(range.c_str(), ArgText(1).c_str(), ArgText(2).c_str(), ArgText(3).c_str(),
                         CmdArgs().slots[4].keyword);
}

}  // namespace

void CrosstabCommandInstall() { CmdBodySet(kCmdCrosstab, CmdCrosstab); }
