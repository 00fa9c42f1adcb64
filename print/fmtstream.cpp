/*
 * Reads bytes from one source at a time, a file handle or a memory image, held with its position
 * in one module-wide record. A FmtStreamUse call must come first: it replaces the whole record, so
 * a memory image starts at 0, and it closes nothing. Byte, word and block reads go through
 * ReadBytes, which answers 0 while no source is set.
 */
#include "print/fmtstream.h"

#include <cstring>

#include "core/files/access.h"

namespace {

enum class Source { kNone, kFile, kMemory };

struct Stream {
    Source source = Source::kNone;
    FileHandle* handle = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t at = 0;
};

Stream g_stream;

int ReadBytes(uint8_t* buffer, int n) {
    if (n <= 0 || buffer == nullptr) return 0;
    switch (g_stream.source) {
    case Source::kMemory: {
        // The position stays within size, so this unsigned difference cannot wrap: with 3 bytes
        // left a request for 8 copies 3, and the next one answers 0.
        uint32_t left = g_stream.size - g_stream.at;
        uint32_t take = static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
        if (take > 0) std::memcpy(buffer, g_stream.data + g_stream.at, take);
        g_stream.at += take;
        return static_cast<int>(take);
    }
    case Source::kFile: {
        uint32_t done = 0;
        FileRead(g_stream.handle, buffer, static_cast<uint32_t>(n), &done);
        return static_cast<int>(done > static_cast<uint32_t>(n) ? n : done);
    }
    default:
        return 0;
    }
}

}  // namespace

void FmtStreamUseFile(FileHandle* handle) {
    g_stream = Stream{};
    if (handle == nullptr) return;
    g_stream.source = Source::kFile;
    g_stream.handle = handle;
}

void FmtStreamUseMemory(const uint8_t* data, uint32_t size) {
    g_stream = Stream{};
    if (data == nullptr) return;
    g_stream.source = Source::kMemory;
    g_stream.data = data;
    g_stream.size = size;
}

void FmtStreamUseShared() { FmtStreamUseFile(FileCurrentHandle()); }

void FmtStreamEnd() { g_stream = Stream{}; }

int FmtStreamReadByte() {
    uint8_t b = 0;
    return ReadBytes(&b, 1) == 1 ? b : -1;
}

int FmtStreamReadWord() {
    uint8_t b[2] = {};
    // Low byte first: 0x34 0x12 gives 0x1234. A single last byte is used up and still answers -1.
    return ReadBytes(b, 2) == 2 ? (b[0] | (b[1] << 8)) : -1;
}

int FmtStreamRead(uint8_t* buffer, int n) { return ReadBytes(buffer, n); }

void FmtStreamSkip(int n) {
    if (n <= 0) return;
    if (g_stream.source == Source::kMemory) {
        uint32_t left = g_stream.size - g_stream.at;
        g_stream.at += static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
        return;
    }
    // A file is skipped by reading it into a scratch buffer: 600 bytes take reads of 256, 256 and
    // 88.
    uint8_t scratch[256];
    while (n > 0) {
        int got = ReadBytes(scratch, n < 256 ? n : 256);
        if (got <= 0) return;
        n -= got;
    }
}
