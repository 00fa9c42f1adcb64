// Block and string primitives used in place of a run-time library, plus the
// runs of one-byte characters (0x20..0x7F) the multi-byte text routines walk
// in one step. Counts are 16-bit; comparisons answer -1, 0 or 1 with bytes
// compared as unsigned values.
#pragma once

#include <cstdint>
#include <cstring>

// Memory blocks.
void MemFill(void* dest, uint16_t value, uint16_t count);
void MemCopy(void* dest, const void* source, uint16_t count);   // no overlap
void MemMove(void* dest, const void* source, uint16_t count);   // overlap-safe
int MemCompare(const void* first, const void* second, uint16_t count);
void* MemFindByte(const void* buffer, uint16_t value, uint16_t count);
void MemReplicate(void* buffer, uint16_t k, uint16_t n);
void MemSwap(void* first, void* second, uint16_t count);
int WordFind(const void* buffer, uint16_t value, uint16_t count);   // -1 when absent

// Zero-terminated strings.
uint16_t StrLen(const char* s);
uint16_t StrSize(const char* s);
char* StrCopy(char* dest, const char* source);
char* StrCat(char* dest, const char* source);
char* StrCopyPad(char* dest, const char* source, uint16_t n);
int StrCompareN(const char* first, const char* second, uint16_t n);
int StrCompare(const char* first, const char* second);

// Walks count bytes of key=value lines separated by carriage returns: each
// carriage return becomes a zero and a..z of each key (the part before the
// line's first "=") become upper case. Low word: the number of lines (line
// ends, plus one for a last line without an end); high word: 1 when the block
// ended inside a key.
uint32_t KeyLinesNormalise(uint16_t count, char* text);

// Runs of one-byte characters: a run ends at the first byte below 0x20 or
// above 0x7F, or after max bytes (0xFFFF: no limit).
constexpr uint16_t kAsciiRunNoLimit = 0xFFFF;
uint16_t AsciiRunLen(const char* text, uint16_t max);
uint16_t AsciiRunCopy(char* dest, const char* source, uint16_t max);
uint16_t AsciiRunMatch(const char* first, const char* second);
uint16_t AsciiRunUpper(char* text, uint16_t max);
uint16_t AsciiRunLower(char* text, uint16_t max);

// Little-endian loads and stores at any alignment, for records kept as bytes
// (pooled memory is only 2-byte aligned).
inline uint16_t MemRd16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t MemRd32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline void MemWr16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void MemWr32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}
// A native pointer kept in memory of any alignment (records that only live in
// memory may hold native pointers).
inline void* MemRdPtr(const void* p) {
    void* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void MemWrPtr(void* p, const void* v) { std::memcpy(p, &v, sizeof v); }
