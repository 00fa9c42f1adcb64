// The country driver QZWUSF.DLL: character classes, case, collation and the
// conversion tables of the program's multi-byte set (TMBCS).
//
// In TMBCS code group 1 is the multilingual DOS page 850: the page's
// character nn (0x80-0xFF) is the two-byte character 0x01 nn, and a lone
// byte nn stands for the same character. Worksheet files of other programs
// keep their letters so, and files written here must read the same there.
// The Windows characters (code page 1252) that page 850 lacks (the euro,
// typographic quotes and dashes, Š, Œ, Ž, Ÿ ...) are 0x03 nn with their
// Windows byte; a control byte c of another set is 0x1F c; a character of
// the country's DOS page that neither holds keeps its own byte under the
// prefix 0x02. The driver has no lead bytes.
//
// Classes, case and collation are kept by Windows character: a code is
// looked up through its Windows byte, and a result goes back through the
// Windows table, so that they answer as they would for the typed letter.
//
// The country follows WIN.INI [intl] iCountry, read when the program asks
// for the information block: 47 gives the Norwegian settings, alphabet
// (... X Y Z Æ Ø Å) and DOS code page 865; anything else the US settings
// and alphabet with the multilingual DOS code page 850, which holds the
// Nordic letters too. The alternative DOS table is code page 850.
//
// The DOS table is the one the program converts file names with, so the
// DOS layer is given the same page when the country is read: a name typed
// "lønn" reaches the drive as the directory entry "LØNN", not as a name
// the two tables spell differently.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"

