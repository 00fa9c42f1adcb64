// Dialog trigger actions of the data, analysis and clipboard pages: sort,
// transpose, what-if tables, frequency, matrices, regression and parse run
// their model command at once (an error is shown and answered as 0, as a
// dialog command does) and record the macro line that plays it back (the
// sort its key and sort lines; the labelled what-if table, which no macro
// command runs, nothing); clear and
// paste special build their macro line, write it to the transcript and run
// it as macro text. The pages of the commands that keep their ranges are
// filled from them as they open.
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/glue/datapages.h"
#include "commands/glue/rangeglue.h"
#include "commands/glue/textmacro.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "commands/props/props.h"
#include "core/app/errors.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "dialogs/controls/controls.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "frame/modes/services.h"
#include "model/analysis/common.h"
#include "model/analysis/frequencycmd.h"
#include "model/analysis/matrixcmd.h"
#include "model/analysis/parsecmd.h"
#include "model/analysis/regressioncmd.h"
#include "model/analysis/settings.h"
#include "model/analysis/sortcmd.h"
#include "model/analysis/whatif.h"
#include "model/analysis/whatif_labeled.h"
#include "model/structure/copymove.h"

namespace {

// --- analysis ---
// The analysis commands whose lines the pages record; they fill the same
// pages from their arguments when a macro plays them.
constexpr int kCmdWhatIfOne = 3954;        // two and three inputs follow
constexpr int kCmdFrequency = 3957;
constexpr int kCmdInvert = 3959;
constexpr int kCmdMultiply = 3960;
constexpr int kCmdRegression = 3963;
constexpr int kCmdParse = 3971;
constexpr int kCmdTranspose = 3875;
constexpr int kTextTransposeRowsColumns = 7495;   // the two sheet kinds follow
constexpr int kTextConstantComputed = 7229;   // 7230: the constant is zero
// The variants of a page that tell a reset command's page from the run's.
constexpr uint16_t kPropRegressionReset = 789;
constexpr uint16_t kPropWhatIfReset = 795;

bool PausedVariant(uint16_t property) {
    char word[8] = {};
    uint16_t status = 0;
    if (PropAccess(property, kPropState, word, sizeof word, &status, 0) != kErrOk) return false;
    return status != kPropStatusUnknown && (static_cast<uint8_t>(word[0]) | static_cast<uint8_t>(word[1]) << 8) == 1;
}

// The what-if tables' ranges and input cells are forgotten, the labelled
// table's with them.
ErrCode WhatIfReset() {
    const std::string names[] = {kSetTable, kSetTableFormula, AnalysisSettingNumbered(kSetTableInput, 1),
                                 AnalysisSettingNumbered(kSetTableInput, 2), AnalysisSettingNumbered(kSetTableInput, 3)};
    for (const std::string& name : names) {
        if (ErrCode e = AnalysisSettingDrop(name)) return e;
    }
    return WhatIfLabeledReset();
}
// --- end analysis ---

// Macro commands and keyword texts the pages record or run.
constexpr int kCmdClear = 3720;
constexpr int kCmdPasteSpecial = 3722;
constexpr int kCmdSort = 3903;
constexpr int kCmdSortKey = 3992;
constexpr int kTextAscending = 7668;          // 7669 descending
constexpr int kTextClearContents = 7468;
constexpr int kTextClearFormats = 7469;
constexpr int kTextClearAll = 7472;
constexpr int kTextPasteAll = 7490;           // contents, formats, values follow

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A range field the command cannot do without: left empty it is refused
// with the command's own message rather than taken as the selection.
ErrCode Needed(TriggerControls& c, int i, ErrCode missing, RangeRecord* out) {
    std::string text = RangeDlgText(c, i);
    if (Blank(text)) return missing;
    return RangeDlgParse(text, out);
}

// A range as the fields and macro lines read it back: its sheet written
// when it is not the cell pointer's, its file when another.
std::string RangeText(const RangeRecord& r) {
    char text[400] = {};
    RangeFormatTextIn(r, CellPointerGet(), text, sizeof text, 0);
    return text;
}

// A kept range into its field; an unset one leaves the field empty.
void ShowRange(TriggerControls& c, int i, const RangeRecord& r) {
    if (RangeIsSet(r)) c.SetText(i, RangeText(r).c_str());
}

// One radio button of a group on, the others off.
void ShowChoice(TriggerControls& c, int first, int count, int chosen) {
    for (int k = 0; k < count; ++k) c.SetValue(first + k, k == chosen ? 1 : 0);
}

// The first radio button of a group that is on; 0 when none is.
int Chosen(TriggerControls& c, int first, int count) {
    for (int k = 0; k < count; ++k) {
        if (RangeDlgValue(c, first + k) != 0) return k;
    }
    return 0;
}

// ---- Sort ---------------------------------------------------------------------------

// Controls: data. The kept data range, else the selection (or the cell
// pointer's cell), as the other range pages propose it. The keys come into
// the page's key list from its binding.
int32_t SortShow(TriggerControls& c) {
    RangeRecord data;
    if (!SortGetDataRange(&data) || !RangeIsSet(data)) {
        if (SelListCurrent(&data, true) != 1) data = RangeMake(CellPointerGet(), CellPointerGet());
    }
    ShowRange(c, 0, data);
    return 1;
}

struct TypedKey {
    RangeRecord range;
    bool descending = false;
};

// The keys of the page's key list, in its order: every item with a range
// and an order word (the new-key line has none, nor a key left empty).
ErrCode ListedKeys(TriggerControls& c, int list, std::vector<TypedKey>* keys) {
    char item[600], number[16], range[513], internal[513];
    for (int i = 0; c.ListText(list, i, item, sizeof item); ++i) {
        int direction = 0;
        SortKeyItemSplit(item, number, range, &direction);
        if (direction < 0) continue;
        TmbcsFromHost(range, internal, sizeof internal);
        if (Blank(internal)) continue;
        TypedKey key;
        if (ErrCode e = RangeDlgParse(internal, &key.range)) return e;
        key.descending = direction == 1;
        keys->push_back(key);
    }
    return kErrOk;
}

// Controls: data, the key list. The keys listed become keys 1, 2 ... in
// their order; the keys the file kept before go, so that what the page
// shows is what sorts.
int32_t SortFromDialog(TriggerControls& c) {
    RangeRecord data;
    ErrCode e = Needed(c, 0, kErrSortNotRange, &data);
    std::vector<TypedKey> keys;
    if (e == kErrOk) e = ListedKeys(c, 1, &keys);
    if (e == kErrOk && keys.empty()) e = kErrSortNotRange;
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    e = SortReset();
    if (e == kErrOk) e = SortSetDataRange(&data, false);
    for (size_t k = 0; k < keys.size() && e == kErrOk; ++k) {
        int n = static_cast<int>(k) + 1;
        bool down = keys[k].descending;
        e = SortSetKey(n, keys[k].range, down ? SortDescendingLetter() : SortAscendingLetter());
        if (e == kErrOk) {
            MacroRecordLine("{%m %d;%s;\"%i\"}", 0, kCmdSortKey, n, RangeText(keys[k].range).c_str(),
                            kTextAscending + (down ? 1 : 0));
        }
    }
    if (e == kErrOk) {
        MacroRecordLine("{%m %s}", 0, kCmdSort, RangeText(data).c_str());
        e = SortRun();
    }
    return RangeDlgShown(e);
}

int32_t SortResetFromDialog() {
    UndoBeginCommand();
    return RangeDlgShown(SortReset());
}

// ---- Transpose, frequency, matrices ---------------------------------------------------

// Controls: from, to, and the three kinds of turn.
int32_t TransposeFromDialog(TriggerControls& c) {
    RangeRecord from, to;
    ErrCode e = Needed(c, 0, kErrNotARange, &from);
    if (e == kErrOk) e = Needed(c, 1, kErrNotARange, &to);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    int mode = Chosen(c, 2, 3);
    e = RangeTranspose(from, to, static_cast<TransposeMode>(mode));
    // --- analysis ---
    if (e == kErrOk) MacroRecordLine("{%m %r;\"%i\";%r}", 0, kCmdTranspose, &to, kTextTransposeRowsColumns + mode, &from);
    // --- end analysis ---
    return RangeDlgShown(e);
}

// Controls: values, bins.
int32_t FrequencyFromDialog(TriggerControls& c) {
    RangeRecord values, bins;
    ErrCode e = Needed(c, 0, kErrNotARange, &values);
    if (e == kErrOk) e = Needed(c, 1, kErrNotARange, &bins);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    e = FrequencyRun(values, bins);
    // --- analysis ---
    if (e == kErrOk) MacroRecordLine("{%m %r;%r}", 0, kCmdFrequency, &values, &bins);
    // --- end analysis ---
    return RangeDlgShown(e);
}

// Controls: multiply, invert, first, second (multiply only), output.
int32_t MatrixFromDialog(TriggerControls& c) {
    bool invert = Chosen(c, 0, 2) == 1;
    RangeRecord a, b, out;
    ErrCode e = Needed(c, 2, kErrNotARange, &a);
    if (e == kErrOk && !invert) e = Needed(c, 3, kErrNotARange, &b);
    if (e == kErrOk) e = Needed(c, 4, kErrNotARange, &out);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    e = invert ? MatrixInvert(a, out) : MatrixMultiply(a, b, out);
    // --- analysis ---
    if (e == kErrOk && invert) MacroRecordLine("{%m %r;%r}", 0, kCmdInvert, &a, &out);
    if (e == kErrOk && !invert) MacroRecordLine("{%m %r;%r;%r}", 0, kCmdMultiply, &a, &b, &out);
    // --- end analysis ---
    return RangeDlgShown(e);
}

// ---- What-if tables -----------------------------------------------------------------------

// Controls: one, two, three inputs, labelled; table, formula, inputs 1..3;
// the labelled table's down, across and sheet variable ranges and the list
// of their input cells.
enum : int { kWhatIfKinds = 4, kWhatIfTable = 4, kWhatIfFormula = 5, kWhatIfInput = 6, kWhatIfVars = 9, kWhatIfCells = 12 };

int32_t WhatIfShow(TriggerControls& c) {
    int kind = WhatIfLastKind();
    if (kind >= 1 && kind <= kWhatIfKinds) ShowChoice(c, 0, kWhatIfKinds, kind - 1);
    bool labelled = kind == 4;
    ShowRange(c, kWhatIfTable, AnalysisSettingGet(labelled ? kSetLabeledTable : kSetTable));
    ShowRange(c, kWhatIfFormula, AnalysisSettingGet(labelled ? kSetLabeledFormula : kSetTableFormula));
    for (int i = 0; i < 3; ++i) {
        ShowRange(c, kWhatIfInput + i, AnalysisSettingGet(AnalysisSettingNumbered(kSetTableInput, i + 1)));
        ShowRange(c, kWhatIfVars + i, AnalysisSettingGet(kSetLabeledVar[i]));
    }
    return 1;
}

bool SameRange(const RangeRecord& a, const RangeRecord& b) {
    return a.start == b.start && a.end == b.end && a.kind == b.kind;
}

// The input cells typed for the labelled table's variables, separated by
// commas, semicolons or blanks: down variables first, then across, then
// sheet, each kind in its range's order.
ErrCode LabelledInputs(const std::string& text) {
    int kind = 0, index = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(",; ", at);
        if (end == std::string::npos) end = text.size();
        std::string cell = text.substr(at, end - at);
        at = end + 1;
        if (cell.empty()) continue;
        while (kind < 3 && index >= WhatIfLabeledVariableCount(kind)) ++kind, index = 0;
        if (kind == 3) return kErrTableNoVariable;
        RangeRecord r;
        if (ErrCode e = RangeDlgParse(cell, &r)) return e;
        if (ErrCode e = WhatIfLabeledSetInput(kind, index++, r)) return e;
    }
    return kErrOk;
}

