/*
 * Keeps byte-coded drawing records in global memory blocks and appends new ones through one shared
 * writer. g_blocks maps a block's start to its handle, size and selector; pointer lookups, far
 * addresses and freeing depend on it. A record writer reserves its full size through Begin and
 * ChartDlRoom before storing bytes and advancing g_writer, so a chunk has to be set first.
 * Reserving may move the chunk, and pointers into it must then be fetched again. Text records own
 * pooled copies, which ChartDlBlockFree releases with the block.
 */
#include "charts/render/dlist.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "platform/kernel/memory.h"

namespace {

struct Block {
    HGLOBAL handle = 0;
    uint32_t total = 0;
    WORD selector = 0;
};
// Blocks by the address of their first byte (the size word).
std::map<const uint8_t*, Block> g_blocks;
ChartDlWriter g_writer;

// The block holding p: its start and record, or null.
const std::pair<const uint8_t* const, Block>* BlockOf(const uint8_t* p) {
    if (p == nullptr || g_blocks.empty()) return nullptr;
    // The search finds the first block starting after p, so the one before it is the only block
    // that can hold p. With a start of 1000 and a total of 106, 1105 lies inside and 1106 does
    // not.
    auto it = g_blocks.upper_bound(p);
    if (it == g_blocks.begin()) return nullptr;
    --it;
    if (p >= it->first + it->second.total) return nullptr;
    return &*it;
}

uint8_t* RawAlloc(uint32_t n) {
    // Summed in 64 bits: in 32 bits an n of 0xFFFFFFFF would wrap to 5 and pass the limit check.
    uint64_t total = uint64_t{n} + kDlBlockExtra;
    if (total > GLOBAL_MAX_BYTES) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<DWORD>(total));
    if (h == 0) return nullptr;
    auto* start = static_cast<uint8_t*>(GlobalLock(h));
    if (start == nullptr) {
        GlobalFree(h);
        return nullptr;
    }
    MemWr32(start, static_cast<uint32_t>(total));
    g_blocks[start] = Block{h, static_cast<uint32_t>(total), GlobalSelector(h)};
    return start + 4;
}

void RawFree(uint8_t* data) {
    auto it = g_blocks.find(data - 4);
    if (it == g_blocks.end()) return;
    HGLOBAL h = it->second.handle;
    g_blocks.erase(it);
    GlobalUnlock(h);
    GlobalFree(h);
}

// These three helpers check no bounds; Begin must have reserved the bytes.
void Put8(uint8_t v) { ChartDlWritePtr()[0] = v, ++g_writer.pos; }
void Put16(uint16_t v) {
    MemWr16(ChartDlWritePtr(), v);
    g_writer.pos += 2;
}
void Put32(uint32_t v) {
    MemWr32(ChartDlWritePtr(), v);
    g_writer.pos += 4;
}

ErrCode Begin(uint32_t bytes) { return ChartDlRoom(bytes) ? kErrOk : kErrMemFull; }

}  // namespace

// A pad is one byte and an op without the payload bit two. Otherwise the low five bits of byte 1
// give the payload length, and zero there means a 16-bit length follows. So 0x81 0x04 makes 6
// bytes, and a long record with length 16 makes 20.
uint32_t ChartDlRecordSize(const uint8_t* p, uint32_t avail) {
    if (avail == 0) return 0;
    uint8_t op = p[0];
    if (op == kDlOpPad) return 1;
    if (avail < 2) return 0;
    if (op == kDlOpEnd || !(op & kDlOpPayload)) return 2;
    uint32_t size;
    uint8_t len = p[1] & kDlLenMask;
    if (len != 0) {
        size = 2u + len;
    } else {
        if (avail < 4) return 0;
        size = 4u + MemRd16(p + 2);
    }
    return size <= avail ? size : 0;
}

// ---- blocks ----

uint8_t* ChartDlBlockAlloc(uint32_t n, int kind) {
    uint8_t* data = RawAlloc(n);
    if (kind == kDlKindHead) {
        if (data == nullptr) return nullptr;
        for (uint32_t k = 0; k * kDlLinkBytes + kDlLinkBytes <= n; ++k) {
            data[k * kDlLinkBytes] = kDlLink;
            data[k * kDlLinkBytes + 1] = 0x04;
        }
        // The end record goes into the two spare bytes behind the n data bytes, so it takes no
        // space from the links.
        data[n] = kDlOpEnd;
        data[n + 1] = kDlFlagsVisible;
        return data;
    }
    if (data == nullptr) {
        g_writer.failed = true;
        return nullptr;
    }
    // No owner is set yet: if the chunk grows before ChartDlWriteChunk names one, no link is
    // updated and the pointer returned here goes stale.
    ChartDlWriteChunk(data, 0, nullptr);
    return data;
}

