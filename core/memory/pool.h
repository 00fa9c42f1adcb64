// Pooled memory: every dynamic block of the program comes from a pool.
//
// A pool owns a list of segments of at most 65,280 bytes and hands out blocks
// of up to 65,270 bytes from them. Each segment has a selector, so any byte of
// a pooled block also has a far address (MemFarOf; FarPtr of the kernel turns
// it back). Segments never move: a block keeps its address until it is freed.
//
// Block layout (sizes are even, at least 10 bytes, header included):
//   short header (2 bytes): byte 0 flags (bit 0 free, bits 1-6 slack, bit 7
//     previous block free), byte 1 owner tag; the caller frees with the size
//     it requested.
//   long header (4 bytes): the same two bytes, then the u16 block size.
// So the byte in front of a block's data is always its owner tag.
//
// Alignment: block data is only 2-byte aligned. Keep records in pooled memory
// as bytes at explicit offsets (see MemRd16 and friends in farmem.h) or in
// packed structures; never place a native structure with wider members there.
//
// Allocation failure answers null; callers turn it into kErrMemFull (9218).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/kernel/memory.h"

// Pool selector: bits 0-11 the pool index, bits 12-15 the ones' complement of
// the index's low four bits (pool 0 is 0xF000, pool 1 0xE001). Only the low 12
// bits are used.
using MemPoolWord = uint16_t;

constexpr MemPoolWord MemPoolWordOf(uint16_t index) {
    return static_cast<MemPoolWord>((index & 0x0FFF) | ((~index & 0x000F) << 12));
}

constexpr MemPoolWord kPoolZero = 0xF000;     // pool 0, flags 0 (long headers, zero fill)
constexpr MemPoolWord kPoolGeneral = 0xE001;  // pool 1, the general pool of MemAlloc

// Pool flags given to PoolCreate.
constexpr uint16_t kPoolShortHeaders = 0x0001;
constexpr uint16_t kPoolNoZeroFill = 0x0002;

constexpr uint32_t kPoolMaxBlock = 65270;       // largest request
constexpr uint32_t kPoolMaxSegment = 65280;     // largest segment
constexpr uint16_t kPoolDefaultUnit = 4080;     // growth unit when 0 is given
constexpr uint16_t kPoolMaxPools = 4096;

// Owner tags used by the core.
constexpr uint8_t kTagString = 20;
constexpr uint8_t kTagScratchChunk = 48;
constexpr uint8_t kTagNotifyNode = 50;
constexpr uint8_t kTagRecordBuffer = 53;
constexpr uint8_t kTagMemAlloc = 61;
constexpr uint8_t kTagReserve = 62;

// Start-up: the two tables, pool 0, the general pool and the reserve.
// Answers 0, or kErrMemFull. Shut-down frees every pool and both tables.
ErrCode MemInit();
void MemTerm();
bool MemIsInitialised();

// Pools.
MemPoolWord PoolCreate(uint16_t flags, uint16_t unit, const char* label);
void PoolDestroy(MemPoolWord pool);
void* PoolAlloc(MemPoolWord pool, uint32_t size, uint8_t tag);   // short header
void PoolFree(void* block, uint32_t size);
void* PoolAllocSized(MemPoolWord pool, uint32_t size, uint8_t tag);  // long header
void PoolFreeSized(void* block);
void* PoolRealloc(void* block, uint32_t oldSize, uint32_t newSize);
void* PoolReallocSized(void* block, uint32_t size);
uint8_t PoolBlockTag(const void* block);
uint16_t PoolBlockSize(const void* block);   // usable size of a long-header block
uint32_t PoolMaxBlock();
MemPoolWord PoolOfPointer(const void* block);
void PoolUsage(MemPoolWord pool, uint32_t* held, uint32_t* used);
void MemUsageTotal(uint32_t* held, uint32_t* used);

// Far address of a byte inside a pooled block (0 for a null pointer). Only
// pointers into pool segments may be given.
FARADDR MemFarOf(const void* p);
// Native pointer of a far address (nullptr for null or unknown selectors).
inline void* MemNearOf(FARADDR far) { return far == 0 ? nullptr : FarPtr(far); }

// The general pool.
void* MemAlloc(uint32_t size);
void* MemAllocToSlot(uint8_t tag, uint32_t size, int slot);
void MemFree(void* block, uint32_t size);
int MemFreeTrue(void* block, uint32_t size);      // returns 1
int MemFreeIfSet(void* block, uint32_t size);     // 1 when freed, 0 for null
char* MemStrDupToSlot(int slot, const char* s);
void MemStrFree(char* s);
uint8_t MemSlotTag(int slot);
uint8_t MemPtrTag(const void* block);

// The slot table: nine working slots (0-3 hand the current object between
// routines, 6 holds the current undo record) and numbered slots beyond them.
constexpr int kMemSlotCount = 9;
constexpr int kMemNumberedSlots = 32;
constexpr int kMemSlotUndo = 6;
void* MemSlotGet(int slot);                 // nullptr for a slot out of range
void** MemSlotTableAddr();                  // the working slots, for host services
uint16_t MemSlotSet(int slot, void* value); // answers the low word of the far form
void MemSlotSetNumbered(void* value, int n);
void* MemSlotGetNumbered(int n);
// Saves and restores slots 0..count-1 (count at most kMemSlotCount).
struct MemSlotSave {
    void* slot[kMemSlotCount];
    int count;
};
void MemSlotsSave(MemSlotSave* save, int count);
void MemSlotsRestore(const MemSlotSave* save);

FARADDR MakeFarPtr(uint16_t segment, uint16_t offset);

// Wrappers over the kernel's global memory: moveable blocks, locked for life.
void* GlobalAllocLocked(uint32_t bytes);
int GlobalFreeLocked(void* p);        // 0, or 1 when p is not a global block
void* GlobalAllocFlags(uint32_t bytes, uint16_t flags);
int GlobalFreePtr(void* p);
uint32_t MemFreeSpace();

// Reserve and low memory. A shortage first gives up the reserve (when armed
// and not spent); failing that, every registered callback runs once and the
// allocation is tried once more.
void MemReserveArm(int flag);
int MemReserveSpent();
int MemReserveTake(uint32_t size);
using MemNotifyProc = void (*)(uint16_t reason);
int32_t MemNotifyRegister(MemNotifyProc callback);   // id, -1 on failure
ErrCode MemNotifyRemove(int32_t id);                 // 0, or 1 for an unknown id
void MemNotifyAll();

// Doubly linked lists of nodes whose first two fields are native pointers to
// the next and the previous node. The caller keeps the head cell and a record
// whose first field is the tail.
int MemListInsert(void* node, int position, void** head, void** tailRecord);
int MemListUnlink(void* node, void** head, void** tailRecord);

// Copies count bytes forwards (areas must not overlap); answers dest.
void* HugeMemMove(void* dest, const void* source, uint32_t count);
// The same on far addresses of tiled blocks: pieces end where a segment ends,
// and an offset that wraps moves its selector on by the huge increment.
constexpr uint16_t kHugeSelectorIncrement = 8;
FARADDR HugeMemMoveFar(FARADDR dest, FARADDR source, uint32_t count);

// Stack-depth check before a recursive step: 1 when fewer than 1,800 bytes of
// stack remain above the floor. MemStackFloorInit takes the floor from the
// running thread (start-up calls it; it is also done on first use).
void MemStackFloorInit();
int StackBelowFloor1800();

// Test control: limits the bytes all pool segments may hold together (0 = no
// limit), so that tests can bring about a shortage.
void MemTestSetLimit(uint32_t bytes);
