// Password scrambling of worksheet record data. A protected file carries a
// check word derived from the password and has every record after its
// password record scrambled with a 16-byte key derived from the same
// password. This is compatibility with the file format, not protection: the
// scheme is weak and only keeps casual readers out.
//
// The key index runs on from record to record, so two equal records come
// out differently; reader and writer must start from the same index.
#pragma once

#include <cstddef>
#include <cstdint>

struct WsPasswordKey {
    uint8_t key[16] = {};
    uint16_t hash = 0;    // nonzero: scrambling is active
    uint16_t check = 0;   // the check word a file holds for this password
    uint8_t index = 0;    // position in the key, 0..15
    bool olderFamily = false;   // derived with the older family's fill
};

// Derives key, hash and check word from a password (internal characters, at
// most 16 bytes count). Answers the hash; an empty password gives 0 and an
// inactive key.
uint16_t WsFileKeyDerive(const char* password, bool olderFamily, WsPasswordKey* out);

// The current family's schemes; nothing happens while the hash is 0.
void WsRecScramble(WsPasswordKey* k, uint8_t* data, uint16_t length);
void WsRecUnscramble(WsPasswordKey* k, uint8_t* data, uint16_t length);
// The older family's schemes.
void WsRecScrambleOlder(WsPasswordKey* k, uint8_t* data, uint16_t length);
void WsRecUnscrambleOlder(WsPasswordKey* k, uint8_t* data, uint16_t length);

// The 16 data bytes of the current family's password record (type 2) for a
// derived key; the check word sits at bytes 7 (high) and 13 (low).
void WsPasswordRecordMake(const WsPasswordKey& k, uint8_t out[16]);
uint16_t WsPasswordRecordCheck(const uint8_t* data, uint16_t length);

// Overwrites a secret so that the compiler cannot drop the stores.
void WsSecretWipe(void* p, size_t n);
