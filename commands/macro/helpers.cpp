// Keyword runs, key names, cell stores and the macro error path.
#include "commands/macro/helpers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "calc/engine/valstack.h"
#include "commands/macro/interp.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "dialogs/startup/startup.h"
#include "frame/credits/credits.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "platform/win.h"

namespace {

// Indexed by run number, so an entry put in the middle would renumber the runs after it. Runs may
// share texts: 7353 is position 0 in run 37 but position 1 in run 66, which starts one text
// earlier.
constexpr KeywordRun kRuns[kKeywordRunCount] = {
    {7168, 6},   {7174, 2},  {7176, 7},  {7183, 9},  {7199, 6},  {7205, 6},  {7192, 7},  {7211, 6},
    {7217, 3},   {7220, 9},  {7229, 2},  {7936, 105}, {7231, 4}, {7235, 3},  {7238, 22}, {7260, 2},
    {6941, 158}, {7262, 6},  {7268, 3},  {7273, 4},  {7277, 3},  {7280, 2},  {7282, 2},  {7284, 4},
    {7288, 2},   {7290, 8},  {7298, 2},  {7300, 4},  {7304, 2},  {7306, 2},  {7308, 6},  {7311, 6},
    {7317, 2},   {7319, 22}, {7341, 2},  {7343, 4},  {7347, 5},  {7353, 23}, {7377, 3},  {7380, 4},
    {7384, 3},   {7387, 2},  {7390, 3},  {7393, 3},  {7396, 2},  {7398, 11}, {7424, 6},  {7430, 2},
    {7432, 2},   {7434, 4},  {7438, 7},  {7445, 5},  {7450, 2},  {7452, 2},  {7454, 6},  {7460, 3},
    {7463, 5},   {7468, 5},  {7473, 2},  {7475, 5},  {7480, 4},  {7484, 3},  {7487, 3},  {7490, 5},
    {7495, 3},   {7498, 4},  {7352, 25}, {7502, 6},  {7508, 5},  {7353, 24}, {7516, 3},  {7519, 4},
    {7523, 3},   {7526, 9},  {7536, 3},  {7539, 2},  {7541, 4},  {7545, 3},  {7548, 5},  {7557, 2},
    {7559, 5},   {7352, 26}, {6941, 143}, {7585, 3}, {7271, 2},  {7582, 3},  {7588, 2},  {7590, 5},
    {14180, 44}, {7629, 25}, {7654, 4},  {7658, 2},  {7398, 8},  {7660, 5},  {7665, 3},  {7668, 2},
    {7673, 2},   {7677, 2},
};

// The hidden word of run 51 is kept scrambled only so that it does not
// stand in the program's strings as plain text; this is no protection.
constexpr uint8_t kHiddenScrambled[] = {0x1B, 0x0E, 0x09, 0x1E, 0x1A, 0x1D};   // each byte ^ 0x5A
constexpr uint8_t kHiddenKey = 0x5A;

// ErrorShow returns at once for this code: no message is shown and the macro is not ended there.
constexpr ErrCode kErrMacroCodeQuiet = 3;
constexpr ResTextId kTextNoCommand = 4045;

// What the helpers keep between calls. storing is up only while a cell is being written,
// errorShowing only while the macro's own message is reported, and lastError stays until it is
// taken, cleared or replaced.
struct HelperState {
    bool storing = false;
    bool hiddenMatched = false;
    bool errorShowing = false;
    ErrCode lastError = 0;
    std::string shown;
};
HelperState g_h;

// These codes go past the error trap in MacroErrorRaise, and MacroErrorText adds the command and
// position to their message.
bool ArgumentError(ErrCode code) {
    switch (code) {
    case 9292: case 9296: case 9297: case 9298: case 9314: case 9315: case 9323: case 9324: case 9331:
        return true;
    default:
        return false;
    }
}

// The message stands, and the macro ends.
void ErrorShow(ErrCode code, const char* text) {
    if ((code == 0 && text == nullptr) || code == kErrMacroCodeQuiet) return;
    // The hidden word fails as any unknown keyword does; the credits show
    // plays instead of the message.
    if (code == kErrFontNotSet && g_h.hiddenMatched) {
        // Cleared here so that the next unknown keyword gets its ordinary message again.
        g_h.hiddenMatched = false;
        CmdResult() = code;
        g_h.lastError = code;
        CreditsShow(DlgResourceLibrary(), GetActiveWindow());
        MacroEndForced();
        return;
    }
    CmdResult() = code;
    char message[512];
    MacroErrorText(code, sizeof message, message, text);
    g_h.shown = message;
    g_h.lastError = code;
    // If the report comes back through MacroErrorFromBox, this flag makes it answer 0, so the
    // macro's own message is shown and does not set off the trap.
    g_h.errorShowing = true;
    uint16_t savedA = g_macroState.modeA;
    g_macroState.modeA |= kMacroBreakIgnored;
    ErrReportText(code, message, static_cast<uint16_t>(std::strlen(message)));
    // Only the ignore bit goes back to its former state; other changes made to modeA while the
    // message stood are kept.
    g_macroState.modeA = static_cast<uint16_t>((g_macroState.modeA & ~kMacroBreakIgnored) | (savedA & kMacroBreakIgnored));
    g_h.errorShowing = false;
    // The macro ends last, because MacroErrorText adds the command and position only while it is
    // running or paused.
    MacroEndForced();
}

// Takes the trap: the message goes into the trap's cell if it has one, the frames are dropped, and
// the macro goes on at the branch cell. The trap is copied first because the original is cleared
// on the way.
void TrapJump(ErrCode code, const char* text) {
    g_h.hiddenMatched = false;
    MacroTrap trap = MacroErrorTrap();
    if (trap.message != kAddrNone) {
        char message[201];
        if (text != nullptr) {
            std::snprintf(message, sizeof message, "%s", text);
        } else {
            ResTextCopy(code, message, sizeof message);
        }
        // If the message cell cannot be written, the jump is given up: the store's error is shown
        // instead and the macro ends.
        ErrCode err = MacroCellStoreLabel(trap.message, message);
        if (err != 0) {
            ErrorShow(err, nullptr);
            return;
        }
    }
    // With no frames left, a return command in the error routine ends the macro instead of going
    // back to the place that failed.
    MacroFramesClear(16);
    g_macroState.modeB &= static_cast<uint16_t>(~kMacroPauseBits);
    // The trap works once. A second error ends the macro unless the routine has set a new trap.
    MacroErrorTrap() = MacroTrap{};
    MacroSetPosition(trap.branch, 0);
    g_h.lastError = code;
}

}  // namespace

