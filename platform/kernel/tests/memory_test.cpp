/*
 * Tests the global memory calls, the selectors behind far pointers, and the handle table. Blocks
 * are written through GlobalLock and read back through FarPtr, so handle, selector and pointer are
 * checked against each other. What GlobalReAlloc, GlobalCompact and GlobalDiscard may do depends
 * on whether a block is locked, discardable or already discarded. The blocks draw on one limited
 * supply of selectors, which a later test uses up, so tests free what they allocate.
 */
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

TEST(GlobalMemory, MoveableBlockLocksCountsAndFrees) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(h, 0);
    EXPECT_EQ(h & 7, 6);  // moveable handle = selector - 1
    EXPECT_EQ(GlobalSelector(h), h + 1);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(p[i], 0);  // always zero-filled
    }
    // The second lock gives the same address and a count of 2. The first unlock leaves 1 and
    // answers true; the next reaches 0 and answers false.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));  // never goes below zero
    EXPECT_EQ(GlobalSize(h), 100u);
    // The answer packs the handle in the low word and the selector in the high word.
    EXPECT_EQ(GlobalHandle(GlobalSelector(h)), MAKELONG(h, GlobalSelector(h)));
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalFree(h), h);  // a second free fails
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(GlobalMemory, FixedBlockHandleIsSelectorAndRejectsZeroSize) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(h, 0);
    EXPECT_EQ(h, GlobalSelector(h));
    EXPECT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h), 0u);  // fixed blocks keep no lock count
    // Zero bytes fail only for fixed memory; a moveable block of that size is allowed and starts
    // out discarded.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, GLOBAL_MAX_BYTES + 1), 0);
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST(GlobalMemory, InvalidHandlesAreRefused) {
    for (HGLOBAL bad : {HGLOBAL(0), HGLOBAL(1), HGLOBAL(0x1234), HGLOBAL(0xFFF8)}) {
        EXPECT_EQ(GlobalLock(bad), nullptr) << bad;
        EXPECT_EQ(GlobalSize(bad), 0u) << bad;
        EXPECT_EQ(GlobalReAlloc(bad, 10, GMEM_MOVEABLE), 0) << bad;
        // GlobalFree answers the handle itself on failure and 0 on success.
        EXPECT_EQ(GlobalFree(bad), bad) << bad;
    }
    EXPECT_EQ(FarPtr(0), nullptr);
    EXPECT_EQ(FarPtr(MakeFar(0xFFFF, 0)), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContentsSelectorAndZeroesGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 64; ++i) {
        // Values start at 1 so that kept contents cannot be mistaken for zero fill.
        p[i] = static_cast<uint8_t>(i + 1);
    }
    WORD sel = GlobalSelector(h);
    GlobalUnlock(h);
    // 60000 bytes still fit under one selector, so the handle must not change. A block that needs
    // more selectors may get a new handle.
    HGLOBAL h2 = GlobalReAlloc(h, 60000, GMEM_MOVEABLE);
    ASSERT_EQ(h2, h);
    EXPECT_EQ(GlobalSelector(h2), sel);
    auto* q = static_cast<uint8_t*>(FarPtr(MakeFar(sel, 0)));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(q[i], i + 1);
    }
    EXPECT_EQ(q[59999], 0);
    // Shrinking keeps the head of the contents.
    ASSERT_EQ(GlobalReAlloc(h, 10, 0), h);
    EXPECT_EQ(GlobalSize(h), 10u);
    // Offset 9 is the last byte of the 10 that remain, and it was filled with 9 + 1.
    EXPECT_EQ(static_cast<uint8_t*>(FarPtr(MakeFar(sel, 9)))[0], 10);
    EXPECT_EQ(FarPtr(MakeFar(sel, 11)), nullptr);  // beyond the block
    GlobalFree(h);
}

