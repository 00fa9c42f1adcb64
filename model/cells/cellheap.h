// The cell heap: typed cell data, formula records, range nodes and text
// results, addressed by 32-bit far addresses (selector:offset).
//
// Memory comes in 64 KB segments; each allocation is one tag byte followed by
// its data, byte-packed so that small cells cost no padding. Freed blocks go
// to exact-size free lists and are reused first. A far address points at the
// data; the tag is the byte in front of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

using FarAddr = uint32_t;

namespace cellheap_detail {
extern uint8_t** gSegBase;  // indexed by selector
}

inline uint8_t* CellFarPtr(FarAddr far) {
    return far ? cellheap_detail::gSegBase[far >> 16] + (far & 0xFFFF) : nullptr;
}

// Allocates `size` data bytes with the given tag; 0 when memory is exhausted.
FarAddr CellHeapAlloc(uint8_t tag, uint32_t size);
// Frees a block; the size must be the size it was allocated with.
void CellHeapFree(FarAddr far, uint32_t size);
inline uint8_t CellHeapTag(FarAddr far) { return CellFarPtr(far)[-1]; }
// Bytes in use (tag bytes included) and bytes held in segments.
size_t CellHeapBytesInUse();
size_t CellHeapBytesHeld();
// Frees everything (start of a new session, tests).
void CellHeapReset();
// Caps the number of segments (tests of memory exhaustion); 0 = no cap.
void CellHeapSetSegmentLimit(uint32_t segments);
