// Information @functions: facts about the first cell of a range, about the
// cell under the cell pointer, and about the running program, chosen by a
// keyword matched against resource texts. A keyword that matches no table
// is offered to the add-ins through an event before the answer is ERR.
#include <cstring>
#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "calc/functions/date_serial.h"
#include "calc/functions/info_hooks.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/system.h"

// Answers three @functions from a keyword on the value stack: facts about a given cell, about the
// cell under the cell pointer, and about the program. A handler checks its arguments, finds the
// keyword's place in a table of resource texts, and a switch on that place pushes the answer.
// FnCell and FnCurrentCell share CellInformation, which tries the cell table, then the style
// table, then the event; FnInfo tries its own table, then the property hook, then the event. The
// keyword must be the top value whenever a table is searched. Helpers that answer false have
// pushed nothing, so their caller pushes the ERR.
FnInfoHooks g_fnInfoHooks;

namespace {

// Each table is a block of consecutive text ids, and a text's place in its block is the case
// number in the switch that answers it. The cell block takes ids 2816 to 2838, so the style block
// starts right behind it at 2839. Moving a text or changing a count means changing the switches
// too.
constexpr ResTextId kCellKeywords = 2816;
constexpr int kCellKeywordCount = 23;
constexpr ResTextId kStyleKeywords = 2839;
constexpr int kStyleKeywordCount = 27;
constexpr ResTextId kProgramKeywords = 6913;
constexpr int kProgramKeywordCount = 21;

// Kind texts.
constexpr ResTextId kTextLabel = 2877, kTextBlank = 2878, kTextValue = 2879;
constexpr ResTextId kTextErr = 2880, kTextNa = 2881;
constexpr ResTextId kTextFormulaText = 2882, kTextFormulaNumber = 2883;
constexpr ResTextId kTextFormulaErr = 2884, kTextFormulaNa = 2885;
constexpr ResTextId kTextModeOn = 6677, kTextModeOff = 6678;
// First of three consecutive texts, for engine modes 0 to 2.
constexpr ResTextId kTextEngines = 7585;
constexpr ResTextId kTextStateOther = 8449, kTextStateSpecial = 8450;

constexpr uint32_t kAttrProtected = 1u << 7;
constexpr uint32_t kAttrBit8 = 1u << 8;
constexpr uint32_t kAttrParentheses = 1u << 9;

// Index of the keyword (the top value) among count texts from id; count
// when none matches.
int KeywordIndex(ResTextId id, int count) {
    // Only read here: the value stays on the stack and the caller drops it.
    const char* word = ValStringAt(0);
    for (int i = 0; i < count; ++i) {
        const char* text = ResTextById(static_cast<ResTextId>(id + i));
        // An empty resource text is passed over, so an empty keyword cannot match it.
        if (*text && TmbcsCompareNoCase(word, text) == 0) return i;
    }
    return count;
}

void PushText(const char* s) { ValPushString(s); }
void PushResText(ResTextId id) { ValPushString(ResTextById(id)); }

// A keyword that matched nothing: the listener of the event may answer.
void Unmatched(uint16_t event, const char* keyword, CellAddr cell) {
    // The depth proves that a listener really pushed one value. If it answers 1 but leaves two,
    // say depth 4 grown to 6, both are dropped and ERR brings the depth to 5.
    int depth = ValDepth();
    if (EventBeforeBit(event)) {
        // The arguments only borrow the caller's keyword, so the pointer holds no longer than the
        // notification.
        FnInfoEventArgs args{keyword, cell};
        if (EventNotify(event, &args) == 1 && ValDepth() == depth + 1) return;
        while (ValDepth() > depth) ValDrop();
    }
    ValPushErr();
}

// The kind text of a cell; formulaTexts picks the second set for formulas.
ResTextId KindText(CellAddr a, bool formulaTexts) {
    CellRef ref = g_calcModel.cellRefAt ? g_calcModel.cellRefAt(a) : kCellRefEmpty;
    if (CellRefIsEmpty(ref)) return kTextBlank;
    if (CellRefIsImmediate(ref)) return kTextValue;
    uint8_t* data = nullptr;
    uint8_t type = g_calcModel.cellTypeData ? g_calcModel.cellTypeData(ref, &data) : 0;
    switch (type) {
        case kCellTypeLabel: return kTextLabel;
        case kCellTypeFormula: {
            // A formula's kind is the kind of its value: the value is pushed just long enough to
            // read its tag, which leaves the stack as it was.
            ValPushCellRef(ref);
            uint8_t tag = ValTopTag();
            ValDrop();
            if (tag == kTagErr) return formulaTexts ? kTextFormulaErr : kTextErr;
            if (tag == kTagNa) return formulaTexts ? kTextFormulaNa : kTextNa;
            if (tag & kTagStringMask) return formulaTexts ? kTextFormulaText : kTextLabel;
            return formulaTexts ? kTextFormulaNumber : kTextValue;
        }
        case kCellTypeLabelAlt: return kTextLabel;
        case kCellTypeSpecial: {
            // An ERR or NA stored as such (a number cell is a value).
            ValPushCellRef(ref);
            uint8_t tag = ValTopTag();
            ValDrop();
            return tag == kTagNa ? kTextNa : kTextErr;
        }
        // Also reached with type 0, when the model has no cellTypeData.
        default: return kTextValue;
    }
}

// Date and time of the file that holds the cell as one date-time serial; 0
// when the file has no name (or is not on disk yet).
long double FileDateTime(CellAddr a) {
    FileId file = FileOfSheet(AddrSheet(a));
    const char* path = file < 0 ? "" : FileGetPath(file);
    FileSpec spec;
    FileInfo info;
    int32_t serial = -1;
    // The order matters: each test uses what the one before it filled in, from path to spec to
    // file info to serial.
    if (!*path || FileSpecFromText(&spec, path) != kErrOk || FileGetInfo(&spec, &info) != 0 ||
        !DateSerialOf(DateParts{info.year, info.month, info.day}, &serial))
        return 0;
    // The time becomes a fraction of a day: 18:00:00 is 64800 seconds, which adds 0.75 to the
    // serial.
    return serial + (info.hour * 3600 + info.minute * 60 + info.second) / 86400.0L;
}

// Pushes the answer of a cell keyword; false when the keyword needs a
// service that is absent.
bool CellKeyword(int index, CellAddr a) {
    const FnInfoHooks& h = g_fnInfoHooks;
    char buffer[kValStringMax + 1];
    // Case 4 pushes this empty text unchanged when the cell has no prefix byte to show.
    buffer[0] = 0;
    switch (index) {
        case 0:  // address
        case 10: // address, second form
            AddrFormatText(a, 0, a, buffer, sizeof buffer, index == 0 ? 0 : kFmtSheet);
            PushText(buffer);
            return true;
        // Columns, like rows and sheets, are counted from 0 inside and from 1 in the answer.
        case 1: ValPushLong(AddrColumn(a) + 1); return true;
        case 2: ValPushCellAt(a); return true;
        case 3:
            if (!h.formatText) return false;
            h.formatText(a, buffer, sizeof buffer);
            PushText(buffer);
            return true;
        case 4: {
            CellRef ref = g_calcModel.cellRefAt ? g_calcModel.cellRefAt(a) : kCellRefEmpty;
            uint8_t* data = nullptr;
            // Only a kCellTypeLabel cell yields its first stored byte; blanks, numbers, formulas
            // and kCellTypeLabelAlt cells answer the empty text.
            if (!CellRefIsEmpty(ref) && !CellRefIsImmediate(ref) && g_calcModel.cellTypeData &&
                g_calcModel.cellTypeData(ref, &data) == kCellTypeLabel && data && data[0]) {
                buffer[0] = static_cast<char>(data[0]);
                buffer[1] = 0;
            }
            PushText(buffer);
            return true;
        }
        case 5:
        case 12:
        case 13: {
            if (!h.attrWord) return false;
            uint32_t bit = index == 5 ? kAttrProtected : (index == 12 ? kAttrParentheses : kAttrBit8);
            // Reduced to 1 or 0, since the masked word itself would be 128 for bit 7.
            ValPushLong((h.attrWord(a) & bit) ? 1 : 0);
            return true;
        }
        case 6: ValPushLong(AddrRow(a) + 1); return true;
        case 7: {
            int first = FileFirstSheetOfSheet(AddrSheet(a));
            // Counted within the cell's own file: sheet 7 of a file whose first sheet is 5 gives 7
            // - 5 + 1 = 3. A negative first sheet is taken as 0.
            ValPushLong(AddrSheet(a) - (first < 0 ? 0 : first) + 1);
            return true;
        }
        case 8: {
            ResTextId kind = KindText(a, false);
            // Three answers only: ERR and NA cells are reported as values here, while cases 19 and
            // 20 tell them apart.
            PushResText(kind == kTextLabel || kind == kTextBlank ? kind : kTextValue);
            return true;
        }
        case 9:
            if (!h.columnWidth) return false;
            ValPushLong(h.columnWidth(a));
            return true;
        case 11: {
            FileId file = FileOfSheet(AddrSheet(a));
            PushText(file < 0 ? "" : FileGetPath(file));
            return true;
        }
        case 14:
            if (!h.sheetTabName) return false;
            h.sheetTabName(a, buffer, 151);
            // Cuts the name at 150 bytes and ends the text even if the hook filled all 151.
            buffer[150] = 0;
            PushText(buffer);
            return true;
        case 15:
        case 16:
            if (!h.fontMetric) return false;
            ValPushLong(h.fontMetric(a, index - 15));
            return true;
        case 17:
            if (!h.rowHeight) return false;
            ValPushLong(h.rowHeight(a));
            return true;
        case 18: ValPushLongDouble(FileDateTime(a)); return true;
        case 19:
        case 20: PushResText(KindText(a, false)); return true;
        // Reached by 21 and 22, the last two of the 23 keywords.
        default: PushResText(KindText(a, true)); return true;
    }
}

bool StyleKeyword(int index, CellAddr a) {
    // Answered before the hook is looked at, so these work without it, and the hook is asked for 0
    // to 22 only.
    if (index >= 23) {  // the last keywords of the table are always 0
        ValPushZero();
        return true;
    }
    if (!g_fnInfoHooks.styleValue) return false;
    char buffer[kValStringMax + 1] = {};
    int32_t number = 0;
    int kind = g_fnInfoHooks.styleValue(a, index, &number, buffer, sizeof buffer);
    if (kind < 0) return false;
    if (kind == 1) PushText(buffer);
    else ValPushLong(number);
    return true;
}

// Information about cell a; the keyword is the top value and is replaced.
void CellInformation(CellAddr a) {
    int index = KeywordIndex(kCellKeywords, kCellKeywordCount);
    // Copied before the drop, because the second table, the event and its listener still need the
    // keyword.
    std::string keyword = ValStringAt(0);
    ValDrop();
    if (index < kCellKeywordCount) {
        // A keyword found in this table ends the search even when it fails: the style table and
        // the event are not tried.
        if (!CellKeyword(index, a)) ValPushErr();
        return;
    }
    // KeywordIndex reads the top value, so the keyword goes back on the stack for the second
    // search.
    ValPushStrConst(keyword.c_str());
    int style = KeywordIndex(kStyleKeywords, kStyleKeywordCount);
    ValDrop();
    if (style < kStyleKeywordCount) {
        if (!StyleKeyword(style, a)) ValPushErr();
        return;
    }
    CellAddr pointer = g_fnInfoHooks.cellPointer ? g_fnInfoHooks.cellPointer() : a;
    Unmatched(kEventInfoCellKeyword, keyword.c_str(), pointer);
}

void FnCell(int n) {
    if (n != 2) {
        ValDropNPushErr(n);
        return;
    }
    // the range stays a reference: the keyword is screened alone
    g_fnScreenState = 0;
    FnArgScreen(1, kMaskString);
    // State 1 ends in NA and 2 in ERR, and ERR wins: an NA range gives 1 only if the keyword has
    // not already set 2. Anything else that is no reference gives 2.
    if (ValTagAt(0) != kTagRef) g_fnScreenState = ValTagAt(0) == kTagNa && g_fnScreenState < 2 ? 1 : 2;
    if (g_fnScreenState) {
        ValDropN(2);
        if (g_fnScreenState == 1) ValPushNa();
        else ValPushErr();
        return;
    }
    RangeRecord r;
    // a list of ranges (a node that is no plain range) is refused by the resolution
    if (ValRefToRange(ValPayloadAt(0), &r) != kErrOk) {
        ValDropNPushErr(2);
        return;
    }
    // Takes the range off so that the keyword is on top, as CellInformation expects. Only the
    // range's first cell is used.
    ValDrop();
    CellInformation(r.start);
}

void FnCurrentCell(int n) {
    if (n != 1 || !FnArgsScreen(1, kMaskString)) {
        // With a wrong count the screening never ran, so the ERR is pushed here; a failed
        // screening returns with nothing more to push.
        if (n != 1) ValDropNPushErr(n);
        return;
    }
    if (!g_fnInfoHooks.cellPointer) {
        ValDropNPushErr(1);
        return;
    }
    CellInformation(g_fnInfoHooks.cellPointer());
}

bool VersionAllowsResources() {
    DWORD v = GetVersion();
    // GetVersion puts the major version in the low byte and the minor in the next, so the test
    // accepts 3.10 and later 3.x: 0x0A03 passes, 0x0004 does not.
    uint16_t word = static_cast<uint16_t>(v & 0xFFFF);
    return (word & 0xFF) == 3 && word >= 0x0A00;
}

bool ProgramKeyword(int index) {
    const FnInfoHooks& h = g_fnInfoHooks;
    char buffer[kValStringMax + 2] = {};
    switch (index) {
        case 0: ValPushLongDouble(static_cast<long double>(GetFreeSpace(0))); return true;
        case 1: ValPushZero(); return true;  // no global figure is kept
        case 2: {
            if (!h.recalcFlag) return false;
            // strncpy adds no terminator when the text fills all 31 places, hence the line after
            // it.
            std::strncpy(buffer, ResTextById(h.recalcFlag() ? kTextModeOn : kTextModeOff), 31);
            buffer[31] = 0;
            PushText(buffer);
            return true;
        }
        case 3: ValPushLong(FileCount()); return true;
        case 4:
            if (!h.mouseCursorKind) return false;
            ValPushLong(h.mouseCursorKind() & 0xFF);
            return true;
        case 5:
            if (!h.displayStateByte) return false;
            PushResText(h.displayStateByte() == 26 ? kTextStateSpecial : kTextStateOther);
            return true;
        case 6: {
            if (!h.topLeftCell) return false;
            CellAddr a = h.topLeftCell();
            AddrFormatText(a, 0, a, buffer, sizeof buffer, kFmtSheet);
            PushText(buffer);
            return true;
        }
        case 7: PushText("5.01.00"); return true;
        case 8:
            if (!h.osVersionText) return false;
            // The size passed is one less than the buffer, so its last byte stays 0 and ends the
            // text.
            h.osVersionText(buffer, kValStringMax + 1);
            PushText(buffer);
            return true;
        case 9:
            if (!h.shellTaskWord) return false;
            ValPushLong(h.shellTaskWord());
            return true;
        // A known keyword that answers ERR without reaching the property hook or the event.
        case 10: return false;
        case 11:
        case 12: ValPushZero(); return true;
        case 13:
            if (!h.queryTable) return false;
            ValPushLong(h.queryTable());
            return true;
        case 14:
            // Unlike its neighbours, this answers an empty text when the hook is absent.
            if (h.queryString) h.queryString(buffer, kValStringMax + 1);
            PushText(buffer);
            return true;
        case 15: {
            if (!h.queryHandle) return false;
            int32_t handle = h.queryHandle();
            // A handle of -1 stands for none and becomes NA.
            if (handle == -1) ValPushNa();
            else ValPushLong(handle);
            return true;
        }
        case 16: {
            uint16_t mode = NumEngineMode();
            PushText(mode <= 2 ? ResTextById(static_cast<ResTextId>(kTextEngines + mode)) : "");
            return true;
        }
        case 17:
        case 18:
            if (!VersionAllowsResources() || !h.freeResources) return false;
            ValPushLong(h.freeResources(index == 17 ? 2 : 1));
            return true;
        // Reached by 19, the memory held, and 20, the memory used.
        default: {
            uint32_t held = 0, used = 0;
            MemUsageTotal(&held, &used);
            ValPushLongDouble(index == 19 ? held : used);
            return true;
        }
    }
}

void FnInfo(int n) {
    if (n != 1 || !FnArgsScreen(1, kMaskString)) {
        if (n != 1) ValDropNPushErr(n);
        return;
    }
    int index = KeywordIndex(kProgramKeywords, kProgramKeywordCount);
    std::string keyword = ValStringAt(0);
    ValDrop();
    if (index < kProgramKeywordCount) {
        if (!ProgramKeyword(index)) ValPushErr();
        return;
    }
    // The keyword is already off the stack, so the value the hook pushes takes the argument's
    // place.
    if (g_fnInfoHooks.propertyValue && g_fnInfoHooks.propertyValue(keyword.c_str())) return;
    CellAddr pointer = g_fnInfoHooks.cellPointer ? g_fnInfoHooks.cellPointer() : kAddrNone;
    Unmatched(kEventInfoProgramKeyword, keyword.c_str(), pointer);
}

}  // namespace

// Only an opcode and a function are registered, so each handler checks its argument count itself.
void FnRegisterInformation() {
    FnRegisterOpcode(108, FnCell);
    FnRegisterOpcode(79, FnCurrentCell);
    FnRegisterOpcode(124, FnInfo);
}
