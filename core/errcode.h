// Status codes: 0 is success; any other value is the number of a message text
// in the resource-text file, so a failure can be shown as it travels.
#pragma once

#include <cstdint>

using ErrCode = uint16_t;
using ResTextId = uint16_t;

constexpr ErrCode kErrOk = 0;
constexpr ErrCode kErrMemFull = 9218;