// The labelled table. A variable range as it was kept keeps its input
// cells, so that a table is run again without typing them.
ErrCode WhatIfLabelledFromDialog(TriggerControls& c) {
    RangeRecord table, formula, vars[3];
    ErrCode e = Needed(c, kWhatIfTable, kErrTableRangeMissing, &table);
    if (e == kErrOk) e = Needed(c, kWhatIfFormula, kErrTableRangeMissing, &formula);
    const RangeRecord* changed[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3 && e == kErrOk; ++k) {
        std::string text = RangeDlgText(c, kWhatIfVars + k);
        if (!Blank(text)) e = RangeDlgParse(text, &vars[k]);
        if (!SameRange(vars[k], AnalysisSettingGet(kSetLabeledVar[k]))) changed[k] = &vars[k];
    }
    if (e != kErrOk) return e;
    UndoBeginCommand();
    e = WhatIfLabeledSetRanges(&formula, &table, changed[0], changed[1], changed[2]);
    if (e == kErrOk) e = LabelledInputs(RangeDlgText(c, kWhatIfCells));
    return e == kErrOk ? WhatIfLabeled() : e;
}

int32_t WhatIfFromDialog(TriggerControls& c) {
    // --- analysis ---
    if (PausedVariant(kPropWhatIfReset)) {
        UndoBeginCommand();
        return RangeDlgShown(WhatIfReset());
    }
    // --- end analysis ---
    int kind = Chosen(c, 0, kWhatIfKinds) + 1;
    if (kind == 4) return RangeDlgShown(WhatIfLabelledFromDialog(c));
    RangeRecord table, formula, in[3];
    ErrCode e = Needed(c, kWhatIfTable, kErrTableNotRange, &table);
    if (e == kErrOk && kind == 3) e = Needed(c, kWhatIfFormula, kErrTableNotRange, &formula);
    for (int i = 0; i < kind && e == kErrOk; ++i) e = Needed(c, kWhatIfInput + i, kErrTableNotRange, &in[i]);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    switch (kind) {
        case 1:
            e = WhatIfOne(table, in[0]);
            break;
        case 2:
            e = WhatIfTwo(table, in[0], in[1]);
            break;
        default:
            e = WhatIfThree(table, formula, in[0], in[1], in[2]);
            break;
    }
    // --- analysis ---
    if (e == kErrOk && kind == 1) MacroRecordLine("{%m %r;%r}", 0, kCmdWhatIfOne, &table, &in[0]);
    if (e == kErrOk && kind == 2) MacroRecordLine("{%m %r;%r;%r}", 0, kCmdWhatIfOne + 1, &table, &in[0], &in[1]);
    if (e == kErrOk && kind == 3) {
        MacroRecordLine("{%m %r;%r;%r;%r;%r}", 0, kCmdWhatIfOne + 2, &table, &formula, &in[0], &in[1], &in[2]);
    }
    // --- end analysis ---
    // A table too small to hold a value leaves the sheet as it was.
    return RangeDlgShown(e == kAnalysisNothing ? kErrTableNotRange : e);
}

