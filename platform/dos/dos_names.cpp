// Code pages, case folding, 8.3 names, wildcards and DOS dates.
#include "platform/dos/dos_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <sys/time.h>

namespace {

// Indexed by byte minus 0x80, so entry 0 belongs to byte 0x80; bytes below 0x80 need no table
// because they stand for themselves. The order of entries is the mapping. Code page 865 is built
// from a copy of this table, so a change here reaches both pages.
const uint16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Same layout as kCp437. This is also the page in force until a caller picks another, because
// EnsureTable copies it in.
const uint16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Code page 1252 bytes 0x80-0x9F (0 = unassigned); 0xA0-0xFF are Latin-1.
const uint16_t kAnsi80[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

uint32_t AnsiToUnicode(uint8_t b) {
    if (b < 0x80 || b >= 0xA0) return b;
    return kAnsi80[b - 0x80];
}

// The inverse of AnsiToUnicode. Code points 0x80-0x9F are left out of the direct range because
// those bytes mean something else in this page, so they go through the search and end as -1. For
// example 0x20AC is found at index 0 and gives byte 0x80.
int UnicodeToAnsi(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kAnsi80[i] != 0 && kAnsi80[i] == cp) return 0x80 + i;
    }
    return -1;
}

// The active upper half, shared by every OEM conversion here. An entry of 0 marks a byte without a
// character.
uint16_t gTable[128];
// 0 means gTable is not loaded yet. Code that reads gTable must call EnsureTable first.
uint16_t gCodePage = 0;

void EnsureTable() {
    if (gCodePage == 0) {
        std::memcpy(gTable, kCp850, sizeof gTable);
        gCodePage = 850;
    }
}

// Decodes one UTF-8 sequence; 0xFFFFFFFF when malformed.
uint32_t DecodeUtf8(const unsigned char*& p) {
    // The pointer moves past each byte accepted, so callers can loop on it until the terminator.
    // The text must end in NUL: that byte fails the continuation test below, which keeps a cut-off
    // sequence from running past the end.
    uint32_t c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c > 0xF4) return 0xFFFFFFFF;
    // Keeps the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    c &= 0x3F >> extra;
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

// Searches the active table, so the answer depends on the code page; when a table lists a code
// point twice the lower byte wins. It returns -1 for no match and 0 for code point 0, which is why
// callers test for b <= 0 or b > 0.
int UnicodeToOem(uint32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    EnsureTable();
    for (int i = 0; i < 128; ++i) {
        if (gTable[i] == cp) return 0x80 + i;
    }
    return -1;
}

// The range test must come first: strchr also matches the terminator, so byte 0 would otherwise
// count as found. The dot is in the list because callers split the name from its extension
// beforehand, which also rejects a second dot. Bytes from 0x80 up pass here and need a separate
// check that the code page assigns them.
bool IsValid83Char(uint8_t c) {
    if (c <= 0x20 || c == 0x7F) return false;
    return std::strchr("\"*+,/:;<=>?[\\]|.", c) == nullptr;
}

}  // namespace

namespace dosi {

// ASCII bytes skip the table, so separators, dots and wildcards keep their meaning under every
// code page. A result of 0 means the byte has no character.
uint32_t OemToUnicode(uint8_t byte) {
    if (byte < 0x80) return byte;
    EnsureTable();
    return gTable[byte - 0x80];
}

// Names are compared by folding both sides with this, so a change here changes which names count
// as equal. LowerCase has to be kept in step with it.
uint32_t FoldCase(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0xB5) return c;
    // The micro sign folds to the Greek capital mu, the same result that 0x3BC gets from the Greek
    // range below, so the two spellings compare equal.
    if (c == 0xB5) return 0x39C;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // In these ranges the capital is the even code point of a pair, so clearing the low bit finds
    // it: 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    // Here the pairs start on an odd code point, so an even one is the small letter and its
    // capital is one below: 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : c - 1;
    // Final sigma, 0x3C2, is left alone because 0x3A2, the place 0x20 below it, holds no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    return c;
}

