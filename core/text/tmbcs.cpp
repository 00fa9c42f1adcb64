/*
 * Walks, compares, searches, edits and converts strings whose characters take one to three bytes.
 * Nearly every routine rests on DecodeAt and TmbcsCharLenAt, which take the length of a character
 * from its first byte and the country driver's lead-byte ranges, so positions must always fall on
 * character boundaries. The driver is the shared state: while it is not loaded, case folding
 * covers only a..z and A..Z, and the conversions fall back to a plain copy. Cursor routines work
 * on a local copy and store it back at the end, in the searches only on success. The editing
 * routines check no buffer size.
 */
#include "core/text/tmbcs.h"

#include <cstring>

#include "core/app/restext.h"
#include "core/text/country.h"
#include "core/text/plaincopy.h"

namespace {

// Classes of the one-byte codes 0x20-0x7F.
struct ClassTable {
    // Indexed by code - 0x20. Each entry is a sum of the kTmbcs class bits: a digit has 0x40 +
    // 0x08 + 0x02 = 0x4A (hex, graphic, digit), and 'A' to 'F' have 0x40 + 0x10 + 0x08 + 0x01 =
    // 0x59.
    uint8_t bits[96] = {};
    ClassTable() {
        for (int c = 0x20; c < 0x80; ++c) {
            uint8_t v = 0;
            if (c == ' ') {
                v = 0x04;
            } else if (c >= '0' && c <= '9') {
                v = 0x4A;
            } else if (c >= 'A' && c <= 'F') {
                v = 0x59;
            } else if (c >= 'G' && c <= 'Z') {
                v = 0x19;
            } else if (c >= 'a' && c <= 'f') {
                v = 0x69;
            } else if (c >= 'g' && c <= 'z') {
                v = 0x29;
            } else if (c != 0x7F) {
                // 0x7F is left out of this branch and keeps class 0, so it is not even graphic.
                v = 0x08;
            }
            bits[c - 0x20] = v;
        }
    }
};
const ClassTable kClasses;

// The cast matters where char is signed: without it a byte such as 0xE1 would be negative and fail
// every range test on high bytes.
inline uint8_t B(const char* p, int i = 0) { return static_cast<uint8_t>(p[i]); }

int CharLenWith(uint8_t b, const uint8_t* ranges) {
    if (b == 0) {
        return 0;
    }
    if (b >= 0x20 && b <= 0x7F) {
        return 1;
    }
    if (b >= 0x80) {
        return TmbcsIsLeadByte(b, ranges) ? 2 : 1;
    }
    // Only bytes 0x01-0x1F get here. The mask picks 0x10-0x17 as three-byte prefixes; the rest,
    // tab and line feed included, start two-byte characters.
    if ((b & 0x18) == 0x10) {
        return 3;
    }
    return 2;
}

// Length of the character at p by the given ranges, never past the terminator.
int CharLenAtWith(const char* p, const uint8_t* ranges) {
    int n = CharLenWith(B(p), ranges);
    for (int i = 1; i < n; ++i) {
        if (p[i] == 0) {
            return i;
        }
    }
    return n;
}

// Builds the code from the first byte down, so 05 E1 gives 0x05E1. At the terminator both the code
// and the length are 0.
TmbcsCode DecodeAt(const char* p, int* lenOut) {
    int n = TmbcsCharLenAt(p);
    TmbcsCode code = 0;
    for (int i = 0; i < n; ++i) {
        code = (code << 8) | B(p, i);
    }
    if (lenOut) {
        *lenOut = n;
    }
    return code;
}

// Writes exactly len bytes from the last to the first and no terminator; callers take len from
// TmbcsCodeLen.
void EncodeCode(TmbcsCode code, char* out, int len) {
    for (int i = len - 1; i >= 0; --i) {
        out[i] = static_cast<char>(code & 0xFF);
        code >>= 8;
    }
}

inline TmbcsCode AsciiUpper(TmbcsCode c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The fold used by the no-case comparisons: a..z directly, other codes of the
// driver's range through its comparison case.
TmbcsCode CompareFold(TmbcsCode c) {
    if (c < 0x80) {
        return AsciiUpper(c);
    }
    // The driver folds 16-bit codes only, so a three-byte code is compared as it is.
    if (c <= 0xFFFF && CtyLoaded()) {
        return CtyFoldCase(static_cast<uint16_t>(c), kCtyFoldCompare);
    }
    return c;
}

inline int Sign(long long d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int CompareImpl(const char* a, const char* b, bool noCase) {
    for (;;) {
        // The common run of equal one-byte characters goes in one step.
        while (*a != 0 && *a == *b && TmbcsCharLen(B(a)) == 1) {
            ++a;
            ++b;
        }
        int la = 0;
        int lb = 0;
        TmbcsCode ca = DecodeAt(a, &la);
        TmbcsCode cb = DecodeAt(b, &lb);
        if (noCase) {
            ca = CompareFold(ca);
            cb = CompareFold(cb);
        }
        // The end of a string decodes to 0 and so sorts first: "ab" against "abc" compares 0 with
        // 0x63 and gives -1.
        if (ca != cb) {
            return Sign(static_cast<long long>(ca) - static_cast<long long>(cb));
        }
        if (la == 0) {
            return 0;
        }
        // Each side moves by its own length, because two codes that fold to the same value may
        // differ in size.
        a += la;
        b += lb;
    }
}

// Tests whether the text at cursor begins with s. On a match the result is 0 and cursor moves past
// the matched text; otherwise cursor stays and the sign tells which side is higher. An empty s
// matches at once without moving.
int MatchImpl(const char* s, const char*& cursor, bool noCase) {
    const char* p = cursor;
    for (;;) {
        int ls = 0;
        int lp = 0;
        TmbcsCode cs = DecodeAt(s, &ls);
        if (ls == 0) {
            cursor = p;
            return 0;
        }
        TmbcsCode cp = DecodeAt(p, &lp);
        if (noCase) {
            cs = CompareFold(cs);
            cp = CompareFold(cp);
        }
        if (cs != cp) {
            return cs > cp ? 1 : -1;
        }
        s += ls;
        p += lp;
    }
}

// Applies the same fold to the wanted code and to the text, and leaves cursor on the character
// found. The end test comes before the comparison, so the terminator is never a match and a failed
// search keeps the cursor.
int FindCharBy(const char*& cursor, TmbcsCode code, TmbcsCode (*fold)(TmbcsCode)) {
    TmbcsCode want = fold(code);
    const char* p = cursor;
    for (;;) {
        int n = 0;
        TmbcsCode c = DecodeAt(p, &n);
        if (n == 0) {
            return 0;
        }
        if (fold(c) == want) {
            cursor = p;
            return 1;
        }
        p += n;
    }
}

TmbcsCode NoFold(TmbcsCode c) { return c; }

// Character boundaries can only be found going forward, so this scans from s and remembers the
// latest hit. Only characters that start before cursor count; the one at cursor is excluded.
int FindLastBy(const char*& cursor, const char* s, TmbcsCode code, TmbcsCode (*fold)(TmbcsCode)) {
    TmbcsCode want = fold(code);
    const char* found = nullptr;
    const char* p = s;
    while (p < cursor) {
        int n = 0;
        TmbcsCode c = DecodeAt(p, &n);
        if (n == 0) {
            break;
        }
        if (fold(c) == want) {
            found = p;
        }
        p += n;
    }
    if (found == nullptr) {
        return 0;
    }
    cursor = found;
    return 1;
}

int FindImpl(const char*& cursor, const char* s, bool noCase) {
    const char* p = cursor;
    for (;;) {
        // MatchImpl moves the pointer it is given past the match, so it gets a copy and p still
        // marks where the match begins.
        const char* q = p;
        if (MatchImpl(s, q, noCase) == 0) {
            cursor = p;
            return 1;
        }
        // Stepping by whole characters keeps a match from starting on a trail byte. The match is
        // tried before this end test, so an empty s is found even at the end of the text.
        int n = TmbcsCharLenAt(p);
        if (n == 0) {
            return 0;
        }
        p += n;
    }
}

using textcopy::PlainCopy;

// A null result sends TmbcsFromSet and TmbcsToSet to TmbcsSetConvert, which works on set prefixes
// instead of a driver table.
const void* TableForSet(uint8_t set) {
    switch (set) {
    case kTmbcsSetWindows:
        return CtyWindowsTable();
    case kTmbcsSetDos:
        return CtyTableC();
    case kTmbcsSetDosAlt:
        return CtyAltDosTable();
    default:
        return nullptr;
    }
}

bool IsBlankCode(TmbcsCode c, int len) {
    if (c == 0x20) {
        return true;
    }
    // A multi-byte character also counts as blank when the driver folds it to a plain space.
    // One-byte codes other than 0x20 never do.
    return len > 1 && TmbcsUpperCode(c) == 0x20;
}

}  // namespace

bool TmbcsIsLeadByte(uint8_t b, const uint8_t* ranges) {
    if (ranges == nullptr) {
        return false;
    }
    // The list holds at most five inclusive low/high pairs, and a low bound of 0 ends it earlier.
    // With 81 9F E0 FC 00, byte 0x8A is a lead byte and 0xA5 is not.
    for (int i = 0; i < 10; i += 2) {
        if (ranges[i] == 0) {
            break;
        }
        if (b >= ranges[i] && b <= ranges[i + 1]) {
            return true;
        }
    }
    return false;
}

bool TmbcsIsLeadByte(uint8_t b) { return TmbcsIsLeadByte(b, CtyLeadRanges()); }

int TmbcsCharLen(uint8_t first) { return CharLenWith(first, CtyLeadRanges()); }

// Gives the size from the value alone: 0x41 takes 1 byte, 0x05E1 takes 2, 0x128341 takes 3. Code 0
// counts as one byte.
int TmbcsCodeLen(TmbcsCode code) {
    if (code >= 0x10000) {
        return 3;
    }
    return (code & 0xFF00) ? 2 : 1;
}

int TmbcsCharLenAt(const char* p) { return CharLenAtWith(p, CtyLeadRanges()); }

TmbcsCode TmbcsPeekChar(const char* p) { return DecodeAt(p, nullptr); }

// For codes from 0x80 up the result is either below 256 or 0xFFFF, see TmbcsUpperCode, so it suits
// comparing with a one-byte code but not writing back to a string.
TmbcsCode TmbcsPeekUpper(const char* p) {
    TmbcsCode c = DecodeAt(p, nullptr);
    return c < 0x80 ? AsciiUpper(c) : TmbcsUpperCode(c);
}

TmbcsCode TmbcsNextChar(const char*& cursor) {
    int n = 0;
    TmbcsCode c = DecodeAt(cursor, &n);
    cursor += n;
    return c;
}

TmbcsCode TmbcsNextUpper(const char*& cursor) {
    TmbcsCode c = TmbcsNextChar(cursor);
    return c < 0x80 ? AsciiUpper(c) : TmbcsUpperCode(c);
}

int TmbcsSkipChar(const char*& cursor) {
    int n = TmbcsCharLenAt(cursor);
    cursor += n;
    return n;
}

const char* TmbcsCharStart(const char* start, const char* p) {
    const char* q = start;
    while (q < p) {
        int n = TmbcsCharLenAt(q);
        // Stops on the character whose bytes include p. When a character ends exactly at p the
        // walk goes on and returns p itself; a p beyond the end gives the terminator.
        if (n == 0 || q + n > p) {
            break;
        }
        q += n;
    }
    return q;
}

// Finds the previous character by walking from start, so each step back costs a scan of the text
// before it. Returns minus the bytes moved, or 0 at the start. With 41 05 E1 and cursor at offset
// 3, the walk stops at offset 1 because 1 + 2 reaches the cursor, and the result is -2.
int TmbcsPrevChar(const char*& cursor, const char* start) {
    if (cursor <= start) {
        return 0;
    }
    const char* q = start;
    for (;;) {
        int n = TmbcsCharLenAt(q);
        if (n == 0 || q + n >= cursor) {
            break;
        }
        q += n;
    }
    int len = static_cast<int>(cursor - q);
    cursor = q;
    return -len;
}

// Returns 0 when the cursor is already at start, which also ends a backward loop.
TmbcsCode TmbcsBackChar(const char*& cursor, const char* start) {
    if (TmbcsPrevChar(cursor, start) == 0) {
        return 0;
    }
    return DecodeAt(cursor, nullptr);
}

TmbcsCode TmbcsBackUpper(const char*& cursor, const char* start) {
    TmbcsCode c = TmbcsBackChar(cursor, start);
    return c < 0x80 ? AsciiUpper(c) : TmbcsUpperCode(c);
}

// Returns the number of bytes skipped, not characters. Called in turn with TmbcsSkipWord it splits
// a text into words; both stop at the terminator and then return 0.
int TmbcsSkipBlanks(const char*& cursor) {
    const char* p = cursor;
    for (;;) {
        int n = 0;
        TmbcsCode c = DecodeAt(p, &n);
        if (n == 0 || !IsBlankCode(c, n)) {
            break;
        }
        p += n;
    }
    int skipped = static_cast<int>(p - cursor);
    cursor = p;
    return skipped;
}

int TmbcsSkipWord(const char*& cursor) {
    const char* p = cursor;
    for (;;) {
        int n = 0;
        TmbcsCode c = DecodeAt(p, &n);
        if (n == 0 || IsBlankCode(c, n)) {
            break;
        }
        p += n;
    }
    int skipped = static_cast<int>(p - cursor);
    cursor = p;
    return skipped;
}

// Counts characters, so the result can be lower than strlen: 41 05 E1 counts as 2.
int TmbcsCharCount(const char* s) {
    int count = 0;
    for (;;) {
        // Runs of one-byte characters in one step.
        while (*s != 0 && TmbcsCharLen(B(s)) == 1) {
            ++s;
            ++count;
        }
        int n = TmbcsCharLenAt(s);
        if (n == 0) {
            return count;
        }
        s += n;
        ++count;
    }
}

int StrSeekEnd(const char*& cursor) {
    int n = static_cast<int>(std::strlen(cursor));
    cursor += n;
    return n;
}

// Overwrites what is at the cursor and ends the string right after it, so repeated calls build up
// a text. The buffer needs room for the character and one more byte.
int TmbcsPutChar(char*& cursor, TmbcsCode code) {
    int n = TmbcsCodeLen(code);
    EncodeCode(code, cursor, n);
    cursor += n;
    *cursor = 0;
    return n;
}

// Stores one raw byte, which allows a multi-byte character to be written piece by piece. Until its
// last byte is in, the string ends in a shortened character.
int TmbcsPutByte(char*& cursor, uint8_t b) {
    *cursor++ = static_cast<char>(b);
    *cursor = 0;
    return 1;
}

int TmbcsInsertChar(char* cursor, TmbcsCode code) {
    int n = TmbcsCodeLen(code);
    // The + 1 takes the terminator along, and memmove is needed because the old and new places of
    // the tail overlap.
    std::memmove(cursor + n, cursor, std::strlen(cursor) + 1);
    EncodeCode(code, cursor, n);
    return n;
}

// Shifts the tail only when the sizes differ and returns the growth in bytes, negative when the
// string shrinks. Replacing 'A' by 0x05E1 moves the tail one byte on and returns 1. At the
// terminator the old length is 0, so the character is inserted.
int TmbcsReplaceChar(char* cursor, TmbcsCode code) {
    int old = TmbcsCharLenAt(cursor);
    int n = TmbcsCodeLen(code);
    if (old != n) {
        std::memmove(cursor + n, cursor + old, std::strlen(cursor + old) + 1);
    }
    EncodeCode(code, cursor, n);
    return n - old;
}

// At the terminator the old length is 0: the terminator is moved onto itself and the result is 0.
int TmbcsDeleteChar(char* cursor) {
    int old = TmbcsCharLenAt(cursor);
    std::memmove(cursor, cursor + old, std::strlen(cursor + old) + 1);
    return -old;
}

// Writes s over whatever stands at the cursor, so the cursor must already be at the end for a true
// append. It is left on the new terminator, ready for the next call.
void StrAppendAtCursor(char*& cursor, const char* s) {
    size_t n = std::strlen(s);
    std::memmove(cursor, s, n + 1);
    cursor += n;
}

int TmbcsCopyWord(TmbcsCopyWordRecord& r) {
    if (r.buffer == nullptr || r.size == 0 || r.cursor == nullptr) {
        return 0;
    }
    const char* p = r.cursor;
    int out = 0;
    for (;;) {
        int n = 0;
        TmbcsCode c = DecodeAt(p, &n);
        // The last test keeps one byte for the terminator and never splits a character. The
        // delimiter is not consumed: the cursor stays on it, and the caller must step over it
        // before asking for the next word. With delimiter 0 the copy runs to the end of the text
        // or the buffer.
        if (n == 0 || c == r.delimiter || out + n > r.size - 1) {
            break;
        }
        std::memcpy(r.buffer + out, p, static_cast<size_t>(n));
        out += n;
        p += n;
    }
    r.buffer[out] = 0;
    r.cursor = p;
    if (r.mode == kTmbcsUpperMode || r.mode == kTmbcsLowerMode) {
        // The capacity is just the bytes copied plus the terminator, so the conversion cannot let
        // the text grow past them even if the buffer is larger.
        TmbcsConvertCase(r.buffer, r.mode, out + 1);
    }
    return out;
}

TmbcsCode TmbcsFoldCase(TmbcsCode code, uint16_t mode) {
    // Bit 8 of the mode is ignored for ASCII, so 9 acts as 1 here, while the driver receives the
    // mode unchanged.
    uint16_t m = static_cast<uint16_t>(mode & ~8u);
    if (code < 0x80) {
        if (m == kTmbcsUpperMode && code >= 'a' && code <= 'z') {
            return code - 32;
        }
        if (m == kTmbcsLowerMode && code >= 'A' && code <= 'Z') {
            return code + 32;
        }
        return code;
    }
    if (code <= 0xFFFF && CtyLoaded()) {
        return CtyFoldCase(static_cast<uint16_t>(code), mode);
    }
    return code;
}

// Reduces a code to a one-byte value for comparing with plain characters; 0xFFFF stands for having
// no such value. A three-byte code gets it at once, a two-byte code when its fold is still 256 or
// more.
TmbcsCode TmbcsUpperCode(TmbcsCode code) {
    if (code < 0x80) {
        return AsciiUpper(code);
    }
    if (code > 0xFFFF) {
        return 0xFFFF;
    }
    TmbcsCode r = CtyLoaded() ? CtyFoldCase(static_cast<uint16_t>(code), kCtyFoldCompare) : code;
    return r >= 256 ? 0xFFFF : r;
}

// ASCII is changed in place; other characters go through TmbcsFoldCase and may change size, so
// length is kept up to date for the capacity test.
int TmbcsConvertCase(char* s, uint16_t mode, int capacity) {
    char* p = s;
    int length = static_cast<int>(std::strlen(s));
    for (;;) {
        // One-byte runs directly.
        while (*p != 0 && TmbcsCharLen(B(p)) == 1 && B(p) < 0x80) {
            if (mode == kTmbcsUpperMode && *p >= 'a' && *p <= 'z') {
                *p = static_cast<char>(*p - 32);
            } else if (mode == kTmbcsLowerMode && *p >= 'A' && *p <= 'Z') {
                *p = static_cast<char>(*p + 32);
            }
            ++p;
        }
        int n = 0;
        TmbcsCode c = DecodeAt(p, &n);
        if (n == 0) {
            return length;
        }
        TmbcsCode f = TmbcsFoldCase(c, mode);
        int grow = TmbcsCodeLen(f) - n;
        // A fold of 0 is refused because it would end the string here. Growth needs room for the
        // terminator too: length 9 growing by 1 needs capacity 11. With the default capacity 0
        // only replacements of equal or smaller size are made.
        if (f != c && f != 0 && (grow <= 0 || length + grow + 1 <= capacity)) {
            TmbcsReplaceChar(p, f);
            length += grow;
            // n becomes the size of the new character, so the walk goes on behind it and does not
            // convert it twice.
            n += grow;
        }
        p += n;
    }
}

// Returns the class bits that are also in mask, so nonzero means the code has at least one of the
// asked classes. Codes below 0x20 have none, and three-byte codes are graphic only.
uint16_t TmbcsCharClass(TmbcsCode code, uint16_t mask) {
    if (code < 0x20) {
        return 0;
    }
    if (code < 0x80) {
        return static_cast<uint16_t>(kClasses.bits[code - 0x20] & mask);
    }
    if (code <= 0xFFFF) {
        return CtyCharClass(static_cast<uint16_t>(code), mask);
    }
    return static_cast<uint16_t>(0x08 & mask);
}

int TmbcsCompare(const char* first, const char* second) { return CompareImpl(first, second, false); }
int TmbcsCompareNoCase(const char* first, const char* second) { return CompareImpl(first, second, true); }
int TmbcsMatch(const char* s, const char*& cursor) { return MatchImpl(s, cursor, false); }
int TmbcsMatchNoCase(const char* s, const char*& cursor) { return MatchImpl(s, cursor, true); }

int TmbcsMatchTextId(ResTextId id, const char*& cursor) {
    const char* s = ResTextById(id);
    return MatchImpl(s ? s : "", cursor, false);
}

int TmbcsFindChar(const char*& cursor, TmbcsCode code) { return FindCharBy(cursor, code, NoFold); }
int TmbcsFindCharNoCase(const char*& cursor, TmbcsCode code) { return FindCharBy(cursor, code, AsciiUpper); }
int TmbcsFindCharFolded(const char*& cursor, TmbcsCode code) { return FindCharBy(cursor, code, CompareFold); }

int TmbcsFindCharNext(const char*& cursor, TmbcsCode code) {
    // Starts behind the current character, so repeated calls visit each occurrence in turn. At the
    // terminator the length is 0 and the pointer does not run past the end.
    const char* p = cursor + TmbcsCharLenAt(cursor);
    if (FindCharBy(p, code, NoFold) == 0) {
        return 0;
    }
    cursor = p;
    return 1;
}

// Only tells whether the text has the character: the position found stays in the local pointer.
int TmbcsFindCharInText(ResTextId id, TmbcsCode code) {
    const char* s = ResTextById(id);
    if (s == nullptr) {
        return 0;
    }
    return FindCharBy(s, code, NoFold);
}

int TmbcsFindLastChar(const char*& cursor, const char* s, TmbcsCode code) { return FindLastBy(cursor, s, code, NoFold); }
int TmbcsFindLastCharNoCase(const char*& cursor, const char* s, TmbcsCode code) {
    return FindLastBy(cursor, s, code, AsciiUpper);
}

int TmbcsFind(const char*& cursor, const char* s) { return FindImpl(cursor, s, false); }
int TmbcsFindNoCase(const char*& cursor, const char* s) { return FindImpl(cursor, s, true); }

// Returns 0 on success and 1 on failure, unlike the searches above. "-12x" gives -12 and leaves
// the cursor on 'x'. Leading blanks are not skipped, and without a digit neither the cursor nor
// value changes, even after a sign.
int TmbcsParseInt(const char*& cursor, int16_t& value) {
    const char* p = cursor;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return 1;
    }
    long v = 0;
    bool overflow = false;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > 32767) {
            overflow = true;
            // Capping at each digit keeps v at most 32767 * 10 + 9, so a long digit run cannot
            // overflow it. The loop still consumes all digits; the cursor then stands behind them
            // and value is left alone.
            v = 32767;
        }
        ++p;
    }
    cursor = p;
    if (overflow) {
        return 1;
    }
    value = static_cast<int16_t>(negative ? -v : v);
    return 0;
}

