// Pooled memory: segments, the per-segment size-ordered free lists, the
// per-pool lists of freed small blocks, the reserve and the low-memory path.
//
// Every segment is a 64 KB-aligned reservation of address space, so a block's
// segment is found from its native address alone (clear the low 16 bits) and
// the segment never moves when it grows. The kernel gives each segment one
// selector covering the whole reservation; far addresses stay valid for the
// segment's life.
//
// Small blocks that are freed go onto a free list of their exact size in
// their pool ("quick" blocks) and are handed out again in one step. For the
// segment they still count as taken (they are never merged with neighbours)
// but not as bytes in use: a segment whose bytes in use fall to 0 is released
// with the quick blocks in it. When a request finds no room, the quick blocks
// of the pool are first given back to their segments' free lists (merging
// neighbours) before a segment grows or a new one is added.
#include "core/memory/pool.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/memory/farmem.h"
#include "core/memory/scratch.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uint32_t kSegReserve = 0x10000;
constexpr uint16_t kSegHeader = 6;
// A free block needs 10 bytes: two header bytes, its size, the next and previous offsets, and the
// size again in its last two bytes. A quick block needs the same: two header bytes and two 4-byte
// links.
constexpr uint16_t kMinBlock = 10;
constexpr uint16_t kFreeMark = 0x7C;
constexpr uint16_t kQuickMax = 256;            // largest block size kept on a quick list
// Lists are indexed by half the block size, as sizes are even. Sizes up to 256 give indexes up to
// 128, hence the one extra entry.
constexpr uint16_t kQuickClasses = kQuickMax / 2 + 1;
// Real slack is at most 8, because a remainder of 10 or more is split off, so this value cannot be
// mistaken for a block in use.
constexpr uint8_t kQuickSlack = 0x3F;          // slack field of a quick block
constexpr uint16_t kSegTableStep = 256;
constexpr uint16_t kSegTableMax = 4608;        // 14-byte descriptors within 64 KB
constexpr uint16_t kPoolTableStep = 128;
constexpr uint16_t kListNone = 0xFFFF;
constexpr size_t kReservationCache = 16;

struct MemSegDesc {
    uint8_t* base = nullptr;   // null: descriptor free
    uint16_t selector = 0;
    MemPoolWord pool = 0;
    uint16_t largest = 0;      // largest free block, 0 when none
    uint16_t size = 0;         // segment size (end offset of the last block)
    uint16_t used = 0;         // bytes of blocks in use
};

struct MemPoolDesc {
    uint16_t flags = 0;        // bit 15 in use
    uint16_t unit = 0;
    std::vector<uint16_t> segs;
    // Heads of the quick lists, one per size / 2, as QuickLink values; 0 ends a list.
    uint32_t quick[kQuickClasses] = {};
    uint32_t quickBytes = 0;
    uint32_t held = 0;         // bytes of the pool's segments
    // May go stale when a segment leaves segs, so Allocate checks it against the list's length and
    // the segment's largest block before using it.
    uint16_t hint = 0;         // place in segs of the segment that served last
};

struct MemState {
    bool init = false;
    std::vector<MemSegDesc> segs;
    std::vector<MemPoolDesc> pools;
    // Aligned reservations kept for reuse. They keep their old bytes, so a segment built on one
    // must write its header afresh.
    std::vector<uint8_t*> spareReservations;
    uint32_t heldTotal = 0;
    uint32_t limit = 0;
    MemPoolWord reservePool = 0;
    uint16_t reserveArmed = 0;
    uint16_t reserveSpent = 0;
    // The first kMemSlotCount entries are the ordinary slots; the numbered slots follow them in
    // the same array.
    void* slots[kMemSlotCount + kMemNumberedSlots] = {};
    void* notifyHead = nullptr;
    void* notifyTail = nullptr;
    int32_t notifyNextId = 1;
    uintptr_t stackFloor = 0;
    std::unordered_map<void*, HGLOBAL> globals;
};

MemState g;

// --- segment bytes ----------------------------------------------------------

inline uint16_t Rd(const uint8_t* b, uint32_t off) { return MemRd16(b + off); }
inline void Wr(uint8_t* b, uint32_t off, uint16_t v) { MemWr16(b + off, v); }

inline uint8_t* SegBaseOf(const void* p) {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(0xFFFF));
}
inline uint16_t SegOffsetOf(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p) & 0xFFFF);
}

// Index of the segment holding p, or -1 when p is not inside a live segment.
int SegIndexOf(const void* p) {
    if (p == nullptr || !g.init) {
        return -1;
    }
    uint8_t* base = SegBaseOf(p);
    uint16_t idx = Rd(base, 2);
    if (idx >= g.segs.size() || g.segs[idx].base != base) {
        return -1;
    }
    return idx;
}

inline MemPoolDesc* PoolOf(MemPoolWord pool) {
    uint16_t idx = pool & 0x0FFF;
    if (idx >= g.pools.size() || (g.pools[idx].flags & 0x8000) == 0) {
        return nullptr;
    }
    return &g.pools[idx];
}

// The segment index is stored plus one so that 0 can mean "no link": segment 0, offset 6 becomes
// 0x00010006. QuickPtr takes the one off again.
inline uint32_t QuickLink(uint16_t seg, uint16_t off) { return (static_cast<uint32_t>(seg + 1) << 16) | off; }
inline uint8_t* QuickPtr(uint32_t link) {
    return g.segs[(link >> 16) - 1].base + (link & 0xFFFF);
}

// --- address space ----------------------------------------------------------

// The leak checker scans only memory it allocated itself, so a segment in use
// is announced to it as a root region: objects whose only pointer sits in a
// pooled block are then neither hidden leaks nor reported as leaks. A spare
// reservation is withdrawn, so stale pointers in it hide nothing.
inline void LeakScanAdd([[maybe_unused]] uint8_t* base) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(base, kSegReserve);
#endif
}
inline void LeakScanRemove([[maybe_unused]] uint8_t* base) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(base, kSegReserve);
#endif
}

