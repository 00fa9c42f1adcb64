/*
 * Keeps equal-sized elements in a doubly linked chain of fixed-size blocks, so adding at the back
 * or removing at either end moves no other element. The header holds both ends of the chain, the
 * counts and the pool; an iterator, initialised on the list first, holds a block and an offset in
 * it. Lists in the general pool free a block that empties unless it is the only one, while scratch
 * lists leave memory to their pool. An optional table of block addresses speeds up seeking until
 * the chain changes shape.
 */
#include "core/memory/blklist.h"

#include <cstring>

#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/memory/scratch.h"

namespace {

// Header fields.
constexpr uint32_t kHFirst = 0;
constexpr uint32_t kHLast = 4;
constexpr uint32_t kHElem = 8;
constexpr uint32_t kHBlockSize = 10;
constexpr uint32_t kHPool = 12;
constexpr uint32_t kHCount = 14;
constexpr uint32_t kHTable = 16;
// Also the number of four-byte entries in the table, which is freed by this count; so the table
// must be dropped before the count changes.
constexpr uint32_t kHBlocks = 20;
constexpr uint32_t kHeaderBytes = 22;
// Block fields.
constexpr uint32_t kBPrev = 0;
constexpr uint32_t kBNext = 4;
// Elements lie from the start offset up to, but not including, the end offset, both counted from
// the block's first byte; equal values mean an empty block.
constexpr uint32_t kBStart = 8;
constexpr uint32_t kBEnd = 10;
// Highest offset at which one more element fits. Four 10-byte elements make a block of 54 and a
// limit of 44: an end of 44 takes the fourth element, an end of 54 calls for a new block.
constexpr uint32_t kBLimit = 12;

inline uint8_t* H(const BlkList* l) { return reinterpret_cast<uint8_t*>(const_cast<BlkList*>(l)); }
inline uint8_t* Near(FARADDR f) { return static_cast<uint8_t*>(MemNearOf(f)); }
inline FARADDR Far(const void* p) { return p == nullptr ? 0 : MemFarOf(p); }
inline uint16_t R16(const uint8_t* b, uint32_t off) { return MemRd16(b + off); }
inline void W16(uint8_t* b, uint32_t off, uint16_t v) { MemWr16(b + off, v); }
inline uint8_t* RPtr(const uint8_t* b, uint32_t off) { return Near(MemRd32(b + off)); }
inline void WPtr(uint8_t* b, uint32_t off, const void* p) { MemWr32(b + off, Far(p)); }

// A pool number that is neither the general one nor a scratch pool gets null, the same answer as a
// failed allocation.
void* AllocIn(uint16_t pool, uint32_t size, uint8_t tag) {
    if (pool == kBlkListGeneralPool) {
        return PoolAlloc(kPoolGeneral, size, tag);
    }
    if (pool < kScratchPoolCount) {
        return ScratchAlloc(size, -1, pool);
    }
    return nullptr;
}

// Does nothing for a scratch pool: a block taken out of such a list is unlinked, but its memory is
// not given back here.
void FreeIn(uint16_t pool, void* p, uint32_t size) {
    if (pool == kBlkListGeneralPool) {
        PoolFree(p, size);
    }
}

// The new block is empty and not yet linked; the caller sets the links and the block count, so a
// failure here leaves the chain untouched.
uint8_t* NewBlock(uint8_t* h) {
    uint16_t blockSize = R16(h, kHBlockSize);
    auto* b = static_cast<uint8_t*>(AllocIn(R16(h, kHPool), blockSize, kTagBlkListBlock));
    if (b == nullptr) {
        return nullptr;
    }
    MemWr32(b + kBPrev, 0);
    MemWr32(b + kBNext, 0);
    W16(b, kBStart, kBlkBlockHeader);
    W16(b, kBEnd, kBlkBlockHeader);
    W16(b, kBLimit, static_cast<uint16_t>(blockSize - R16(h, kHElem)));
    return b;
}

void FreeBlock(uint8_t* h, uint8_t* b) { FreeIn(R16(h, kHPool), b, R16(h, kHBlockSize)); }

// The block table answers for a chain whose blocks, but the last, are full
// from offset 14; any other change to the chain drops it.
void DropIndex(uint8_t* h) {
    uint8_t* table = RPtr(h, kHTable);
    if (table != nullptr) {
        PoolFree(table, static_cast<uint32_t>(R16(h, kHBlocks)) * 4);
        MemWr32(h + kHTable, 0);
    }
}

inline uint8_t* ListOf(const BlkListIter* it) { return Near(it->list); }

void IterSet(BlkListIter* it, uint8_t* block, uint16_t offset) {
    it->block = Far(block);
    it->offset = offset;
    MemSlotSet(it->slot, ListOf(it));
}

// An empty list: its first block back to empty, the iterator parked just
// before the first element. Answers no element.
void* ParkEmpty(BlkListIter* it, uint8_t* first) {
    W16(first, kBStart, kBlkBlockHeader);
    W16(first, kBEnd, kBlkBlockHeader);
    // With elements larger than 14 bytes this wraps in 16 bits: 14 - 20 gives 65530. The next step
    // adds 20 and wraps back to 14.
    IterSet(it, first, static_cast<uint16_t>(kBlkBlockHeader - it->elementSize));
    return nullptr;
}

// In a scratch list an emptied last block stays in the chain: step back over
// empty blocks to the one holding the last element.
uint8_t* HoldingLast(uint8_t* last) {
    while (R16(last, kBEnd) == R16(last, kBStart) && RPtr(last, kBPrev) != nullptr) {
        last = RPtr(last, kBPrev);
    }
    return last;
}

}  // namespace

