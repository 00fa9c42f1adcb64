// The Windows set's conversions to and from the OEM set, and its case.
// The OEM tables are the DOS layer's (the country's code page); case
// follows code page 1252: a-z, the accented letters 0xE0-0xFE except the
// division sign, and the four letters of 0x8A-0x9F (š œ ž ÿ).
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/user/user.h"

namespace {

uint8_t Upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

uint8_t Lower(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 0x20);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

LPSTR Fold(LPSTR text, uint8_t (*fold)(uint8_t)) {
    const auto value = reinterpret_cast<uintptr_t>(text);
    if (value < 0x10000) return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(fold(static_cast<uint8_t>(value))));
    for (char* p = text; *p != 0; ++p) *p = static_cast<char>(fold(static_cast<uint8_t>(*p)));
    return text;
}

BOOL Convert(LPCSTR from, LPSTR to, bool (*convert)(const char*, std::string*)) {
    if (from == nullptr || to == nullptr) return FALSE;
    std::string out;
    convert(from, &out);
    // The two sets are single-byte: the result is as long as the text.
    std::memmove(to, out.c_str(), out.size() + 1);
    return TRUE;
}

}  // namespace

BOOL AnsiToOem(LPCSTR ansi, LPSTR oem) { return Convert(ansi, oem, DosAnsiToOem); }
BOOL OemToAnsi(LPCSTR oem, LPSTR ansi) { return Convert(oem, ansi, DosOemToAnsi); }
LPSTR AnsiUpper(LPSTR text) { return Fold(text, Upper); }
LPSTR AnsiLower(LPSTR text) { return Fold(text, Lower); }
