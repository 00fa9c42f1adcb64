// The copy the text routines fall back on when no country driver converts:
// the bytes as they are, cut to fit. Shared by the country and TMBCS parts.
#pragma once

#include <cstdint>

namespace textcopy {

// Copies source into dest (limit bytes with the NUL). Answers 1, or 0 when
// dest is missing or the text had to be cut (dest then ends where it was cut).
// A missing source copies as an empty text.
inline uint16_t PlainCopy(const char* source, char* dest, uint16_t limit) {
    if (dest == nullptr || limit == 0) {
        return 0;
    }
    if (source == nullptr) {
        dest[0] = 0;
        return 1;
    }
    uint16_t i = 0;
    while (source[i] != 0) {
        if (i + 1 >= limit) {
            dest[i] = 0;
            return 0;
        }
        dest[i] = source[i];
        ++i;
    }
    dest[i] = 0;
    return 1;
}

}  // namespace textcopy