// Stops at the first NUL byte. On false the output holds the code points folded before the
// malformed sequence and should not be used.
bool FoldUtf8(const std::string& utf8, std::vector<uint32_t>* out) {
    out->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
    while (*p) {
        uint32_t c = DecodeUtf8(p);
        if (c == 0xFFFFFFFF) return false;
        out->push_back(FoldCase(c));
    }
    return true;
}

// Yields the same kind of sequence as FoldUtf8, so an OEM name can be compared directly with a
// Linux one.
bool FoldOem(const std::string& oem, std::vector<uint32_t>* out) {
    out->clear();
    for (unsigned char b : oem) {
        uint32_t c = OemToUnicode(b);
        if (c == 0) return false;
        out->push_back(FoldCase(c));
    }
    return true;
}

// Picks the shortest form by size and does not check that the value is a valid code point. For
// 0x20AC it writes E2 82 AC.
void AppendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Only marks the table as unloaded; the next conversion, or a call to DosGetCodePage, brings back
// 850.
void ResetCodePage() { gCodePage = 0; }

// Looser than IsValid83Char: a space, "+", ",", ";", "=", "[" and "]" pass, as do the dot and both
// slashes. The range test again comes before strchr so that byte 0 is caught there.
bool IsForbiddenInput(uint8_t c) {
    return c < 0x20 || c == 0x7F || std::strchr("\"*:<>?|", c) != nullptr;
}

// Some errno values depend on the call, so callers settle those first: DosWrite turns EIO into a
// write fault before it gets here, and DosLock treats EACCES as a lock conflict, where this table
// would answer access denied.
DosErr ErrnoToDos(int err) {
    switch (err) {
    case 0: return DOSERR_OK;
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return DOSERR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return DOSERR_TOO_MANY_OPEN;
    case EACCES: case EPERM: case EISDIR: case ENOTEMPTY: case ETXTBSY: return DOSERR_ACCESS_DENIED;
    case EBADF: return DOSERR_INVALID_HANDLE;
    case ENOMEM: return DOSERR_NO_MEMORY;
    case EXDEV: return DOSERR_NOT_SAME_DEVICE;
    case EROFS: return DOSERR_WRITE_PROTECT;
    case EEXIST: return DOSERR_FILE_EXISTS;
    case ENOSPC: case EDQUOT: case EFBIG: return DOSERR_DISK_FULL;
    case EINVAL: return DOSERR_INVALID_PARAMETER;
    case EAGAIN: return DOSERR_LOCK_VIOLATION;
    case EIO: return DOSERR_READ_FAULT;
    default: return DOSERR_GENERAL_FAILURE;
    }
}

}  // namespace dosi

DosErr DosSetCodePage(uint16_t codePage) {
    const uint16_t* src = nullptr;
    uint16_t patched[128];
    switch (codePage) {
    case 437: src = kCp437; break;
    case 850: src = kCp850; break;
    case 865:
        // Code page 865 differs from 437 in three bytes. The local copy can go out of scope
        // afterwards because DosSetCodePageTable copies the table before it returns.
        std::memcpy(patched, kCp437, sizeof patched);
        patched[0x9B - 0x80] = 0x00F8;
        patched[0x9D - 0x80] = 0x00D8;
        patched[0xAF - 0x80] = 0x00A4;
        src = patched;
        break;
    // An unknown number leaves the current page in force.
    default: return DOSERR_INVALID_FUNCTION;
    }
    DosSetCodePageTable(codePage, src);
    return DOSERR_OK;
}

uint16_t DosGetCodePage() {
    EnsureTable();
    return gCodePage;
}