uint8_t* ReserveSegment() {
    if (!g.spareReservations.empty()) {
        uint8_t* p = g.spareReservations.back();
        g.spareReservations.pop_back();
        LeakScanAdd(p);
        return p;
    }
    // mmap promises only page alignment, so twice the size is mapped and the ends are cut off. If
    // the mapping starts at 0x12345000, the segment is at 0x12350000; 0xB000 bytes go from the
    // front and 0x5000 from the back.
    size_t len = 2 * kSegReserve;
    void* raw = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    auto start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kSegReserve - 1) & ~static_cast<uintptr_t>(kSegReserve - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    uintptr_t end = start + len;
    if (end > aligned + kSegReserve) {
        munmap(reinterpret_cast<void*>(aligned + kSegReserve), end - (aligned + kSegReserve));
    }
    LeakScanAdd(reinterpret_cast<uint8_t*>(aligned));
    return reinterpret_cast<uint8_t*>(aligned);
}

void UnreserveSegment(uint8_t* base) {
    LeakScanRemove(base);
    if (g.spareReservations.size() < kReservationCache) {
        g.spareReservations.push_back(base);
    } else {
        munmap(base, kSegReserve);
    }
}

// --- segment free lists -------------------------------------------------------

void FreeListUnlink(MemSegDesc& s, uint16_t off) {
    uint8_t* b = s.base;
    uint16_t next = Rd(b, off + 4);
    uint16_t prev = Rd(b, off + 6);
    if (prev != 0) {
        Wr(b, prev + 4, next);
    } else {
        Wr(b, 4, next);
    }
    if (next != 0) {
        Wr(b, next + 6, prev);
    }
}

// Relies on the list being sorted: the head is the largest block.
void UpdateLargest(MemSegDesc& s) {
    uint16_t head = Rd(s.base, 4);
    s.largest = head != 0 ? Rd(s.base, head + 2) : 0;
}

// Puts the free block at off into the list by size, largest first.
void FreeListInsert(MemSegDesc& s, uint16_t off, uint16_t size) {
    uint8_t* b = s.base;
    uint16_t prev = 0;
    uint16_t cur = Rd(b, 4);
    // Stops at the first block that is not larger, so a block goes in front of others of its own
    // size.
    while (cur != 0 && Rd(b, cur + 2) > size) {
        prev = cur;
        cur = Rd(b, cur + 4);
    }
    Wr(b, off + 4, cur);
    Wr(b, off + 6, prev);
    if (prev != 0) {
        Wr(b, prev + 4, off);
    } else {
        Wr(b, 4, off);
    }
    if (cur != 0) {
        Wr(b, cur + 6, off);
    }
    UpdateLargest(s);
}

// Writes a free block's header and boundary tag and marks the following block.
void MakeFree(MemSegDesc& s, uint16_t off, uint16_t size) {
    uint8_t* b = s.base;
    b[off] = 0x01;
    b[off + 1] = kFreeMark;
    Wr(b, off + 2, size);
    Wr(b, off + size - 2, size);
    uint32_t next = static_cast<uint32_t>(off) + size;
    if (next < s.size) {
        b[next] |= 0x80;
    }
}

// --- pools' quick lists -----------------------------------------------------

void QuickUnlink(MemPoolDesc& p, uint8_t* blk, uint16_t size) {
    uint32_t next = MemRd32(blk + 2);
    uint32_t prev = MemRd32(blk + 6);
    if (prev != 0) {
        MemWr32(QuickPtr(prev) + 2, next);
    } else {
        p.quick[size / 2] = next;
    }
    if (next != 0) {
        MemWr32(QuickPtr(next) + 6, prev);
    }
    p.quickBytes -= size;
}

// Bit 0 stays clear so that neighbours being freed do not merge with this block, and bit 7 is kept
// for the later merge in FlushQuick. Half the size fits the tag byte (256 gives 128) and lets
// SegmentRelease walk past the block.
void QuickPush(MemPoolDesc& p, uint16_t seg, uint16_t off, uint16_t size) {
    uint8_t* blk = g.segs[seg].base + off;
    blk[0] = static_cast<uint8_t>((blk[0] & 0x80) | (kQuickSlack << 1));
    blk[1] = static_cast<uint8_t>(size / 2);
    uint32_t link = QuickLink(seg, off);
    uint32_t head = p.quick[size / 2];
    MemWr32(blk + 2, head);
    MemWr32(blk + 6, 0);
    if (head != 0) {
        MemWr32(QuickPtr(head) + 6, link);
    }
    p.quick[size / 2] = link;
    p.quickBytes += size;
}

// --- segments -----------------------------------------------------------------

