// The query library's entry, until its owner's lands.
#pragma once

#include <cstdint>

#include "core/errcode.h"

uint16_t QueryLibCall(uint16_t ordinal, const uint32_t* args, uint16_t count);
ErrCode QueryLibStatus(uint16_t status);
