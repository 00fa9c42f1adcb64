// Text @functions: length, value of text, text of a number, substrings,
// character codes, search, repetition, case, replacement, trimming,
// cleaning, the first cell of a range as text or number, comparisons and
// padding. Positions and lengths count characters of the multi-byte set;
// every result is built in a work buffer of 512 bytes and handed to the
// stack as an owned string.
#include <cstring>
#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "calc/functions/text_hooks.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"

// Each handler below takes the number n of its arguments, which lie on the value stack with the
// last one on top, and must leave exactly one value in their place. A handler first checks the
// count and screens the arguments; when either step fails, the result is already on the stack and
// the handler just returns. Otherwise it reads the arguments in place through pointers into the
// stack's strings and finishes through Result or ResultNumber, which drop the arguments.
// Conversion between text and number goes through this hook table, and FnRegisterText ties the
// handlers to their opcodes.
FnTextHooks g_fnTextHooks;

namespace {

constexpr int kTextMax = 512;

// Replaces the top n values by an owned copy of len bytes of s.
void Result(int n, const char* s, size_t len) {
    // Anything longer than the work size is cut here without an error, so a caller that wants ERR
    // for an overlong text, as FnReplace does, must test the size itself.
    if (len > static_cast<size_t>(kTextMax)) len = kTextMax;
    char* out = StrPoolAlloc(len);
    if (!out) {
        ValDropNPushErr(n);
        return;
    }
    // The copy comes before the drop because s often points into one of the arguments, as in
    // FnMid, and dropping them first would leave it dangling.
    std::memcpy(out, s, len);
    out[len] = 0;
    ValDropN(n);
    ValPushOwnedString(out);
}
void Result(int n, const std::string& s) { Result(n, s.data(), s.size()); }

// A call in the argument v, such as ValCompare in FnEqual, runs before the drop, so it can still
// read the operands from the stack.
void ResultNumber(int n, long double v) {
    ValDropN(n);
    ValPushLongDouble(v);
}

// False means that ERR already stands in place of the n arguments. It has to run before Screen,
// which relies on n matching its list of masks.
bool Fixed(int n, int want) {
    if (n == want) return true;
    ValDropNPushErr(n);
    return false;
}

// Screens the arguments by masks given in argument order.
bool Screen(int n, std::initializer_list<uint8_t> inOrder) {
    uint8_t masks[8];
    int i = n;
    // FnArgsScreenEach wants the last argument's mask first, so the list is filled in from the
    // back: for FnMid the string mask lands in masks[2] and the two value masks in masks[1] and
    // masks[0]. The list must hold exactly n masks, at most 8.
    for (uint8_t m : inOrder) masks[--i] = m;
    return FnArgsScreenEach(n, masks) != 0;
}

// A number argument n places down, truncated toward zero (strings and
// blanks count 0); clamped to the 32-bit range.
long Whole(int pos) {
    if (!(ValTagAt(pos) & kTagNumber)) return 0;
    // Works on a copy pushed on top, which every path below takes off again, so the positions of
    // the arguments stay the same for the caller.
    ValPick(pos);
    NumPrimTable.trunc();
    constexpr int32_t kLimit = 2000000000;
    if (NumPrimTable.cmpLong(-kLimit) < 0 || NumPrimTable.cmpLong(kLimit) > 0) {
        // The sign has to be read before the drop, while the number is still on top.
        bool negative = NumPrimTable.sign() < 0;
        ValDrop();
        return negative ? -kLimit : kLimit;
    }
    return ValPopLong();
}

// Byte offset of character index i (the end when the text is shorter).
const char* CharAt(const char* s, long i) {
    const char* p = s;
    // Steps over whole characters, so the offset never falls inside a multi-byte one. The stop at
    // the terminator lets callers pass counts far beyond the text.
    for (long k = 0; k < i && *p; ++k) TmbcsSkipChar(p);
    return p;
}

void FnLength(int n) {
    if (!Fixed(n, 1) || !Screen(1, {kMaskString})) return;
    ResultNumber(1, TmbcsCharCount(ValStringAt(0)));
}

void FnValue(int n) {
    if (!Fixed(n, 1)) return;
    // The screen reports through this shared state, so it is cleared first; a value left by an
    // earlier function would otherwise look like a failure here. Afterwards 1 stands for NA and
    // any other nonzero value for ERR.
    g_fnScreenState = 0;
    FnArgScreen(0, kMaskNotRef);
    if (g_fnScreenState) {
        ValDropN(1);
        if (g_fnScreenState == 1) ValPushNa();
        else ValPushErr();
        return;
    }
    if (!(ValTopTag() & kTagStringMask)) return;  // any other value as it is
    const char* p = ValStringAt(0);
    TmbcsSkipBlanks(p);
    // A text that is empty or all blanks counts as 0 and never reaches the parser.
    if (!*p) {
        ResultNumber(1, 0);
        return;
    }
    int length = static_cast<int>(std::strlen(p));
    int used = g_fnTextHooks.textToNumber ? g_fnTextHooks.textToNumber(p, length) : 0;
    // The parser pushed nothing, so only the text itself is dropped.
    if (used <= 0) {
        ValDropNPushErr(1);
        return;
    }
    const char* rest = p + used;
    TmbcsSkipBlanks(rest);
    // Only blanks may follow the number: "12 " is accepted, "12 x" is not. By now the parsed
    // number lies above the text, hence two values to drop.
    if (*rest) {
        ValDropNPushErr(2);
        return;
    }
    // Removes the text from under the number, which becomes the result.
    ValCollapse(1);
}

// Text of a number by a format code.
int FormatByCode(int code, char* buffer) {
    if (code >= 0 && code <= 116) return g_fnTextHooks.formatFixed ? g_fnTextHooks.formatFixed(code, buffer) : -1;
    if (code >= 1000 && code <= 1116)
        return g_fnTextHooks.formatCurrency ? g_fnTextHooks.formatCurrency(code - 1000, buffer) : -1;
    // Codes -1 to -18 stand for 0 to 17 decimals.
    if (code >= -18 && code <= -1)
        return g_fnTextHooks.formatScientific ? g_fnTextHooks.formatScientific(-code - 1, buffer) : -1;
    if (code >= 10000 && code <= 10512) {
        if (!g_fnTextHooks.formatGeneral || !g_fnTextHooks.formatScientific) return -1;
        int w = code - 10000;
        bool negative = NumPrimTable.sign() < 0;
        // The general format pops the number it writes, so a duplicate keeps one for the
        // scientific attempt; when General fits, the spare is dropped.
        ValDup();
        int len = g_fnTextHooks.formatGeneral(w, buffer);
        if (len > 0 && len <= w) {
            ValDrop();
            return len;
        }
        // too wide for General: scientific with as many decimals as fit
        if ((!negative && w <= 4) || (negative && w < 6)) return -1;
        // Sign, leading digit, point and a four-character exponent take the rest of the width.
        // With w = 10 a positive number gets 4 decimals, as in 1.2345E+10, and a negative one 3.
        int decimals = negative ? w - 7 : w - 6;
        if (decimals < 0) decimals = 0;
        if (decimals > 17) decimals = 17;
        len = g_fnTextHooks.formatScientific(decimals, buffer);
        // A longer exponent can still overrun the width, so the real length decides.
        return len > w ? -1 : len;
    }
    return -1;
}

void FnString(int n) {
    if (!Fixed(n, 2) || !ValOperandsToNumbers(2)) return;
    int code = FnArgIntClamped();
    char buffer[kTextMax + 64];
    buffer[0] = 0;
    // Taken after the code has left the stack, so that the depth counts the number alone.
    int before = ValDepth();
    int len = FormatByCode(code, buffer);
    // the formatter pops the number; a refused code leaves it
    if (ValDepth() == before) ValDrop();
    if (len <= 0) {
        ValPushErr();
        return;
    }
    // Nothing is left to drop, since the number is gone and the text is in the local buffer.
    Result(0, buffer, static_cast<size_t>(len));
}

// The start counts from 0: "abcdef" with start 2 and count 3 gives "cde". A start past the end
// gives an empty text, and a count past the end takes what is there; only negative values give
// ERR.
void FnMid(int n) {
    if (!Fixed(n, 3) || !Screen(3, {kMaskString, kMaskValue, kMaskValue})) return;
    long start = Whole(1), count = Whole(0);
    if (start < 0 || count < 0) {
        ValDropNPushErr(3);
        return;
    }
    const char* s = ValStringAt(2);
    const char* from = CharAt(s, start);
    const char* to = CharAt(from, count);
    Result(3, from, static_cast<size_t>(to - from));
}

void FnChar(int n) {
    if (!Fixed(n, 1) || !ValOperandsToNumbers(1)) return;
    long code = Whole(0);
    // The codes a user knows are the national character set's, which the
    // country driver holds; without one the program's own codes serve.
    if (CtyLoaded()) {
        const char* text = code >= 1 && code <= 0xFFFF ? CtyCodeToText(static_cast<uint16_t>(code)) : nullptr;
        if (text != nullptr && *text != 0) {
            Result(1, text, std::strlen(text));
        } else {
            ValDropNPushErr(1);
        }
        return;
    }
    char buffer[8] = {};
    if (code >= 1 && code <= 0xFFFFFF) {
        char* p = buffer;
        TmbcsPutChar(p, static_cast<TmbcsCode>(code));
        const char* q = buffer;
        int len = TmbcsCharLenAt(q);
        // Reads the character back to prove that the code forms exactly one: the same code, the
        // same length and nothing behind it. The zeroed buffer supplies the terminator for this
        // test.
        if (TmbcsPeekChar(q) == static_cast<TmbcsCode>(code) && buffer[len] == 0 && len == TmbcsCodeLen(code)) {
            Result(1, buffer, static_cast<size_t>(len));
            return;
        }
    }
    ValDropNPushErr(1);
}

void FnCode(int n) {
    if (!Fixed(n, 1) || !Screen(1, {kMaskString})) return;
    const char* s = ValStringAt(0);
    if (!*s) {
        ValDropNPushErr(1);
        return;
    }
    if (CtyLoaded()) {
        uint16_t code = CtyTextToCode(s);
        if (code == 0) {
            ValDropNPushErr(1);
        } else {
            ResultNumber(1, code);
        }
        return;
    }
    ResultNumber(1, TmbcsPeekChar(s));
}

// Answers the position counted from 0 from the start of the text, not from the start of the
// search: "an" in "banana" from 2 gives 3. No match gives ERR.
void FnFind(int n) {
    if (!Fixed(n, 3) || !Screen(3, {kMaskString, kMaskString, kMaskValue})) return;
    long start = Whole(0);
    const char* what = ValStringAt(2);
    const char* text = ValStringAt(1);
    if (start < 0) {
        ValDropNPushErr(3);
        return;
    }
    size_t wlen = std::strlen(what);
    const char* p = text;
    long index = 0;
    for (; index < start && *p; ++index) TmbcsSkipChar(p);
    // The text ended before the start position. A start exactly at the end passes, and there only
    // an empty search text matches.
    if (index < start) {
        ValDropNPushErr(3);
        return;
    }
    for (;; ++index) {
        // Compared before the test for the end, so that an empty search text also matches at the
        // terminator. Moving on by whole characters keeps a match from beginning inside a
        // multi-byte one.
        if (std::strncmp(p, what, wlen) == 0) {
            ResultNumber(3, index);
            return;
        }
        if (!*p) break;
        TmbcsSkipChar(p);
    }
    ValDropNPushErr(3);
}

void FnRepeat(int n) {
    if (!Fixed(n, 2) || !Screen(2, {kMaskString, kMaskValue})) return;
    long count = Whole(0);
    if (count < 0) {
        ValDropNPushErr(2);
        return;
    }
    const char* s = ValStringAt(1);
    std::string out;
    size_t len = std::strlen(s);
    // Stops once the limit is reached, at most one copy over it: "abc" grows to 171 copies, 513
    // bytes, and is then cut to 512. The test of len ends the loop at once for an empty text,
    // which would never reach the limit.
    for (long i = 0; i < count && len > 0 && out.size() < static_cast<size_t>(kTextMax); ++i) out += s;
    if (out.size() > static_cast<size_t>(kTextMax)) {
        // cut on a character boundary
        const char* start = out.c_str();
        const char* cut = TmbcsCharStart(start, start + kTextMax);
        if (cut != start + kTextMax) out.resize(static_cast<size_t>(cut - start));
        else out.resize(kTextMax);
    }
    Result(2, out);
}

void Case(int n, uint16_t mode) {
    if (!Fixed(n, 1) || !Screen(1, {kMaskString})) return;
    char buffer[kTextMax + 1];
    std::strncpy(buffer, ValStringAt(0), kTextMax);
    // strncpy writes no terminator when the source fills all 512 bytes.
    buffer[kTextMax] = 0;
    int len = TmbcsConvertCase(buffer, mode, kTextMax + 1);
    Result(1, buffer, static_cast<size_t>(len));
}
void FnUpper(int n) { Case(n, kTmbcsUpperMode); }
void FnLower(int n) { Case(n, kTmbcsLowerMode); }

// Count 0 inserts the new text, and a start past the end appends it: "abcdef" with start 2, count
// 3 and "X" gives "abXf". An overlong result is ERR here, where FnRepeat cuts it.
void FnReplace(int n) {
    if (!Fixed(n, 4) || !Screen(4, {kMaskString, kMaskValue, kMaskValue, kMaskString})) return;
    long start = Whole(2), count = Whole(1);
    if (start < 0 || count < 0) {
        ValDropNPushErr(4);
        return;
    }
    const char* s = ValStringAt(3);
    const char* from = CharAt(s, start);
    const char* to = CharAt(from, count);
    std::string out(s, from);
    out += ValStringAt(0);
    out += to;
    if (out.size() > static_cast<size_t>(kTextMax)) {
        ValDropNPushErr(4);
        return;
    }
    Result(4, out);
}

void FnProper(int n) {
    if (!Fixed(n, 1) || !Screen(1, {kMaskString})) return;
    std::string out;
    bool afterLetter = false;
    const char* p = ValStringAt(0);
    while (*p) {
        TmbcsCode c = TmbcsNextChar(p);
        bool letter = TmbcsCharClass(c, kTmbcsLetter) != 0;
        // A letter is raised after anything that is not a letter, not just after a blank, so "2ND
        // place" becomes "2Nd Place".
        if (letter) c = TmbcsFoldCase(c, afterLetter ? kTmbcsLowerMode : kTmbcsUpperMode);
        afterLetter = letter;
        char buffer[4];
        char* q = buffer;
        TmbcsPutChar(q, c);
        out.append(buffer, static_cast<size_t>(q - buffer));
    }
    Result(1, out);
}

void FnTrim(int n) {
    if (!Fixed(n, 1) || !Screen(1, {kMaskString})) return;
    std::string out;
    const char* p = ValStringAt(0);
    bool pending = false;
    while (*p) {
        if (*p == ' ') {
            // A blank is only noted here and written when another character follows. Leading
            // blanks are not noted as out is still empty, and trailing ones are never written: " a
            // b " gives "a b".
            pending = !out.empty();
            ++p;
            continue;
        }
        if (pending) out += ' ';
        pending = false;
        const char* start = p;
        TmbcsSkipChar(p);
        out.append(start, static_cast<size_t>(p - start));
    }
    Result(1, out);
}

void FnClean(int n) {
    if (!Fixed(n, 1) || !Screen(1, {kMaskString})) return;
    std::string out;
    const char* p = ValStringAt(0);
    bool skipNext = false;
    while (*p) {
        const char* start = p;
        TmbcsCode c = TmbcsNextChar(p);
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if ((c >= 256 && c <= 287) || (c >= 6144 && c <= 32767)) {
            // Codes 283 and 286 take the following character with them, whatever it is; a
            // character dropped this way is not examined and cannot start another skip.
            skipNext = c == 283 || c == 286;
            continue;
        }
        out.append(start, static_cast<size_t>(p - start));
    }
    Result(1, out);
}

// The value of a range's first cell.
bool FirstCell(int n) {
    if (!Fixed(n, 1)) return false;
    RangeRecord r;
    if (ValTagAt(0) != kTagRef || ValRefToRange(ValPayloadAt(0), &r) != kErrOk) {
        ValDropNPushErr(1);
        return false;
    }
    ValPushCellIn(r, r.start);
    ValCollapse(1);
    return true;
}

void FnFirstText(int n) {
    if (!FirstCell(n)) return;
    uint8_t tag = ValTopTag();
    // Numbers and blanks become an empty text; a value that is neither these nor a string, such as
    // ERR, stays as the result.
    if (tag & (kTagNumber | kTagBlank)) Result(1, "", 0);
    else if (tag & kTagStringMask) Result(1, ValStringAt(0), std::strlen(ValStringAt(0)));
}

void FnFirstNumber(int n) {
    if (!FirstCell(n)) return;
    // Only text is turned into 0; whatever else the cell gave stays untouched.
    if (ValTopTag() & kTagStringMask) ResultNumber(1, 0);
}

void FnExact(int n) {
    if (!Fixed(n, 2) || !Screen(2, {kMaskString, kMaskString})) return;
    // Compares bytes, so upper and lower case differ.
    ResultNumber(2, std::strcmp(ValStringAt(0), ValStringAt(1)) == 0 ? 1 : 0);
}

void FnEqual(int n) {
    if (!Fixed(n, 2) || !Screen(2, {kMaskValue, kMaskValue})) return;
    ResultNumber(2, ValCompare(3) == 0 ? 1 : 0);
}

void FnPad(int n) {
    if (n < 2 || n > 3) {
        FnBadArgExit();
        return;
    }
    bool ok = n == 3 ? Screen(3, {kMaskString, kMaskValue, kMaskValue}) : Screen(2, {kMaskString, kMaskValue});
    if (!ok) return;
    // The positions depend on whether the alignment was given: the width is on top with two
    // arguments and one below it with three.
    long width = Whole(n - 2), align = n == 3 ? Whole(0) : 0;
    if (width < 0 || width > kTextMax || align < 0 || align > 2) {
        ValDropNPushErr(n);
        return;
    }
    std::string s = ValStringAt(n - 1);
    if (static_cast<long>(s.size()) < width) {
        size_t extra = static_cast<size_t>(width) - s.size();
        // Alignment 0 puts all blanks on the right, 2 all on the left, and 1 splits them with the
        // odd one on the left: "ab" at width 5 gets two before and one after.
        size_t left = align == 0 ? 0 : (align == 2 ? extra : (extra + 1) / 2);
        s = std::string(left, ' ') + s + std::string(extra - left, ' ');
    }
    Result(n, s);
}

}  // namespace

// Opcodes 104 and 105 belong to FnRegisterTextCut. FnPad alone goes into the extended table, which
// has its own registration call.
void FnRegisterText() {
    FnRegisterOpcode(70, FnLength);
    FnRegisterOpcode(71, FnValue);
    FnRegisterOpcode(72, FnString);
    FnRegisterOpcode(73, FnMid);
    FnRegisterOpcode(74, FnChar);
    FnRegisterOpcode(75, FnCode);
    FnRegisterOpcode(76, FnFind);
    FnRegisterOpcode(101, FnRepeat);
    FnRegisterOpcode(102, FnUpper);
    FnRegisterOpcode(103, FnLower);
    FnRegisterOpcode(106, FnReplace);
    FnRegisterOpcode(107, FnProper);
    FnRegisterOpcode(109, FnTrim);
    FnRegisterOpcode(110, FnClean);
    FnRegisterOpcode(111, FnFirstText);
    FnRegisterOpcode(112, FnFirstNumber);
    FnRegisterOpcode(113, FnExact);
    FnRegisterOpcode(130, FnEqual);
    FnRegisterExtended(287, FnPad);
}