bool PoolListRemove(MemPoolDesc& p, uint16_t idx) {
    for (size_t i = 0; i < p.segs.size(); ++i) {
        if (p.segs[i] == idx) {
            p.segs.erase(p.segs.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Gives a segment back: its quick blocks leave their lists, the selector and
// the address space go.
void SegmentRelease(uint16_t idx, bool retakeReserve) {
    MemSegDesc& s = g.segs[idx];
    MemPoolDesc* p = PoolOf(s.pool);
    // The walk is needed because quick links name segments by index, and a link left behind would
    // lead into a released segment. Each block gives its own size: free blocks at +2, quick blocks
    // as twice the second byte.
    if (p != nullptr && p->quickBytes != 0) {
        uint32_t off = kSegHeader;
        while (off < s.size) {
            uint8_t* blk = s.base + off;
            uint16_t size;
            if (blk[0] & 0x01) {
                size = Rd(s.base, off + 2);
            } else if (((blk[0] >> 1) & 0x3F) == kQuickSlack) {
                size = static_cast<uint16_t>(blk[1] * 2);
                QuickUnlink(*p, blk, size);
            } else {
                break;   // a block still in use: cannot happen when used is 0
            }
            if (size < kMinBlock) {
                break;
            }
            off += size;
        }
    }
    if (p != nullptr) {
        PoolListRemove(*p, idx);
        p->held -= s.size;
    }
    FreeSelectorFor(s.selector);
    UnreserveSegment(s.base);
    g.heldTotal -= s.size;
    // Clearing the base frees the descriptor for TakeSegDesc. It comes after the selector, base
    // and size have been used, and s is not used again, since MemReserveTake can enlarge g.segs
    // and move it.
    s = MemSegDesc{};
    if (retakeReserve && g.reserveSpent) {
        MemReserveTake(4096);
    }
}

// May resize g.segs, so references to descriptors must be taken after this call. The descriptor
// still counts as free until its base is set.
int TakeSegDesc() {
    for (size_t i = 0; i < g.segs.size(); ++i) {
        if (g.segs[i].base == nullptr) {
            return static_cast<int>(i);
        }
    }
    if (g.segs.size() + kSegTableStep > kSegTableMax) {
        return -1;
    }
    size_t first = g.segs.size();
    g.segs.resize(first + kSegTableStep);
    return static_cast<int>(first);
}

bool AddSegment(MemPoolWord pool, uint16_t blockSize) {
    MemPoolDesc* p = PoolOf(pool);
    if (p == nullptr) {
        return false;
    }
    uint32_t need = static_cast<uint32_t>(blockSize) + kSegHeader;
    // Rounds up to whole units, header included: with a unit of 4096 a block of 5000 needs 5006
    // and gets 8192. If rounding passes the largest segment size, the segment is cut to that size,
    // and the request fails only if the block itself does not fit.
    uint32_t size = (need + p->unit - 1) / p->unit * p->unit;
    if (size > kPoolMaxSegment) {
        size = kPoolMaxSegment;
    }
    if (need > size) {
        return false;
    }
    if (g.limit != 0 && g.heldTotal + size > g.limit) {
        return false;
    }
    int idx = TakeSegDesc();
    if (idx < 0) {
        return false;
    }
    uint8_t* base = ReserveSegment();
    if (base == nullptr) {
        return false;
    }
    WORD sel = AllocSelectorFor(base, 0xFFFF);
    if (sel == 0) {
        UnreserveSegment(base);
        return false;
    }
    // The descriptor is filled in only after the reservation and the selector have both succeeded,
    // so a failure above leaves it free.
    MemSegDesc& s = g.segs[idx];
    s.base = base;
    s.selector = sel;
    s.pool = pool;
    s.size = static_cast<uint16_t>(size);
    s.used = 0;
    Wr(base, 0, pool);
    Wr(base, 2, static_cast<uint16_t>(idx));
    Wr(base, 4, 0);
    MakeFree(s, kSegHeader, static_cast<uint16_t>(size - kSegHeader));
    FreeListInsert(s, kSegHeader, static_cast<uint16_t>(size - kSegHeader));
    g.heldTotal += size;
    p->held += size;
    p->segs.push_back(static_cast<uint16_t>(idx));
    return true;
}

// Enlarges only the newest segment, inside the address space it already reserves, so no block
// moves and no new selector is needed. With a unit of 4096 a block of 5000 adds 8192 bytes.
bool GrowLastSegment(MemPoolDesc& p, uint16_t blockSize) {
    if (p.segs.empty()) {
        return false;
    }
    MemSegDesc& s = g.segs[p.segs.back()];
    uint32_t units = (static_cast<uint32_t>(blockSize) - 1) / p.unit + 1;
    uint32_t add = units * p.unit;
    uint32_t newSize = s.size + add;
    if (newSize > kPoolMaxSegment) {
        return false;
    }
    if (g.limit != 0 && g.heldTotal + add > g.limit) {
        return false;
    }
    uint16_t oldSize = s.size;
    uint16_t off = oldSize;
    uint32_t size = add;
    // A free block that ends at the old end must be joined with the added space, or two free
    // blocks would lie side by side. Nothing follows the last block that could carry a mark for
    // it, so the list is searched for the block whose end matches.
    for (uint16_t cur = Rd(s.base, 4); cur != 0; cur = Rd(s.base, cur + 4)) {
        if (static_cast<uint32_t>(cur) + Rd(s.base, cur + 2) == oldSize) {
            FreeListUnlink(s, cur);
            size += Rd(s.base, cur + 2);
            off = cur;
            break;
        }
    }
    s.size = static_cast<uint16_t>(newSize);
    g.heldTotal += add;
    p.held += add;
    MakeFree(s, off, static_cast<uint16_t>(size));
    FreeListInsert(s, off, static_cast<uint16_t>(size));
    return true;
}

// --- blocks -------------------------------------------------------------------

inline uint16_t BlockSizeFor(uint32_t size, bool longHeader) {
    uint32_t bs = ((size + 1) & ~1u) + (longHeader ? 4 : 2);
    return static_cast<uint16_t>(bs < kMinBlock ? kMinBlock : bs);
}

// Takes the head of the free list, which is the segment's largest block, so the caller must have
// checked that largest >= bs.
void* TakeFromSegment(uint16_t idx, uint16_t bs, uint8_t tag, bool longHeader, bool zero) {
    MemSegDesc& s = g.segs[idx];
    uint8_t* b = s.base;
    uint16_t off = Rd(b, 4);
    uint16_t have = Rd(b, off + 2);
    FreeListUnlink(s, off);
    uint16_t actual = have;
    // A remainder is split off only if it can stand as a block. For bs = 100, a block of 110
    // leaves a free block of 10, while one of 108 is handed out whole with slack 8.
    if (have >= bs + kMinBlock) {
        uint16_t restOff = static_cast<uint16_t>(off + bs);
        uint16_t rest = static_cast<uint16_t>(have - bs);
        MakeFree(s, restOff, rest);
        FreeListInsert(s, restOff, rest);
        actual = bs;
    } else {
        UpdateLargest(s);
        uint32_t next = static_cast<uint32_t>(off) + have;
        if (next < s.size) {
            // The block is taken whole, so its follower no longer has a free block in front. After
            // a split the remainder is in front of it and the mark stays.
            b[next] &= 0x7F;
        }
    }
    uint8_t slack = longHeader ? 0 : static_cast<uint8_t>(actual - bs);
    // Slack goes into bits 1 to 6, from which PoolFree recovers the true size; long headers store
    // that size at +2 instead. Bit 7 becomes 0, which is right because a free block never has a
    // free neighbour in front.
    b[off] = static_cast<uint8_t>(slack << 1);
    b[off + 1] = tag;
    uint16_t hdr = longHeader ? 4 : 2;
    if (longHeader) {
        Wr(b, off + 2, actual);
    }
    s.used = static_cast<uint16_t>(s.used + actual);
    if (zero) {
        std::memset(b + off + hdr, 0, actual - hdr);
    }
    return b + off + hdr;
}

// Merges a block that is no longer used into its segment's free list. With
// sorted false the block goes to the front and the caller sorts the list
// afterwards (SortFreeList).
void ReturnToSegment(uint16_t idx, uint16_t off, uint16_t size, bool sorted = true) {
    MemSegDesc& s = g.segs[idx];
    uint8_t* b = s.base;
    // Read before MakeFree overwrites the header byte. Example: a block of 30 at 26, between free
    // blocks of 20 at 6 and 40 at 56, first takes in the following one (size 70), then the one in
    // front, and ends as a free block of 90 at offset 6.
    bool prevFree = (b[off] & 0x80) != 0;
    uint32_t next = static_cast<uint32_t>(off) + size;
    if (next < s.size && (b[next] & 0x01)) {
        uint16_t nsize = Rd(b, next + 2);
        FreeListUnlink(s, static_cast<uint16_t>(next));
        size = static_cast<uint16_t>(size + nsize);
    }
    if (off != kSegHeader && prevFree) {
        uint16_t psize = Rd(b, off - 2);
        uint16_t poff = static_cast<uint16_t>(off - psize);
        FreeListUnlink(s, poff);
        off = poff;
        size = static_cast<uint16_t>(size + psize);
    }
    MakeFree(s, off, size);
    if (sorted) {
        FreeListInsert(s, off, size);
        return;
    }
    // Only the links are set here. s.largest is wrong from now until SortFreeList has run.
    uint16_t head = Rd(b, 4);
    Wr(b, off + 4, head);
    Wr(b, off + 6, 0);
    if (head != 0) {
        Wr(b, head + 6, off);
    }
    Wr(b, 4, off);
}

// Puts a segment's free list back in order of size, largest first.
void SortFreeList(MemSegDesc& s) {
    // Static so that its storage is reused from one call to the next.
    static std::vector<std::pair<uint16_t, uint16_t>> blocks;
    blocks.clear();
    uint8_t* b = s.base;
    for (uint16_t cur = Rd(b, 4); cur != 0; cur = Rd(b, cur + 4)) {
        blocks.emplace_back(Rd(b, cur + 2), cur);
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    uint16_t prev = 0;
    for (const auto& [size, off] : blocks) {
        Wr(b, off + 6, prev);
        if (prev != 0) {
            Wr(b, prev + 4, off);
        } else {
            Wr(b, 4, off);
        }
        prev = off;
    }
    if (prev != 0) {
        Wr(b, prev + 4, 0);
    } else {
        Wr(b, 4, 0);
    }
    UpdateLargest(s);
}

// Gives every freed small block of the pool back to its segment, merging
// neighbours; each touched segment's list is sorted once at the end.
void FlushQuick(MemPoolDesc& p) {
    std::vector<uint16_t> touched;
    for (uint16_t c = kMinBlock / 2; c < kQuickClasses; ++c) {
        while (p.quick[c] != 0) {
            uint32_t link = p.quick[c];
            uint8_t* blk = QuickPtr(link);
            uint16_t size = static_cast<uint16_t>(c * 2);
            // Must come before ReturnToSegment, which writes free-list links and sizes over the
            // quick links.
            QuickUnlink(p, blk, size);
            blk[0] &= 0x80;
            auto seg = static_cast<uint16_t>((link >> 16) - 1);
            // Block sizes are even, so 0xFFFF is never a real value. SortFreeList puts the true
            // size back; no allocation may look at the segment before that.
            if (g.segs[seg].largest != 0xFFFF) {
                g.segs[seg].largest = 0xFFFF;   // marks the segment as touched
                touched.push_back(seg);
            }
            ReturnToSegment(seg, static_cast<uint16_t>(link & 0xFFFF), size, false);
        }
    }
    for (uint16_t seg : touched) {
        SortFreeList(g.segs[seg]);
    }
}

// Expects the full block size, header and slack included. The bytes in use drop at once, even when
// the block only goes to a quick list, so the last free in a segment releases it. A pointer
// outside the live segments, or a size that does not fit the segment, is ignored.
void FreeBlock(void* block, uint16_t hdr, uint16_t size) {
    int idx = SegIndexOf(block);
    if (idx < 0) {
        return;
    }
    MemSegDesc& s = g.segs[idx];
    uint16_t off = static_cast<uint16_t>(SegOffsetOf(block) - hdr);
    if (size < kMinBlock || static_cast<uint32_t>(off) + size > s.size || size > s.used) {
        return;   // not a block of this segment as described
    }
    s.used = static_cast<uint16_t>(s.used - size);
    MemPoolDesc* p = PoolOf(s.pool);
    if (p != nullptr && size <= kQuickMax) {
        QuickPush(*p, static_cast<uint16_t>(idx), off, size);
    } else {
        ReturnToSegment(static_cast<uint16_t>(idx), off, size);
    }
    if (s.used == 0) {
        SegmentRelease(static_cast<uint16_t>(idx), true);
    }
}

// Answers true when a retry is worthwhile. The first step gives up the reserve, which frees its
// segments, selectors and share of the limit. A later call runs the registered callbacks, at most
// once per request because the flag belongs to the Allocate call.
bool LowMemory(bool* notified) {
    if (g.reserveArmed && !g.reserveSpent && g.reservePool != 0) {
        MemPoolDesc* rp = PoolOf(g.reservePool);
        g.reserveSpent = 1;
        if (rp != nullptr && !rp->segs.empty()) {
            while (rp != nullptr && !rp->segs.empty()) {
                SegmentRelease(rp->segs.back(), false);
                rp = PoolOf(g.reservePool);
            }
            return true;
        }
    }
    if (!*notified && g.notifyHead != nullptr) {
        *notified = true;
        MemNotifyAll();
        return true;
    }
    return false;
}

// Tries the cheapest source first: a quick block of the exact size, the segment that served last,
// the pool's other segments from newest to oldest, then growth or a new segment, and last the
// low-memory path. Each step that makes room goes round the loop again. Memory is zeroed unless
// the pool has kPoolNoZeroFill.
void* Allocate(MemPoolWord pool, uint32_t size, uint8_t tag, bool longHeader, bool lowMemoryPath) {
    if (!g.init && MemInit() != 0) {
        return nullptr;
    }
    if (size > kPoolMaxBlock) {
        return nullptr;
    }
    MemPoolDesc* p = PoolOf(pool);
    if (p == nullptr) {
        return nullptr;
    }
    uint16_t bs = BlockSizeFor(size, longHeader);
    bool zero = (p->flags & kPoolNoZeroFill) == 0;
    uint16_t hdr = longHeader ? 4 : 2;
    if (bs <= kQuickMax && p->quick[bs / 2] != 0) {
        uint32_t link = p->quick[bs / 2];
        uint8_t* blk = QuickPtr(link);
        QuickUnlink(*p, blk, bs);
        // Keeps only the mark for a free block in front and resets slack to 0, since the quick
        // block matches bs exactly.
        blk[0] &= 0x80;
        blk[1] = tag;
        if (longHeader) {
            Wr(blk, 2, bs);
        }
        MemSegDesc& s = g.segs[(link >> 16) - 1];
        s.used = static_cast<uint16_t>(s.used + bs);
        if (zero) {
            std::memset(blk + hdr, 0, bs - hdr);
        }
        return blk + hdr;
    }
    bool notified = false;
    bool flushed = false;
    for (;;) {
        // Looked up again on each round: a callback run by LowMemory may create pools, which can
        // move g.pools, or destroy this one.
        p = PoolOf(pool);
        if (p == nullptr) {
            return nullptr;
        }
        size_t n = p->segs.size();
        if (p->hint < n && g.segs[p->segs[p->hint]].largest >= bs) {
            return TakeFromSegment(p->segs[p->hint], bs, tag, longHeader, zero);
        }
        for (size_t i = n; i-- > 0;) {
            uint16_t idx = p->segs[i];
            if (g.segs[idx].largest >= bs) {
                p->hint = static_cast<uint16_t>(i);
                return TakeFromSegment(idx, bs, tag, longHeader, zero);
            }
        }
        // Freed small blocks go back to their segments when they hold a good
        // part of the pool, or when the pool cannot grow.
        if (!flushed && p->quickBytes >= bs && p->quickBytes >= p->held / 4) {
            flushed = true;
            FlushQuick(*p);
            continue;
        }
        if (GrowLastSegment(*p, bs) || AddSegment(pool, bs)) {
            continue;
        }
        p = PoolOf(pool);
        if (!flushed && p != nullptr && p->quickBytes != 0) {
            flushed = true;
            FlushQuick(*p);
            continue;
        }
        if (lowMemoryPath && LowMemory(&notified)) {
            continue;
        }
        return nullptr;
    }
}

// The pool's in-use flag must stay set during the loop, because SegmentRelease finds the pool
// through it and takes the segment out of segs; otherwise the loop would not end. Setting
// quickBytes to 0 skips the walk that unlinks quick blocks.
void DestroyPoolIndex(uint16_t idx) {
    MemPoolDesc& p = g.pools[idx];
    while (!g.pools[idx].segs.empty()) {
        uint16_t seg = g.pools[idx].segs.back();
        g.pools[idx].quickBytes = 0;   // the lists go with the pool
        SegmentRelease(seg, false);
    }
    (void)p;
    g.pools[idx] = MemPoolDesc{};
}

}  // namespace

// --- start-up and shut-down -----------------------------------------------------

ErrCode MemInit() {
    if (g.init) {
        return kErrOk;
    }
    // Set before the pools are created, because PoolCreate and Allocate call MemInit while it is
    // false.
    g.init = true;
    g.segs.assign(kSegTableStep, MemSegDesc{});
    g.pools.assign(kPoolTableStep, MemPoolDesc{});
    g.heldTotal = 0;
    // The order fixes the pool numbers: PoolCreate takes the first free index, and the results
    // must equal kPoolZero and kPoolGeneral.
    if (PoolCreate(0, 0, "pool 0") != kPoolZero || PoolCreate(kPoolShortHeaders | kPoolNoZeroFill, 0, "general") != kPoolGeneral) {
        MemTerm();
        return kErrMemFull;
    }
    g.reservePool = PoolCreate(0, 0, "reserve");
    g.reserveArmed = 1;
    g.reserveSpent = 0;
    if (g.reservePool == 0 || Allocate(g.reservePool, 4096, kTagReserve, false, false) == nullptr) {
        MemTerm();
        return kErrMemFull;
    }
    MemStackFloorInit();
    return kErrOk;
}

// Pools go first, as releasing their segments fills the spare reservations unmapped next. The
// limit and the global-memory table are carried over, since neither depends on pooled memory.
// Slots and the notification list are cleared: list nodes lived in the general pool.
void MemTerm() {
    if (!g.init) {
        return;
    }
    for (size_t i = 0; i < g.pools.size(); ++i) {
        if (g.pools[i].flags & 0x8000) {
            DestroyPoolIndex(static_cast<uint16_t>(i));
        }
    }
    for (uint8_t* r : g.spareReservations) {
        munmap(r, kSegReserve);
    }
    ScratchForgetAll();
    uint32_t limit = g.limit;
    auto globals = std::move(g.globals);
    g = MemState();
    g.limit = limit;
    g.globals = std::move(globals);
}

bool MemIsInitialised() { return g.init; }

// --- pools ------------------------------------------------------------------------

MemPoolWord PoolCreate(uint16_t flags, uint16_t unit, const char* label) {
    (void)label;
    if (!g.init && MemInit() != 0) {
        return 0;
    }
    // Takes the lowest free index, so the word of a destroyed pool can come up again for a new
    // one. No segment is added until the first allocation.
    size_t idx = 0;
    while (idx < g.pools.size() && (g.pools[idx].flags & 0x8000)) {
        ++idx;
    }
    if (idx == g.pools.size()) {
        if (g.pools.size() >= kPoolMaxPools) {
            return 0;
        }
        g.pools.resize(g.pools.size() + kPoolTableStep);
    }
    MemPoolDesc& p = g.pools[idx];
    p = MemPoolDesc{};
    p.flags = static_cast<uint16_t>(flags | 0x8000);
    uint32_t u = unit == 0 ? kPoolDefaultUnit : unit;
    // An even unit keeps segment sizes and block offsets even. The sum is done in 32 bits, so
    // 0xFFFF becomes 0x10000 and is then capped instead of wrapping to 0.
    u = (u + 1) & ~1u;
    if (u > kPoolMaxSegment) {
        u = kPoolMaxSegment;
    }
    p.unit = static_cast<uint16_t>(u);
    p.segs.reserve(8);
    return MemPoolWordOf(static_cast<uint16_t>(idx));
}

void PoolDestroy(MemPoolWord pool) {
    if (PoolOf(pool) == nullptr) {
        return;
    }
    DestroyPoolIndex(pool & 0x0FFF);
}

// The block gets the 2-byte header, which holds no size, so the caller must pass the same size to
// PoolFree.
void* PoolAlloc(MemPoolWord pool, uint32_t size, uint8_t tag) {
    return Allocate(pool, size, tag, false, true);
}

void PoolFree(void* block, uint32_t size) {
    if (block == nullptr || size > kPoolMaxBlock) {
        return;
    }
    const uint8_t* hdr = static_cast<const uint8_t*>(block) - 2;
    uint8_t slack = (hdr[0] >> 1) & 0x3F;
    // Slack above 8 marks a block on a quick list and bit 0 one on a free list. For a block in use
    // the true size is the rounded request plus slack: 100 bytes with slack 4 give 102 + 4 = 106.
    if (slack > 8 || (hdr[0] & 0x01)) {
        return;   // already free
    }
    FreeBlock(block, 2, static_cast<uint16_t>(BlockSizeFor(size, false) + slack));
}

void* PoolAllocSized(MemPoolWord pool, uint32_t size, uint8_t tag) {
    return Allocate(pool, size, tag, true, true);
}

void PoolFreeSized(void* block) {
    if (block == nullptr) {
        return;
    }
    const uint8_t* hdr = static_cast<const uint8_t*>(block) - 4;
    if (hdr[0] & 0x01) {
        return;
    }
    FreeBlock(block, 4, Rd(hdr, 2));
}

// A smaller or equal size returns the block as it is, so it must later be freed with oldSize. On
// failure the old block remains valid and stays with the caller. A moved block keeps its pool and
// tag.
void* PoolRealloc(void* block, uint32_t oldSize, uint32_t newSize) {
    if (block == nullptr || newSize <= oldSize) {
        return block;
    }
    void* n = PoolAlloc(PoolOfPointer(block), newSize, PoolBlockTag(block));
    if (n == nullptr) {
        return nullptr;
    }
    std::memcpy(n, block, oldSize);
    PoolFree(block, oldSize);
    return n;
}

// Rounding may already have left enough room, in which case the block stays where it is. If a
// larger one cannot be had, the old block is untouched.
void* PoolReallocSized(void* block, uint32_t size) {
    if (block == nullptr) {
        return nullptr;
    }
    uint16_t usable = PoolBlockSize(block);
    if (usable >= size) {
        return block;
    }
    void* n = PoolAllocSized(PoolOfPointer(block), size, PoolBlockTag(block));
    if (n == nullptr) {
        return nullptr;
    }
    std::memcpy(n, block, usable);
    PoolFreeSized(block);
    return n;
}

uint8_t PoolBlockTag(const void* block) {
    int idx = SegIndexOf(block);
    if (idx < 0) {
        return 0;
    }
    MemPoolDesc* p = PoolOf(g.segs[idx].pool);
    // The tag is the second header byte, so it lies 1 byte before the data with a short header and
    // 3 with a long one. The pool's flag decides which is read, so the block must have the header
    // kind its pool is flagged for.
    bool shortHeader = p != nullptr && (p->flags & kPoolShortHeaders);
    return static_cast<const uint8_t*>(block)[shortHeader ? -1 : -3];
}

// For blocks with a 4-byte header only: the word before the data is the full block size. The
// result is the rounded room, so a request for 13 bytes answers 14.
uint16_t PoolBlockSize(const void* block) {
    if (block == nullptr) {
        return 0;
    }
    uint16_t size = Rd(static_cast<const uint8_t*>(block) - 2, 0);
    return size >= 4 ? static_cast<uint16_t>(size - 4) : 0;
}

uint32_t PoolMaxBlock() { return kPoolMaxBlock; }

MemPoolWord PoolOfPointer(const void* block) {
    int idx = SegIndexOf(block);
    return idx < 0 ? 0 : Rd(g.segs[idx].base, 0);
}

// Quick blocks count as held but not as used. A pool word that is not in use gives zeros, and
// either output may be null.
void PoolUsage(MemPoolWord pool, uint32_t* held, uint32_t* used) {
    uint32_t h = 0;
    uint32_t u = 0;
    if (MemPoolDesc* p = PoolOf(pool)) {
        for (uint16_t idx : p->segs) {
            h += g.segs[idx].size;
            u += g.segs[idx].used;
        }
    }
    if (held) *held = h;
    if (used) *used = u;
}

void MemUsageTotal(uint32_t* held, uint32_t* used) {
    uint32_t h = 0;
    uint32_t u = 0;
    for (size_t i = 0; i < g.pools.size(); ++i) {
        if (g.pools[i].flags & 0x8000) {
            uint32_t ph = 0;
            uint32_t pu = 0;
            PoolUsage(MemPoolWordOf(static_cast<uint16_t>(i)), &ph, &pu);
            h += ph;
            u += pu;
        }
    }
    if (held) *held = h;
    if (used) *used = u;
}

FARADDR MemFarOf(const void* p) {
    int idx = SegIndexOf(p);
    if (idx < 0) {
        return 0;
    }
    return MakeFar(g.segs[idx].selector, SegOffsetOf(p));
}

// --- the general pool -------------------------------------------------------------

void* MemAlloc(uint32_t size) { return PoolAlloc(kPoolGeneral, size, kTagMemAlloc); }

// The slot keeps its old value when the allocation fails.
void* MemAllocToSlot(uint8_t tag, uint32_t size, int slot) {
    void* p = PoolAlloc(kPoolGeneral, size, tag);
    if (p != nullptr) {
        MemSlotSet(slot, p);
    }
    return p;
}

void MemFree(void* block, uint32_t size) { PoolFree(block, size); }

int MemFreeTrue(void* block, uint32_t size) {
    PoolFree(block, size);
    return 1;
}

int MemFreeIfSet(void* block, uint32_t size) {
    // Tests only the low 16 bits of the address. Offset 0 holds the segment header, so no block
    // has it, and null counts as not set.
    if (SegOffsetOf(block) == 0) {
        return 0;
    }
    PoolFree(block, size);
    return 1;
}

char* MemStrDupToSlot(int slot, const char* s) {
    if (s == nullptr) {
        return nullptr;
    }
    size_t n = std::strlen(s) + 1;
    if (n > kPoolMaxBlock) {
        return nullptr;
    }
    auto* p = static_cast<char*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(n), kTagString));
    if (p != nullptr) {
        std::memcpy(p, s, n);
    }
    // A failed allocation sets the slot to null, while a null or overlong string returns earlier
    // and leaves the slot alone.
    MemSlotSet(slot, p);
    return p;
}

// The size is worked out from the string's present length, so the string must not have been
// shortened or lengthened since it was allocated.
void MemStrFree(char* s) {
    if (s != nullptr) {
        PoolFree(s, static_cast<uint32_t>(std::strlen(s) + 1));
    }
}

uint8_t MemSlotTag(int slot) { return MemPtrTag(MemSlotGet(slot)); }

uint8_t MemPtrTag(const void* block) {
    return block == nullptr ? 0 : static_cast<const uint8_t*>(block)[-1];
}

// --- slots ------------------------------------------------------------------------

void* MemSlotGet(int slot) {
    return slot >= 0 && slot < kMemSlotCount ? g.slots[slot] : nullptr;
}

// The table lies inside g, which MemTerm clears in place, so this address stays the same across a
// restart.
void** MemSlotTableAddr() { return g.slots; }

uint16_t MemSlotSet(int slot, void* value) {
    if (slot >= 0 && slot < kMemSlotCount) {
        g.slots[slot] = value;
    }
    return SegOffsetOf(value);
}

void MemSlotSetNumbered(void* value, int n) {
    if (n >= 0 && n < kMemNumberedSlots) {
        g.slots[kMemSlotCount + n] = value;
    }
}

void* MemSlotGetNumbered(int n) {
    return n >= 0 && n < kMemNumberedSlots ? g.slots[kMemSlotCount + n] : nullptr;
}

void MemSlotsSave(MemSlotSave* save, int count) {
    if (count > kMemSlotCount) count = kMemSlotCount;
    if (count < 0) count = 0;
    save->count = count;
    for (int i = 0; i < count; ++i) {
        save->slot[i] = g.slots[i];
    }
}

// Puts back only the slots that were saved; the rest keep their present values.
void MemSlotsRestore(const MemSlotSave* save) {
    for (int i = 0; i < save->count; ++i) {
        g.slots[i] = save->slot[i];
    }
}

FARADDR MakeFarPtr(uint16_t segment, uint16_t offset) { return MakeFar(segment, offset); }

// --- global memory wrappers ------------------------------------------------------

void* GlobalAllocFlags(uint32_t bytes, uint16_t flags) {
    HGLOBAL h = GlobalAlloc(flags, bytes);
    if (h == 0) {
        return nullptr;
    }
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return nullptr;
    }
    // GlobalFreePtr gets only the locked pointer, so the handle is recorded here under that
    // pointer.
    g.globals[p] = h;
    return p;
}

void* GlobalAllocLocked(uint32_t bytes) { return GlobalAllocFlags(bytes, GMEM_MOVEABLE); }

// Answers 0 when freed and 1 for a pointer that GlobalAllocFlags did not record. The handle is
// copied before erase makes the iterator invalid.
int GlobalFreePtr(void* p) {
    auto it = g.globals.find(p);
    if (it == g.globals.end()) {
        return 1;
    }
    HGLOBAL h = it->second;
    g.globals.erase(it);
    GlobalUnlock(h);
    GlobalFree(h);
    return 0;
}

int GlobalFreeLocked(void* p) { return GlobalFreePtr(p); }

uint32_t MemFreeSpace() { return GetFreeSpace(0); }

// --- reserve and low memory ----------------------------------------------------------

void MemReserveArm(int flag) { g.reserveArmed = flag != 0 ? 1 : 0; }

int MemReserveSpent() { return g.reserveSpent; }

// Answers 1 when the reserve is in place, whether or not it had to be taken. The low-memory path
// is off for this request, so refilling the reserve cannot itself run the callbacks.
int MemReserveTake(uint32_t size) {
    if (!g.reserveSpent) {
        return 1;
    }
    if (g.reservePool == 0 || Allocate(g.reservePool, size, kTagReserve, false, false) == nullptr) {
        return 0;
    }
    g.reserveSpent = 0;
    return 1;
}

namespace {
// Notification node: +0 next, +8 previous (native), +16 callback, +24 u16 id.
constexpr uint32_t kNotifyNode = 26;
// The callback is copied out bytewise because pooled blocks are only 2-byte aligned.
MemNotifyProc NodeProc(void* node) {
    MemNotifyProc f;
    std::memcpy(&f, static_cast<uint8_t*>(node) + 16, sizeof f);
    return f;
}
}  // namespace

// The general pool is not zero-filled, so each field of the node is written, the links by
// MemListInsert. Answers -1 when there is no memory. The node keeps the low 16 bits of the id, and
// MemNotifyRemove compares those.
int32_t MemNotifyRegister(MemNotifyProc callback) {
    auto* node = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kNotifyNode, kTagNotifyNode));
    if (node == nullptr) {
        return -1;
    }
    std::memcpy(node + 16, &callback, sizeof callback);
    int32_t id = g.notifyNextId++;
    MemWr16(node + 24, static_cast<uint16_t>(id));
    MemListInsert(node, -1, &g.notifyHead, &g.notifyTail);
    return id;
}

