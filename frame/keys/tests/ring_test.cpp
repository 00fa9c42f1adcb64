// The key ring: 63 keys wait at most, the Break key always gets in and
// empties the ring, and the break test answers only while it waits.
#include <gtest/gtest.h>

#include <vector>

#include "frame/keys/tests/key_fixture.h"

namespace {

using namespace keytest;

class KeyRing : public KeyTest {
protected:
    // n keys, no two neighbours equal (equal neighbours share a slot).
    static int Fill(int n) {
        // Adds up the answers of KeyQueuePut, 1 for a key taken and 0 for one dropped, so the sum
        // is the number of keys that got in.
        int taken = 0;
        for (int i = 0; i < n; ++i) {
            taken += KeyQueuePut(static_cast<uint16_t>('a' + i % 2), 1, 0);
        }
        return taken;
    }
};

TEST_F(KeyRing, SixtyThreeKeysWaitAndTheSixtyFourthIsDropped) {
    EXPECT_EQ(Fill(63), 63);
    // 'z' differs from the last key, 'a', so it needs a slot of its own and cannot pass as a
    // repeat.
    EXPECT_EQ(KeyQueuePut('z', 1, 0), 0);
    std::vector<KeyEvent> keys = Drain();
    ASSERT_EQ(keys.size(), 63u);
    EXPECT_EQ(keys.front(), KeyEvent{'a'});
    // The 63rd key has index 62, which is even, so it is 'a' like the first.
    EXPECT_EQ(keys.back(), KeyEvent{'a'});
}

TEST_F(KeyRing, AFullRingStillTakesTheBreakKeyAsItsOnlyEntry) {
    Fill(63);
    EXPECT_EQ(Down(VK_CANCEL, kCtrl), 1);
    EXPECT_EQ(KeyQueuePeek(), kKeyBreak);
    EXPECT_EQ(Drain(), std::vector<KeyEvent>{kKeyBreak});
}

TEST_F(KeyRing, TheBreakKeyEmptiesTheRingAndLandsInSlotZero) {
    Fill(10);
    KeySourceRecord r;
    // Reading one key moves the read position off slot zero, so the Break must reset the positions
    // and not merely overwrite the first slot.
    KeyQueueRead(&r);
    KeyQueuePut(kKeyBreak, 1, 0);
    KeyQueuePut('q', 1, 0);
    EXPECT_EQ(Drain(), (std::vector<KeyEvent>{kKeyBreak, 'q'}));
}

TEST_F(KeyRing, TheBreakTestAnswersFromTheBreaksArrivalUntilItIsRead) {
    EXPECT_EQ(KeyBreakTest(), 0);
    KeyQueuePut('a', 1, 0);
    EXPECT_EQ(KeyBreakTest(), 0);
    KeyQueuePut(kKeyBreak, 1, 0);
    KeyQueuePut('b', 1, 0);   // keys typed behind it do not hide it
    EXPECT_EQ(KeyBreakTest(), 1);
    EXPECT_EQ(KeyBreakTest(), 1);
    KeySourceRecord r;
    // Reading the Break ends its effect on the test at once; the 'b' behind it is still pending.
    EXPECT_EQ(KeyQueueRead(&r), kKeyBreak);
    // Handled: the next long operation runs, though a key still waits.
    EXPECT_EQ(KeyBreakTest(), 0);
    EXPECT_EQ(KeyPendingTest() != 0, true);
    EXPECT_EQ(KeyQueueRead(&r), KeyEvent{'b'});
    EXPECT_EQ(KeyBreakTest(), 0);
}

TEST_F(KeyRing, KeysThatWrapIntoSlotZeroAreNoBreak) {
    KeySourceRecord r;
    // Each key is read at once, so the ring never fills while its positions go round. The 'c' that
    // follows lands in slot zero, where a Break would land, and must not be taken for one.
    for (int i = 0; i < 64; ++i) {
        KeyQueuePut(static_cast<uint16_t>('a' + i % 2), 1, 0);
        KeyQueueRead(&r);
    }
    KeyQueuePut('c', 1, 0);
    EXPECT_EQ(KeyBreakTest(), 0);
    EXPECT_EQ(Drain(), std::vector<KeyEvent>{'c'});
}

TEST_F(KeyRing, PeekShowsTheOldestWithoutTakingIt) {
    EXPECT_EQ(KeyQueuePeek(), 0u);
    EXPECT_EQ(KeyPendingTest(), 0);
    KeyQueuePut('x', 1, 0);
    KeyQueuePut('y', 1, 0);
    EXPECT_EQ(KeyQueuePeek(), KeyEvent{'x'});
    EXPECT_NE(KeyPendingTest(), 0);
    EXPECT_EQ(Drain(), (std::vector<KeyEvent>{'x', 'y'}));
}

TEST_F(KeyRing, TheDriverRecordListsItsEightEntries) {
    const KeyboardDriverRecord* d = KeyboardDriver();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 8);
    KeyQueuePut('m', 1, 0);
    EXPECT_NE(d->pendingTest(), 0);
    KeySourceRecord r;
    EXPECT_EQ(d->queueRead(&r), KeyEvent{'m'});
    const uint16_t* indicators = d->indicatorRecord();
    const uint16_t expected[8] = {0, 0, 0, 0, 18, 19, 20, 21};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(indicators[i], expected[i]) << i;
    EXPECT_EQ(d->spare(1, 2, 3, 4), 0);
}

TEST_F(KeyRing, InitEmptiesTheRing) {
    Fill(5);
    // The keys are dropped, not handed over: nothing is pending afterwards.
    KeyboardInit(nullptr, 1, nullptr);
    EXPECT_EQ(KeyPendingTest(), 0);
}

}  // namespace
