/*
 * Turns the current command's argument slots into plain values and target ranges for the command
 * bodies. The readers test whether an argument was given before they use its slot, and fall back
 * when it was not. Range commands hand over a callback, which runs on the targets once their
 * sheets have passed the seal check.
 */
#include "commands/macrocmds/common.h"

#include <cmath>
#include <vector>

#include "commands/macrocmds/macrocmds.h"
#include "core/files/openfiles.h"
#include "display/select/selection.h"
#include "display/views.h"

namespace macrocmds {

const ArgSlot& Arg(int i) { return CmdArgs().slots[i]; }

bool Given(int i) { return MacroArgPresent(i) != 0; }

bool IsRange(int i) { return Given(i) && (Arg(i).type & (kArgRange | kArgRangeOrText)) != 0 && Arg(i).range.start != kAddrNone; }

int32_t Int(int i, int32_t absent) {
    if (!Given(i)) return absent;
    const ArgSlot& a = Arg(i);
    if (ArgIsKeyword(a.type)) return a.keyword;
    if ((a.type & kArgInt16) != 0) return a.i16;
    if ((a.type & kArgInt32) != 0) return a.i32;
    // Halves round away from zero, so 2.5 gives 3; a result such as 3000000000 is then clamped to
    // 2147483647.
    long double r = std::llroundl(a.real);
    if (r > 2147483647.0L) return 2147483647;
    if (r < -2147483648.0L) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

int Keyword(int i, int absent) { return Given(i) ? Arg(i).keyword : absent; }

RangeRecord SelectionOrPointer() {
    RangeRecord r;
    if (SelListCurrent(&r, true) == 1) return r;
    CellAddr p = CellPointerGet();
    return RangeMake(p, p);
}

RangeRecord RangeOrSelection(int i) {
    if (IsRange(i)) {
        RangeRecord r = Arg(i).range;
        RangeRecordNormalize(&r);
        return r;
    }
    return SelectionOrPointer();
}

ErrCode SealedCheck(int sheet) {
    FileId file = FileOfSheet(sheet);
    // A sheet that maps to no file (negative id) passes as kErrOk.
    return file >= 0 && FileIsLockedOrReserved(file) ? kErrFileSealed : kErrOk;
}

ErrCode ForEachTarget(int rangeArg, TargetFn fn, void* ctx) {
    std::vector<RangeRecord> targets;
    if (rangeArg >= 0 && IsRange(rangeArg)) {
        targets.push_back(RangeOrSelection(rangeArg));
    } else {
        RangeRecord r;
        SelIter it;
        // The list is copied out before fn runs, so the walk does not depend on what fn does to
        // the selection.
        for (bool first = true; SelListNext(first, &r, &it, true) == 1; first = false) targets.push_back(r);
        if (targets.empty()) targets.push_back(SelectionOrPointer());
    }
    for (const RangeRecord& r : targets) {
        for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
            if (ErrCode err = SealedCheck(s)) return err;
        }
    }
    // An error here leaves the ranges already handled changed; nothing is rolled back.
    for (const RangeRecord& r : targets) {
        if (ErrCode err = fn(r, ctx)) return err;
    }
    return kErrOk;
}

}  // namespace macrocmds

void MacroCellCommandsInstall() {
    macrocmds::CellCommandsInstall();
    macrocmds::SelectCommandsInstall();
    macrocmds::FormatCommandsInstall();
    macrocmds::FlowCommandsInstall();
    macrocmds::ModeIndicatorCommandInstall();
    macrocmds::AddinCommandsInstall();
    macrocmds::WindowCommandsInstall();
    macrocmds::AppWindowCommandsInstall();
    macrocmds::InfoSetCommandInstall();
    macrocmds::SortCommandsInstall();
    macrocmds::FileCommandsInstall();
    macrocmds::SystemCommandsInstall();
    // Fills only ids whose body is still null, so it must follow the other installs.
    macrocmds::DialogCommandsInstall();
}