ErrCode MemNotifyRemove(int32_t id) {
    for (void* n = g.notifyHead; n != nullptr; n = MemRdPtr(n)) {
        if (MemRd16(static_cast<uint8_t*>(n) + 24) == static_cast<uint16_t>(id)) {
            MemListUnlink(n, &g.notifyHead, &g.notifyTail);
            PoolFree(n, kNotifyNode);
            return kErrOk;
        }
    }
    return 1;   // not registered: nothing to do
}

void MemNotifyAll() {
    MemSlotSave save;
    // The callbacks may set slots, so the first four are saved for the code whose allocation is
    // under way.
    MemSlotsSave(&save, 4);
    void* n = g.notifyHead;
    while (n != nullptr) {
        // Read before the call, since a callback may remove its own node and free it.
        void* next = MemRdPtr(n);
        MemNotifyProc f = NodeProc(n);
        if (f != nullptr) {
            f(1);
        }
        n = next;
    }
    MemSlotsRestore(&save);
}

// --- lists ------------------------------------------------------------------------------

namespace {
inline void* Next(void* n) { return MemRdPtr(n); }
inline void* Prev(void* n) { return MemRdPtr(static_cast<uint8_t*>(n) + sizeof(void*)); }
inline void SetNext(void* n, void* v) { MemWrPtr(n, v); }
inline void SetPrev(void* n, void* v) { MemWrPtr(static_cast<uint8_t*>(n) + sizeof(void*), v); }
}  // namespace