void ChartDlChunkFreeTexts(uint8_t* data) {
    uint8_t* blockData = nullptr;
    uint32_t n = ChartDlBlockData(data, &blockData);
    if (n == 0) return;
    // The walk may start inside the block, but only on a record boundary. Unwritten zero bytes
    // count as pads, and an end record does not stop it.
    uint32_t at = static_cast<uint32_t>(data - blockData);
    while (at < n) {
        uint8_t* p = blockData + at;
        uint32_t size = ChartDlRecordSize(p, n - at);
        if (size == 0) break;
        if (p[0] == kDlText && (p[1] & kDlLenMask) == 10) {
            // Layout from ChartDlPutText: x at 2, y at 4, byte count at 6, far address at 8. The
            // count is also the size the copy was allocated with.
            uint16_t count = MemRd16(p + 6);
            FARADDR far = MemRd32(p + 8);
            if (far != 0 && count != 0) {
                if (void* text = MemNearOf(far)) PoolFree(text, count);
                // Cleared so that a second walk over the same records does not free the text
                // again.
                MemWr32(p + 8, 0);
            }
        }
        at += size;
    }
}

void ChartDlBlockFree(uint8_t* data) {
    if (data == nullptr) return;
    ChartDlChunkFreeTexts(data);
    RawFree(data);
}

uint32_t ChartDlBlockData(const uint8_t* p, uint8_t** data) {
    const auto* b = BlockOf(p);
    if (b == nullptr) return 0;
    if (data != nullptr) *data = const_cast<uint8_t*>(b->first) + 4;
    return b->second.total - kDlBlockExtra;
}

FARADDR ChartDlFarOf(const uint8_t* p) {
    const auto* b = BlockOf(p);
    if (b == nullptr) return 0;
    // The offset counts from the size word, so the data pointer itself is at offset 4. An offset
    // of 0x12345 becomes the selector one AHINCR further with offset 0x2345.
    uint32_t off = static_cast<uint32_t>(p - b->first);
    return MakeFar(static_cast<WORD>(b->second.selector + (off >> 16) * AHINCR), static_cast<WORD>(off & 0xFFFF));
}

uint8_t* ChartDlNearOf(FARADDR far) {
    if (FarSelector(far) == 0) return nullptr;
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    return BlockOf(p) != nullptr ? p : nullptr;
}

int ChartDlBlocksAlive() { return static_cast<int>(g_blocks.size()); }

// ---- the writer ----

ChartDlWriter& ChartDlW() { return g_writer; }

void ChartDlWriteChunk(uint8_t* data, uint32_t pos, uint8_t* owner) {
    uint32_t n = ChartDlBlockData(data, nullptr);
    g_writer.data = data;
    g_writer.pos = pos;
    g_writer.room = n >= kDlLinkBytes ? n - kDlLinkBytes : 0;
    g_writer.owner = owner;
}

uint8_t* ChartDlWritePtr() { return g_writer.data + g_writer.pos; }

void ChartDlChunkTail(uint8_t* data) {
    uint32_t n = ChartDlBlockData(data, nullptr);
    g_writer.data = data;
    g_writer.pos = n >= kDlLinkBytes ? n - kDlLinkBytes : 0;
    // Room opens to the full size here, so with 100 data bytes a six-byte link at 94 just fits.
    g_writer.room = n;
}