// The caller must supply all 128 entries: the array parameter is a plain pointer, and the copy
// takes its size from gTable.
void DosSetCodePageTable(uint16_t codePage, const uint16_t upper[128]) {
    std::memcpy(gTable, upper, sizeof gTable);
    // 0 is kept for "not loaded"; storing it would make EnsureTable overwrite the caller's table
    // with 850. DosGetCodePage then reports such a table as 1.
    gCodePage = codePage == 0 ? 1 : codePage;
}

// Null counts as empty text and succeeds. On false the output ends before the byte that has no
// character.
bool DosOemToUtf8(const char* oem, std::string* utf8) {
    utf8->clear();
    if (oem == nullptr) return true;
    for (const char* p = oem; *p; ++p) {
        uint32_t c = dosi::OemToUnicode(static_cast<uint8_t>(*p));
        if (c == 0) return false;
        dosi::AppendUtf8(c, utf8);
    }
    return true;
}

bool DosUtf8ToOem(const char* utf8, std::string* oem) {
    oem->clear();
    if (utf8 == nullptr) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t c = DecodeUtf8(p);
        int b = c == 0xFFFFFFFF ? -1 : UnicodeToOem(c);
        // Also refuses a code point of 0, which the bytes C0 80 decode to; it would put a NUL
        // inside the OEM text.
        if (b <= 0) return false;
        oem->push_back(static_cast<char>(b));
    }
    return true;
}

// Unlike DosUtf8ToOem this does not stop at a character it cannot convert: it writes "_" and goes
// on, so the result has one byte for each input byte, and false tells that something was replaced.
// Under page 850, byte 0x80 (0x20AC) becomes "_".
bool DosAnsiToOem(const char* ansi, std::string* oem) {
    oem->clear();
    if (ansi == nullptr) return true;
    bool ok = true;
    for (const char* p = ansi; *p; ++p) {
        uint32_t c = AnsiToUnicode(static_cast<uint8_t>(*p));
        int b = c == 0 ? -1 : UnicodeToOem(c);
        if (b <= 0) {
            ok = false;
            b = '_';
        }
        oem->push_back(static_cast<char>(b));
    }
    return ok;
}

// Replaces in the same way as DosAnsiToOem. The line-drawing byte 0xC4 of page 850, 0x2500, has no
// ANSI byte and becomes "_".
bool DosOemToAnsi(const char* oem, std::string* ansi) {
    ansi->clear();
    if (oem == nullptr) return true;
    bool ok = true;
    for (const char* p = oem; *p; ++p) {
        uint32_t c = dosi::OemToUnicode(static_cast<uint8_t>(*p));
        int b = c == 0 ? -1 : UnicodeToAnsi(c);
        if (b <= 0) {
            ok = false;
            b = '_';
        }
        ansi->push_back(static_cast<char>(b));
    }
    return ok;
}