// ---- Regression and parse ---------------------------------------------------------------

// Controls: X, Y, output, constant zero.
int32_t RegressionShow(TriggerControls& c) {
    RegressionSettings s = RegressionGet();
    ShowRange(c, 0, s.x);
    ShowRange(c, 1, s.y);
    ShowRange(c, 2, s.output);
    c.SetValue(3, s.interceptZero != 0 ? 1 : 0);
    return 1;
}

int32_t RegressionFromDialog(TriggerControls& c) {
    // --- analysis ---
    if (PausedVariant(kPropRegressionReset)) {
        UndoBeginCommand();
        return RangeDlgShown(RegressionReset());
    }
    // --- end analysis ---
    RangeRecord x, y, out;
    ErrCode e = Needed(c, 0, kErrRegressionX, &x);
    if (e == kErrOk) e = Needed(c, 1, kErrRegressionY, &y);
    if (e == kErrOk) e = Needed(c, 2, kErrOutputRange, &out);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    int zero = RangeDlgValue(c, 3) != 0 ? 1 : 0;
    e = RegressionSet(&x, &y, &out, zero, true);
    // --- analysis ---
    if (e == kErrOk) {
        MacroRecordLine("{%m %r;%r;%r;\"%i\"}", 0, kCmdRegression, &x, &y, &out, kTextConstantComputed + zero);
    }
    // --- end analysis ---
    return RangeDlgShown(e);
}