int TmbcsFromHostVia(const char* source, char* dest, uint16_t limit, const void* table) {
    if (!CtyLoaded()) {
        return PlainCopy(source, dest, limit);
    }
    return CtyFromHost(table, source, dest, limit) ? 1 : 0;
}

int TmbcsToHostVia(const char* source, char* dest, uint16_t limit, const void* table) {
    if (!CtyLoaded()) {
        return PlainCopy(source, dest, limit);
    }
    return CtyToHost(table, source, dest, limit) ? 1 : 0;
}

int TmbcsFromHost(const char* source, char* dest, uint16_t limit) {
    return TmbcsFromHostVia(source, dest, limit, CtyHostTable());
}

int TmbcsToHost(const char* source, char* dest, uint16_t limit) {
    return TmbcsToHostVia(source, dest, limit, CtyHostTable());
}

uint8_t TmbcsHostByteOf(TmbcsCode code) {
    if (code == 0) {
        return 0;
    }
    // Three bytes at most are encoded, so the fourth stays 0 and terminates the string.
    char in[4] = {};
    EncodeCode(code, in, TmbcsCodeLen(code));
    char out[8] = {};
    // A nonzero second byte means the result is longer than one byte, which does not fit the
    // return type.
    if (TmbcsToHost(in, out, sizeof out) == 0 || out[1] != 0) {
        return 0;
    }
    return B(out);
}