namespace {

// The lower-case partner of a code point FoldCase upper-cases.
uint32_t LowerCase(uint32_t c) {
    // Mirrors the ranges of FoldCase, with the pair tests turned round. The micro sign has no way
    // back: 0x39C goes to 0x3BC, not to 0xB5.
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

// Works byte for byte, so the length never changes. A byte keeps its value when it has no
// character or when its partner is missing from the page: 0x85 (0x00E0) stays as it is under 437,
// which lacks 0x00C0, but becomes 0xB7 under 850.
template <typename Map>
std::string MapCase(const std::string& oem, Map map) {
    std::string out = oem;
    for (char& ch : out) {
        uint32_t c = dosi::OemToUnicode(static_cast<uint8_t>(ch));
        if (c == 0) continue;
        int b = UnicodeToOem(map(c));
        if (b > 0) ch = static_cast<char>(b);
    }
    return out;
}

}  // namespace

std::string DosOemUpper(const std::string& oem) { return MapCase(oem, dosi::FoldCase); }

std::string DosOemLower(const std::string& oem) { return MapCase(oem, LowerCase); }

// Expects OEM text, not UTF-8, since lengths are counted in bytes. Small letters are accepted.
bool DosIsValid83(const char* name) {
    if (name == nullptr) return false;
    size_t len = std::strlen(name);
    const char* dot = std::strchr(name, '.');
    size_t base = dot ? static_cast<size_t>(dot - name) : len;
    // A leading dot leaves an empty base, so "." and ".." are refused along with names such as
    // ".rc".
    if (base == 0 || base > 8) return false;
    for (size_t i = 0; i < base; ++i) {
        if (!IsValid83Char(static_cast<uint8_t>(name[i])) || dosi::OemToUnicode(static_cast<uint8_t>(name[i])) == 0) return false;
    }
    if (dot == nullptr) return true;
    size_t ext = len - base - 1;
    // A trailing dot is refused as an empty extension. In "A.B.C" the extension is "B.C", which
    // fits in three bytes but fails the character test on its dot.
    if (ext == 0 || ext > 3) return false;
    for (size_t i = base + 1; i < len; ++i) {
        if (!IsValid83Char(static_cast<uint8_t>(name[i])) || dosi::OemToUnicode(static_cast<uint8_t>(name[i])) == 0) return false;
    }
    return true;
}

namespace {

// What the short name of a long name is made of: up to two of its letters,
// four hex digits of a hash of the whole name (so it stays the same from one
// listing to the next) and up to three letters of its extension.
struct AliasBasis {
    std::string prefix;
    // Four characters without a terminator, so users must pass the length 4.
    char hex[4] = {};
    std::string ext;
};

AliasBasis BasisOf(const std::string& name) {
    size_t dot = name.rfind('.');
    // A name whose last dot is its first character has no extension: ".profile" gives the letters
    // "PR". "Long File.html" gives "LO" and "HTM".
    if (dot == 0 || dot == std::string::npos) dot = name.size();
    // Characters that cannot stand in a short name are skipped and do not use up the limit; a
    // malformed sequence ends the part.
    auto keep = [](const std::string& part, size_t max) {
        std::string out;
        const auto* p = reinterpret_cast<const unsigned char*>(part.c_str());
        while (*p && out.size() < max) {
            uint32_t c = DecodeUtf8(p);
            if (c == 0xFFFFFFFF) break;
            int b = UnicodeToOem(dosi::FoldCase(c));
            if (b > 0 && IsValid83Char(static_cast<uint8_t>(b))) out.push_back(static_cast<char>(b));
        }
        return out;
    };
    AliasBasis basis;
    basis.prefix = keep(name.substr(0, dot), 2);
    // Ensures at least one letter, for a name made wholly of characters the page lacks.
    if (basis.prefix.empty()) basis.prefix.push_back('_');
    if (dot < name.size()) basis.ext = keep(name.substr(dot + 1), 3);
    uint32_t hash = 2166136261u;
    // Runs over the raw bytes, before any folding, so names that differ only in case will usually
    // get different digits. The 32-bit product is meant to wrap.
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    static const char kHex[] = "0123456789ABCDEF";
    // Uses the low 16 bits, highest digit first: a hash of 0x1234ABCD gives "ABCD".
    for (int i = 0; i < 4; ++i) basis.hex[i] = kHex[(hash >> (12 - 4 * i)) & 0xF];
    return basis;
}

// The alias numbered n ("~n"); a number of more digits takes room from the
// hex digits first, then from the letters, so the name part stays within 8
// characters. Empty when even that cannot make room.
std::string AliasOf(const AliasBasis& basis, unsigned n) {
    std::string digits = std::to_string(n);
    if (digits.size() > 7) return std::string();
    // One of the eight places goes to "~". With two letters, number 1 leaves room 6: two letters
    // and four hex digits. Number 100 leaves room 4: two letters and two hex digits. Number
    // 1000000 leaves none, giving "~1000000".
    size_t room = 7 - digits.size();  // for letters and hex digits
    size_t hex = std::min<size_t>(4, room > basis.prefix.size() ? room - basis.prefix.size() : 0);
    std::string out = basis.prefix.substr(0, room - hex);
    out.append(basis.hex, hex);
    out += "~" + digits;
    if (!basis.ext.empty()) out += "." + basis.ext;
    return out;
}

// Folded code points as one text, to compare names ignoring case.
std::string FoldedKey(const std::vector<uint32_t>& folded) {
    // Different code points have different UTF-8 forms, so two keys are equal exactly when the
    // folded sequences are.
    std::string key;
    for (uint32_t c : folded) dosi::AppendUtf8(c, &key);
    return key;
}

}  // namespace

// Sees no folder, so an alias from here carries number 1 and can differ from what ShortNames gives
// the same name beside its neighbours. The name must not be null.
std::string DosShortName(const char* linuxName) {
    std::string oem;
    if (DosUtf8ToOem(linuxName, &oem) && DosIsValid83(oem.c_str())) return oem;
    return AliasOf(BasisOf(linuxName), 1);
}

namespace dosi {

std::vector<std::string> ShortNames(const std::vector<std::string>& names) {
    std::vector<std::string> out(names.size());
    // No alias may be spelled, ignoring case, like any entry of the folder,
    // or the lookup could not tell them apart.
    std::unordered_set<std::string> taken;
    std::vector<size_t> longNames;
    std::vector<uint32_t> folded;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string oem;
        if (DosUtf8ToOem(names[i].c_str(), &oem) && DosIsValid83(oem.c_str())) {
            out[i] = oem;
        } else {
            longNames.push_back(i);
        }
        // Long names are entered as well as short ones. This pass must finish before any alias is
        // chosen, or an alias could take the spelling of an entry further down the list.
        if (FoldUtf8(names[i], &folded)) taken.insert(FoldedKey(folded));
    }
    // Long names that share a basis are numbered in byte order, so the
    // numbers depend only on what the folder holds.
    std::sort(longNames.begin(), longNames.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    std::unordered_map<std::string, unsigned> next;
    for (size_t i : longNames) {
        AliasBasis basis = BasisOf(names[i]);
        // The reference keeps the counter between names of one basis, so the search does not begin
        // at 1 again for each of them.
        unsigned& n = next[basis.prefix + std::string(basis.hex, 4) + "." + basis.ext];
        if (n == 0) n = 1;
        for (;; ++n) {
            std::string alias = AliasOf(basis, n);
            if (alias.empty()) {
                out[i] = AliasOf(basis, 1);  // more than ten million alike: no number left
                break;
            }
            // The insert tests and reserves in one step. If an entry is already spelled like the
            // "~1" alias, the insert fails and the loop tries "~2".
            if (FoldOem(alias, &folded) && taken.insert(FoldedKey(folded)).second) {
                out[i] = alias;
                ++n;
                break;
            }
        }
    }
    return out;
}

}  // namespace dosi

namespace {

// Expands a name into the 11 folded positions of its name and extension
// fields, blank-padded; with wildcard, "*" fills the rest of its field
// with "?".
bool Expand83(const char* text, bool wildcard, uint32_t out[11]) {
    for (int i = 0; i < 11; ++i) out[i] = ' ';
    // These two are written out as dots because splitting at a dot would leave them with empty
    // fields.
    if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) {
        for (size_t i = 0; text[i]; ++i) out[i] = '.';
        return true;
    }
    // A pattern is split at its first dot and a name at its last. A pattern without a dot leaves
    // the extension blank, so "*" matches only names that have none, while "*.*" matches those
    // with and without.
    const char* dot = wildcard ? std::strchr(text, '.') : std::strrchr(text, '.');
    const char* end = text + std::strlen(text);
    const char* nameEnd = dot ? dot : end;
    auto fill = [&](const char* from, const char* to, int base, int width) {
        int pos = 0;
        // Characters beyond the field width are ignored, so a base longer than eight counts by its
        // first eight.
        for (const char* p = from; p < to && pos < width; ++p) {
            // Whatever follows "*" in the same field is dropped: "A*B" acts like "A*".
            if (wildcard && *p == '*') {
                while (pos < width) out[base + pos++] = '?';
                break;
            }
            uint32_t c = dosi::OemToUnicode(static_cast<uint8_t>(*p));
            if (c == 0) return false;
            out[base + pos++] = (wildcard && *p == '?') ? '?' : dosi::FoldCase(c);
        }
        return true;
    };
    if (!fill(text, nameEnd, 0, 8)) return false;
    if (dot && !fill(dot + 1, end, 8, 3)) return false;
    return true;
}

}  // namespace

