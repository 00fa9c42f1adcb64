/*
 * Builds, walks and checks the chunk chain of the native clipboard block. A builder appends chunks
 * through Begin, a fill by the caller and End, and Detach copies the result to global memory. On
 * the reading side a single step function does the bounds checks, and the check and the search are
 * loops over it. Chunk masks choose what a copy builds, with event handlers able to replace or
 * refuse a chunk. Chart data is split into a block through the same builder.
 */
#include "exchange/clip/native.h"

#include <cstring>

#include "core/app/hooks.h"
#include "platform/kernel/memory.h"

namespace {

// Numbers are put together byte by byte, low byte first, so they need no alignment and do not
// depend on the machine's byte order.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    // The top byte is widened to unsigned first; as an int, a value from 0x80 up would be shifted
    // into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint32_t kBlockMax = 0x7FFFFFF0u;

}  // namespace

// Id 0 is refused because it marks an abandoned chunk. The new header already says "last", and End
// corrects the chunks before it. The pointer returned leads into the vector, so it holds only
// until the next call that resizes it.
uint8_t* ClipChunkBuilder::Begin(uint16_t id, uint32_t size) {
    if (open_ != 0 || id == 0 || size > kBlockMax - committed_ - kChunkHeader) return nullptr;
    bytes_.resize(committed_ + kChunkHeader + size);
    uint8_t* h = bytes_.data() + committed_;
    Put16(h, id);
    Put32(h + 2, size);
    Put16(h + 6, 1);
    open_ = id;
    return h + kChunkHeader;
}

uint8_t* ClipChunkBuilder::Grow(uint16_t id, uint32_t size) {
    if (open_ == 0 || id != open_ || size > kBlockMax - committed_ - kChunkHeader) return nullptr;
    // Data already written stays, up to the smaller of the two sizes, but the vector may move: the
    // caller must go on with the new pointer.
    bytes_.resize(committed_ + kChunkHeader + size);
    Put32(bytes_.data() + committed_ + 2, size);
    return bytes_.data() + committed_ + kChunkHeader;
}

ErrCode ClipChunkBuilder::End(uint16_t id, bool commit) {
    if (open_ == 0 || id != open_) return kErrMemFull;
    if (commit) {
        uint32_t start = committed_;
        // The length comes from the header, so a size changed by Grow is the one counted. Chunks
        // of 10 and 20 bytes bring committed_ to 18 and then 46.
        committed_ += kChunkHeader + Get32(bytes_.data() + start + 2);
        // The chunk before it is no longer the last.
        uint32_t at = 0;
        while (at < start) {
            uint8_t* h = bytes_.data() + at;
            if (Get16(h + 6) == 1 && Get16(h) != id) Put16(h + 6, 0);
            at += kChunkHeader + Get32(h + 2);
        }
    } else {
        // An abandoned chunk is an empty header of id 0 that ends the chain.
        bytes_.resize(committed_ + kChunkHeader);
        // committed_ does not move, so the next Begin writes over this header and the chain goes
        // on after the last kept chunk.
        uint8_t* h = bytes_.data() + committed_;
        Put16(h, 0);
        Put32(h + 2, 0);
        Put16(h + 6, 1);
    }
    open_ = 0;
    return kErrOk;
}

// The builder keeps its own bytes; the caller gets a separate copy. An empty builder still asks
// for one byte, so that the request is not for zero.
HGLOBAL ClipChunkBuilder::Detach() {
    size_t n = bytes_.empty() ? 1 : bytes_.size();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(n));
    if (h == 0) return 0;
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return 0;
    }
    if (!bytes_.empty()) std::memcpy(p, bytes_.data(), bytes_.size());
    GlobalUnlock(h);
    return h;
}

// The caller starts *offset at 0. UINT32_MAX means the chain has ended, and a further call then
// returns false without an error. The chunk's data points into the block and is valid only as long
// as the block is.
bool ClipChunkNext(const uint8_t* block, uint32_t size, uint32_t* offset, ClipChunk* chunk, ErrCode* error) {
    *error = kErrOk;
    uint32_t at = *offset;
    if (at == UINT32_MAX || at >= size) return false;
    // Compared as differences, so that no length can wrap past the end.
    if (size - at < kChunkHeader) {
        *error = kErrMemFull;
        return false;
    }
    const uint8_t* h = block + at;
    uint32_t length = Get32(h + 2);
    // In a block of 18 bytes, a first chunk may have a length of 10 (18 - 0 - 8); 11 is refused.
    if (length > size - at - kChunkHeader) {
        *error = kErrMemFull;
        return false;
    }
    chunk->id = Get16(h);
    chunk->length = length;
    chunk->data = h + kChunkHeader;
    // An id of 0 ends the chain whatever its flag says, and is not reported as a chunk.
    bool last = Get16(h + 6) == 1 || chunk->id == 0;
    *offset = last ? UINT32_MAX : at + static_cast<uint32_t>(kChunkHeader) + length;
    return chunk->id != 0;
}

// A single chunk of 10 bytes in an 18-byte block passes if its last flag is 1. With the flag at 0
// the offset stops at 18, and the block is refused.
ErrCode ClipNativeCheck(const uint8_t* block, uint32_t size) {
    if (block == nullptr || size < kChunkHeader) return kErrMemFull;
    uint32_t offset = 0;
    ClipChunk c;
    ErrCode e = kErrOk;
    while (ClipChunkNext(block, size, &offset, &c, &e)) {
    }
    if (e != kErrOk) return e;
    // The chain must end with its last flag, not by running out of block.
    return offset == UINT32_MAX ? kErrOk : kErrMemFull;
}

