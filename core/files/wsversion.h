// The version words of a worksheet file's first record. Two families are
// worksheets: the older one, three words in a row, and the current one,
// whose first record also gives the file's sheet count. Any other word is
// not a worksheet. Each word is defined here once; whoever reads, writes or
// compares one names it from here.
#pragma once

#include <cstdint>

// The older family.
constexpr uint16_t kWsVersionOlderFirst = 0x404;
constexpr uint16_t kWsVersionOlderMiddle = 0x405;
constexpr uint16_t kWsVersionOlderLast = 0x406;   // the one the program writes
// The current family.
constexpr uint16_t kWsVersionCurrent = 0x1000;    // the program's own files
constexpr uint16_t kWsVersionCurrentOther = 0x1002;  // saved under another extension

constexpr bool WsVersionIsOlder(uint16_t v) { return v >= kWsVersionOlderFirst && v <= kWsVersionOlderLast; }
constexpr bool WsVersionIsCurrent(uint16_t v) { return v == kWsVersionCurrent || v == kWsVersionCurrentOther; }