KeywordRun KeywordRunEntry(int run) { return run >= 0 && run < kKeywordRunCount ? kRuns[run] : KeywordRun{0, 0}; }

int KeywordRunMatch(const char* text, int run) {
    if (text == nullptr || run < 0 || run >= kKeywordRunCount) return -1;
    const KeywordRun& r = kRuns[run];
    for (int i = 0; i < r.count; ++i) {
        const char* word = ResTextById(static_cast<ResTextId>(r.first + i));
        // An empty resource text is passed over, or an empty argument would match it.
        if (*word != 0 && TmbcsCompareNoCase(text, word) == 0) return i;
    }
    return -1;
}

void HiddenKeywordCheck(const char* text) {
    char hidden[sizeof kHiddenScrambled + 1] = {};
    for (size_t i = 0; i < sizeof kHiddenScrambled; ++i) hidden[i] = static_cast<char>(kHiddenScrambled[i] ^ kHiddenKey);
    if (TmbcsCompareNoCase(text, hidden) == 0) {
        g_h.hiddenMatched = true;
        CommandArgBlock& b = CmdArgs();
        // The second slot is marked only when the block has one; BraceCommand gives keystroke
        // commands a capacity of 1.
        if (b.slots != nullptr && b.capacity > 1) {
            b.slots[1].type = kArgKeyword;
            b.slots[1].keyword = 0xFFFF;
        }
    }
}

bool HiddenKeywordMatched() { return g_h.hiddenMatched; }

void KeyCtrlLetterName(KeyEvent key, char* buffer, size_t size) {
    // A low byte of 40 gives 65, the letter A.
    std::snprintf(buffer, size, "\\%c", static_cast<char>((key & 0xFF) + 25));
}

const char* KeyCommandKeyword(KeyEvent key, bool allKeys, char* buffer, size_t size) {
    // Without allKeys the first six keystroke commands are left out of the search.
    int first = allKeys ? 0 : 6;
    for (int n = first; n < kCmdKeystrokeCount; ++n) {
        if (CmdKeyCodeFor(n) == key) {
            ResTextCopy(static_cast<ResTextId>(kCmdIdFirst + n), buffer, static_cast<uint16_t>(size));
            return *buffer != 0 ? buffer : nullptr;
        }
    }
    return nullptr;
}

