// The native clipboard block: what the program puts on the clipboard under
// its own format when it copies. The block is a chain of chunks, each an
// 8-byte header (u16 id, u32 length of the data that follow, u16 last: 1
// on the final chunk) and its data, one after the other without gaps; an
// id of 0 marks an abandoned chunk that ends the chain. Each chunk is one
// view of the copied data: where it came from (0x0800: start and end cell
// address and the source file's path), worksheet images, a picture, a
// chart. A block may come from another process of the program, so every
// walk checks each length against the block before it trusts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

constexpr uint16_t kChunkSource = 0x0800;
constexpr uint16_t kChunkQuery = 0x1000;
constexpr uint16_t kChunkImage = 0x1800;
constexpr uint16_t kChunkImageOld = 0x2000;
constexpr uint16_t kChunkPicture = 0x2800;
constexpr uint16_t kChunkChart = 0x3000;
constexpr size_t kChunkHeader = 8;
constexpr size_t kClipPathMax = 157;

// Builds one block, one open chunk at a time.
class ClipChunkBuilder {
public:
    // The data of a new chunk of size bytes; null when a chunk is open.
    uint8_t* Begin(uint16_t id, uint32_t size);
    // The open chunk resized; null when id is not the open chunk.
    uint8_t* Grow(uint16_t id, uint32_t size);
    // Keeps (commit) or abandons the open chunk. 9218 when id is not it.
    ErrCode End(uint16_t id, bool commit);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // The block as a moveable global block (0 when memory is short).
    HGLOBAL Detach();

private:
    std::vector<uint8_t> bytes_;
    uint32_t committed_ = 0;
    uint16_t open_ = 0;
};

// One chunk found in a block.
struct ClipChunk {
    uint16_t id = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// Walks a block: the chunk at *offset, advancing it; false after the last
// chunk. A header or a length that does not fit in the block ends the walk
// with *error 9218.
bool ClipChunkNext(const uint8_t* block, uint32_t size, uint32_t* offset, ClipChunk* chunk, ErrCode* error);
// The whole chain, checked: 0 or 9218.
ErrCode ClipNativeCheck(const uint8_t* block, uint32_t size);
// The first chunk with the id in a checked block; false when none.
bool ClipChunkFind(const uint8_t* block, uint32_t size, uint16_t id, ClipChunk* chunk);

// Chunk masks: bit ((id >> 11) & 31) - 1 stands for an id.
void ClipChunkMaskAdd(uint16_t id, uint32_t* mask);
void ClipChunkMaskAddList(const uint16_t* ids, uint32_t* mask);
uint16_t ClipChunkMaskPop(uint32_t* mask);
// Whether the block holds every chunk of a zero-terminated list.
bool ClipChunksPresent(const uint8_t* block, uint32_t size, const uint16_t* ids);

// The source chunk's data: start and end cell and the file's path (cut to
// what the chunk holds).
std::vector<uint8_t> ClipSourceChunkData(const RangeRecord& range, const std::string& path);
// Reads it back. 9218 when it is too short or its path has no end within
// the chunk.
ErrCode ClipSourceChunkRead(const ClipChunk& chunk, RangeRecord* range, std::string* path);

// Events of the native block: each chunk built (before and after, the
// chunk's id as argument; a nonzero answer before leaves the chunk out, 1
// as success, anything else as the build's error), the end of the build,
// and each chunk pasted (its id, data and length).
constexpr uint16_t kEventClipChunkBuild = 688;
constexpr uint16_t kEventClipBuildEnd = 689;
constexpr uint16_t kEventClipChunkPaste = 690;
struct ClipChunkEventArgs {
    uint16_t id = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// The block of a copy: the chunks of the mask that can be made here (the
// source chunk; worksheet images, pictures and charts are not built yet).
ErrCode ClipNativeBuild(uint32_t mask, const RangeRecord& source, const std::string& path, ClipChunkBuilder* out);

// The chart data format: u32 L1, u16 first sheet, L1 bytes of the source
// chunk, u32 L2, L2 bytes of the chart chunk. Splits it into the two
// chunks of a new block; 9218 when a length does not fit.
ErrCode ClipChartDataSplit(const uint8_t* data, uint32_t size, ClipChunkBuilder* out);
