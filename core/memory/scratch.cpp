// Scratch pools and the record buffer cache.
//
// Chunk header (6 bytes): +0 far address of the chunk below, +4 u16 free byte
// count. Allocations are cut from the top of the free area downwards.
// Record buffer: +0 far address of the next buffer, then the usable area.
#include "core/memory/scratch.h"

#include <cstring>

#include "core/memory/farmem.h"

namespace {

// A minimum chunk with nothing cut from it shows 1,023 - 6 = 1,017 free bytes, so a release that
// reaches this count has emptied its chunk.
constexpr uint16_t kChunkFreeLimit = kScratchChunkMin - kScratchChunkHeader;   // 1,017
constexpr uint32_t kBufBytes = kMemBufUsable + 4;                              // 15,876

// A pool of 0 marks a free entry. The chunk is the newest one, which allocations and releases work
// on, and it stays null until the first allocation.
struct ScratchEntry {
    MemPoolWord pool;
    uint8_t* chunk;
};

ScratchEntry ScratchPoolTable[kScratchPoolCount];

// The buffers form one chain from first to last, and next splits it: those before next are out,
// next and those after it can be handed out. A null next means that none is left.
struct BufCache {
    uint16_t open;
    MemPoolWord pool;
    uint16_t count;
    uint8_t* first;
    uint8_t* last;
    uint8_t* next;
};

BufCache g_buf;

inline uint8_t* Near(FARADDR f) { return static_cast<uint8_t*>(MemNearOf(f)); }
inline uint8_t* BufNext(uint8_t* b) { return Near(MemRd32(b)); }
inline void BufSetNext(uint8_t* b, uint8_t* n) { MemWr32(b, n == nullptr ? 0 : MemFarOf(n)); }

bool EntryValid(uint16_t index) { return index < kScratchPoolCount && ScratchPoolTable[index].pool != 0; }

// Puts a buffer at the end of the chain; with none left to hand out it is
// the next one handed out.
void AppendBuf(uint8_t* b) {
    BufSetNext(b, nullptr);
    if (g_buf.last != nullptr) {
        BufSetNext(g_buf.last, b);
    } else {
        g_buf.first = b;
    }
    g_buf.last = b;
    if (g_buf.next == nullptr) {
        g_buf.next = b;
    }
}

}  // namespace

uint16_t ScratchPoolOpen() {
    for (uint16_t i = 0; i < kScratchPoolCount; ++i) {
        if (ScratchPoolTable[i].pool == 0) {
            MemPoolWord pool = PoolCreate(kPoolShortHeaders | kPoolNoZeroFill, 0, "scratch");
            if (pool == 0) {
                return kScratchNone;
            }
            ScratchPoolTable[i] = ScratchEntry{pool, nullptr};
            return i;
        }
    }
    return kScratchNone;
}

// The chunks go with the pool, so their chain is not walked, and pool 0 lets a later open take the
// index again.
void ScratchPoolClose(uint16_t index) {
    if (!EntryValid(index)) {
        return;
    }
    PoolDestroy(ScratchPoolTable[index].pool);
    ScratchPoolTable[index] = ScratchEntry{0, nullptr};
}

MemPoolWord ScratchPoolWord(uint16_t index) {
    return index < kScratchPoolCount ? ScratchPoolTable[index].pool : 0;
}

// In a new entry, 100 bytes bring a 1,023-byte chunk: its free count falls from 1,017 to 917 and
// the block starts at chunk + 923. A request for 950 then gets a fresh chunk, and the 917 bytes
// below stay unused until that one is released. A request for 2,000 gets a chunk of 2,006 bytes
// and fills it.
void* ScratchAlloc(uint32_t size, int slot, uint16_t index) {
    if (!EntryValid(index)) {
        MemSlotSet(slot, nullptr);
        return nullptr;
    }
    ScratchEntry& e = ScratchPoolTable[index];
    uint8_t* chunk = e.chunk;
    if (chunk == nullptr || MemRd16(chunk + 4) < size) {
        uint32_t chunkSize = size + kScratchChunkHeader;
        if (chunkSize < kScratchChunkMin) {
            chunkSize = kScratchChunkMin;
        }
        auto* fresh = static_cast<uint8_t*>(PoolAlloc(e.pool, chunkSize, kTagScratchChunk));
        if (fresh == nullptr) {
            MemSlotSet(slot, nullptr);
            return nullptr;
        }
        MemWr32(fresh, chunk == nullptr ? 0 : MemFarOf(chunk));
        MemWr16(fresh + 4, static_cast<uint16_t>(chunkSize - kScratchChunkHeader));
        e.chunk = fresh;
        chunk = fresh;
    }
    uint16_t left = static_cast<uint16_t>(MemRd16(chunk + 4) - size);
    MemWr16(chunk + 4, left);
    uint8_t* p = chunk + kScratchChunkHeader + left;
    MemSlotSet(slot, p);
    return p;
}

