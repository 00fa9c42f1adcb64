// The workbook stream: the host's file itself, or the stream "Book" of a
// compound file in it. Either way every byte is read through the host's
// file services on the handle the host gave us, through one window of the
// file kept here, so the record reader sees one stream with one position.
#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/ole/storage.h"
#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint32_t kWindow = 0xF000;
constexpr uint32_t kNoFile = 0x0000FFFF;

struct Source {
    bool open = false;
    uint32_t file = 0;
    uint32_t fileSize = 0;
    HGLOBAL io = 0;
    AddinFar ioFar = 0;
    uint8_t* io8 = nullptr;
    // The window of the stream's bytes: [windowAt, windowAt + windowFill).
    uint32_t windowAt = 0;
    uint32_t windowFill = 0;
    uint32_t position = 0;
    OleLockBytes bytes;
    OleStorage* storage = nullptr;
    OleStream* book = nullptr;
};

Source& S() {
    static Source s;
    return s;
}

// Raw bytes of the host file at an offset, through the window buffer.
bool FileReadAt(uint32_t at, uint8_t* into, uint32_t count, uint32_t* done) {
    Source& s = S();
    *done = 0;
    while (*done < count) {
        uint32_t want = count - *done > kWindow ? kWindow : count - *done;
        if (Host(476, {Lo(s.file), Hi(s.file), Lo(at + *done), Hi(at + *done), 0}) != 0) return false;
        AddinFar out = DataFar() + kDataWord;
        uint32_t got = Host(477, {Lo(s.file), Hi(s.file), Lo(s.ioFar), Hi(s.ioFar), static_cast<uint16_t>(want),
                                  Lo(out), Hi(out)});
        if (got != 0 && got != 1) return false;
        uint32_t n = AbiGetU16(DataBytes() + kDataWord);
        if (n > want) return false;
        std::memcpy(into + *done, s.io8, n);
        *done += n;
        if (n < want) break;
    }
    return true;
}

bool LockBytesReadAt(void*, uint64_t offset, void* buffer, uint32_t count, uint32_t* done) {
    if (offset > 0xFFFFFFFFu) return false;
    return FileReadAt(static_cast<uint32_t>(offset), static_cast<uint8_t*>(buffer), count, done);
}

}  // namespace

Err StreamOpen(uint32_t hostFile) {
    Source& s = S();
    StreamClose();
    if (hostFile == kNoFile) return kErrDamaged;
    if (s.io == 0) {
        s.io = GlobalAlloc(GHND, kWindow);
        if (s.io == 0) return kErrMemory;
        s.ioFar = GlobalLockFar(s.io);
        s.io8 = static_cast<uint8_t*>(FarPtr(s.ioFar));
    }
    s.file = hostFile;
    // The size: the end's position.
    if (Host(476, {Lo(hostFile), Hi(hostFile), 0, 0, 2}) != 0) return kErrDamaged;
    AddinFar out = DataFar() + kDataWord;
    if (Host(475, {Lo(hostFile), Hi(hostFile), Lo(out), Hi(out)}) != 0) return kErrDamaged;
    s.fileSize = AbiGetU32(DataBytes() + kDataWord);
    uint8_t head[8] = {};
    uint32_t got = 0;
    if (!FileReadAt(0, head, 8, &got)) return kErrDamaged;
    if (OleIsCompoundSignature(head, got)) {
        s.bytes.context = nullptr;
        s.bytes.readAt = LockBytesReadAt;
        s.bytes.size = s.fileSize;
        if (StgOpenStorageOnLockBytes(s.bytes, &s.storage) != kOleOk) return kErrDamaged;
        if (StorageOpenStream(s.storage, "Book", &s.book) != kOleOk || StreamSize(s.book) > 0xFFFFFFF0u) {
            StorageRelease(s.storage);
            s.storage = nullptr;
            s.book = nullptr;
            return kErrDamaged;
        }
    }
    s.open = true;
    s.windowAt = 0;
    s.windowFill = 0;
    s.position = 0;
    return kOk;
}

void StreamClose() {
    Source& s = S();
    if (s.book) StreamRelease(s.book);
    if (s.storage) StorageRelease(s.storage);
    s.book = nullptr;
    s.storage = nullptr;
    s.open = false;
}

bool StreamIsOpen() { return S().open; }

uint32_t StreamSize() {
    Source& s = S();
    return s.book ? static_cast<uint32_t>(StreamSize(s.book)) : s.fileSize;
}

uint32_t StreamTell() { return S().position; }

Err StreamSeek(uint32_t position) {
    if (!S().open) return kErrDamaged;
    if (position > StreamSize()) return kErrDamaged;
    S().position = position;
    return kOk;
}

// Reads through a second window of the stream (the compound stream reads
// its sectors itself); short only at the end.
Err StreamRead(uint8_t* into, uint32_t count, uint32_t* done) {
    Source& s = S();
    *done = 0;
    if (!s.open) return kErrDamaged;
    if (!s.book) {
        if (!FileReadAt(s.position, into, count, done)) return kErrDamaged;
        s.position += *done;
        return kOk;
    }
    if (::StreamSeek(s.book, s.position, 0, nullptr) != kOleOk) return kErrDamaged;
    uint32_t got = 0;
    if (::StreamRead(s.book, into, count, &got) != kOleOk) return kErrDamaged;
    *done = got;
    s.position += got;
    return kOk;
}

}  // namespace xl