namespace {

#include "tables.inc"

// A conversion table: the internal code of each byte of the other set (so
// the table starts with 256 u16 entries), then the byte of the other set of
// each character 0x80-0xFF of groups 1 and 3 (0 when it has none).
struct ConvTable {
    uint16_t fromHost[256];
    uint8_t toHost1[128];
    uint8_t toHost3[128];
    bool ownBytes;   // characters 0x02 nn are this set's own bytes
};

ConvTable MakeTable(const uint16_t* from, const uint8_t* to1, const uint8_t* to3, bool ownBytes) {
    ConvTable t{};
    t.ownBytes = ownBytes;
    std::memcpy(t.fromHost, from, sizeof t.fromHost);
    std::memcpy(t.toHost1, to1, sizeof t.toHost1);
    std::memcpy(t.toHost3, to3, sizeof t.toHost3);
    return t;
}

const ConvTable kWindows = MakeTable(kWinFromHost, kWinToHost1, kWinToHost3, false);
const ConvTable kTable865 = MakeTable(kDos865FromHost, kDos865ToHost1, kDos865ToHost3, true);
const ConvTable kTable850 = MakeTable(kDos850FromHost, kDos850ToHost1, kDos850ToHost3, true);

constexpr uint8_t kGroupPage850 = 0x01;
constexpr uint8_t kGroupWindows = 0x03;

// The byte of the table's set for a code of group 1 (or its lone-byte
// form) or group 3; 0 when the code is of neither or the set lacks it.
uint8_t SetByteOf(const ConvTable& t, uint32_t code) {
    if (code >= 0x80 && code <= 0xFF) {
        return t.toHost1[code - 0x80];
    }
    if ((code & 0xFF) < 0x80 || code > 0xFFFF) {
        return 0;
    }
    if ((code >> 8) == kGroupPage850) {
        return t.toHost1[(code & 0xFF) - 0x80];
    }
    if ((code >> 8) == kGroupWindows) {
        return t.toHost3[(code & 0xFF) - 0x80];
    }
    return 0;
}

constexpr uint16_t kNorway = 47;

uint16_t g_country = 1;
uint8_t g_info[48];

bool Norwegian() { return g_country == kNorway; }

uint16_t DosCodePage() { return Norwegian() ? 865 : 850; }

inline uint8_t U(const char* p, int i = 0) { return static_cast<uint8_t>(p[i]); }

// Character length by the TMBCS rules (no lead bytes), never past the end.
int CharLen(const char* p) {
    uint8_t b = U(p);
    int n;
    if (b == 0) {
        n = 0;
    } else if (b >= 0x20) {
        n = 1;
    } else if ((b & 0x18) == 0x10) {
        n = 3;
    } else {
        n = 2;
    }
    for (int i = 1; i < n; ++i) {
        if (p[i] == 0) {
            return i;
        }
    }
    return n;
}

uint32_t Decode(const char* p, int* len) {
    int n = CharLen(p);
    uint32_t c = 0;
    for (int i = 0; i < n; ++i) {
        c = (c << 8) | U(p, i);
    }
    *len = n;
    return c;
}

// The Windows byte (0x80-0xFF) of a code, or -1 when it has none.
int Latin(uint32_t code) {
    uint8_t w = SetByteOf(kWindows, code);
    return w >= 0x80 ? static_cast<int>(w) : -1;
}

// The code of the Windows character `latin`, in the form of `code`: a code
// given as a lone byte answers a lone byte when the result is of group 1.
uint32_t SameForm(uint32_t code, int latin) {
    uint32_t r = kWinFromHost[latin & 0xFF];
    if (code <= 0xFF && (r >> 8) == kGroupPage850) {
        return r & 0xFF;
    }
    return r;
}

// The one-byte form of a Windows character: its group-1 byte, else its
// two-byte code (which the program takes as having no one-byte form).
uint32_t OneByteForm(int latin) {
    uint32_t r = kWinFromHost[latin & 0xFF];
    return (r >> 8) == kGroupPage850 ? r & 0xFF : r;
}

// Collation elements: primary (letters after digits and signs), secondary
// (accents), tertiary (case: lower before upper).
struct Element {
    uint32_t primary;
    uint16_t secondary;
    uint16_t tertiary;
};

constexpr uint32_t kLetterBase = 0x100;

void PushLetter(std::vector<Element>& out, char letter, uint16_t accent, uint16_t upper) {
    out.push_back({kLetterBase + static_cast<uint32_t>(letter - 'A'), accent, upper});
}

void Elements(const char* s, std::vector<Element>& out) {
    out.clear();
    for (;;) {
        int n = 0;
        uint32_t code = Decode(s, &n);
        if (n == 0) {
            return;
        }
        s += n;
        if (code < 0x80) {
            if (code >= 'a' && code <= 'z') {
                PushLetter(out, static_cast<char>(code - 32), 0, 0);
            } else if (code >= 'A' && code <= 'Z') {
                PushLetter(out, static_cast<char>(code), 0, 1);
            } else {
                out.push_back({code, 0, 0});
            }
            continue;
        }
        int l = Latin(code);
        if (l < 0 || !(kClass1252[l] & 0x01)) {
            out.push_back({l < 0 ? 0x10000u + code : 0x80u + static_cast<uint32_t>(l), 0, 0});
            continue;
        }
        uint16_t upper = (kClass1252[l] & 0x10) ? 1 : 0;
        uint8_t u = kUpper1252[l];
        // The accent weighs the upper-case form: case only shows in the
        // third weight, which the case-blind comparison leaves out.
        auto accent = static_cast<uint16_t>(u);
        if (Norwegian()) {
            // Æ Ø Å follow Z; Ä Ö sort with Æ Ø, Ü with Y.
            switch (u) {
            case 0xC6: out.push_back({kLetterBase + 26, 0, upper}); continue;
            case 0xC4: out.push_back({kLetterBase + 26, 1, upper}); continue;
            case 0xD8: out.push_back({kLetterBase + 27, 0, upper}); continue;
            case 0xD6: out.push_back({kLetterBase + 27, 1, upper}); continue;
            case 0xC5: out.push_back({kLetterBase + 28, 0, upper}); continue;
            case 0xDC: PushLetter(out, 'Y', 1, upper); continue;
            default: break;
            }
        }
        switch (u) {
        case 0xC6:   // Æ as AE
            PushLetter(out, 'A', accent, upper);
            PushLetter(out, 'E', accent, upper);
            continue;
        case 0x8C:   // Œ as OE
            PushLetter(out, 'O', accent, upper);
            PushLetter(out, 'E', accent, upper);
            continue;
        case 0xDF:   // ß as SS
            PushLetter(out, 'S', accent, 0);
            PushLetter(out, 'S', accent, 0);
            continue;
        case 0xD8:   // Ø as O
            PushLetter(out, 'O', accent, upper);
            continue;
        default:
            break;
        }
        uint8_t base = kBase1252[l];
        if (base >= 'a' && base <= 'z') {
            base = static_cast<uint8_t>(base - 32);
        }
        if (base >= 'A' && base <= 'Z') {
            PushLetter(out, static_cast<char>(base), accent, upper);
        } else {
            // Letters without a Latin base (Ð, Þ ...) follow Z and the
            // national letters.
            out.push_back({kLetterBase + 40 + u, 0, upper});
        }
    }
}

template <typename F>
int CompareBy(const std::vector<Element>& a, const std::vector<Element>& b, F key) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t x = key(a[i]);
        uint32_t y = key(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return 0;
}

int PutCode(char* dest, uint32_t code) {
    if (code >= 0x10000) {
        dest[0] = static_cast<char>(code >> 16);
        dest[1] = static_cast<char>(code >> 8);
        dest[2] = static_cast<char>(code);
        return 3;
    }
    if (code > 0xFF) {
        dest[0] = static_cast<char>(code >> 8);
        dest[1] = static_cast<char>(code);
        return 2;
    }
    dest[0] = static_cast<char>(code);
    return 1;
}

}  // namespace