bool ChartDlRoom(uint32_t bytes) {
    ChartDlWriter& w = g_writer;
    if (w.failed || w.data == nullptr) return false;
    if (uint64_t{w.pos} + bytes <= w.room) return true;
    // The estimate was short: move the chunk to a larger block.
    uint64_t wanted = std::max<uint64_t>(uint64_t{w.room} * 2, uint64_t{w.pos} + bytes + 64);
    // With room 94, pos 90 and 10 bytes asked for, wanted is max(188, 164) = 188 and the new block
    // has 194 data bytes.
    uint64_t n = wanted + kDlLinkBytes;
    if (n + kDlBlockExtra > GLOBAL_MAX_BYTES) {
        w.failed = true;
        return false;
    }
    uint8_t* grown = RawAlloc(static_cast<uint32_t>(n));
    if (grown == nullptr) {
        w.failed = true;
        return false;
    }
    uint32_t oldN = ChartDlBlockData(w.data, nullptr);
    std::memcpy(grown, w.data, w.pos);
    // The link back moves from the old room offset to the new one. After ChartDlChunkTail room is
    // the full size, so nothing lies behind it and the test skips the copy.
    if (oldN >= w.room + kDlLinkBytes) {
        std::memcpy(grown + wanted, w.data + w.room, kDlLinkBytes);
    }
    // Must run before RawFree, since ChartDlNearOf recognises only registered blocks. The owner
    // changes only if its target, two bytes in, is still this chunk.
    if (w.owner != nullptr && ChartDlNearOf(MemRd32(w.owner + 2)) == w.data) {
        MemWr32(w.owner + 2, ChartDlFarOf(grown));
    }
    // The texts moved with their records: only the block goes.
    RawFree(w.data);
    w.data = grown;
    w.room = static_cast<uint32_t>(wanted);
    return true;
}


ErrCode ChartDlPutLink(uint8_t flags, FARADDR target) {
    if (Begin(6) != kErrOk) return kErrMemFull;
    Put8(kDlLink);
    Put8(flags | 4);
    Put32(target);
    return kErrOk;
}

ErrCode ChartDlPutImmediate(uint8_t op, uint8_t flags, uint8_t value) {
    if (Begin(2) != kErrOk) return kErrMemFull;
    Put8(op);
    Put8(flags | (value & kDlLenMask));
    return kErrOk;
}

ErrCode ChartDlPutByte(uint8_t op, uint8_t flags, uint8_t value) {
    if (Begin(3) != kErrOk) return kErrMemFull;
    Put8(op);
    Put8(flags | 1);
    Put8(value);
    return kErrOk;
}

ErrCode ChartDlPutWord(uint8_t op, uint16_t word, uint8_t flags) {
    if (Begin(4) != kErrOk) return kErrMemFull;
    Put8(op);
    Put8(flags | 2);
    Put16(word);
    return kErrOk;
}

ErrCode ChartDlPutElement(uint16_t code, uint8_t flags) { return ChartDlPutWord(kDlElement, code, flags); }

ErrCode ChartDlPutWordPair(uint8_t op, uint16_t a, uint16_t b, uint8_t flags) {
    if (Begin(6) != kErrOk) return kErrMemFull;
    Put8(op);
    Put8(flags | 4);
    Put16(a);
    Put16(b);
    return kErrOk;
}

ErrCode ChartDlPutBox(uint8_t op, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint8_t flags) {
    if (Begin(10) != kErrOk) return kErrMemFull;
    Put8(op);
    Put8(flags | 8);
    Put16(x0);
    Put16(y0);
    Put16(x1);
    Put16(y1);
    return kErrOk;
}

ErrCode ChartDlPutWords(uint8_t op, uint8_t flags, const uint16_t* words, uint32_t count) {
    uint32_t bytes = count * 2;
    // 15 words take 30 bytes and use the short form; 16 take 32 and go long. An empty payload goes
    // long too, because zero in the length bits announces a 16-bit length.
    bool shortForm = bytes > 0 && bytes <= kDlLenMask;
    if (!shortForm && bytes > 0xFFFF) return kErrLinkNotWorksheet;   // a record that cannot be formed
    if (Begin(shortForm ? 2 + bytes : 4 + bytes) != kErrOk) return kErrMemFull;
    Put8(op);
    if (shortForm) {
        Put8(static_cast<uint8_t>(flags | bytes));
    } else {
        Put8(flags & ~kDlLenMask);
        Put16(static_cast<uint16_t>(bytes));
    }
    for (uint32_t i = 0; i < count; ++i) Put16(words[i]);
    return kErrOk;
}

ErrCode ChartDlPutQuad(uint8_t op, uint8_t flags, const uint16_t xy[8]) {
    return ChartDlPutPolygon(op, flags, xy, 4);
}

