// The program's own worksheet records, built one at a time in a buffer and
// handed to the host's record dispatcher as if the host were reading one of
// its own files. Texts arrive in the file's Windows set and are converted
// to the program's set here; numbers become the program's 10-byte reals on
// the host's value stack, rounded to 14 digits as the host keeps them.
#include <cstring>

#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint32_t kNativeBytes = 2176;
constexpr uint32_t kLabelMax = 513;
constexpr uint16_t kRecErr = 0x14;
constexpr uint16_t kRecNa = 0x15;
constexpr uint16_t kRecLabel = 0x16;
constexpr uint16_t kRecNumber = 0x17;
constexpr uint16_t kRecInteger = 0x18;

struct NativeBuffer {
    uint8_t* block = nullptr;
};

NativeBuffer& N() {
    static NativeBuffer n;
    return n;
}

Err Hand(uint32_t length) {
    uint8_t* b = N().block;
    AddinFar far = XlatorFarOf(b) + 8;
    uint32_t answer = Host(559, {Lo(far), Hi(far)});
    (void)length;
    return static_cast<Err>(answer);
}

}  // namespace

Err NativeBegin() {
    if (N().block) return kOk;
    return XlatorAlloc(R().whole, kNativeBytes, &N().block);
}

void NativeEnd() { N().block = nullptr; }

Err NativeEmit(uint16_t type, const uint8_t* body, uint32_t length) {
    uint8_t* b = N().block;
    if (b == nullptr || length + 4 > kNativeBytes) return kErrDamaged;
    AbiPutU16(b, type);
    AbiPutU16(b + 2, static_cast<uint16_t>(length));
    if (length) std::memcpy(b + 4, body, length);
    return Hand(length);
}

Err NativeNumber(uint32_t cell, double v) {
    // Whole numbers from 0 to 16383 are the host's compact integer cells.
    if (v >= 0 && v < 16384.0 && static_cast<double>(static_cast<int32_t>(v)) == v) {
        return NativeInteger(cell, static_cast<int32_t>(v));
    }
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) d[kDataNumber + i] = static_cast<uint8_t>(bits >> (8 * i));
    Host(910, {Lo(far), Hi(far)});
    Host(213, {14});
    Host(45, {Lo(far), Hi(far)});
    uint8_t body[14];
    AbiPutU32(body, cell);
    std::memcpy(body + 4, d + kDataNumber, 10);
    return NativeEmit(kRecNumber, body, sizeof body);
}

Err NativeInteger(uint32_t cell, int32_t v) {
    if (v < 0 || v >= 0x4000) return NativeNumber(cell, static_cast<double>(v));
    uint8_t body[6];
    AbiPutU32(body, cell);
    AbiPutU16(body + 4, static_cast<uint16_t>(v * 2));
    return NativeEmit(kRecInteger, body, sizeof body);
}

uint32_t TextToInternal(const uint8_t* text, uint32_t length, AddinFar into, uint8_t* intoBytes, uint32_t room) {
    uint8_t* d = DataBytes();
    if (length > kDataTextBytes - 1u) length = kDataTextBytes - 1u;
    std::memcpy(d + kDataText, text, length);
    d[kDataText + length] = 0;
    AddinFar from = DataFar() + kDataText;
    intoBytes[0] = 0;
    Host(379, {Lo(from), Hi(from), Lo(into), Hi(into), static_cast<uint16_t>(room)});
    return static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(intoBytes), room));
}

Err NativeLabel(uint32_t cell, const uint8_t* text, uint32_t length, char prefix) {
    uint8_t* b = N().block;
    if (b == nullptr) return kErrDamaged;
    // Converted straight into the record, after the cell and the prefix.
    AbiPutU32(b + 4, cell);
    b[8] = static_cast<uint8_t>(prefix);
    AddinFar into = XlatorFarOf(b) + 8 + 9;
    uint32_t room = kNativeBytes - 9 - 4;
    uint32_t n = TextToInternal(text, length, into, b + 9, room);
    n = TextCutAtCharacter(into, n, kLabelMax);
    b[9 + n] = 0;
    AbiPutU16(b, kRecLabel);
    AbiPutU16(b + 2, static_cast<uint16_t>(4 + 1 + n + 1));
    return Hand(4 + 1 + n + 1);
}

Err NativeError(uint32_t cell) {
    uint8_t body[4];
    AbiPutU32(body, cell);
    return NativeEmit(kRecErr, body, sizeof body);
}

Err NativeNa(uint32_t cell) {
    uint8_t body[4];
    AbiPutU32(body, cell);
    return NativeEmit(kRecNa, body, sizeof body);
}

void NativeFirstBody(uint8_t* b, uint32_t first, uint32_t last) {
    std::memset(b, 0, 26);
    AbiPutU16(b, 0x1000);
    AbiPutU16(b + 2, 4);
    AbiPutU32(b + 4, first);
    AbiPutU32(b + 8, last);
    AbiPutU16(b + 12, 0);
    AbiPutU16(b + 14, 0x8705);
    b[17] = 2;
}

uint32_t TextCutAtCharacter(AddinFar start, uint32_t length, uint32_t limit) {
    if (length <= limit) return length;
    // The host walks its characters from the text's start; the cut goes
    // back to the first byte of the character that the limit falls in.
    AddinFar at = start + limit;
    uint32_t answer = Host(1091, {Lo(start), Hi(start), Lo(at), Hi(at)});
    if (answer >= start && answer <= at) return answer - start;
    return limit;
}

uint32_t CellPack(uint16_t row, uint8_t column, uint8_t sheetBase) {
    // Rows past the host's 8,192 land on the next host sheet.
    uint32_t sheet = sheetBase + (row >> 13);
    return static_cast<uint32_t>(row & 0x1FFF) | (sheet << 16) | (static_cast<uint32_t>(column) << 24);
}

}  // namespace xl
