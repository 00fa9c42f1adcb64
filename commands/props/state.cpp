// Category 0x6000: the program's settings and the state that dialogs show.
// A read answers a 16-bit word (a choice index or a flag); an apply takes
// the choice from the buffer's first byte and does nothing for a choice
// outside the setting's range.
#include "commands/props/analysis.h"
#include "commands/props/props.h"
#include "commands/macro/interp.h"
#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/panes/layouts.h"
#include "frame/frame.h"
#include "frame/statusbar/statusbar.h"
#include "model/analysis/sortcmd.h"
#include "model/numbers/intl.h"
#include "model/recalc/settings.h"

namespace {

constexpr uint16_t kMacroFlagStep = 0x01;
constexpr uint16_t kMacroFlagTrace = 0x04;

// The [config] rows whose value the built-in handler keeps.
struct SettingRow {
    uint16_t property;
    const char* key;
};
// 837 and 1062 name the same row, so both read one value; PropApplyState lets only 837 change it.
const SettingRow kSettings[] = {
    {1029, "BEEP"},          {837, "FILELINKREFRESH"}, {1062, "FILELINKREFRESH"}, {1057, "DRAGDROP"},
    {1061, "DRAGDROPPROMPT"}, {1063, "SKIP_WELCOME"},   {1064, "SKIP_TEMPLORAS"},  {1055, "AUTO_FORMAT"},
};

// Looks the row up by key name on each call. A negative result sends the caller on to its other
// cases, where these numbers have none: a read ends as unknown and an apply does nothing.
int SettingRowOf(uint16_t property) {
    for (const SettingRow& s : kSettings) {
        if (s.property == property) return CfgRowFind(s.key);
    }
    return -1;
}

// One dialog serves several commands; these properties tell the dialog
// which of them a paused macro opened it for: `match` when the paused
// command is one of the listed, `otherwise` else.
struct PausedVariant {
    uint16_t property;
    uint16_t commands[4];   // 0 ends the list
    uint16_t match;
    uint16_t otherwise;
};
// Some properties answer the same question in opposite senses, one per button of a choice: with
// 3975 paused, 802 reads 0 and 803 reads 1. Such pairs (802/803, 1043/1044, 1045/1049) need the
// same command list, or both could read alike.
const PausedVariant kPausedVariants[] = {
    {789, {3965}, 1, 0},          {792, {3967}, 1, 0},
    {793, {3968}, 1, 0},          {794, {3969}, 1, 0},
    {795, {3970}, 1, 0},          {798, {3966}, 1, 0},
    {801, {3976, 3977}, 1, 0},    {802, {3975, 3977}, 0, 1},
    {803, {3975, 3977}, 1, 0},    {820, {4012, 4013, 4018, 4021}, 2, 0},
    {1043, {3973}, 1, 0},         {1044, {3973}, 0, 1},
    {1045, {3988, 3989}, 0, 1},   {1049, {3988, 3989}, 1, 0},
    {1050, {3991}, 1, 0},
};

// The insert page's columns, rows and sheets choices: the insert command
// inserts sheets.
constexpr uint16_t kPropInsertColumns = 804;
constexpr uint16_t kPropInsertSheets = 806;
constexpr uint16_t kCommandInsert = 3981;

// The delete page's columns, rows and sheets choices, and the delete
// commands of the same order.
constexpr uint16_t kPropDeleteColumns = 808;
constexpr uint16_t kPropDeleteSheets = 810;
// Commands 3982, 3983 and 3984 run parallel to properties 808, 809 and 810; the read relies on
// that equal spacing.
constexpr uint16_t kCommandDeleteColumns = 3982;

const PausedVariant* PausedVariantOf(uint16_t property) {
    for (const PausedVariant& v : kPausedVariants) {
        if (v.property == property) return &v;
    }
    return nullptr;
}

uint16_t PausedVariantValue(const PausedVariant& v) {
    uint16_t command = PropPausedCommand();
    for (uint16_t c : v.commands) {
        // Unused slots of the list are 0, and so is the command when no macro is paused. Without
        // the test for 0 a dialog opened by the user would match the padding and get `match`.
        if (c != 0 && c == command) return v.match;
    }
    return v.otherwise;
}

// A key without a row reads as 0, the same as a setting that is off.
int ConfigInt(const char* key) {
    int row = CfgRowFind(key);
    return row >= 0 ? CfgValues.ints[row] : 0;
}

// The what-if dialog's number of variables (0-2 for one to three): the
// paused command's, else the file's table word.
uint16_t WhatIfVariables() {
    switch (PropPausedCommand()) {
        case 3954: return 0;
        case 3955: return 1;
        case 3956: return 2;
        default: break;
    }
    // Words 1 to 3 become choices 0 to 2. Word 0 and words above 3 give 2, so a file without a
    // usable word proposes three variables.
    static const uint16_t kOfWord[4] = {2, 0, 1, 2};
    uint16_t word = FileGetWord128(FileCurrent());
    return word < 4 ? kOfWord[word] : 2;
}

// Files are walked by position; FileNumberAt turns the position into the file number that the data
// test takes.
bool AnyFileHoldsData() {
    for (int i = 0; i < FileCount(); ++i) {
        if (FileHasSheetData(FileNumberAt(i))) return true;
    }
    return false;
}

// Changes one bit and writes the others back as they were: clearing step (0x01) in 0x05 leaves
// trace (0x04) set.
void MacroFlag(uint16_t flag, bool on) {
    uint16_t f = MacroStateFlags();
    MacroStateFlagsSet(on ? static_cast<uint16_t>(f | flag) : static_cast<uint16_t>(f & ~flag));
}

}  // namespace