// Controls: input, output, make a format line first.
int32_t ParseShow(TriggerControls& c) {
    RangeRecord in, out;
    ParseGetRanges(&in, &out);
    ShowRange(c, 0, in);
    ShowRange(c, 1, out);
    return 1;
}

int32_t ParseFromDialog(TriggerControls& c) {
    RangeRecord in, out;
    ErrCode e = Needed(c, 0, kErrParseNoInput, &in);
    if (e == kErrOk) e = Needed(c, 1, kErrParseNoOutput, &out);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    e = ParseSetRanges(&in, &out, RangeDlgValue(c, 2) != 0, true);
    // --- analysis ---
    if (e == kErrOk) MacroRecordLine("{%m %r;%r}", 0, kCmdParse, &in, &out);
    // --- end analysis ---
    return RangeDlgShown(e);
}

// ---- Clear and paste special ----------------------------------------------------------------

// The command's line for the range (the selection's range when the field
// is left empty) with the keyword text, run as macro text.
int32_t RunKeywordLine(TriggerControls& c, int command, int keyword) {
    RangeRecord r;
    if (ErrCode e = RangeDlgParse(RangeDlgText(c, 0), &r)) return RangeDlgShown(e);
    char* block = nullptr;
    size_t used = 0, capacity = 0;
    if (MacroTextFormat("{%m %s;%i}", &block, &used, &capacity, command, RangeText(r).c_str(), keyword) != 0) {
        std::free(block);
        return RangeDlgShown(kErrMemFull);
    }
    MacroRunTextRecorded(block);
    return 0;
}