BlkList* BlkListCreate(uint16_t elementSize, uint16_t perBlock, int slot, uint16_t pool) {
    // Worked out in 32 bits so that the check below sees the true size: 300 elements of 300 bytes
    // need 90014, which 16 bits would turn into 24478.
    uint32_t blockSize = static_cast<uint32_t>(elementSize) * perBlock + kBlkBlockHeader;
    if (elementSize == 0 || perBlock == 0 || blockSize > kPoolMaxBlock || pool > kBlkListGeneralPool) {
        return nullptr;
    }
    auto* h = static_cast<uint8_t*>(AllocIn(pool, kHeaderBytes, kTagBlkListHeader));
    if (h == nullptr) {
        return nullptr;
    }
    W16(h, kHElem, elementSize);
    W16(h, kHBlockSize, static_cast<uint16_t>(blockSize));
    W16(h, kHPool, pool);
    W16(h, kHCount, 0);
    MemWr32(h + kHTable, 0);
    // Even an empty list has one block, and removal never frees the only one, so the other calls
    // use the first and last links without a null test.
    W16(h, kHBlocks, 1);
    uint8_t* b = NewBlock(h);
    if (b == nullptr) {
        // Only the header was allocated by now. FreeIn would leave it in a scratch pool, so that
        // case releases its bytes directly.
        if (pool == kBlkListGeneralPool) {
            PoolFree(h, kHeaderBytes);
        } else {
            ScratchRelease(kHeaderBytes, pool);
        }
        return nullptr;
    }
    WPtr(h, kHFirst, b);
    WPtr(h, kHLast, b);
    MemSlotSet(slot, h);
    return reinterpret_cast<BlkList*>(h);
}

void BlkListDestroy(BlkList* list, int slot) {
    (void)slot;
    if (list == nullptr) {
        return;
    }
    uint8_t* h = H(list);
    // The table comes from the general pool whatever pool the list uses, so it has to go before
    // the early return for scratch lists.
    DropIndex(h);
    if (R16(h, kHPool) != kBlkListGeneralPool) {
        return;
    }
    uint8_t* b = RPtr(h, kHFirst);
    while (b != nullptr) {
        uint8_t* next = RPtr(b, kBNext);
        FreeBlock(h, b);
        b = next;
    }
    PoolFree(h, kHeaderBytes);
}

uint16_t BlkListCount(int slot, const BlkList* list) {
    (void)slot;
    return list == nullptr ? 0 : R16(H(list), kHCount);
}

