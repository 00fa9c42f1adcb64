/*
 * Puts 16-bit counts and fixed -1, 0, 1 answers in front of the run-time library's block and
 * string calls, and adds pattern fill, word search, key=value lines and runs of one-byte
 * characters. The wrappers around memset, memcpy, memmove, memcmp and memchr return early on a
 * count of 0, so their pointers are not used then. The run routines other than AsciiRunMatch first
 * measure the run with AsciiRunLen and then work on that many bytes. No state is kept between
 * calls, and the caller supplies the room in each destination.
 */
#include "core/memory/farmem.h"

#include <cstring>

void MemFill(void* dest, uint16_t value, uint16_t count) {
    if (count != 0) {
        std::memset(dest, value & 0xFF, count);
    }
}

void MemCopy(void* dest, const void* source, uint16_t count) {
    if (count != 0) {
        std::memcpy(dest, source, count);
    }
}

void MemMove(void* dest, const void* source, uint16_t count) {
    if (count != 0) {
        std::memmove(dest, source, count);
    }
}

int MemCompare(const void* first, const void* second, uint16_t count) {
    if (count == 0) {
        return 0;
    }
    int r = std::memcmp(first, second, count);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void* MemFindByte(const void* buffer, uint16_t value, uint16_t count) {
    if (count == 0) {
        return nullptr;
    }
    return const_cast<void*>(std::memchr(buffer, value & 0xFF, count));
}

// Fills n bytes by repeating the first k. The copy must run upwards, since later bytes are read
// from ones just written: with k = 2 and n = 6, "AB" becomes "ABABAB". With k >= n nothing
// changes.
void MemReplicate(void* buffer, uint16_t k, uint16_t n) {
    auto* b = static_cast<uint8_t*>(buffer);
    for (uint32_t i = k; i < n; ++i) {
        b[i] = b[i - k];
    }
}

void MemSwap(void* first, void* second, uint16_t count) {
    auto* a = static_cast<uint8_t*>(first);
    auto* b = static_cast<uint8_t*>(second);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// The count and the result are in words, not bytes. Each word is read with MemRd16, so the buffer
// may start at an odd address.
int WordFind(const void* buffer, uint16_t value, uint16_t count) {
    const auto* b = static_cast<const uint8_t*>(buffer);
    for (uint16_t i = 0; i < count; ++i) {
        if (MemRd16(b + 2 * i) == value) {
            return i;
        }
    }
    return -1;
}

uint16_t StrLen(const char* s) { return static_cast<uint16_t>(std::strlen(s)); }

uint16_t StrSize(const char* s) { return static_cast<uint16_t>(std::strlen(s) + 1); }

char* StrCopy(char* dest, const char* source) {
    std::memmove(dest, source, std::strlen(source) + 1);
    return dest;
}

char* StrCat(char* dest, const char* source) {
    StrCopy(dest + std::strlen(dest), source);
    return dest;
}

// Writes exactly n bytes. A source of n or more characters leaves dest without a terminating zero;
// "ab" with n = 5 gives "ab" and three zeros.
char* StrCopyPad(char* dest, const char* source, uint16_t n) {
    uint16_t i = 0;
    for (; i < n; ++i) {
        dest[i] = source[i];
        if (source[i] == '\0') {
            ++i;
            break;
        }
    }
    for (; i < n; ++i) {
        dest[i] = '\0';
    }
    return dest;
}

int StrCompareN(const char* first, const char* second, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        auto a = static_cast<uint8_t>(first[i]);
        auto b = static_cast<uint8_t>(second[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == 0) {
            return 0;
        }
    }
    return 0;
}

int StrCompare(const char* first, const char* second) {
    for (size_t i = 0;; ++i) {
        auto a = static_cast<uint8_t>(first[i]);
        auto b = static_cast<uint8_t>(second[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == 0) {
            return 0;
        }
    }
}

// Example: the 8 bytes "ab=cd\rEf" become "AB=cd", a zero and "EF". The result is 0x00010002: two
// lines, the last one still in its key. A block that ends on a carriage return leaves lineOpen
// false, so it adds no extra line and the high word is 0.
uint32_t KeyLinesNormalise(uint16_t count, char* text) {
    uint16_t lines = 0;
    bool inKey = true;
    bool lineOpen = false;
    for (uint16_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c == '\r') {
            text[i] = '\0';
            ++lines;
            inKey = true;
            lineOpen = false;
            continue;
        }
        lineOpen = true;
        if (inKey) {
            if (c == '=') {
                inKey = false;
            } else if (c >= 'a' && c <= 'z') {
                text[i] = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    if (lineOpen) {
        ++lines;
    }
    return static_cast<uint32_t>(lines) | (static_cast<uint32_t>(inKey && lineOpen ? 1 : 0) << 16);
}

namespace {
inline bool OneByte(char c) {
    auto b = static_cast<uint8_t>(c);
    return b >= 0x20 && b <= 0x7F;
}
}  // namespace

uint16_t AsciiRunLen(const char* text, uint16_t max) {
    uint16_t n = 0;
    // The 0xFFFF bound keeps n from wrapping when there is no limit. A terminating zero is below
    // 0x20 and ends the run too.
    while ((max == kAsciiRunNoLimit || n < max) && n < 0xFFFF && OneByte(text[n])) {
        ++n;
    }
    return n;
}

uint16_t AsciiRunCopy(char* dest, const char* source, uint16_t max) {
    uint16_t n = AsciiRunLen(source, max);
    std::memmove(dest, source, n);
    return n;
}

namespace {

// Moves the letters from..from+25 of the leading run of one-byte characters
// to to..to+25; answers the run's length.
uint16_t ShiftAsciiCase(char* text, uint16_t max, char from, char to) {
    uint16_t n = AsciiRunLen(text, max);
    for (uint16_t i = 0; i < n; ++i) {
        if (text[i] >= from && text[i] <= from + 25) {
            text[i] = static_cast<char>(text[i] - from + to);
        }
    }
    return n;
}

}  // namespace

uint16_t AsciiRunMatch(const char* first, const char* second) {
    uint16_t n = 0;
    while (n < 0xFFFF && first[n] == second[n] && OneByte(first[n])) {
        ++n;
    }
    return n;
}

uint16_t AsciiRunUpper(char* text, uint16_t max) { return ShiftAsciiCase(text, max, 'a', 'A'); }

uint16_t AsciiRunLower(char* text, uint16_t max) { return ShiftAsciiCase(text, max, 'A', 'a'); }
