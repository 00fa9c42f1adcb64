// The program's side of the query library QZWDQA: loaded once from the
// program directory (nowhere else), bound by ordinal, and handed the host
// dispatcher through which it reaches the program's cells. A status other
// than 0, 11288 and 11351 is the caller's error.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/outside/QZWDQA/dqa_api.h"

// Loads and starts the library; 0, or 9275 when it is missing or refuses.
ErrCode QueryLibLoad();
bool QueryLibReady();
// Calls the operation of that ordinal (loading the library first); 9275
// when it cannot be had.
uint16_t QueryLibCall(uint16_t ordinal, const uint32_t* args, uint16_t count);
// The status as the caller takes it: 11288 and 11351 become 0.
ErrCode QueryLibStatus(uint16_t status);
void QueryLibEnd();