uint16_t BlkListElementSize(const BlkList* list, int slot) {
    (void)slot;
    return list == nullptr ? 0 : R16(H(list), kHElem);
}

uint16_t BlkListBlockSize(const BlkList* list, int slot) {
    (void)slot;
    return list == nullptr ? 0 : R16(H(list), kHBlockSize);
}

uint16_t BlkListBlockCount(const BlkList* list) { return list == nullptr ? 0 : R16(H(list), kHBlocks); }

// Stands the iterator one element before the first, so that a loop of next steps begins with
// element 0. Answers the element size, or 0 for a null list, whose iterator gets no list and no
// block.
uint16_t BlkListIterInit(int slot, BlkListIter* it, BlkList* list) {
    if (list == nullptr) {
        *it = BlkListIter{0, 0, 0, 0, static_cast<uint16_t>(slot), static_cast<uint16_t>(slot)};
        return 0;
    }
    uint8_t* h = H(list);
    it->list = Far(h);
    it->elementSize = R16(h, kHElem);
    it->slot = static_cast<uint16_t>(slot);
    it->slotAddress = static_cast<uint16_t>(slot);
    uint8_t* first = RPtr(h, kHFirst);
    it->block = Far(first);
    it->offset = static_cast<uint16_t>(R16(first, kBStart) - it->elementSize);
    MemSlotSet(slot, h);
    return it->elementSize;
}

void BlkListIterFirst(BlkListIter* it) {
    if (ListOf(it) == nullptr) {
        return;
    }
    uint8_t* first = RPtr(ListOf(it), kHFirst);
    IterSet(it, first, static_cast<uint16_t>(R16(first, kBStart) - it->elementSize));
}

void BlkListIterLast(BlkListIter* it) {
    if (ListOf(it) == nullptr) {
        return;
    }
    uint8_t* last = RPtr(ListOf(it), kHLast);
    IterSet(it, last, R16(last, kBEnd));
}

void* BlkListIterNext(BlkListIter* it) {
    uint8_t* b = Near(it->block);
    if (b == nullptr) {
        return nullptr;
    }
    uint32_t next = static_cast<uint16_t>(it->offset + it->elementSize);
    // An empty block fails this test at any offset, since its start equals its end, so blocks
    // emptied in a scratch list are passed over.
    while (next >= R16(b, kBEnd) || next < R16(b, kBStart)) {
        uint8_t* nb = RPtr(b, kBNext);
        if (nb == nullptr) {
            // Park at the end of the last block: further calls keep answering null, and a step
            // back finds the last element.
            IterSet(it, b, R16(b, kBEnd));
            return nullptr;
        }
        b = nb;
        next = R16(b, kBStart);
    }
    IterSet(it, b, static_cast<uint16_t>(next));
    return b + next;
}

void* BlkListIterPrev(BlkListIter* it) {
    uint8_t* b = Near(it->block);
    if (b == nullptr) {
        return nullptr;
    }
    // Signed and wider than the offset, so a step back from a low offset goes negative instead of
    // wrapping: 4 - 10 is -6, below any start.
    int32_t prev = static_cast<int32_t>(it->offset) - it->elementSize;
    if (it->offset > R16(b, kBEnd)) {
        prev = -1;   // standing before the first element
    }
    while (prev < R16(b, kBStart)) {
        uint8_t* pb = RPtr(b, kBPrev);
        if (pb == nullptr) {
            IterSet(it, b, static_cast<uint16_t>(R16(b, kBStart) - it->elementSize));
            return nullptr;
        }
        b = pb;
        prev = static_cast<int32_t>(R16(b, kBEnd)) - it->elementSize;
    }
    IterSet(it, b, static_cast<uint16_t>(prev));
    return b + prev;
}

// Answers null in both parked positions, before the first element and after the last, and does not
// move the iterator.
void* BlkListIterCurrent(const BlkListIter* it) {
    uint8_t* b = Near(it->block);
    if (b == nullptr || it->offset < R16(b, kBStart) || it->offset >= R16(b, kBEnd)) {
        return nullptr;
    }
    return b + it->offset;
}

