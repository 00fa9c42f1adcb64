// The compose machine's private parts shared with the translation.
#pragma once

#include <cstdint>

// Back to state 0 (no sequence begun).
void ComposeReset();
// The composed code of a two-character mnemonic in typed order: -1 when no
// row names the pair, 0 for a row that refuses it.
int32_t ComposeLookup(uint8_t first, uint8_t second);