// Tries the analysis properties, the config rows, the paused-command table and the two page ranges
// before the switch, so a number added to the switch is not reached if an earlier stage claims it.
// The result is kErrOk on each path; an unknown number shows only in the status word.
ErrCode PropReadState(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    // --- analysis ---
    if (AnalysisPropRead(call)) return kErrOk;
    // --- end analysis ---
    int row = SettingRowOf(number);
    if (row >= 0) {
        // The stored integer may be other than 0 or 1; the dialog gets a plain flag.
        PropPutWord(call, CfgValues.ints[row] != 0 ? 1 : 0);
        return kErrOk;
    }
    if (const PausedVariant* v = PausedVariantOf(number)) {
        PropPutWord(call, PausedVariantValue(*v));
        return kErrOk;
    }
    if (number >= kPropInsertColumns && number <= kPropInsertSheets) {
        // Opened by the user, the page keeps the choice it starts with.
        uint16_t command = PropPausedCommand();
        if (command == 0) {
            PropUnknown(call);
            return kErrOk;
        }
        // With 3981 paused, 804 and 805 read 0 and 806 reads 1. Under another paused command all
        // three read 0.
        PropPutWord(call, number == kPropInsertSheets && command == kCommandInsert ? 1 : 0);
        return kErrOk;
    }
    if (number >= kPropDeleteColumns && number <= kPropDeleteSheets) {
        // The delete page's kind: the paused delete command's own; opened
        // by the user, the page keeps the choice it starts with.
        uint16_t command = PropPausedCommand();
        if (command == 0) {
            PropUnknown(call);
            return kErrOk;
        }
        // With 3983 paused, 808 compares against 3982 and reads 0, 809 compares against 3983 and
        // reads 1, and 810 compares against 3984 and reads 0.
        PropPutWord(call, command == kCommandDeleteColumns + (number - kPropDeleteColumns) ? 1 : 0);
        return kErrOk;
    }
    const IntlBlock& intl = IntlBlockCur;
    switch (number) {
        case 770:
            PropPutWord(call, FileGetWord80(FileCurrent()) != 0 ? 1 : 0);
            return kErrOk;
        case 778: {
            // A key without an order counts as descending.
            RangeRecord range;
            char order = 0;
            // Key 2 is the secondary sort key. When it is not set the call fails and the property
            // reads 0, just as for descending.
            bool ascending = SortGetKey(2, &range, &order) && order == SortAscendingLetter();
            PropPutWord(call, ascending ? 1 : 0);
            return kErrOk;
        }
        // CLOCK decides first: 2 gives choice 2 whatever TIME_DATE holds. With another CLOCK
        // value, TIME_DATE picks between 1 and 0.
        case 787:
            PropPutWord(call, ConfigInt("CLOCK") == 2 ? 2 : ConfigInt("TIME_DATE") != 0 ? 1 : 0);
            return kErrOk;
        case 1032: {
            uint16_t flag = 0;
            uint8_t key[16] = {};
            // Only the flag goes into the answer; the key bytes stay in the local array.
            FileGetPasswordState(FileCurrent(), &flag, key);
            PropPutWord(call, flag != 0 ? 1 : 0);
            return kErrOk;
        }
        case 1033:
            PropPutWord(call, LinkedScrollQuery() != 0 ? 1 : 0);
            return kErrOk;
        case 790:
            PropPutWord(call, WhatIfVariables());
            return kErrOk;
        case 1070: {
            uint16_t command = PropPausedCommand();
            // While 4016 or 4017 is paused the command itself fixes the answer, 1 or 0, and the
            // file's lock is not asked. ArgOverride has already marked the status for these two.
            PropPutWord(call, command == 4016 ? 1 : command == 4017 ? 0 : FileIsLocked(FileCurrent()) ? 1 : 0);
            return kErrOk;
        }
        case 769:
            PropPutWord(call, RecalcSettingsGet().order);
            return kErrOk;
        case 773:
            PropPutWord(call, intl.dateForm);
            return kErrOk;
        case 774:
            PropPutWord(call, intl.punctuation);
            return kErrOk;
        case 775:
            PropPutWord(call, intl.timeForm);
            return kErrOk;
        // Fixed answers. For 791 a paused 3968 that was given argument 1 has already answered in
        // ArgOverride, so this value serves the remaining reads.
        case 777:
        case 791:
        case 1038:
            PropPutWord(call, 1);
            return kErrOk;
        case 807:
            // New sheets go after unless the insert command says before;
            // opened by the user, the page keeps the choice it starts with.
            if (PropPausedCommand() == 0) {
                PropUnknown(call);
            } else {
                // Reached when ArgOverride found no argument to give, for instance when 3981 was
                // paused without its first one.
                PropPutWord(call, 1);
            }
            return kErrOk;
        case 781:
            // The setting holds "automatic" while the property means "manual", so the sense is
            // turned round; the apply side picks its setter to match.
            PropPutWord(call, RecalcSettingsGet().automatic != 0 ? 0 : 1);
            return kErrOk;
        case 782:
            PropPutWord(call, FileGetWord10(FileCurrent()) != 0 ? 1 : 0);
            return kErrOk;
        case 783:
            PropPutWord(call, intl.negative == 0 ? 1 : 0);
            return kErrOk;
        // 784 and 785 show the opposite of the stored flag, and PropApplyState inverts the choice
        // again: choice 1 is stored as 0 and reads back as 1. Change both sides together.
        case 784:
            PropPutWord(call, intl.flagA == 0 ? 1 : 0);
            return kErrOk;
        case 785:
            PropPutWord(call, intl.flagB == 0 ? 1 : 0);
            return kErrOk;
        case 811:
        case 812:
        case 813:
        case 816:
        case 1039:
        case 1048:
            PropPutWord(call, 0);
            return kErrOk;
        case 818:
            // A context of -1 (none) arrives in the word as 0xFFFF.
            PropPutWord(call, static_cast<uint16_t>(call.context));
            return kErrOk;
        case 838:
            PropPutWord(call, static_cast<uint16_t>(CurrencyFormGet()));
            return kErrOk;
        case 839:
            // The currency number counts from 1 and the choice from 0: currency 3 reads as choice
            // 2. A number of 0 or less also reads as choice 0, like currency 1.
            PropPutWord(call, static_cast<uint16_t>(IntlDefaultCurrency() > 0 ? IntlDefaultCurrency() - 1 : 0));
            return kErrOk;
        case 1025:
            PropPutWord(call, FileGetWord8(FileCurrent()) != 0 ? 1 : 0);
            return kErrOk;
        case 1026:
            PropPutWord(call, FileHasSheetData(FileCurrent()) ? 1 : 0);
            return kErrOk;
        case 1028:
            PropPutWord(call, CfgAutoexecGet() != 0 ? 1 : 0);
            return kErrOk;
        case 1030:
            PropPutWord(call, UndoIsEnabled() ? 1 : 0);
            return kErrOk;
        case 1034:
            PropPutWord(call, AnyFileHoldsData() ? 1 : 0);
            return kErrOk;
        case 1035:
            PropPutWord(call, (MacroStateFlags() & kMacroFlagStep) != 0 ? 1 : 0);
            return kErrOk;
        case 1036:
            PropPutWord(call, (MacroStateFlags() & kMacroFlagTrace) != 0 ? 1 : 0);
            return kErrOk;
        case 1051:
            PropPutWord(call, StatusBarIsOn() ? 1 : 0);
            return kErrOk;
        case 1052:
            PropPutWord(call, ControlPanelShown() != 0 ? 1 : 0);
            return kErrOk;
        case 1054:
            PropPutWord(call, g_autoSave.enabled != 0 ? 1 : 0);
            return kErrOk;
        default:
            PropUnknown(call);
            return kErrOk;
    }
}

