// A country driver of the tests' own: plain ASCII, except that the test
// gives the folding of two-byte characters (wide forms of digits, signs or
// label prefixes) to their one-byte forms.
#pragma once

#include <strings.h>

#include <cstdint>
#include <cstring>

#include "core/text/country.h"

namespace testsupport {

namespace folding_driver {
// Code to its one-byte form; 0 when the test has no folding for it.
inline uint16_t (*g_fold)(uint16_t code) = nullptr;

inline const uint8_t* Info() {
    static uint8_t block[kCtyInfoSize] = {};
    return block;
}
inline const void* Table(uint32_t) { return nullptr; }
inline const void* Table0() { return nullptr; }
inline uint16_t Class(uint16_t, uint16_t mask) { return static_cast<uint16_t>(0x08 & mask); }
inline uint16_t Fold(uint16_t code, uint16_t mode) {
    if (uint16_t f = g_fold != nullptr ? g_fold(code) : 0) return f;
    if (code < 0x80 && (mode & 7) == 1 && code >= 'a' && code <= 'z') return static_cast<uint16_t>(code - 32);
    return code;
}
inline int16_t Collate(uint16_t, const char* a, const char* b) {
    int r = strcasecmp(a, b);
    return static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
}
inline const char* CodeToText(uint16_t) { return nullptr; }
inline uint16_t TextToCode(const char* t) { return static_cast<uint8_t>(*t); }
inline uint16_t NumberText(const char*, uint16_t, char*, uint16_t) { return 0; }
inline uint16_t Convert(const void*, const char* s, char* d, uint16_t limit) {
    std::strncpy(d, s, limit);
    d[limit - 1] = 0;
    return 1;
}
inline int16_t CollateAlt(const char* a, const char* b) { return Collate(1, a, b); }
}  // namespace folding_driver

// Attaches the driver with the test's folding; 0 or the attach's error.
inline ErrCode AttachFoldingDriver(uint16_t (*fold)(uint16_t code)) {
    using namespace folding_driver;
    g_fold = fold;
    static void* entries[kCtyEntryCount] = {
        reinterpret_cast<void*>(Info),     reinterpret_cast<void*>(Table),      reinterpret_cast<void*>(Table0),
        reinterpret_cast<void*>(Table0),   reinterpret_cast<void*>(Class),      reinterpret_cast<void*>(Fold),
        reinterpret_cast<void*>(Collate),  reinterpret_cast<void*>(CodeToText), reinterpret_cast<void*>(TextToCode),
        nullptr,                           nullptr,                             reinterpret_cast<void*>(NumberText),
        nullptr,                           reinterpret_cast<void*>(Convert),    reinterpret_cast<void*>(Convert),
        reinterpret_cast<void*>(CollateAlt), reinterpret_cast<void*>(Table),    reinterpret_cast<void*>(Table0),
    };
    return CtyAttach(entries, kCtyEntryCount);
}

}  // namespace testsupport
