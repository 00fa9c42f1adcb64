// Macro command bodies of the sort: the keys set one by one, as the sort
// dialog records them, and the sort itself over a data range with up to
// three keys. Data range and keys are settings of the current file, so a
// sort line that names no keys sorts by the keys set before it.
#include "commands/macrocmds/common.h"
#include "model/analysis/sortcmd.h"

namespace macrocmds {
namespace {

constexpr int kSortExtraKey = 3;   // the third key of the sort command

// An order argument: its keyword's place (0 ascending, 1 descending) as
// the order letter; ascending when not given.
char OrderLetter(int i) { return Keyword(i, 0) == 1 ? SortDescendingLetter() : SortAscendingLetter(); }

// The key's number, range and order are checked by the setter.
ErrCode CmdSortKey() { return SortSetKey(Int(0, 0), Arg(1).range, OrderLetter(2)); }

ErrCode CmdSort() {
    if (IsRange(0)) {
        RangeRecord data = Arg(0).range;
        RangeRecordNormalize(&data);
        if (ErrCode err = SortSetDataRange(&data, false)) return err;
    }
    const int keys[3] = {1, 2, kSortExtraKey};
    for (int k = 0; k < 3; ++k) {
        int arg = 1 + 2 * k;
        if (!IsRange(arg)) continue;
        if (ErrCode err = SortSetKey(keys[k], Arg(arg).range, OrderLetter(arg + 1))) return err;
    }
    ErrCode err = SortRun();
    return err == static_cast<ErrCode>(-1) ? kErrOk : err;
}

}  // namespace

void SortCommandsInstall() {
    CmdBodySet(3903, CmdSort);
    CmdBodySet(3992, CmdSortKey);
}

}  // namespace macrocmds