// Stands the iterator on element n, counted from 0; a number at or past the count parks it after
// the last element.
void BlkListIterSeek(BlkListIter* it, uint16_t n) {
    uint8_t* h = ListOf(it);
    if (h == nullptr) {
        return;
    }
    if (n >= R16(h, kHCount)) {
        BlkListIterLast(it);
        return;
    }
    uint16_t elem = it->elementSize;
    uint8_t* table = RPtr(h, kHTable);
    // The place is computed, which relies on every block but the last being full. With four
    // 10-byte elements a block, n = 9 gives entry 9 / 4 = 2 and offset 14 + 1 * 10 = 24.
    if (table != nullptr) {
        uint16_t perBlock = static_cast<uint16_t>((R16(h, kHBlockSize) - kBlkBlockHeader) / elem);
        uint16_t idx = static_cast<uint16_t>(n / perBlock);
        if (idx < R16(h, kHBlocks)) {
            IterSet(it, Near(MemRd32(table + 4u * idx)),
                    static_cast<uint16_t>(kBlkBlockHeader + (n % perBlock) * elem));
            return;
        }
    }
    // Without the table, count off what each block really holds. If the front block is down to 3
    // elements and the next holds 4, n = 5 becomes 2 there, at offset 14 + 2 * 10 = 34.
    for (uint8_t* b = RPtr(h, kHFirst); b != nullptr; b = RPtr(b, kBNext)) {
        uint16_t start = R16(b, kBStart);
        uint16_t k = static_cast<uint16_t>((R16(b, kBEnd) - start) / elem);
        if (n < k) {
            IterSet(it, b, static_cast<uint16_t>(start + n * elem));
            return;
        }
        n = static_cast<uint16_t>(n - k);
    }
    BlkListIterLast(it);
}

void* BlkListFirstElement(BlkList* list, int slot) {
    MemSlotSet(slot, list);
    if (list == nullptr) {
        return nullptr;
    }
    uint8_t* h = H(list);
    if (R16(h, kHCount) == 0) {
        return nullptr;
    }
    // In a scratch list the first block can be empty while a later one holds elements.
    for (uint8_t* b = RPtr(h, kHFirst); b != nullptr; b = RPtr(b, kBNext)) {
        if (R16(b, kBStart) < R16(b, kBEnd)) {
            return b + R16(b, kBStart);
        }
    }
    return nullptr;
}

// Adds at the end of the list wherever the iterator stood, and leaves the iterator on the new
// element. Its bytes are not set; the caller fills them through the returned pointer.
void* BlkListAppend(BlkListIter* it) {
    uint8_t* h = ListOf(it);
    if (h == nullptr) {
        return nullptr;
    }
    uint16_t count = R16(h, kHCount);
    if (count == 0xFFFF) {
        return nullptr;   // the count would wrap
    }
    uint8_t* last = RPtr(h, kHLast);
    if (R16(last, kBEnd) > R16(last, kBLimit)) {
        uint8_t* b = NewBlock(h);
        if (b == nullptr) {
            return nullptr;   // the list, its count included, stays as it was
        }
        DropIndex(h);
        WPtr(b, kBPrev, last);
        WPtr(last, kBNext, b);
        WPtr(h, kHLast, b);
        W16(h, kHBlocks, static_cast<uint16_t>(R16(h, kHBlocks) + 1));
        last = b;
    }
    W16(h, kHCount, static_cast<uint16_t>(count + 1));
    uint16_t off = R16(last, kBEnd);
    W16(last, kBEnd, static_cast<uint16_t>(off + it->elementSize));
    IterSet(it, last, off);
    return last + off;
}

