// Lists of numbers in the configuration file: each number ended by ";"
// ("3;12;"). Shared by the format list and the international settings.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace numlist {

// Reads the item at p and moves p past it. False at the end of the text;
// otherwise true with *number the item's value, or -1 when the item is not
// 1 to maxDigits digits or has no ";" after it.
inline bool Next(const char*& p, size_t maxDigits, int* number) {
    if (*p == 0) {
        return false;
    }
    const char* start = p;
    bool digits = true;
    while (*p && *p != ';') {
        if (*p < '0' || *p > '9') digits = false;
        ++p;
    }
    bool ended = *p == ';';
    size_t len = static_cast<size_t>(p - start);
    if (ended) ++p;
    *number = ended && digits && len != 0 && len <= maxDigits ? std::atoi(start) : -1;
    return true;
}

}  // namespace numlist
