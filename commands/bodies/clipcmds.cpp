/*
 * Carries out the clipboard, clear and fill commands of the macro language. A body takes its range
 * from the arguments, or falls back on the selection or the cell pointer. The clipboard and clear
 * bodies then ask the hooks what the target allows, choose the parts to move or clear, and queue
 * the work through the hooks. Fills and the full copy call the model's RangeCopy directly and need
 * no hook. The bodies are reached by number once ClipCommandBodiesInstall has entered them in the
 * command table.
 */
#include "commands/bodies/clipcmds.h"

#include <vector>

#include "commands/runner/cmdtable.h"
#include "commands/runner/runner.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/structure/copymove.h"

namespace {

ClipExchangeHooks g_hooks;

const ArgSlot& Arg(int i) { return CmdArgs().slots[i]; }

bool RangeArg(int i) { return MacroArgPresent(i) && (Arg(i).type & (kArgRange | kArgRangeOrText)) != 0; }
const char* TextArg(int i) { return MacroArgPresent(i) && Arg(i).text != nullptr ? Arg(i).text : nullptr; }
// The keyword index of argument i, -1 when it was not given.
int KeywordArg(int i) { return MacroArgPresent(i) && ArgIsKeyword(Arg(i).type) ? Arg(i).keyword : -1; }

// Only the sheet of the start address is looked up; a negative file number counts as not locked.
bool TargetLocked(const RangeRecord& r) {
    int file = FileOfSheet(AddrSheet(r.start));
    return file >= 0 && FileIsLocked(static_cast<FileId>(file));
}

RangeRecord Ordered(const RangeRecord& r) {
    RangeRecord n = r;
    RangeRecordNormalize(&n);
    return n;
}

// The ranges a command without a range argument acts on: every range of
// the selection list, else the pointer's cell.
std::vector<RangeRecord> SelectionRanges() {
    std::vector<RangeRecord> ranges;
    RangeRecord r;
    SelIter it;
    for (int more = SelListNext(true, &r, &it, true); more != 0; more = SelListNext(false, &r, &it, true)) {
        ranges.push_back(r);
    }
    if (ranges.empty()) ranges.push_back(RangeMake(CellPointerGet(), CellPointerGet()));
    return ranges;
}

// Without the hook no capability is granted, which refuses the commands that test one, apart from
// a copy or paste through a file.
uint16_t Caps(const RangeRecord* target) { return g_hooks.targetCaps != nullptr ? g_hooks.targetCaps(target) : 0; }

// ---- copy, cut, paste ------------------------------------------------------------

enum class Transfer { Copy, Cut, Paste };

ErrCode ClipTransfer(Transfer kind) {
    // Stays 1 when a range argument is given, because only CommandSelectionTarget changes it; 0
    // means the target fell back to the pointer's cell.
    int fromSelection = 1;
    bool rangeGiven = RangeArg(0);
    RangeRecord target = rangeGiven ? Arg(0).range : CommandSelectionTarget(&fromSelection);
    const char* format = TextArg(1);
    uint16_t caps = Caps(rangeGiven ? &target : nullptr);
    bool fileForm = format != nullptr && TmbcsCompareNoCase(format, ResTextById(kTextClipFileFormat)) == 0;
    // A transfer through a file does not depend on the clipboard's capabilities, so copy and paste
    // are granted here. Cut is not, and it finds no file name further down either, so it ends in
    // an error.
    if (fileForm) caps |= kCapCopy | kCapPaste;
    // Protected cells allow only a copy; a command is told which cell is
    // protected rather than that nothing can be done.
    if (kind != Transfer::Copy && !fileForm) {
        if (ErrCode e = RangeCheckProtected(Ordered(target))) return e;
    }
    uint16_t mode = kClipModeCopy, parts = 0x0007, second = 0x0000;
    switch (kind) {
    case Transfer::Copy:
        if ((caps & kCapCopy) == 0) return kErrClipCopyRefused;
        break;
    case Transfer::Cut:
        if ((caps & kCapCut) == 0) return kErrClipCutRefused;
        parts = second = 0x0107;
        break;
    case Transfer::Paste:
        if ((caps & kCapPaste) == 0) return kErrClipPasteRefused;
        mode = kClipModePaste, parts = 0x0017, second = 0x0007;
        break;
    }
    // A locked file keeps its formats: only contents go through.
    if (TargetLocked(target)) {
        // The mask takes out formats (0x06) and objects (0x10). A paste goes from 0x0017 to
        // 0x0001, and a cut from 0x0107 to 0x0101, which keeps its cut bit.
        parts &= static_cast<uint16_t>(~0x16);
        second &= static_cast<uint16_t>(~0x06);
    }
    if (fileForm) {
        const char* name = kind == Transfer::Cut ? nullptr : TextArg(2);
        if (name == nullptr || *name == 0) return kErrMacroArgsMissing;
        FileSpec spec;
        if (std::string(name) == "*" || FileSpecFromText(&spec, name) != kErrOk) return kErrFileBadPath;
        // The queue call has no parameter for the path, so the file must be set before the
        // transfer is queued.
        if (g_hooks.transferFileSet != nullptr) g_hooks.transferFileSet(spec.text);
        mode = mode == kClipModeCopy ? kClipModeCopyFile : kClipModePasteFile;
    }
    if (g_hooks.transferQueue == nullptr) return kErrClipCopyRefused;
    return g_hooks.transferQueue(target, mode, parts, second, fromSelection, format, rangeGiven ? 1 : 0);
}

ErrCode CmdCopy() { return ClipTransfer(Transfer::Copy); }
ErrCode CmdPaste() { return ClipTransfer(Transfer::Paste); }
ErrCode CmdCut() { return ClipTransfer(Transfer::Cut); }

// Paste special: the keyword chooses the parts (its index into the table);
// formats and objects cannot go into a locked file.
ErrCode CmdPasteSpecial() {
    int fromSelection = 1;
    bool rangeGiven = RangeArg(0);
    RangeRecord target = rangeGiven ? Arg(0).range : CommandSelectionTarget(&fromSelection);
    if ((Caps(rangeGiven ? &target : nullptr) & kCapPasteSpecial) == 0) {
        return kErrClipPasteRefused;
    }
    // By keyword index: contents with formats, contents, formats, values with formats, and
    // contents with formats and objects. The second word leaves out the value and object bits.
    static const uint16_t kParts[5][2] = {
        {0x0007, 0x0007}, {0x0001, 0x0001}, {0x0006, 0x0006}, {0x0027, 0x0007}, {0x0017, 0x0007}};
    int index = KeywordArg(1);
    bool locked = TargetLocked(target);
    uint16_t parts = 0x001F, second = 0x0007;
    if (index < 0) {
        // Without a keyword a locked file narrows the transfer instead of refusing it: 0x001F
        // without the bits of 0x16 is 0x0009.
        if (locked) parts = 0x0009, second = 0x0001;
    } else {
        if (index < 5) parts = kParts[index][0], second = kParts[index][1];
        // A part asked for by keyword is refused rather than dropped. Of the table's rows only
        // index 1, contents alone, passes for a locked file; index 3 has 0x0027, which still holds
        // the format bits 0x06.
        if (locked && (parts & 0x16) != 0) return kErrFileSealed;
    }
    if (g_hooks.transferQueue == nullptr) return kErrClipPasteRefused;
    return g_hooks.transferQueue(target, kClipModePaste, parts, second, 0, nullptr, rangeGiven ? 1 : 0);
}

// ---- clear -----------------------------------------------------------------------

ErrCode ClearWith(uint16_t operation) {
    bool rangeGiven = RangeArg(0);
    RangeRecord given = rangeGiven ? Arg(0).range : RangeRecord{};
    // All ranges are checked before the first request is queued, so one protected range keeps the
    // whole command from clearing anything. A clear of formats alone skips the check.
    if (operation != kClearNothing && (operation & kClearContents) != 0) {
        for (const RangeRecord& r : rangeGiven ? std::vector<RangeRecord>{given} : SelectionRanges()) {
            if (ErrCode e = RangeCheckProtected(Ordered(r))) return e;
        }
    }
    if ((Caps(rangeGiven ? &given : nullptr) & kCapClear) == 0) return kErrClipCutRefused;
    // Clearing nothing still needs the clear capability, but succeeds without queuing a request.
    if (operation == kClearNothing) return kErrOk;
    if (g_hooks.requestQueue == nullptr) return kErrClipCutRefused;
    std::vector<RangeRecord> ranges = rangeGiven ? std::vector<RangeRecord>{given} : SelectionRanges();
    for (const RangeRecord& r : ranges) {
        if (ErrCode e = g_hooks.requestQueue(r, operation, 0, 0)) return e;
    }
    return kErrOk;
}

// The property chooses what goes: contents, formats (two words for it),
// graphics (none on cells), or all; without it everything goes.
ErrCode CmdClear() {
    static const uint16_t kOperations[5] = {kClearContents, kClearFormats, kClearFormats, kClearNothing,
                                            kClearContents | kClearFormats};
    int index = KeywordArg(1);
    if (index >= 5) return kErrClearPropertyBad;
    return ClearWith(index < 0 ? kClearContents | kClearFormats : kOperations[index]);
}
ErrCode CmdClearContents() { return ClearWith(kClearContents); }
ErrCode CmdClearFormats() { return ClearWith(kClearFormats); }

// ---- copies within the worksheet -------------------------------------------------

// The first row (column, sheet) of a range copied over the rest of it, or
// the last one back over it: directions 0 down, 1 up, 2 right, 3 left,
// 4 forward through the sheets, 5 back.
ErrCode FillFromEdge(const RangeRecord& range, int direction) {
    RangeRecord r = Ordered(range);
    int lo[3] = {AddrRow(r.start), AddrColumn(r.start), AddrSheet(r.start)};
    int hi[3] = {AddrRow(r.end), AddrColumn(r.end), AddrSheet(r.end)};
    // Axis 0 is rows, 1 columns, 2 sheets; even directions copy from the first line, odd ones from
    // the last. For rows 3 to 7, direction 0 copies row 3 over 4 to 7, and direction 1 copies row
    // 7 over 3 to 6.
    int axis = direction / 2;
    // A range one line thick has nothing to fill; going on would give a destination whose start
    // lies past its end.
    if (lo[axis] == hi[axis]) return kErrOk;
    bool fromFirst = direction % 2 == 0;
    int srcLo[3] = {lo[0], lo[1], lo[2]}, srcHi[3] = {hi[0], hi[1], hi[2]};
    int dstLo[3] = {lo[0], lo[1], lo[2]}, dstHi[3] = {hi[0], hi[1], hi[2]};
    if (fromFirst) {
        srcHi[axis] = lo[axis];
        dstLo[axis] = lo[axis] + 1;
    } else {
        srcLo[axis] = hi[axis];
        dstHi[axis] = hi[axis] - 1;
    }
    // The arrays hold row, column, sheet, but AddrMake takes the column first, hence the swapped
    // indices.
    auto at = [](const int v[3]) {
        return AddrMake(static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[2]));
    };
    return RangeCopy(RangeMake(at(srcLo), at(srcHi)), RangeMake(at(dstLo), at(dstHi)));
}