// Takes off the list's last element wherever the iterator stood, then moves to the one that is
// last now and returns that, or null when none is left. Read the element first if it is still
// needed. Other iterators are not adjusted.
void* BlkListRemoveLast(BlkListIter* it) {
    uint8_t* h = ListOf(it);
    if (h == nullptr) {
        return nullptr;
    }
    uint8_t* first = RPtr(h, kHFirst);
    uint16_t count = R16(h, kHCount);
    if (count == 0) {
        return ParkEmpty(it, first);
    }
    W16(h, kHCount, static_cast<uint16_t>(count - 1));
    uint8_t* last = HoldingLast(RPtr(h, kHLast));
    if (last != RPtr(h, kHLast)) {
        DropIndex(h);   // a block before the chain's last one stops being full
    }
    W16(last, kBEnd, static_cast<uint16_t>(R16(last, kBEnd) - it->elementSize));
    // The first block is kept even when empty, and a scratch list keeps the emptied block linked
    // for later appends.
    if (R16(last, kBEnd) == R16(last, kBStart) && last != first && R16(h, kHPool) == kBlkListGeneralPool) {
        uint8_t* prev = RPtr(last, kBPrev);
        DropIndex(h);
        MemWr32(prev + kBNext, 0);
        WPtr(h, kHLast, prev);
        W16(h, kHBlocks, static_cast<uint16_t>(R16(h, kHBlocks) - 1));
        FreeBlock(h, last);
        last = prev;
    }
    if (count - 1 == 0) {
        return ParkEmpty(it, first);
    }
    // In a scratch list the block just shortened may now be empty, so the new last element can lie
    // in an earlier one.
    last = HoldingLast(last);
    uint16_t off = static_cast<uint16_t>(R16(last, kBEnd) - it->elementSize);
    IterSet(it, last, off);
    return last + off;
}

// Removes the first element by raising the front block's start. The pointer returned is the
// address at the new front, not the removed element; null means that the list is empty.
void* BlkListPopFront(BlkListIter* it) {
    uint8_t* h = ListOf(it);
    if (h == nullptr) {
        return nullptr;
    }
    uint8_t* first = RPtr(h, kHFirst);
    uint16_t count = R16(h, kHCount);
    if (count == 0) {
        return ParkEmpty(it, first);
    }
    // Even when the front block stays, its start moves, say from 14 to 24, and a place computed
    // through the table would be one element off.
    DropIndex(h);
    W16(h, kHCount, static_cast<uint16_t>(count - 1));
    // A scratch list can have emptied blocks ahead of the one that took the latest appends. They
    // go first, so that the start raised below belongs to a block with an element in it.
    while (R16(first, kBStart) == R16(first, kBEnd) && RPtr(first, kBNext) != nullptr) {
        uint8_t* next = RPtr(first, kBNext);   // an empty front block left behind
        MemWr32(next + kBPrev, 0);
        WPtr(h, kHFirst, next);
        W16(h, kHBlocks, static_cast<uint16_t>(R16(h, kHBlocks) - 1));
        FreeBlock(h, first);
        first = next;
    }
    W16(first, kBStart, static_cast<uint16_t>(R16(first, kBStart) + it->elementSize));
    if (R16(first, kBStart) == R16(first, kBEnd)) {
        uint8_t* next = RPtr(first, kBNext);
        // The only block is set back to offset 14, so its whole length can be used again.
        if (next == nullptr) {
            W16(first, kBStart, kBlkBlockHeader);
            W16(first, kBEnd, kBlkBlockHeader);
        } else {
            MemWr32(next + kBPrev, 0);
            WPtr(h, kHFirst, next);
            if (RPtr(h, kHLast) == first) {
                WPtr(h, kHLast, next);
            }
            W16(h, kHBlocks, static_cast<uint16_t>(R16(h, kHBlocks) - 1));
            FreeBlock(h, first);
            first = next;
        }
    }
    if (count - 1 == 0) {
        IterSet(it, first, static_cast<uint16_t>(R16(first, kBStart) - it->elementSize));
        return nullptr;
    }
    IterSet(it, first, R16(first, kBStart));
    return first + R16(first, kBStart);
}

