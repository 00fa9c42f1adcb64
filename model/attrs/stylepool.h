// The style pool of a file: each distinct 14-byte StyleRecord (font,
// colours, alignment, borders, currency) is kept once and cells refer to it
// by index (page << 8 | slot) in their attribute word. Slots 1..16 of every
// page are reserved (indexes 1..16 name the file's named styles).
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr int kStyleRecordSize = 14;
constexpr int kStylePages = 16;
constexpr int kStyleSlots = 256;
constexpr int kStyleReserved = 16;
constexpr uint16_t kUndoStylePoolRemoved = 89;
constexpr uint16_t kUndoStyleRecord = 90;

struct StyleRecord {
    uint8_t b[kStyleRecordSize];
};

struct StylePool {
    uint8_t pageCount = kStylePages;
    uint8_t reserved = kStyleReserved;
    uint16_t slotsPerPage = kStyleSlots;
    uint16_t recordSize = kStyleRecordSize;
    // A page: 256 hash bytes (0 free; bits 0-6 the hash, bit 7 the in-use
    // mark), then 256 records.
    uint8_t* pages[kStylePages] = {};
};

uint8_t StyleRecordHash(const uint8_t* record);

StylePool* StylePoolNew();
void StylePoolFree(StylePool* pool);
// Address of a record (null when its page is not allocated).
uint8_t* StyleRecordPtr(StylePool* pool, uint16_t index);
bool StylePoolFind(StylePool* pool, const uint8_t* record, uint16_t* index);
ErrCode StylePoolAdd(StylePool* pool, const uint8_t* record, uint16_t* index);
ErrCode StyleRecordStore(StylePool* pool, uint16_t index, const uint8_t* record);
void StylePoolMarkUsed(StylePool* pool, uint16_t index);
bool StylePoolIsMarked(StylePool* pool, uint16_t index);
void StylePoolClearMarks(StylePool* pool);
bool StyleSlotInUse(StylePool* pool, uint16_t index);

// Pools of open files (a file without one gets one on first use).
StylePool* FileStylePool(int file);
StylePool* SheetStylePool(int sheet);
ErrCode StylePoolAttach(int file);
ErrCode StylePoolRemove(int file);
// Forgets every file's pool (tests, shut-down).
void StylePoolsReset();
// Registers the undo replays of this file (start-up of the model).
void StylePoolUndoRegister();
