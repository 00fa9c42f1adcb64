// The cell heap: typed cell data, formula records, range nodes and text
// results, addressed by 32-bit far addresses (selector:offset).
//
// Memory comes in 64 KB segments, and every segment holds blocks of one tag
// only: the tag (the cell type for cell data) belongs to the segment, so a
// block carries no header byte and small cells cost only their data. Blocks
// are byte-packed; freed blocks go to exact-size free lists of their tag and
// are reused first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

using FarAddr = uint32_t;

namespace cellheap_detail {
extern uint8_t** gSegBase;  // indexed by selector
extern uint8_t* gSegTag;    // indexed by selector: the tag of every block in it
}

inline uint8_t* CellFarPtr(FarAddr far) {
    return far ? cellheap_detail::gSegBase[far >> 16] + (far & 0xFFFF) : nullptr;
}

// Allocates `size` data bytes with the given tag; 0 when memory is exhausted.
FarAddr CellHeapAlloc(uint8_t tag, uint32_t size);
// Frees a block; the size must be the size it was allocated with.
void CellHeapFree(FarAddr far, uint32_t size);
// Whether an address from outside (an add-in's word) lies in a segment of
// the heap; what it points at is the caller's to check.
bool CellHeapHolds(FarAddr far);
// The tag a live block was allocated with.
inline uint8_t CellHeapTag(FarAddr far) { return cellheap_detail::gSegTag[far >> 16]; }
// Bytes in use by live blocks and bytes held in segments.
size_t CellHeapBytesInUse();
size_t CellHeapBytesHeld();
// Frees everything (start of a new session, tests).
void CellHeapReset();
// Caps the number of segments (tests of memory exhaustion); 0 = no cap.
void CellHeapSetSegmentLimit(uint32_t segments);
