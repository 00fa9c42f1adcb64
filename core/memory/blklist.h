// Block lists: growable arrays of fixed-size elements kept in a chain of equal
// blocks, so a list can outgrow one segment and grow without moving its
// elements. A list lives in the general pool or in a scratch pool (then it
// goes away with that pool).
//
// Header (22 bytes, owner tag 9) and blocks (14-byte header, owner tag 10)
// are kept as bytes with far links, so add-ins can hold them too:
//   header: +0 first block, +4 last block (far), +8 element size,
//           +10 block size (elements per block x element size + 14),
//           +12 pool (scratch index 0..15, 16 = general pool), +14 count,
//           +16 block table (far, 0 when none), +20 number of blocks.
//   block:  +0 previous, +4 next (far), +8 offset of the first element in
//           use (14 when nothing was removed from the front), +10 end offset
//           of the elements in use, +12 limit (block size - element size).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

struct BlkList;   // the header in pooled memory

constexpr uint16_t kBlkListGeneralPool = 16;
constexpr uint8_t kTagBlkListHeader = 9;
constexpr uint8_t kTagBlkListBlock = 10;
constexpr uint16_t kBlkBlockHeader = 14;

// Kept by the caller. Far addresses, so that the record has the 16-byte layout
// add-ins use.
struct BlkListIter {
    FARADDR list;
    FARADDR block;
    uint16_t elementSize;
    uint16_t offset;       // of the current element in the current block
    uint16_t slot;         // MemSlotTable slot the iterator uses
    uint16_t slotAddress;  // kept for the record's layout
};
static_assert(sizeof(BlkListIter) == 16);

// slot: MemSlotTable slot that receives the header (-1: none).
BlkList* BlkListCreate(uint16_t elementSize, uint16_t perBlock, int slot, uint16_t pool);
void BlkListDestroy(BlkList* list, int slot);
uint16_t BlkListCount(int slot, const BlkList* list);
uint16_t BlkListElementSize(const BlkList* list, int slot);
uint16_t BlkListBlockSize(const BlkList* list, int slot);
uint16_t BlkListBlockCount(const BlkList* list);

uint16_t BlkListIterInit(int slot, BlkListIter* it, BlkList* list);
void BlkListIterFirst(BlkListIter* it);
void BlkListIterLast(BlkListIter* it);
void* BlkListIterNext(BlkListIter* it);
void* BlkListIterPrev(BlkListIter* it);
void* BlkListIterCurrent(const BlkListIter* it);
void BlkListIterSeek(BlkListIter* it, uint16_t n);
void* BlkListFirstElement(BlkList* list, int slot);

// nullptr when a new block cannot be had; the count is then unchanged.
void* BlkListAppend(BlkListIter* it);
void* BlkListRemoveLast(BlkListIter* it);
void* BlkListPopFront(BlkListIter* it);

ErrCode BlkListBuildIndex(BlkList* list, int slot);   // 0 or kErrMemFull
void BlkListFreeIndex(BlkList* list, int slot);
BlkList* BlkListCopy(BlkList* source, uint16_t pool, int slot, int sourceSlot);

// Forms for add-ins: the iterator is the first 16 bytes of a 20-byte record
// of the caller, copied in before and out after the operation.
uint16_t BlkListIterInitCopy(int slot, uint8_t* record, BlkList* list);
void BlkListIterFirstCopy(uint8_t* record);
void BlkListIterLastCopy(uint8_t* record);
void BlkListIterSeekCopy(uint8_t* record, uint16_t n);
void* BlkListIterNextCopy(uint8_t* record);
void* BlkListIterCurrentCopy(uint8_t* record);
void* BlkListIterPrevCopy(uint8_t* record);
void* BlkListPopFrontCopy(uint8_t* record);
void* BlkListRemoveLastCopy(uint8_t* record);
void* BlkListAppendCopy(uint8_t* record);