// Enter and characters are repeated as they are, a Ctrl+letter repeats its whole brace, and
// another key is written once with its count, as in "{word 3}". A key without a name gives an
// empty text and length 0. A count below 1 is taken as 1.
int KeyNameFormat(char* buffer, size_t size, KeyEvent key, int count, bool allKeys) {
    std::string out;
    if (count < 1) count = 1;
    if (key == kKeyEnter) {
        out.assign(static_cast<size_t>(count), '~');
    } else if (KeyIsCharacterCode(key) && TmbcsCharClass(key, kTmbcsBlank | kTmbcsGraphic) != 0) {
        char one[8] = {};
        char* p = one;
        TmbcsPutChar(p, key);
        for (int i = 0; i < count; ++i) out += one;
    } else if (key >= kKeyCtrlA && key <= kKeyCtrlZ) {
        char name[8];
        KeyCtrlLetterName(key, name, sizeof name);
        for (int i = 0; i < count; ++i) out += std::string("{") + name + "}";
    } else {
        char word[64];
        if (KeyCommandKeyword(key, allKeys, word, sizeof word) != nullptr) {
            out = std::string("{") + word;
            if (count > 1) out += " " + std::to_string(count);
            out += "}";
        }
    }
    if (size == 0) return 0;
    size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(buffer, out.c_str(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

ErrCode MacroCellStoreLabel(CellAddr a, const char* text) {
    ErrCode err = CellCheckProtected(a);
    if (err != 0) return err;
    g_h.storing = true;
    err = CellStoreText(a, text != nullptr ? text : "", '\'');
    g_h.storing = false;
    return err;
}

// Takes the top value off the stack on every path, also when the cell is protected, so a caller
// must not drop it again.
ErrCode MacroCellStoreValue(CellAddr a) {
    ErrCode err = CellCheckProtected(a);
    if (err != 0) {
        ValDrop();
        return err;
    }
    uint8_t tag = ValTopTag();
    g_h.storing = true;
    if (tag & kTagStringMask) {
        // The text is copied before ValDrop, since the payload belongs to the stack entry that is
        // about to go.
        std::string s;
        const char* p = reinterpret_cast<const char*>(g_valStack.payload[g_valStack.sp]);
        if (p != nullptr) s = p;
        ValDrop();
        err = CellStoreText(a, s.c_str(), '\'');
    } else if (tag & (kTagErr | kTagNa)) {
        ValDrop();
        err = CellStoreSpecial(a, 192);
    } else {
        // A value that is neither text, error nor number is stored as 0.
        long double v = (tag & kTagNumber) ? g_valStack.num[g_valStack.sp] : 0;
        ValDrop();
        err = CellStoreNumberValue(a, v);
    }
    g_h.storing = false;
    return err;
}

// A slot that has the text bit without the number bit becomes a label. Anything else is pushed
// first, so that MacroCellStoreValue handles numbers, ERR and NA in one place.
ErrCode MacroCellStoreArg(CellAddr a, const ArgSlot& arg) {
    if ((arg.type & kArgText) != 0 && (arg.type & kArgNumber) == 0) {
        return MacroCellStoreLabel(a, arg.text);
    }
    if (arg.type == kArgErrValue) {
        ValPushErr();
    } else if (arg.type == kArgNaValue) {
        ValPushNa();
    } else {
        ValPushLongDouble(arg.real);
    }
    return MacroCellStoreValue(a);
}

bool MacroStoreFlagGet() { return g_h.storing; }

void MacroErrorText(ErrCode code, size_t size, char* buffer, const char* text) {
    if (size == 0) return;
    if (code != 0) {
        ResTextCopy(code, buffer, static_cast<uint16_t>(size));
        // A code without a resource text is shown as its number.
        if (*buffer == 0) std::snprintf(buffer, size, "%u", static_cast<unsigned>(code));
    } else {
        std::snprintf(buffer, size - 1, "%s", text != nullptr ? text : "");
    }
    if (!g_macroState.running && !(g_macroState.modeB & kMacroPauseBits)) return;
    if (!ArgumentError(code) && code != 9317) return;
    size_t length = std::strlen(buffer);
    // The suffix is left out when fewer than 48 bytes remain after the message.
    if (length + 48 > size) return;
    char keyword[48];
    uint16_t id = CmdState().commandId;
    if (id >= kCmdIdFirst && id <= kCmdIdLast) {
        ResTextCopy(id, keyword, sizeof keyword);
    } else {
        ResTextCopy(kTextNoCommand, keyword, sizeof keyword);
    }
    char where[40];
    MacroPositionText(where, sizeof where);
    std::snprintf(buffer + length, size - length, " {%s} (%s)", keyword, where);
}

// An armed trap takes the error unless it is an argument error. Otherwise mayShow decides between
// a message and a mere record. The answer is 1 for any nonzero code, whichever way it went.
int MacroErrorRaise(ErrCode code, int mayShow) {
    if (code == 0) return 0;
    if (!ArgumentError(code) && MacroErrorTrapArmed()) {
        TrapJump(code, nullptr);
    } else if (mayShow != 0) {
        ErrorShow(code, nullptr);
    } else {
        // Only recorded: the information functions read it; the macro ends.
        CmdResult() = code;
        g_h.lastError = code;
        MacroEndForced();
    }
    return 1;
}

int MacroErrorFromBox(ErrCode code, const char*) {
    if (!g_macroState.running && !(g_macroState.modeB & (kMacroPauseBits | kMacroFormActive))) return 0;
    // Code 0 is recorded as 0xFFFF, so that a message without a code still reads as an error.
    g_h.lastError = code != 0 ? code : 0xFFFF;
    if (g_h.errorShowing) return 0;
    if (MacroErrorTrapArmed()) {
        TrapJump(code, nullptr);
        return 1;
    }
    // The macro ends, but the answer 0 still lets the box appear; only a taken trap holds it back.
    MacroEndForced();
    return 0;
}

ErrCode MacroLastErrorTake() {
    ErrCode e = g_h.lastError;
    // Taking clears the code, so a second call answers 0 until another error is recorded.
    g_h.lastError = 0;
    return e;
}
void MacroLastErrorClear() { g_h.lastError = 0; }
bool MacroErrorTrapArmed() { return MacroErrorTrap().branch != kAddrNone; }
const char* MacroErrorShownText() { return g_h.shown.c_str(); }

void MacroHelpersReset() { g_h = HelperState{}; }
