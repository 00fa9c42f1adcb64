// Password keys and the two scrambling schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/stream/scramble.h"

namespace {

// Derives keys from passwords of different lengths in both families, then uses them to scramble
// and restore data in place. A key carries a running index that both directions advance, so the
// tests compare the index as well as the bytes. The last test packs a key into a 16-byte record
// and reads its check word back.
TEST(PasswordKey, ShortAndFullLengthPasswords) {
    WsPasswordKey one;
    WsPasswordKey full;
    WsPasswordKey other;
    ASSERT_NE(WsFileKeyDerive("a", false, &one), 0);
    ASSERT_NE(WsFileKeyDerive("abcdefghijklmnop", false, &full), 0);
    ASSERT_NE(WsFileKeyDerive("abcdefghijklmnopqrs", false, &other), 0);
    // Only the first 16 characters count.
    EXPECT_EQ(std::memcmp(full.key, other.key, 16), 0);
    EXPECT_EQ(full.check, other.check);
    // The family's fill differs after a short password's terminator.
    WsPasswordKey older;
    WsFileKeyDerive("a", true, &older);
    // The one-character password takes byte 0 and its terminator byte 1, so the comparison covers
    // the other 14 of the 16 key bytes.
    EXPECT_NE(std::memcmp(one.key + 2, older.key + 2, 14), 0);
    EXPECT_EQ(older.check, older.hash) << "the older family's check word is the hash";
    EXPECT_NE(one.key[0], 0);
    // No password, no key.
    WsPasswordKey none;
    EXPECT_EQ(WsFileKeyDerive("", false, &none), 0);
    EXPECT_EQ(none.hash, 0);
}

TEST(PasswordKey, ScramblingIsUndoneFromTheSameIndex) {
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "older family" : "current family");
        WsPasswordKey k;
        WsFileKeyDerive("Passord", older, &k);
        k.index = 5;
        // Copied after the index is set, so both directions start at 5; each call then advances
        // its own copy.
        WsPasswordKey r = k;
        std::vector<uint8_t> data(37);
        // The largest value is 36 * 7 = 252, so no byte wraps and the 37 values are distinct.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        std::vector<uint8_t> copy = data;
        if (older) {
            WsRecScrambleOlder(&k, copy.data(), static_cast<uint16_t>(copy.size()));
            EXPECT_NE(copy, data);
            WsRecUnscrambleOlder(&r, copy.data(), static_cast<uint16_t>(copy.size()));
        } else {
            WsRecScramble(&k, copy.data(), static_cast<uint16_t>(copy.size()));
            EXPECT_NE(copy, data);
            WsRecUnscramble(&r, copy.data(), static_cast<uint16_t>(copy.size()));
        }
        EXPECT_EQ(copy, data);
        EXPECT_EQ(k.index, r.index);
    }
}

TEST(PasswordKey, ThePasswordRecordCarriesTheCheckWordOnly) {
    WsPasswordKey k;
    WsFileKeyDerive("Passord", false, &k);
    uint8_t rec[16];
    WsPasswordRecordMake(k, rec);
    EXPECT_EQ(WsPasswordRecordCheck(rec, 16), k.check);
    EXPECT_EQ(memmem(rec, 16, "Pass", 4), nullptr);
}

}  // namespace