// Position counts from 0 and names the node to insert before; -1 appends. In a list of three, 2
// inserts before the last node and 3 answers 0. An empty list accepts any position from -1 up.
int MemListInsert(void* node, int position, void** head, void** tailRecord) {
    if (node == nullptr || position < -1 || head == nullptr || tailRecord == nullptr) {
        return 0;
    }
    if (*head == nullptr) {
        SetNext(node, nullptr);
        SetPrev(node, nullptr);
        *head = node;
        *tailRecord = node;
        return 1;
    }
    if (position == -1) {
        void* tail = *tailRecord;
        SetNext(node, nullptr);
        SetPrev(node, tail);
        SetNext(tail, node);
        *tailRecord = node;
        return 1;
    }
    void* at = *head;
    for (int i = 0; i < position; ++i) {
        at = Next(at);
        if (at == nullptr) {
            return 0;
        }
    }
    // The new node always goes in front of an existing one here, so the tail does not change.
    void* before = Prev(at);
    SetNext(node, at);
    SetPrev(node, before);
    SetPrev(at, node);
    if (before != nullptr) {
        SetNext(before, node);
    } else {
        *head = node;
    }
    return 1;
}

// The node must belong to this list, because its own links decide whether head and tail move. They
// are cleared afterwards.
int MemListUnlink(void* node, void** head, void** tailRecord) {
    if (node == nullptr || head == nullptr || tailRecord == nullptr) {
        return 0;
    }
    void* next = Next(node);
    void* prev = Prev(node);
    if (prev != nullptr) {
        SetNext(prev, next);
    } else {
        *head = next;
    }
    if (next != nullptr) {
        SetPrev(next, prev);
    } else {
        *tailRecord = prev;
    }
    SetNext(node, nullptr);
    SetPrev(node, nullptr);
    return 1;
}