namespace {

const uint8_t* CtyInfo() {
    g_country = GetProfileInt("intl", "iCountry", 1) == kNorway ? kNorway : 1;
    DosSetCodePage(DosCodePage());
    std::memset(g_info, 0, sizeof g_info);
    const char* currency = Norwegian() ? "kr" : "$";
    g_info[4] = Norwegian() ? 2 : 0;        // date form: 31.12.93 or 12/31/93
    g_info[6] = Norwegian() ? 1 : 0;        // time form: 23.59.59 or 23:59:59
    g_info[8] = Norwegian() ? 7 : 0;        // punctuation: 9 999,99 (;) or 9,999.99 (,)
    g_info[10] = Norwegian() ? 0 : 1;       // currency after or before the number
    g_info[12] = static_cast<uint8_t>(g_country & 0xFF);
    g_info[13] = static_cast<uint8_t>(g_country >> 8);
    std::memcpy(g_info + 14, currency, std::strlen(currency));
    // Bytes 30-39: no lead-byte ranges. Byte 42: the native set is the
    // group 1 of the multi-byte set.
    g_info[42] = 1;
    return g_info;
}

const void* CtyTableA(uint32_t) { return &kWindows; }
const void* CtyTableB(uint32_t) { return &kWindows; }
const void* CtyTableC() { return Norwegian() ? &kTable865 : &kTable850; }
const void* CtyTableD() { return &kTable850; }
const void* CtyHostTable() { return &kWindows; }

// Classes of the one-byte codes 0x20-0x7F, the same as the program's own.
uint16_t AsciiClass(uint16_t c) {
    if (c == ' ') {
        return 0x04;
    }
    if (c >= '0' && c <= '9') {
        return 0x4A;
    }
    if (c >= 'A' && c <= 'Z') {
        return c <= 'F' ? 0x59 : 0x19;
    }
    if (c >= 'a' && c <= 'z') {
        return c <= 'f' ? 0x69 : 0x29;
    }
    return c == 0x7F ? 0 : 0x08;
}

uint16_t CtyCharClass(uint16_t code, uint16_t mask) {
    if (code < 0x80) {
        return static_cast<uint16_t>((code < 0x20 ? 0 : AsciiClass(code)) & mask);
    }
    int l = Latin(code);
    uint16_t bits = l >= 0 ? kClass1252[l] : 0x08;
    return static_cast<uint16_t>(bits & mask);
}

uint16_t CtyFoldCase(uint16_t code, uint16_t mode) {
    if (code < 0x80) {
        uint16_t m = mode & 7;
        if ((m == 1 || mode == 9 || mode == 8) && code >= 'a' && code <= 'z') {
            return static_cast<uint16_t>(code - 32);
        }
        if (m == 2 && code >= 'A' && code <= 'Z') {
            return static_cast<uint16_t>(code + 32);
        }
        return code;
    }
    int l = Latin(code);
    if (l < 0) {
        return code;
    }
    switch (mode) {
    case 9:   // upper case for comparisons: a single byte
        return static_cast<uint16_t>(l == 0xA0 ? 0x20 : OneByteForm(kUpper1252[l]));
    case 4:   // the letter without its accent
        return kBase1252[l] < 0x80 ? kBase1252[l] : code;
    case 8: {
        uint8_t b = kBase1252[l];
        if (b >= 'a' && b <= 'z') {
            b = static_cast<uint8_t>(b - 32);
        }
        return b < 0x80 ? b : static_cast<uint16_t>(SameForm(code, kUpper1252[l]));
    }
    default:
        break;
    }
    if ((mode & 7) == 1) {
        return static_cast<uint16_t>(SameForm(code, kUpper1252[l]));
    }
    if ((mode & 7) == 2) {
        return static_cast<uint16_t>(SameForm(code, kLower1252[l]));
    }
    return code;
}

int16_t CtyCollate(uint16_t mode, const char* first, const char* second) {
    std::vector<Element> a;
    std::vector<Element> b;
    Elements(first ? first : "", a);
    Elements(second ? second : "", b);
    int r = CompareBy(a, b, [](const Element& e) { return e.primary; });
    if (r == 0) {
        r = CompareBy(a, b, [](const Element& e) { return static_cast<uint32_t>(e.secondary); });
    }
    if (r == 0 && !(mode & 1)) {
        r = CompareBy(a, b, [](const Element& e) { return static_cast<uint32_t>(e.tertiary); });
    }
    return static_cast<int16_t>(r);
}

// The second order: exact, character code by character code.
int16_t CtyCollateAlt(const char* first, const char* second) {
    const char* p = first ? first : "";
    const char* q = second ? second : "";
    for (;;) {
        int n = 0;
        int m = 0;
        uint32_t a = Decode(p, &n);
        uint32_t b = Decode(q, &m);
        if (a != b) {
            return static_cast<int16_t>(a < b ? -1 : 1);
        }
        if (n == 0) {
            return 0;
        }
        p += n;
        q += m;
    }
}

const char* CtyCodeToText(uint16_t code) {
    static char text[4];
    std::memset(text, 0, sizeof text);
    if (code >= 0x20 && code < 0x80) {
        text[0] = static_cast<char>(code);
        return text;
    }
    // The code is a Windows character's (@CHAR(248) is ø).
    if (code < 0x80 || code > 0xFF || (kClass1252[code] == 0 && code != 0xA0)) {
        return nullptr;
    }
    PutCode(text, kWinFromHost[code]);
    return text;
}

uint16_t CtyTextToCode(const char* text) {
    if (text == nullptr || text[0] == 0) {
        return 0;
    }
    int n = 0;
    uint32_t code = Decode(text, &n);
    int l = Latin(code);
    if (l >= 0) {
        return static_cast<uint16_t>(l);
    }
    return static_cast<uint16_t>(code > 0xFFFF ? 0 : code);
}

// National number texts: style 5 the digits as they are, 6 grouped by
// thousands with the country's separator, 7 grouped with a point.
uint16_t CtyNumberText(const char* digits, uint16_t style, char* dest, uint16_t limit) {
    if (dest == nullptr || limit == 0) {
        return 0;
    }
    dest[0] = 0;
    if (digits == nullptr || style < 5 || style > 7) {
        return 0;
    }
    size_t len = std::strlen(digits);
    size_t intEnd = 0;
    while (intEnd < len && digits[intEnd] >= '0' && digits[intEnd] <= '9') {
        ++intEnd;
    }
    char sep = style == 7 ? '.' : (Norwegian() ? ' ' : ',');
    uint16_t o = 0;
    for (size_t i = 0; i < len; ++i) {
        if (style != 5 && i > 0 && i < intEnd && (intEnd - i) % 3 == 0) {
            if (o + 1 >= limit) {
                break;
            }
            dest[o++] = sep;
        }
        if (o + 1 >= limit) {
            break;
        }
        dest[o++] = digits[i];
    }
    dest[o] = 0;
    return o;
}

// From the program's set to the other set.
uint16_t CtyToHost(const void* table, const char* source, char* dest, uint16_t limit) {
    if (dest == nullptr || limit == 0) {
        return 0;
    }
    const auto* t = static_cast<const ConvTable*>(table);
    uint16_t o = 0;
    const char* p = source ? source : "";
    for (;;) {
        int n = 0;
        uint32_t code = Decode(p, &n);
        if (n == 0) {
            dest[o] = 0;
            return 1;
        }
        uint8_t out;
        uint8_t mapped = SetByteOf(*t, code);
        if (code < 0x80) {
            out = static_cast<uint8_t>(code);
        } else if (mapped != 0) {
            out = mapped;
        } else if (((code >> 8) == 0x02 && t->ownBytes) || ((code >> 8) == 0x1F && (code & 0xFF) < 0x20 && (code & 0xFF) != 0)) {
            out = static_cast<uint8_t>(code & 0xFF);
        } else {
            out = '?';
        }
        if (o + 1 >= limit) {
            dest[o] = 0;
            return 0;
        }
        dest[o++] = static_cast<char>(out);
        p += n;
    }
}

// From the other set to the program's set.
uint16_t CtyFromHost(const void* table, const char* source, char* dest, uint16_t limit) {
    if (dest == nullptr || limit == 0) {
        return 0;
    }
    const auto* t = static_cast<const ConvTable*>(table);
    uint16_t o = 0;
    for (const char* p = source ? source : ""; *p; ++p) {
        uint32_t code = t->fromHost[U(p)];
        char buf[3];
        int n = PutCode(buf, code);
        if (o + n >= limit) {
            dest[o] = 0;
            return 0;
        }
        std::memcpy(dest + o, buf, static_cast<size_t>(n));
        o = static_cast<uint16_t>(o + n);
    }
    dest[o] = 0;
    return 1;
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "CtyInfo", CtyInfo)
KRN_EXPORT(2, "CtyTableA", CtyTableA)
KRN_EXPORT(3, "CtyTableC", CtyTableC)
KRN_EXPORT(4, "CtyTableD", CtyTableD)
KRN_EXPORT(5, "CtyCharClass", CtyCharClass)
KRN_EXPORT(6, "CtyFoldCase", CtyFoldCase)
KRN_EXPORT(7, "CtyCollate", CtyCollate)
KRN_EXPORT(8, "CtyCodeToText", CtyCodeToText)
KRN_EXPORT(9, "CtyTextToCode", CtyTextToCode)
KRN_EXPORT(12, "CtyNumberText", CtyNumberText)
KRN_EXPORT(14, "CtyToHost", CtyToHost)
KRN_EXPORT(15, "CtyFromHost", CtyFromHost)
KRN_EXPORT(16, "CtyCollateAlt", CtyCollateAlt)
KRN_EXPORT(17, "CtyTableB", CtyTableB)
KRN_EXPORT(18, "CtyHostTable", CtyHostTable)
KRN_EXPORTS_END