ErrCode ChartDlPutPolygon(uint8_t op, uint8_t flags, const uint16_t* xy, uint32_t points) {
    if (points > kDlPolygonMaxPoints) return kErrLinkNotWorksheet;   // a record that cannot be formed
    uint32_t bytes = points * 4;
    if (Begin(4 + bytes) != kErrOk) return kErrMemFull;
    Put8(op);
    Put8(flags & ~kDlLenMask);
    Put16(static_cast<uint16_t>(bytes));
    for (uint32_t i = 0; i < points * 2; ++i) Put16(xy[i]);
    return kErrOk;
}

ErrCode ChartDlPutBand(uint8_t op, uint8_t flags, const uint16_t* upper, const uint16_t* lower, uint32_t n) {
    // A strip of k points a side; neighbouring strips share a point pair.
    constexpr uint32_t kSide = kDlPolygonMaxPoints / 2;
    if (n == 0) return kErrOk;
    uint32_t first = 0;
    for (;;) {
        // For 10,000 points the strips run from 0 to 8190 and from 8190 to 9999.
        uint32_t last = std::min(n - 1, first + kSide - 1);
        uint32_t k = last - first + 1;
        if (Begin(4 + 8 * k) != kErrOk) return kErrMemFull;
        Put8(op);
        Put8(flags & ~kDlLenMask);
        Put16(static_cast<uint16_t>(8 * k));
        for (uint32_t i = first; i <= last; ++i) {
            Put16(upper[2 * i]);
            Put16(upper[2 * i + 1]);
        }
        // The lower line runs backwards so that the outline closes. Testing before the decrement
        // lets i reach first even when first is 0.
        for (uint32_t i = last + 1; i-- > first;) {
            Put16(lower[2 * i]);
            Put16(lower[2 * i + 1]);
        }
        if (last + 1 >= n) break;
        first = last;
    }
    return kErrOk;
}

ErrCode ChartDlPutText(const ChartDlTextAttrs* attrs, uint8_t flags, uint16_t x, uint16_t y, const char* text,
                       uint16_t n) {
    if (attrs != nullptr) {
        if (ChartDlPutWord(kDlFont, attrs->font, kDlFlagsVisible) != kErrOk ||
            ChartDlPutImmediate(kDlAlign, kDlFlagsVisible, attrs->align) != kErrOk ||
            ChartDlPutWord(kDlTextAngle, attrs->angle, kDlFlagsVisible) != kErrOk)
            return kErrMemFull;
    }
    // Room is reserved before the text is copied, so a failed writer leaves no pooled copy without
    // a record to free it.
    if (Begin(12) != kErrOk) return kErrMemFull;
    void* copy = nullptr;
    if (text != nullptr && n != 0 && n <= kPoolMaxBlock) copy = PoolAlloc(kPoolGeneral, n, kTagChartText);
    if (copy != nullptr) std::memcpy(copy, text, n);
    Put8(kDlText);
    // 0x0A is the length 10 with no active flags, so an inactive record keeps its 12 bytes and can
    // still be stepped over.
    Put8(copy != nullptr ? static_cast<uint8_t>(flags | 10) : uint8_t{0x0A});
    Put16(x);
    Put16(y);
    Put16(copy != nullptr ? n : 0);
    Put32(copy != nullptr ? MemFarOf(copy) : 0);
    return kErrOk;
}

ErrCode ChartDlPutStyle(uint8_t flags, const ChartDlStyle& s) {
    // Six records, 18 bytes together, reserved one by one; a failure midway leaves the earlier
    // ones in the chunk.
    if (ChartDlPutByte(kDlLineColour, flags, s.lineColour) != kErrOk ||
        ChartDlPutWord(kDlLineWidth, s.lineWidth, flags) != kErrOk ||
        ChartDlPutImmediate(kDlLineStyle, flags, s.lineStyle) != kErrOk ||
        ChartDlPutByte(kDlFillBack, flags, s.fillBack) != kErrOk ||
        ChartDlPutByte(kDlFillPattern, flags, s.fillPattern) != kErrOk ||
        ChartDlPutByte(kDlFillFore, flags, s.fillFore) != kErrOk)
        return kErrMemFull;
    return kErrOk;
}

ErrCode ChartDlPutEnd() {
    if (Begin(2) != kErrOk) return kErrMemFull;
    Put8(kDlOpEnd);
    Put8(kDlFlagsVisible);
    return kErrOk;
}