// --- other -------------------------------------------------------------------------------

void* HugeMemMove(void* dest, const void* source, uint32_t count) {
    if (count != 0 && dest != nullptr && source != nullptr) {
        std::memmove(dest, source, count);
    }
    return dest;
}

// Copies in pieces that end where either address reaches the end of its 64 KB. From offset 0 to
// offset 0xFFF0, 0x20 bytes go as two pieces of 0x10; after the first, the destination selector
// advances by kHugeSelectorIncrement and its offset returns to 0. If an address does not resolve,
// the remainder is left uncopied and dest is still returned.
FARADDR HugeMemMoveFar(FARADDR dest, FARADDR source, uint32_t count) {
    FARADDR d = dest;
    FARADDR s = source;
    while (count != 0) {
        uint32_t piece = count;
        piece = std::min<uint32_t>(piece, 0x10000u - FarOffset(d));
        piece = std::min<uint32_t>(piece, 0x10000u - FarOffset(s));
        piece = std::min<uint32_t>(piece, 0xFFFFu);
        auto* to = static_cast<uint8_t*>(FarPtr(d));
        auto* from = static_cast<const uint8_t*>(FarPtr(s));
        if (to == nullptr || from == nullptr) {
            break;   // an address outside any block: stop rather than guess
        }
        std::memmove(to, from, piece);
        count -= piece;
        uint32_t dOff = FarOffset(d) + piece;
        uint32_t sOff = FarOffset(s) + piece;
        d = MakeFar(static_cast<WORD>(FarSelector(d) + (dOff >> 16) * kHugeSelectorIncrement), static_cast<WORD>(dOff));
        s = MakeFar(static_cast<WORD>(FarSelector(s) + (sOff >> 16) * kHugeSelectorIncrement), static_cast<WORD>(sOff));
    }
    return dest;
}

// Measures the stack of the calling thread. If the query fails, the floor keeps its value, and
// while that is 0 StackBelowFloor1800 tries again.
void MemStackFloorInit() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return;
    }
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr) {
        // Keep a margin above the guard area for what runs after the check.
        g.stackFloor = reinterpret_cast<uintptr_t>(low) + 64 * 1024;
    }
    pthread_attr_destroy(&attr);
}

int StackBelowFloor1800() {
    if (g.stackFloor == 0) {
        MemStackFloorInit();
    }
    // The address of a local stands for the stack pointer. As the stack grows downwards, 1 means
    // that fewer than 1800 bytes are left above the floor; with no floor known the answer is 0.
    volatile char here = 0;
    auto sp = reinterpret_cast<uintptr_t>(&here);
    return sp < g.stackFloor + 1800 ? 1 : 0;
}

// 0 means no limit. It is checked only when a segment is added or grown, so a limit below what is
// already held releases nothing.
void MemTestSetLimit(uint32_t bytes) { g.limit = bytes; }