// Both arguments are OEM text. A "?" also matches the blank padding, so "A?.C" matches "a.c". A
// byte without a character on either side means no match.
bool DosWildMatch(const char* pattern, const char* name) {
    if (pattern == nullptr || name == nullptr) return false;
    uint32_t p[11], n[11];
    if (!Expand83(pattern, true, p) || !Expand83(name, false, n)) return false;
    for (int i = 0; i < 11; ++i) {
        if (p[i] != '?' && p[i] != n[i]) return false;
    }
    return true;
}

void DosPackUnixTime(int64_t unixTime, uint16_t* date, uint16_t* time) {
    time_t t = static_cast<time_t>(unixTime);
    struct tm tm {};
    // Packed dates start at 1980, so anything earlier, or a time that cannot be converted, becomes
    // the first moment of that year.
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        *date = DosPackDate(1980, 1, 1);
        *time = 0;
        return;
    }
    // tm_year counts from 1900, so 207 is 2107, the last year a packed date can hold. Later times
    // are held at its end, at second 58 because packed times move in steps of two.
    if (tm.tm_year > 207) {
        *date = DosPackDate(2107, 12, 31);
        *time = DosPackTime(23, 59, 58);
        return;
    }
    *date = DosPackDate(static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
                        static_cast<unsigned>(tm.tm_mday));
    *time = DosPackTime(static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                        static_cast<unsigned>(tm.tm_sec > 59 ? 59 : tm.tm_sec));
}

