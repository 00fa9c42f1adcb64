// Temporary: the two display option bytes that the renderer reads, kept
// here until the property setter's own bytes are joined.
#pragma once

#include <cstdint>

// The first and second display option bytes that the renderer reads.
uint8_t& StandinDisplayOption1();
uint8_t& StandinDisplayOption2();
