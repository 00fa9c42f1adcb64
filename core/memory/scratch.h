// Scratch pools (strict last-in, first-out memory cut from chunks) and the
// record buffer cache (large fixed buffers for the database engine).
#pragma once

#include <cstdint>

#include "core/memory/pool.h"

constexpr uint16_t kScratchPoolCount = 16;
constexpr uint16_t kScratchNone = 16;          // a failed open; allocations from it fail
constexpr uint16_t kScratchChunkMin = 1023;
constexpr uint16_t kScratchChunkHeader = 6;
constexpr uint16_t kMemBufUsable = 0x3E00;      // 15,872 bytes

// Index 0..15, or kScratchNone when no entry is free or the pool cannot be made.
uint16_t ScratchPoolOpen();
void ScratchPoolClose(uint16_t index);
MemPoolWord ScratchPoolWord(uint16_t index);    // 0 for a free or invalid entry
// size bytes from the entry, the newest allocation at the lowest address; the
// pointer (or null) is also stored into MemSlotTable slot `slot` (-1: none).
void* ScratchAlloc(uint32_t size, int slot, uint16_t index);
// Gives back the newest size bytes of the entry.
void ScratchRelease(uint32_t size, uint16_t index);
char* ScratchStrDup(uint16_t index, int slot, const char* s);

uint16_t MemBufCacheOpen(uint16_t count);       // count, or 0 (cache destroyed)
void* MemBufCacheTake(uint16_t* size);          // usable area, or null
void MemBufCacheGive(void* area);
uint32_t MemBufCacheClose(uint16_t a = 0, uint16_t b = 0);
uint16_t MemBufCacheCount();

// Forgets every entry and the cache without freeing (MemTerm frees the pools).
void ScratchForgetAll();