// Best called once the list is filled: appends that fit in the last block keep the table, while a
// new block or a removal from the front drops it.
ErrCode BlkListBuildIndex(BlkList* list, int slot) {
    MemSlotSet(slot, list);
    if (list == nullptr) {
        return kErrOk;
    }
    uint8_t* h = H(list);
    // The old table goes first, so after a failed allocation the list has none and seeks walk the
    // chain.
    DropIndex(h);
    uint16_t blocks = R16(h, kHBlocks);
    auto* table = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(blocks) * 4, kTagBlkListBlock));
    if (table == nullptr) {
        return kErrMemFull;
    }
    uint16_t i = 0;
    for (uint8_t* b = RPtr(h, kHFirst); b != nullptr && i < blocks; b = RPtr(b, kBNext), ++i) {
        MemWr32(table + 4u * i, Far(b));
    }
    WPtr(h, kHTable, table);
    return kErrOk;
}

void BlkListFreeIndex(BlkList* list, int slot) {
    MemSlotSet(slot, list);
    if (list != nullptr) {
        DropIndex(H(list));
    }
}

// Copies by walking the source and appending, so the new blocks are filled from offset 14 even
// where the source had gaps, and the source's table is not carried over. Null means a null source
// or a failed allocation; a partly built copy is destroyed.
BlkList* BlkListCopy(BlkList* source, uint16_t pool, int slot, int sourceSlot) {
    if (source == nullptr) {
        return nullptr;
    }
    uint8_t* sh = H(source);
    uint16_t elem = R16(sh, kHElem);
    uint16_t perBlock = static_cast<uint16_t>((R16(sh, kHBlockSize) - kBlkBlockHeader) / elem);
    BlkList* copy = BlkListCreate(elem, perBlock, slot, pool);
    if (copy == nullptr) {
        return nullptr;
    }
    BlkListIter from;
    BlkListIter to;
    BlkListIterInit(sourceSlot, &from, source);
    BlkListIterInit(slot, &to, copy);
    BlkListIterFirst(&from);
    while (void* e = BlkListIterNext(&from)) {
        void* d = BlkListAppend(&to);
        if (d == nullptr) {
            BlkListDestroy(copy, slot);
            return nullptr;
        }
        // A plain byte copy: a pointer stored inside an element leads to the same data from both
        // lists.
        std::memcpy(d, e, elem);
    }
    return copy;
}

// --- forms for add-ins ---------------------------------------------------------------

namespace {
// Runs f on a local iterator and writes it back, so the record keeps the new position. Copying
// bytes asks no alignment of the record, which must be as long as the iterator.
template <typename F>
auto WithRecord(uint8_t* record, F f) {
    BlkListIter it;
    std::memcpy(&it, record, sizeof it);
    auto r = f(&it);
    std::memcpy(record, &it, sizeof it);
    return r;
}
}  // namespace

// Only writes the record, so its old content does not matter. The other record calls read it, so
// this one has to come first.
uint16_t BlkListIterInitCopy(int slot, uint8_t* record, BlkList* list) {
    BlkListIter it{};
    uint16_t r = BlkListIterInit(slot, &it, list);
    std::memcpy(record, &it, sizeof it);
    return r;
}
// The lambda returns 0 because WithRecord stores the result of f in a variable, which a void call
// could not fill.
void BlkListIterFirstCopy(uint8_t* record) {
    WithRecord(record, [](BlkListIter* it) { BlkListIterFirst(it); return 0; });
}
void BlkListIterLastCopy(uint8_t* record) {
    WithRecord(record, [](BlkListIter* it) { BlkListIterLast(it); return 0; });
}
void BlkListIterSeekCopy(uint8_t* record, uint16_t n) {
    WithRecord(record, [n](BlkListIter* it) { BlkListIterSeek(it, n); return 0; });
}
void* BlkListIterNextCopy(uint8_t* record) { return WithRecord(record, BlkListIterNext); }
void* BlkListIterCurrentCopy(uint8_t* record) {
    return WithRecord(record, [](BlkListIter* it) { return BlkListIterCurrent(it); });
}
void* BlkListIterPrevCopy(uint8_t* record) { return WithRecord(record, BlkListIterPrev); }
void* BlkListPopFrontCopy(uint8_t* record) { return WithRecord(record, BlkListPopFront); }
void* BlkListRemoveLastCopy(uint8_t* record) { return WithRecord(record, BlkListRemoveLast); }
void* BlkListAppendCopy(uint8_t* record) { return WithRecord(record, BlkListAppend); }