TEST(GlobalMemory, DiscardAndCompaction) {
    HGLOBAL keep = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32);
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32);
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(GlobalLock(keep), nullptr);  // locked: survives compaction
    EXPECT_EQ(GlobalFlags(drop), GMEM_DISCARDABLE);
    // The request is larger than can be met, so every unlocked discardable block is given up.
    EXPECT_GT(GlobalCompact(0xFFFFFFFF), 0u);
    // Discarding drops the memory but keeps the handle, which can be filled again.
    EXPECT_EQ(GlobalFlags(drop), GMEM_DISCARDABLE | GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(drop), nullptr);
    EXPECT_EQ(GlobalSize(drop), 0u);
    EXPECT_EQ(FarPtr(MakeFar(GlobalSelector(drop), 0)), nullptr);
    EXPECT_NE(GlobalLock(keep), nullptr);
    EXPECT_NE(GlobalLock(plain), nullptr);
    // A discarded block comes back with GlobalReAlloc, zero-filled.
    EXPECT_EQ(GlobalReAlloc(drop, 8, GMEM_MOVEABLE), drop);
    auto* p = static_cast<uint8_t*>(GlobalLock(drop));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[7], 0);
    // A locked block cannot be discarded; an unlocked plain one can.
    EXPECT_EQ(GlobalDiscard(keep), 0);
    GlobalUnlock(plain);
    EXPECT_EQ(GlobalDiscard(plain), plain);
    EXPECT_TRUE(GlobalFlags(plain) & GMEM_DISCARDED);
    // GMEM_MODIFY makes a block non-discardable.
    GlobalUnlock(drop);
    EXPECT_EQ(GlobalReAlloc(drop, 0, GMEM_MODIFY), drop);
    GlobalCompact(0);
    EXPECT_FALSE(GlobalFlags(drop) & GMEM_DISCARDED);
    // A moveable block of 0 bytes starts out discarded.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, 0);
    EXPECT_TRUE(GlobalFlags(empty) & GMEM_DISCARDED);
    for (HGLOBAL h : {keep, drop, plain, empty}) {
        // keep still holds two locks here; GlobalFree succeeds in spite of them.
        EXPECT_EQ(GlobalFree(h), 0);
    }
    EXPECT_GT(GetFreeSpace(0), 0x100000u);
}