// Controls: range, contents, formats, all.
int32_t ClearFromDialog(TriggerControls& c) {
    static const int kKeywords[3] = {kTextClearContents, kTextClearFormats, kTextClearAll};
    return RunKeywordLine(c, kCmdClear, kKeywords[Chosen(c, 1, 3)]);
}

// Controls: range, all, contents, formats, values.
int32_t PasteSpecialFromDialog(TriggerControls& c) {
    return RunKeywordLine(c, kCmdPasteSpecial, kTextPasteAll + Chosen(c, 1, 4));
}

}  // namespace

int32_t FrameDataDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case kActionSort:
            return SortFromDialog(c);
        case kActionSortShow:
            return SortShow(c);
        case kActionSortReset:
            return SortResetFromDialog();
        case kActionTranspose:
            return TransposeFromDialog(c);
        case kActionWhatIf:
            return WhatIfFromDialog(c);
        case kActionWhatIfShow:
            return WhatIfShow(c);
        case kActionFrequency:
            return FrequencyFromDialog(c);
        case kActionMatrix:
            return MatrixFromDialog(c);
        case kActionRegression:
            return RegressionFromDialog(c);
        case kActionRegressionShow:
            return RegressionShow(c);
        case kActionParse:
            return ParseFromDialog(c);
        case kActionParseShow:
            return ParseShow(c);
        case kActionClear:
            return ClearFromDialog(c);
        case kActionPasteSpecial:
            return PasteSpecialFromDialog(c);
        default:
            return kFrameActionUnknown;
    }
}