// The size must match the newest allocation, since a block carries no length here. Releasing a
// 2,000-byte block that fills its own chunk takes the count from 0 to 2,000, past the limit, and
// PoolFree gets the same 2,006 bytes that were requested.
void ScratchRelease(uint32_t size, uint16_t index) {
    if (!EntryValid(index) || ScratchPoolTable[index].chunk == nullptr) {
        return;
    }
    ScratchEntry& e = ScratchPoolTable[index];
    uint8_t* chunk = e.chunk;
    uint32_t left = MemRd16(chunk + 4) + size;
    MemWr16(chunk + 4, static_cast<uint16_t>(left));
    if (left >= kChunkFreeLimit) {
        // The link lies inside the chunk, so it has to be read before the chunk is freed.
        e.chunk = Near(MemRd32(chunk));
        PoolFree(chunk, left + kScratchChunkHeader);
    }
}

char* ScratchStrDup(uint16_t index, int slot, const char* s) {
    if (s == nullptr) {
        MemSlotSet(slot, nullptr);
        return nullptr;
    }
    size_t n = std::strlen(s) + 1;
    // The length includes the terminator. The test comes before the cast to 32 bits, so an
    // overlong length cannot be cut down to a small one.
    if (n > kPoolMaxBlock) {
        MemSlotSet(slot, nullptr);
        return nullptr;
    }
    auto* p = static_cast<char*>(ScratchAlloc(static_cast<uint32_t>(n), slot, index));
    if (p != nullptr) {
        std::memcpy(p, s, n);
    }
    return p;
}

// --- record buffer cache ---------------------------------------------------------

uint16_t MemBufCacheOpen(uint16_t count) {
    if (!g_buf.open) {
        MemPoolWord pool = PoolCreate(kPoolNoZeroFill, 0, "record buffers");
        if (pool == 0) {
            return 0;
        }
        g_buf = BufCache{1, pool, 0, nullptr, nullptr, nullptr};
    }
    for (uint16_t i = 0; i < count; ++i) {
        auto* b = static_cast<uint8_t*>(PoolAllocSized(g_buf.pool, kBufBytes, kTagRecordBuffer));
        if (b == nullptr) {
            // A shortage part way closes the whole cache, including buffers added by earlier
            // opens.
            MemBufCacheClose();
            return 0;
        }
        AppendBuf(b);
        ++g_buf.count;
    }
    return count;
}

void* MemBufCacheTake(uint16_t* size) {
    if (!g_buf.open || g_buf.next == nullptr) {
        return nullptr;
    }
    uint8_t* b = g_buf.next;
    g_buf.next = BufNext(b);
    if (size != nullptr) {
        *size = kMemBufUsable;
    }
    return b + 4;
}

void MemBufCacheGive(void* area) {
    if (!g_buf.open || area == nullptr) {
        return;
    }
    uint8_t* b = static_cast<uint8_t*>(area) - 4;
    // Only a buffer that is out (it stands before the next to hand out) can
    // come back; anything else would tangle the chain.
    uint8_t* prev = nullptr;
    uint8_t* cur = g_buf.first;
    while (cur != nullptr && cur != g_buf.next && cur != b) {
        prev = cur;
        cur = BufNext(cur);
    }
    if (cur != b || cur == g_buf.next) {
        return;
    }
    uint8_t* after = BufNext(b);
    if (prev != nullptr) {
        BufSetNext(prev, after);
    } else {
        g_buf.first = after;
    }
    // If b ended the chain, the chain now ends at prev, or is empty when b was its sole buffer.
    if (g_buf.last == b) {
        g_buf.last = prev;
    }
    // The buffer goes behind the free ones, so it is the last of them to be handed out again.
    AppendBuf(b);
}

uint32_t MemBufCacheClose(uint16_t a, uint16_t b) {
    if (!g_buf.open) {
        return MAKELONG(a, b);
    }
    PoolDestroy(g_buf.pool);
    g_buf = BufCache{};
    return 0;
}

uint16_t MemBufCacheCount() { return g_buf.count; }

void ScratchForgetAll() {
    for (auto& e : ScratchPoolTable) {
        e = ScratchEntry{0, nullptr};
    }
    g_buf = BufCache{};
}