ErrCode PropApplyState(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    // The choice is the byte's value, not a digit: the text "0" is byte 0x30 and would switch a
    // flag on. An empty text gives 0.
    uint8_t v = PropChoice(call);
    int row = SettingRowOf(number);
    if (row >= 0) {
        // 1062 shares its row with 837, so it has to leave before the store below.
        if (number == 1062) return kErrOk;   // read only; 837 sets it
        CfgValues.ints[row] = v != 0 ? 1 : 0;
        return kErrOk;
    }
    switch (number) {
        case 769:
            // The choice is unsigned, so only the upper limit needs a test here and in the cases
            // below. One beyond it returns kErrOk without reaching the setter, so the caller
            // cannot tell it from a change that was made.
            return v <= 2 ? RecalcSettingOrder(v) : kErrOk;
        case 770:
            return FileSetWord80(FileCurrent(), v != 0 ? 1 : 0);
        case 1033:
            return v != 0 ? LinkedScrollOn() : LinkedScrollOff();
        case 773:
            return v <= 3 ? IntlDateFormSet(v) : kErrOk;
        case 774:
            return v <= 7 ? IntlPunctuationSet(v) : kErrOk;
        case 775:
            return v <= 3 ? IntlTimeFormSet(v) : kErrOk;
        case 781:
            return v != 0 ? RecalcSettingManual() : RecalcSettingAutomatic();
        case 782:
            return FileSetWord10(FileCurrent(), v != 0 ? 1 : 0);
        case 783:
            return IntlNegativeStyleSet(v != 0);
        case 784:
            return IntlFlagASet(v == 0 ? 1 : 0);
        case 785:
            return IntlFlagBSet(v == 0 ? 1 : 0);
        case 838:
            return v <= 1 ? CurrencyFormSet(v) : kErrOk;
        case 839:
            // Back to counting from 1, the reverse of the read. The sum is an int, so 255 becomes
            // 256 and does not wrap to 0.
            IntlDefaultCurrencyChoose(v + 1);
            return kErrOk;
        case 1025:
            return FileSetWord8(FileCurrent(), v != 0 ? 1 : 0);
        case 1028:
            CfgAutoexecSet(v != 0);
            return kErrOk;
        case 1030:
            // Undo is enabled only when it is off and discarded only when it is on, so repeating
            // the present choice leaves the recorded steps alone. An error from enabling goes back
            // to the caller.
            if (v != 0) return UndoIsEnabled() ? kErrOk : UndoEnable();
            if (UndoIsEnabled()) UndoDiscard(kUndoOff);
            return kErrOk;
        case 1035:
            MacroFlag(kMacroFlagStep, v != 0);
            return kErrOk;
        case 1036:
            MacroFlag(kMacroFlagTrace, v != 0);
            return kErrOk;
        case 1051:
            if (StatusBarIsOn() != (v != 0)) StatusBarShow(v != 0, true);
            return kErrOk;
        case 1052:
            // Both sides are reduced to a bool first: a choice byte of 2 with the panel already
            // shown counts as no change.
            if ((ControlPanelShown() != 0) != (v != 0)) ControlPanelShow(v);
            return kErrOk;
        case 1054:
            // Unlike the two cases above, this one does not compare with the present state; each
            // apply makes the call.
            if (v != 0) {
                AutoSaveEnable(1);
            } else {
                AutoSaveDisable(1);
            }
            return kErrOk;
        // Properties that can only be read, such as 1026 or the paused-command ones, end here as
        // well and report success.
        default:
            return kErrOk;
    }
}