ErrCode CmdFillFromFirst() {
    int direction = KeywordArg(0);
    // The limits also protect FillFromEdge: direction 6 would give axis 3, past the end of its
    // three-element arrays. A missing keyword arrives as -1.
    if (direction < 0 || direction > 5) return kErrFontNotSet;
    std::vector<RangeRecord> ranges = RangeArg(1) ? std::vector<RangeRecord>{Arg(1).range} : SelectionRanges();
    for (const RangeRecord& r : ranges) {
        if (ErrCode e = FillFromEdge(r, direction)) return e;
    }
    return kErrOk;
}

// In the plain copies argument 0 is the destination and argument 1 the optional source.
RangeRecord CopySource() {
    int fromSelection = 0;
    return RangeArg(1) ? Arg(1).range : CommandSelectionTarget(&fromSelection);
}

// Contents and formats.
ErrCode CmdCopyAll() { return RangeCopy(Ordered(CopySource()), Ordered(Arg(0).range)); }

// Contents without the formats.
ErrCode CmdCopyContents() {
    if (g_hooks.copyParts == nullptr) return kErrClipCopyRefused;
    return g_hooks.copyParts(Ordered(CopySource()), Ordered(Arg(0).range), kClipPartContents, true);
}

}  // namespace

void ClipExchangeHooksSet(const ClipExchangeHooks& hooks) { g_hooks = hooks; }