TEST(GlobalMemory, TiledSelectorsCoverLargeBlocks) {
    // 196708 bytes take four selectors: three full 64K tiles and one of 100 bytes. Address 0x30063
    // is therefore tile 3, offset 0x63, the last byte of the block.
    const DWORD size = 3 * 0x10000 + 100;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(h, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    p[0x10000] = 0xA1;
    p[0x30063] = 0xB2;
    WORD sel = GlobalSelector(h);
    EXPECT_EQ(*static_cast<uint8_t*>(FarPtr(MakeFar(sel + AHINCR, 0))), 0xA1);
    EXPECT_EQ(*static_cast<uint8_t*>(FarPtr(MakeFar(sel + 3 * AHINCR, 0x63))), 0xB2);
    EXPECT_EQ(FarPtr(MakeFar(sel + 3 * AHINCR, 101)), nullptr);
    // Every tile leads back to the block.
    EXPECT_EQ(LOWORD(GlobalHandle(sel + 2 * AHINCR)), h);
    // Growing across more tiles keeps the contents, wherever the run lands.
    HGLOBAL blocker = GlobalAlloc(GMEM_FIXED, 10);  // likely right after the run
    // The block is unlocked first because growing it may have to move it to a longer run of
    // selectors.
    GlobalUnlock(h);
    HGLOBAL h2 = GlobalReAlloc(h, 6 * 0x10000, GMEM_MOVEABLE);
    ASSERT_NE(h2, 0);
    // The selector is read again, since the one in sel may belong to the old run.
    WORD sel2 = GlobalSelector(h2);
    EXPECT_EQ(*static_cast<uint8_t*>(FarPtr(MakeFar(sel2 + AHINCR, 0))), 0xA1);
    EXPECT_EQ(*static_cast<uint8_t*>(FarPtr(MakeFar(sel2 + 5 * AHINCR, 0xFFFF))), 0);
    if (h2 != h) {
        EXPECT_EQ(GlobalLock(h), nullptr);  // the old handle is gone
    }
    GlobalFree(h2);
    GlobalFree(blocker);
}

TEST(GlobalMemory, SelectorsForCallerMemory) {
    // 0x18000 bytes need two selectors, so index 0x10002 is offset 2 under the second.
    std::vector<uint8_t> area(0x18000, 0);
    area[5] = 7;
    area[0x10002] = 9;
    WORD sel = AllocSelectorFor(area.data(), static_cast<DWORD>(area.size()));
    ASSERT_NE(sel, 0);
    EXPECT_EQ(*static_cast<uint8_t*>(FarPtr(MakeFar(sel, 5))), 7);
    EXPECT_EQ(*static_cast<uint8_t*>(FarPtr(MakeFar(sel + AHINCR, 2))), 9);
    EXPECT_EQ(GlobalHandle(sel), 0u);  // not a global block
    // GlobalFree refuses a selector of caller memory; FreeSelectorFor releases it and leaves the
    // memory to its owner.
    EXPECT_EQ(GlobalFree(sel), sel);
    std::vector<uint8_t> moved(area);
    EXPECT_TRUE(SetSelectorFor(sel, moved.data(), static_cast<DWORD>(moved.size())));
    EXPECT_EQ(FarPtr(MakeFar(sel, 5)), moved.data() + 5);
    // 0x30000 bytes would need three tiles, and this run has two.
    EXPECT_FALSE(SetSelectorFor(sel, moved.data(), 0x30000));  // needs more tiles
    FreeSelectorFor(sel);
    EXPECT_EQ(FarPtr(MakeFar(sel, 5)), nullptr);
}

TEST(GlobalMemory, SelectorsAreReusedLateAndRunOutCleanly) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 4);
    GlobalFree(a);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 4);
    // A freed handle is not given out again at once, so a stale copy fails instead of reaching a
    // new block.
    EXPECT_NE(a, b);
    GlobalFree(b);
    std::vector<HGLOBAL> all;
    for (;;) {
        // One byte each, so the selectors run out long before the memory does.
        HGLOBAL h = GlobalAlloc(GMEM_FIXED, 1);
        if (h == 0) {
            break;
        }
        all.push_back(h);
    }
    EXPECT_GT(all.size(), 8000u);
    // The low three bits of a 16-bit selector are fixed, which leaves 8192 values, and one of them
    // is never given out. The lower bound leaves room for selectors already in use.
    EXPECT_LE(all.size(), 8191u);
    EXPECT_EQ(std::set<HGLOBAL>(all.begin(), all.end()).size(), all.size());
    for (HGLOBAL h : all) {
        GlobalFree(h);
    }
    EXPECT_NE(GlobalAlloc(GMEM_FIXED, 1), 0);
}

TEST(HandleTableTest, NeverZeroReusesLateAndRejectsStale) {
    // Handles run from 1 to 4. The table stores pointers only; the objects stay with the caller.
    HandleTable<int> table(1, 4);
    int objs[5] = {};
    uint16_t h1 = table.Add(&objs[0]);
    uint16_t h2 = table.Add(&objs[1]);
    EXPECT_EQ(h1, 1);
    EXPECT_EQ(h2, 2);
    EXPECT_EQ(table.Remove(h1), &objs[0]);
    EXPECT_EQ(table.Get(h1), nullptr);
    EXPECT_EQ(table.Remove(h1), nullptr);
    // The search goes on from the last handle given, so 3 and 4 come before the freed 1.
    EXPECT_EQ(table.Add(&objs[2]), 3);  // not the freed 1 yet
    EXPECT_EQ(table.Add(&objs[3]), 4);
    EXPECT_EQ(table.Add(&objs[4]), 1);  // wrapped
    EXPECT_EQ(table.Add(&objs[4]), 0);  // full
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(5), nullptr);
    HandleTable<int> stepped(0x100, 0x1FF, 4);
    EXPECT_EQ(stepped.Add(&objs[0]), 0x100);
    EXPECT_EQ(stepped.Add(&objs[1]), 0x104);
    EXPECT_EQ(stepped.Get(0x101), nullptr);
    // 256 values in steps of 4 make 64 handles; a value between two steps, such as 0x101, is
    // refused.
    EXPECT_EQ(stepped.Capacity(), 64u);
}
