// Password scrambling of record data.
#include "files/stream/scramble.h"

#include <cstring>

namespace {

// Fill bytes behind a short password, one table per family. They are part
// of the format of protected files: reading and writing use the same ones.
constexpr uint8_t kFillCurrent[16] = {0xB9, 0x4E, 0x17, 0xD2, 0x63, 0xA8, 0x3C, 0xF1,
                                      0x5A, 0x86, 0x2D, 0xC4, 0x79, 0x0E, 0xE3, 0x98};
// At most 14 of these bytes are used: a one-character password and its terminator take key bytes 0
// and 1, leaving 2 to 15 for the fill.
constexpr uint8_t kFillOlder[16] = {0x72, 0x1B, 0xC6, 0x5F, 0xA4, 0x39, 0xE8, 0x0D,
                                    0x96, 0x4B, 0xD1, 0x27, 0x8C, 0x65, 0xFA, 0x30};
// The key positions the check word and the scrambling step are taken from.
constexpr int kCheckPosLow = 3;
constexpr int kCheckPosHigh = 11;
constexpr uint8_t kZeroKeyByte = 0x5C;
constexpr int kRotFirst = 3;
constexpr int kRotSecond = 5;

// Works bit by bit from the top bit down, with no final XOR; the ASCII digits 123456789 give
// 0x29B1.
uint16_t Crc16CcittFalse(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint8_t RotR(uint8_t v, int n) { return static_cast<uint8_t>((v >> n) | (v << (8 - n))); }
uint8_t RotL(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

}  // namespace

uint16_t WsFileKeyDerive(const char* password, bool olderFamily, WsPasswordKey* out) {
    WsPasswordKey k;
    size_t n = 0;
    if (password) {
        while (n < 16 && password[n]) ++n;
    }
    // The key left here has hash 0, which makes the scrambling routines return without touching
    // the data.
    if (n == 0) {
        *out = k;
        return 0;
    }
    std::memcpy(k.key, password, n);
    // The terminator counts as a key byte and the fill starts behind it: with 5 characters, key[5]
    // is 0 and key[6] to key[15] take fill[0] to fill[9]. A 16-byte password has neither.
    if (n < 16) k.key[n] = 0;
    uint16_t hash = Crc16CcittFalse(k.key, n);
    if (hash == 0) hash = 1;  // a zero hash would mean "no password"
    const uint8_t* fill = olderFamily ? kFillOlder : kFillCurrent;
    for (size_t i = n + 1, f = 0; i < 16; ++i, ++f) k.key[i] = fill[f];
    // Even positions take the hash's low byte, odd ones its high byte. The hash must be complete
    // by now, as it covers the bare password bytes only.
    for (int i = 0; i < 16; ++i) k.key[i] ^= (i & 1) ? static_cast<uint8_t>(hash >> 8) : static_cast<uint8_t>(hash);
    if (k.key[0] == 0) k.key[0] = kZeroKeyByte;
    k.hash = hash;
    k.olderFamily = olderFamily;
    // The current family mixes in bytes 11 and 3 of the finished key, so this has to follow the
    // XOR above.
    k.check = olderFamily ? hash
                          : static_cast<uint16_t>(((static_cast<uint8_t>(hash >> 8) ^ k.key[kCheckPosHigh]) << 8) |
                                                  (static_cast<uint8_t>(hash) ^ k.key[kCheckPosLow]));
    *out = k;
    return hash;
}

// Each scrambled byte picks the key position for the next one. With length 2 the first addend is
// 2, so a scrambled 0x3F leads to (0x3F + 2) & 15 = key byte 1. Length 2048 starts with addend 0,
// since only the low byte counts.
void WsRecScramble(WsPasswordKey* k, uint8_t* data, uint16_t length) {
    if (!k || !k->hash) return;
    uint8_t addend = static_cast<uint8_t>(length);
    uint8_t step = k->key[kCheckPosLow] & 0x0F;
    uint8_t i = k->index & 15;
    for (uint16_t j = 0; j < length; ++j) {
        uint8_t s = data[j] ^ k->key[i];
        data[j] = s;
        i = static_cast<uint8_t>(s + addend) & 15;
        addend = static_cast<uint8_t>(addend + step);
        ++step;
    }
    k->index = i;
}

void WsRecUnscramble(WsPasswordKey* k, uint8_t* data, uint16_t length) {
    if (!k || !k->hash) return;
    uint8_t addend = static_cast<uint8_t>(length);
    uint8_t step = k->key[kCheckPosLow] & 0x0F;
    uint8_t i = k->index & 15;
    for (uint16_t j = 0; j < length; ++j) {
        uint8_t s = data[j];
        // The next position depends on the scrambled byte, so it is worked out before the plain
        // byte overwrites it.
        uint8_t next = static_cast<uint8_t>(s + addend) & 15;
        addend = static_cast<uint8_t>(addend + step);
        ++step;
        data[j] = s ^ k->key[i];
        i = next;
    }
    k->index = i;
}

// The key position simply advances by one per byte. As the rotations add up to 8, the data bits
// end where they began, XORed with the key byte rotated right by 5.
void WsRecScrambleOlder(WsPasswordKey* k, uint8_t* data, uint16_t length) {
    if (!k || !k->hash) return;
    uint8_t i = k->index & 15;
    for (uint16_t j = 0; j < length; ++j) {
        data[j] = RotR(static_cast<uint8_t>(RotR(data[j], kRotFirst) ^ k->key[i]), kRotSecond);
        i = (i + 1) & 15;
    }
    k->index = i;
}

void WsRecUnscrambleOlder(WsPasswordKey* k, uint8_t* data, uint16_t length) {
    if (!k || !k->hash) return;
    uint8_t i = k->index & 15;
    for (uint16_t j = 0; j < length; ++j) {
        // Undoes the scrambling steps in reverse order: the rotation by 5 first, then the XOR,
        // then the rotation by 3.
        data[j] = RotL(static_cast<uint8_t>(RotL(data[j], kRotSecond) ^ k->key[i]), kRotFirst);
        i = (i + 1) & 15;
    }
    k->index = i;
}

void WsPasswordRecordMake(const WsPasswordKey& k, uint8_t out[16]) {
    // Filler, not the key: the record must not give the key away.
    std::memcpy(out, kFillCurrent, 16);
    out[7] = static_cast<uint8_t>(k.check >> 8);
    out[13] = static_cast<uint8_t>(k.check);
}

uint16_t WsPasswordRecordCheck(const uint8_t* data, uint16_t length) {
    // Byte 13 is read below, so 14 bytes are the least that will do.
    if (length < 14) return 0;
    return static_cast<uint16_t>(data[7] << 8 | data[13]);
}

void WsSecretWipe(void* p, size_t n) {
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}