// Tries three ways in order: a plain copy without the driver, the driver's table for the sets that
// have one, and otherwise TmbcsSetConvert. TmbcsToSet follows the same order but passes the two
// set ids the other way round.
int TmbcsFromSet(uint8_t set, const char* source, char* dest, uint16_t limit) {
    if (!CtyLoaded()) {
        return PlainCopy(source, dest, limit);
    }
    if (const void* table = TableForSet(set)) {
        return TmbcsFromHostVia(source, dest, limit, table);
    }
    return TmbcsSetConvert(TmbcsNativeSet(), set, limit, dest, source ? source : "", CtyLeadRanges(),
                           CtyLeadRanges());
}

int TmbcsToSet(uint8_t set, const char* source, char* dest, uint16_t limit) {
    if (!CtyLoaded()) {
        return PlainCopy(source, dest, limit);
    }
    if (const void* table = TableForSet(set)) {
        return TmbcsToHostVia(source, dest, limit, table);
    }
    return TmbcsSetConvert(set, TmbcsNativeSet(), limit, dest, source ? source : "", CtyLeadRanges(),
                           CtyLeadRanges());
}

int TmbcsToSetOrCopy(uint8_t set, const char* source, char* dest, uint16_t limit) {
    // A null source also goes to PlainCopy, so it never reaches the driver's converters from here.
    if (source == nullptr || set == TmbcsNativeSet()) {
        return PlainCopy(source, dest, limit);
    }
    return TmbcsToSet(set, source, dest, limit);
}