// *chunk also serves as the walk's working space, so it means something only when the result is
// true. A walk that breaks off with an error counts as not found.
bool ClipChunkFind(const uint8_t* block, uint32_t size, uint16_t id, ClipChunk* chunk) {
    if (block == nullptr) return false;
    uint32_t offset = 0;
    ErrCode e = kErrOk;
    while (ClipChunkNext(block, size, &offset, chunk, &e)) {
        if (chunk->id == id) return true;
    }
    return false;
}

void ClipChunkMaskAdd(uint16_t id, uint32_t* mask) {
    // 0x0800 gives bit 0 and 0x3000 gives bit 5. The low 11 bits of an id play no part, and an id
    // below 0x0800 gives -1 and is ignored.
    int bit = ((id >> 11) & 31) - 1;
    if (bit >= 0 && bit < 16) *mask |= 1u << bit;
}

void ClipChunkMaskAddList(const uint16_t* ids, uint32_t* mask) {
    for (; ids != nullptr && *ids != 0; ++ids) ClipChunkMaskAdd(*ids, mask);
}

// Takes the lowest bit first, so ids come out in rising order; 0 means that none is left.
uint16_t ClipChunkMaskPop(uint32_t* mask) {
    for (int bit = 0; bit < 16; ++bit) {
        if ((*mask & (1u << bit)) != 0) {
            *mask &= ~(1u << bit);
            return static_cast<uint16_t>((bit + 1) * 0x800);
        }
    }
    return 0;
}

// A null or empty list counts as present.
bool ClipChunksPresent(const uint8_t* block, uint32_t size, const uint16_t* ids) {
    ClipChunk c;
    for (; ids != nullptr && *ids != 0; ++ids) {
        if (!ClipChunkFind(block, size, *ids, &c)) return false;
    }
    return true;
}

std::vector<uint8_t> ClipSourceChunkData(const RangeRecord& range, const std::string& path) {
    size_t n = path.size() < kClipPathMax ? path.size() : kClipPathMax;
    // The zero fill supplies the path's terminator: a path of 10 bytes makes 19 bytes of data, and
    // one cut to 157 makes 166.
    std::vector<uint8_t> data(8 + n + 1, 0);
    Put32(data.data(), range.start);
    Put32(data.data() + 4, range.end);
    if (n != 0) std::memcpy(data.data() + 8, path.data(), n);
    return data;
}

ErrCode ClipSourceChunkRead(const ClipChunk& chunk, RangeRecord* range, std::string* path) {
    // Nine bytes are two addresses and at least the terminator of an empty path. Range and path
    // are written only after all checks have passed.
    if (chunk.data == nullptr || chunk.length < 9) return kErrMemFull;
    const auto* text = reinterpret_cast<const char*>(chunk.data + 8);
    const void* end = std::memchr(text, 0, chunk.length - 8);
    if (end == nullptr) return kErrMemFull;
    range->start = Get32(chunk.data);
    range->end = Get32(chunk.data + 4);
    path->assign(text, static_cast<const char*>(end));
    return kErrOk;
}

ErrCode ClipNativeBuild(uint32_t mask, const RangeRecord& source, const std::string& path, ClipChunkBuilder* out) {
    ErrCode result = kErrOk;
    for (uint16_t id = ClipChunkMaskPop(&mask); id != 0 && result == kErrOk; id = ClipChunkMaskPop(&mask)) {
        // Other ids are dropped without an event.
        if (id != kChunkSource) continue;
        ClipChunkEventArgs args;
        args.id = id;
        uint16_t answer = EventBeforeBit(kEventClipChunkBuild) ? EventNotify(kEventClipChunkBuild, &args) : 0;
        if (answer != 0) {
            result = answer == 1 ? kErrOk : static_cast<ErrCode>(answer);
        } else {
            std::vector<uint8_t> data = ClipSourceChunkData(source, path);
            uint8_t* p = out->Begin(id, static_cast<uint32_t>(data.size()));
            if (p == nullptr) {
                result = kErrMemFull;
            } else {
                std::memcpy(p, data.data(), data.size());
                result = out->End(id, true);
            }
        }
        // This event is sent whether the chunk was built, left out or failed, and its answer
        // replaces the result, which decides whether the loop goes on.
        if (EventAfterBit(kEventClipChunkBuild)) {
            result = static_cast<ErrCode>(EventNotifyPost(kEventClipChunkBuild, result, &args));
        }
    }
    if (EventAfterBit(kEventClipBuildEnd)) EventNotifyPost(kEventClipBuildEnd, result, nullptr);
    return result;
}

ErrCode ClipChartDataSplit(const uint8_t* data, uint32_t size, ClipChunkBuilder* out) {
    if (data == nullptr || size < 6) return kErrMemFull;
    uint32_t sourceLength = Get32(data);
    // The chart's length is read only once the source and its own four
    // bytes are known to lie within the data.
    if (sourceLength > size - 6 || size - 6 - sourceLength < 4) return kErrMemFull;
    // The 6 bytes are the source length and the sheet number, which is not passed on. With 30
    // bytes of data and a source of 10, the chart's length stands at 16 and can be at most 10.
    uint32_t chartAt = 6 + sourceLength;
    uint32_t chartLength = Get32(data + chartAt);
    if (chartLength > size - chartAt - 4) return kErrMemFull;
    uint8_t* p = out->Begin(kChunkSource, sourceLength);
    if (p == nullptr) return kErrMemFull;
    if (sourceLength != 0) std::memcpy(p, data + 6, sourceLength);
    // A later failure leaves the source chunk in *out, so the caller must not use the block after
    // an error.
    if (ErrCode e = out->End(kChunkSource, true)) return e;
    p = out->Begin(kChunkChart, chartLength);
    if (p == nullptr) return kErrMemFull;
    if (chartLength != 0) std::memcpy(p, data + chartAt + 4, chartLength);
    return out->End(kChunkChart, true);
}
