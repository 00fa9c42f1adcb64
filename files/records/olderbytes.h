// Byte helpers the older family's reader and writer share: the number field
// of cell and formula records, and a record body being built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/bytecode.h"
#include "files/records/older.h"

inline uint64_t OldGetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline void OldPutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Pushes a number field onto the value stack: the ERR and NA patterns,
// then anything whose exponent bits are all set (an infinity or a NaN; the
// sign bit is left out of the test so that negative numbers stay numbers)
// as ERR, else the number rounded to 14 significant digits.
void OldPushNumberField(const uint8_t* p8);

// Converts a NUL-terminated text through fn (byte for byte without one)
// into `size` bytes; false when it does not fit.
bool OldTextConvert(OlderTextConvertFn fn, const char* in, char* out, size_t size, int direction);

// A record body under construction, little-endian.
struct OldBody {
    std::vector<uint8_t> b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* p, size_t n) {
        const auto* s = static_cast<const uint8_t*>(p);
        b.insert(b.end(), s, s + n);
    }
    void Zeros(size_t n) { b.insert(b.end(), n, 0); }
};
