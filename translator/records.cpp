// The record reader: records of the workbook stream one by one, with the
// CONTINUE records that follow one joined to its body. The stream is read
// through a window so that a million small records cost a few hundred
// reads of the host's file. A joined body longer than 65,535 bytes is a
// damaged file, never a length that wraps.
#include <cstring>

#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint16_t kContinue = 0x3C;
constexpr uint32_t kWindowBytes = 0x10000;
constexpr uint32_t kJoinedMax = 0xFFFF;

struct Reader {
    uint8_t window[kWindowBytes];
    uint32_t windowAt = 0;     // stream offset of window[0]
    uint32_t fill = 0;
    uint32_t position = 0;     // of the next record's header
    uint8_t body[kJoinedMax + 1];
};

Reader& D() {
    static Reader d;
    return d;
}

// Makes [at, at + need) present in the window; false when the stream ends
// before.
Err Have(uint32_t at, uint32_t need, bool* present) {
    Reader& d = D();
    *present = false;
    if (at >= d.windowAt && at - d.windowAt + need <= d.fill) {
        *present = true;
        return kOk;
    }
    if (Err e = StreamSeek(at > StreamSize() ? StreamSize() : at)) return e;
    uint32_t got = 0;
    if (Err e = StreamRead(d.window, kWindowBytes, &got)) return e;
    d.windowAt = at;
    d.fill = got;
    *present = need <= got;
    return kOk;
}

const uint8_t* At(uint32_t at) { return D().window + (at - D().windowAt); }

}  // namespace

double Body::F64(uint32_t at) const {
    if (!Has(at, 8)) return 0;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[at + i];
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void RecordsReset() {
    Reader& d = D();
    d.windowAt = 0;
    d.fill = 0;
    d.position = 0;
}

Err RecordsFree() { return kOk; }

Err RecordPeek(uint16_t* number, uint16_t* length, bool* more) {
    Reader& d = D();
    *more = false;
    bool present = false;
    if (Err e = Have(d.position, 4, &present)) return e;
    if (!present) {
        // A stream ending inside a header is cut short.
        return d.position < StreamSize() ? kErrDamaged : kOk;
    }
    *number = AbiGetU16(At(d.position));
    *length = AbiGetU16(At(d.position) + 2);
    *more = true;
    return kOk;
}

Err RecordNext(Record* r, bool* more) {
    Reader& d = D();
    uint16_t number = 0;
    uint16_t length = 0;
    if (Err e = RecordPeek(&number, &length, more)) return e;
    if (!*more) return kOk;
    r->number = number;
    r->kind = number & kMask;
    r->offset = d.position;
    bool present = false;
    if (Err e = Have(d.position, 4u + length, &present)) return e;
    if (!present) return kErrDamaged;   // the body runs past the end
    std::memcpy(d.body, At(d.position) + 4, length);
    uint32_t total = length;
    d.position += 4u + length;
    for (;;) {
        uint16_t next = 0;
        uint16_t nextLength = 0;
        bool another = false;
        if (Err e = RecordPeek(&next, &nextLength, &another)) return e;
        if (!another || next != kContinue) break;
        if (total + nextLength > kJoinedMax) return kErrDamaged;
        if (Err e = Have(d.position, 4u + nextLength, &present)) return e;
        if (!present) return kErrDamaged;
        std::memcpy(d.body + total, At(d.position) + 4, nextLength);
        total += nextLength;
        d.position += 4u + nextLength;
    }
    r->length = total;
    r->body = d.body;
    return kOk;
}

// Seeks the record reader itself (the window follows).
Err RecordSeek(uint32_t position) {
    if (position > StreamSize()) return kErrDamaged;
    D().position = position;
    return kOk;
}

uint32_t RecordTell() { return D().position; }

}  // namespace xl