int TmbcsFromSetOrCopy(uint8_t set, const char* source, char* dest, uint16_t limit) {
    if (source == nullptr || set == TmbcsNativeSet()) {
        return PlainCopy(source, dest, limit);
    }
    return TmbcsFromSet(set, source, dest, limit);
}

// Sends the one character through TmbcsFromSet as a short string and reads back only the first
// character of the result. Code 0 and codes of the program's own set need no conversion.
TmbcsCode TmbcsCodeFromSet(TmbcsCode code, uint8_t set) {
    if (set == TmbcsNativeSet() || code == 0) {
        return code;
    }
    char in[4] = {};
    EncodeCode(code, in, TmbcsCodeLen(code));
    char out[8] = {};
    TmbcsFromSet(set, in, out, sizeof out);
    return DecodeAt(out, nullptr);
}

uint8_t TmbcsNativeSet() { return CtyNativeSetId(); }

// Rewrites set prefixes without a table: bare high bytes get prefix t, prefix s is dropped where
// the bytes behind it can stand alone, and everything else is copied. src must not be null.
// Returns 1 when all of src was handled and 0 when room ran out, with dest terminated; a null dest
// or a limit of 0 gives 0 and writes nothing.
int TmbcsSetConvert(uint8_t t, uint8_t s, uint16_t limit, char* dest, const char* src, const uint8_t* sourceRanges,
                    const uint8_t* targetRanges) {
    if (dest == nullptr || limit == 0) {
        return 0;
    }
    const int room = limit - 1;   // one byte stays for the terminator
    int o = 0;
    int i = 0;
    // Asked for the whole output of a step before any of it is written, so a prefix is never left
    // without its character.
    auto fits = [&](int n) { return o + n <= room; };
    auto cut = [&]() {
        dest[o] = 0;
        return 0;
    };
    for (;;) {
        uint8_t b = B(src, i);
        if (b == 0) {
            dest[o] = 0;
            return 1;
        }
        if (b >= 0x20 && b <= 0x7F) {
            if (!fits(1)) {
                return cut();
            }
            dest[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        if (b >= 0x80) {
            if (t == s) {
                if (!fits(1)) {
                    return cut();
                }
                dest[o++] = static_cast<char>(b);
                ++i;
            } else if (t & 0x10) {
                if (!fits(3)) {
                    return cut();
                }
                uint8_t trail = B(src, i + 1);
                if (TmbcsIsLeadByte(b, targetRanges) && trail != 0) {
                    dest[o++] = static_cast<char>(t);
                    dest[o++] = static_cast<char>(b);
                    dest[o++] = static_cast<char>(trail);
                    i += 2;
                } else {
                    dest[o++] = static_cast<char>(t);
                    dest[o++] = static_cast<char>(t);
                    dest[o++] = static_cast<char>(b);
                    i += 1;
                }
            } else {
                if (!fits(2)) {
                    return cut();
                }
                dest[o++] = static_cast<char>(t);
                dest[o++] = static_cast<char>(b);
                i += 1;
            }
            continue;
        }
        // A byte below 0x20: a prefix of the source set may be dropped.
        if (b == s && t != s) {
            uint8_t n1 = B(src, i + 1);
            // Undoes the forms written above. A prefix below 0x10 is dropped before any high byte;
            // a larger one goes as a pair before a single byte, or alone before a lead byte. In
            // other cases i stays and the prefix is copied too.
            if (s < 0x10) {
                if (n1 >= 0x80) {
                    ++i;
                }
            } else if (n1 == s && B(src, i + 2) >= 0x80 && !TmbcsIsLeadByte(B(src, i + 2), sourceRanges)) {
                i += 2;
            } else if (n1 >= 0x80 && TmbcsIsLeadByte(n1, sourceRanges)) {
                ++i;
            }
        }
        // Measured after the prefix was skipped, so it covers just the bare character or, with the
        // prefix kept, the whole of it. Copying it in one piece keeps its high trail bytes from
        // being given a prefix of their own on the next round.
        int n = CharLenAtWith(src + i, sourceRanges);
        if (n == 0) {
            dest[o] = 0;
            return 1;
        }
        if (!fits(n)) {
            return cut();
        }
        std::memcpy(dest + o, src + i, static_cast<size_t>(n));
        o += n;
        i += n;
    }
}
