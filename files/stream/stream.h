// The worksheet record stream: every native worksheet file is a flat run of
// records {u16 type, u16 length, data}, with no header but its first record.
// The reader cuts a file (or a file image in memory) into records through a
// fixed window of 2,052 bytes, one file read per window, never one per
// record; the writer collects records in a window of the same size and
// writes it out whole. Both unscramble and scramble record data while a
// password key is active; the writer scrambles a copy, never the caller's
// bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytecode.h"
#include "core/errcode.h"
#include "core/files/access.h"
#include "files/records/sink.h"
#include "files/stream/scramble.h"

constexpr uint16_t kWsRecordMaxLength = 2048;
constexpr uint32_t kWsWindowBytes = kWsRecordMaxLength + 4;
// Record types above this belong to no native family; only a translator
// may claim a file holding them.
constexpr uint16_t kWsHighestNativeType = 150;
// The record a compound document's signature is read as.
constexpr uint16_t kWsCompoundBofType = 0x409;

// Events around every read from and write to a file (not a file image):
// a before listener that answers 1 has done the transfer itself (*done
// bytes), another nonzero answer is the error; an after listener's answer
// replaces the file layer's result.
constexpr uint16_t kEventWsFileWrite = 544;
constexpr uint16_t kEventWsFileRead = 545;
struct WsFileIoEventArgs {
    FileHandle* file = nullptr;
    uint32_t count = 0;        // bytes to write, or room to read into
    uint8_t* data = nullptr;
    uint32_t* done = nullptr;  // bytes written or read
};

class WsStreamReader : public RecordSource {
public:
    // Reads from a file through the file layer, from its current position.
    explicit WsStreamReader(FileHandle* file);
    // Reads from a file image in memory.
    WsStreamReader(const uint8_t* data, uint32_t size);

    ErrCode Next(uint16_t* type, const uint8_t** body, uint16_t* length, bool* atEnd) override;

    // The first read of an identification looks for a compound document's
    // signature and reads it as one synthetic record.
    void SetSignatureCheck(bool on) { signature_ = on; }
    // Unscrambles every later record with the key (null: none).
    void SetKey(WsPasswordKey* key, bool olderFamily) {
        key_ = key;
        older_ = olderFamily;
    }

private:
    ErrCode Refill();

    FileHandle* file_ = nullptr;
    const uint8_t* memory_ = nullptr;
    uint32_t memorySize_ = 0;
    uint32_t memoryPos_ = 0;
    uint32_t offset_ = 0;
    uint32_t size_ = 0;
    uint32_t valid_ = 0;
    uint32_t consumedBefore_ = 0;   // input bytes before the window
    bool endOfInput_ = false;
    bool signature_ = false;
    WsPasswordKey* key_ = nullptr;
    bool older_ = false;
    uint8_t window_[kWsWindowBytes];
};

class WsStreamWriter : public RecordSink {
public:
    // Writes through the file layer.
    explicit WsStreamWriter(FileHandle* file);
    // Appends to a byte vector (a file image).
    explicit WsStreamWriter(std::vector<uint8_t>* out);

    ErrCode Put(uint16_t type, const uint8_t* body, uint16_t length) override;
    // Writes a record unscrambled whatever the key (first and password
    // records).
    ErrCode PutPlain(uint16_t type, const uint8_t* body, uint16_t length);
    // Writes out what the window holds; 0 or the file layer's message.
    ErrCode Flush();

    void SetKey(WsPasswordKey* key, bool olderFamily) {
        key_ = key;
        older_ = olderFamily;
    }
    uint32_t BytesWritten() const { return written_ + fill_; }

private:
    ErrCode Append(uint16_t type, const uint8_t* body, uint16_t length, bool scramble);

    FileHandle* file_ = nullptr;
    std::vector<uint8_t>* out_ = nullptr;
    uint32_t fill_ = 0;
    uint32_t written_ = 0;
    WsPasswordKey* key_ = nullptr;
    bool older_ = false;
    uint8_t window_[kWsWindowBytes];
};
