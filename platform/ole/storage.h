// Compound files: a storage opened over bytes the caller reads for us (a
// lock-bytes object: read at an offset, and the size), and the streams at
// its root. Nothing here opens a file by name: the caller decides where the
// bytes come from, so a file the program holds open through its own file
// layer is read through that same handle.
#pragma once

#include <cstdint>

// Results, in the manner of the system's HRESULTs (0 is success).
constexpr int32_t kOleOk = 0;
constexpr int32_t kOleNotCompound = 1;    // the bytes are no compound file
constexpr int32_t kOleNoStream = 2;       // the storage has no stream of that name
constexpr int32_t kOleReadFault = 3;      // the caller's bytes could not be read
constexpr int32_t kOleBadArgument = 4;

// The caller's bytes. readAt answers false when it cannot read; *done may
// be short only at the end.
struct OleLockBytes {
    void* context = nullptr;
    bool (*readAt)(void* context, uint64_t offset, void* buffer, uint32_t count, uint32_t* done) = nullptr;
    uint64_t size = 0;
};

struct OleStorage;
struct OleStream;

// The first eight bytes of every compound file.
bool OleIsCompoundSignature(const uint8_t* bytes, uint32_t size);

// Opens the storage; the lock-bytes object must outlive it and its streams.
int32_t StgOpenStorageOnLockBytes(const OleLockBytes& bytes, OleStorage** out);
// Opens a stream at the storage's root by name (case ignored, as stored
// names are).
int32_t StorageOpenStream(OleStorage* storage, const char* name, OleStream** out);
void StorageRelease(OleStorage* storage);

int32_t StreamRead(OleStream* stream, void* buffer, uint32_t count, uint32_t* done);
// origin 0 start, 1 current, 2 end; *position may be null.
int32_t StreamSeek(OleStream* stream, int64_t offset, int origin, uint64_t* position);
uint64_t StreamSize(const OleStream* stream);
void StreamRelease(OleStream* stream);
