// The record stream out: one 4096-byte buffer in front of the output file
// the host handed over. Records are whole in the buffer; a full buffer is
// written with one host call, and a patch of bytes written earlier flushes,
// writes at its place and returns to the end.
#include <cstring>

#include "translator/write.h"

namespace xl {

namespace {

constexpr uint32_t kBufferBytes = 4096;
constexpr uint16_t kOriginStart = 0;
constexpr uint16_t kOriginEnd = 2;
constexpr uint16_t kFileDiskFull = 27;

struct Out {
    uint32_t file = 0;
    uint16_t version = 4;
    uint32_t flushed = 0;       // stream position of buffer byte 0
    uint32_t fill = 0;
    uint8_t buffer[kBufferBytes];
};

Out& O() {
    static Out o;
    return o;
}

// Writes bytes at the output file's position through the host's handle.
Err HostWrite(const uint8_t* bytes, uint32_t n) {
    uint8_t* d = DataBytes();
    if (d == nullptr) return kErrMemory;
    while (n > 0) {
        uint32_t part = n > kDataTextBytes ? kDataTextBytes : n;
        std::memcpy(d + kDataText, bytes, part);
        AddinFar from = DataFar() + kDataText;
        AddinFar done = DataFar() + kDataWord;
        Err e = static_cast<Err>(Host(480, {Lo(O().file), Hi(O().file), Lo(from), Hi(from),
                                            static_cast<uint16_t>(part), Lo(done), Hi(done)}));
        // A file-layer error goes to the user as its message.
        if (e) return static_cast<Err>(Host(23, {e}));
        if (AbiGetU16(d + kDataWord) != part) return static_cast<Err>(Host(23, {kFileDiskFull}));
        bytes += part;
        n -= part;
    }
    return kOk;
}

Err HostSeek(uint32_t at, uint16_t origin) {
    uint32_t e = Host(476, {Lo(O().file), Hi(O().file), Lo(at), Hi(at), origin});
    return e ? static_cast<Err>(Host(23, {static_cast<uint16_t>(e)})) : kOk;
}

}  // namespace

void BodyOut::F64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
}

void BodyOut::Text8(const std::string& s) {
    size_t n = s.size() > 255 ? 255 : s.size();
    U8(static_cast<uint32_t>(n));
    Bytes(s.data(), n);
}

void BiffWriterReset(uint32_t hostFile, uint16_t version) {
    Out& o = O();
    o.file = hostFile;
    o.version = version;
    o.flushed = 0;
    o.fill = 0;
}

Err BiffFlush() {
    Out& o = O();
    if (o.fill == 0) return kOk;
    Err e = HostWrite(o.buffer, o.fill);
    o.flushed += o.fill;
    o.fill = 0;
    return e;
}

uint32_t BiffWriterTell() { return O().flushed + O().fill; }

Err BiffPut(uint16_t number, const uint8_t* body, uint32_t length) {
    Out& o = O();
    if (length + 4 > kBufferBytes) return kErrRecordTooLong;
    if (o.fill + length + 4 > kBufferBytes) {
        if (Err e = BiffFlush()) return e;
    }
    uint8_t* p = o.buffer + o.fill;
    p[0] = static_cast<uint8_t>(number);
    p[1] = static_cast<uint8_t>(number >> 8);
    p[2] = static_cast<uint8_t>(length);
    p[3] = static_cast<uint8_t>(length >> 8);
    if (length) std::memcpy(p + 4, body, length);
    o.fill += length + 4;
    return kOk;
}

Err Put(uint16_t number, const BodyOut& body) {
    return BiffPut(number, body.b.data(), static_cast<uint32_t>(body.b.size()));
}

Err BiffPatch(uint32_t position, const uint8_t* bytes, uint32_t length) {
    Out& o = O();
    // Still in the buffer: patched there.
    if (position >= o.flushed && position + length <= o.flushed + o.fill) {
        std::memcpy(o.buffer + (position - o.flushed), bytes, length);
        return kOk;
    }
    if (Err e = BiffFlush()) return e;
    if (Err e = HostSeek(position, kOriginStart)) return e;
    if (Err e = HostWrite(bytes, length)) return e;
    return HostSeek(0, kOriginEnd);
}

}  // namespace xl