RangeRecord CommandSelectionTarget(int* fromSelection) {
    CellAddr pointer = CellPointerGet();
    RangeRecord r;
    // A range over several sheets counts when its first or last sheet is the pointer's. With the
    // pointer on sheet 1, a range over sheets 1 to 3 is taken, while one on sheet 2 alone gives
    // way to the pointer's cell.
    if (SelListCurrent(&r, true) != 0 &&
        (AddrSheet(r.start) == AddrSheet(pointer) || AddrSheet(r.end) == AddrSheet(pointer))) {
        *fromSelection = 1;
        return r;
    }
    *fromSelection = 0;
    return RangeMake(pointer, pointer);
}

// The bodies look up the hooks when they run, so this may be called before or after
// ClipExchangeHooksSet.
void ClipCommandBodiesInstall() {
    CmdBodySet(3718, CmdCopy);
    CmdBodySet(3719, CmdPaste);
    CmdBodySet(3720, CmdClear);
    CmdBodySet(3721, CmdCut);
    CmdBodySet(3722, CmdPasteSpecial);
    CmdBodySet(3725, CmdFillFromFirst);
    CmdBodySet(3726, CmdClearContents);
    CmdBodySet(3727, CmdClearFormats);
    CmdBodySet(3729, CmdCopyAll);
    CmdBodySet(3730, CmdCopyContents);
    CmdBodySet(3731, CmdCopyAll);
}