int64_t DosUnpackToUnixTime(uint16_t date, uint16_t time) {
    unsigned month = DosDateMonth(date), day = DosDateDay(date);
    unsigned hour = DosTimeHour(time), minute = DosTimeMinute(time), second = DosTimeSecond(time);
    // Checked before mktime, which would otherwise carry an out-of-range field into the next unit
    // and succeed. Callers take a negative result as a bad date.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return -1;
    struct tm tm {};
    tm.tm_year = static_cast<int>(DosDateYear(date)) - 1900;
    tm.tm_mon = static_cast<int>(month) - 1;
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    // Lets the library work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // mktime rewrites the fields it is given, so a changed day shows that the date does not exist:
    // 30 February 2021 comes back as 2 March.
    if (t == static_cast<time_t>(-1) || tm.tm_mday != static_cast<int>(day)) return -1;
    return static_cast<int64_t>(t);
}

void DosGetSystemDate(DosDateInfo* date) {
    time_t now = ::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    date->year = static_cast<uint16_t>(tm.tm_year + 1900);
    date->month = static_cast<uint8_t>(tm.tm_mon + 1);
    date->day = static_cast<uint8_t>(tm.tm_mday);
    // 0 is Sunday, as in struct tm.
    date->weekday = static_cast<uint8_t>(tm.tm_wday);
}

void DosGetSystemTime(DosTimeInfo* time) {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    struct tm tm {};
    localtime_r(&now, &tm);
    time->hour = static_cast<uint8_t>(tm.tm_hour);
    time->minute = static_cast<uint8_t>(tm.tm_min);
    time->second = static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    // Microseconds to hundredths: 250000 gives 25, and the largest value, 999999, gives 99.
    time->hundredths = static_cast<uint8_t>(tv.tv_usec / 10000);
}
