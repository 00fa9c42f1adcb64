// The linked-file cell cache. Formulas may refer to cells of files that are
// not open, through link ids of the link table. For each such link the
// program keeps a private copy of just the cells that formulas need: per
// sheet of the linked file (numbered from 0 within that file) the box of
// cells asked for, the box already loaded and the cells themselves, filled
// by reading the requested boxes from the file. Opening the linked file
// makes its cells come from the store again; closing it falls back here.
//
// The cache owns the cell words stored into it (their typed data lives in
// the cell heap and is freed with the cache).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/access.h"
#include "core/files/openfiles.h"
#include "base/addr.h"
#include "base/cellref.h"

struct LinkCacheEntry;

// Link flags kept in the link table's entry that the cache sets and clears.
constexpr uint16_t kLinkLoadCells = 0x0002;
constexpr uint16_t kLinkLoadNames = 0x0004;
constexpr uint16_t kLinkLoadNamesGrown = 0x0008;
constexpr uint16_t kLinkFlagsRange = 0x0020;
constexpr uint16_t kLinkFlagsFirstUse = 0x0024;
constexpr uint16_t kLinkFlagsRangeForm = 0x0044;
constexpr uint16_t kLinkLoadDone = 0x000E;
constexpr uint16_t kLinkLoadDoneNames = 0x004E;


// What the cache needs of the worksheet reader; each may be null.
struct LinkCacheReader {
    // Identifies the open linked file (first record); 0 or an error.
    ErrCode (*identify)(FileHandle* h) = nullptr;
    // Reads the file's range names (reader's name-loading mode).
    ErrCode (*readNames)(FileHandle* h, FileId link) = nullptr;
    // Reads the cells of one box of one sheet; each cell goes through
    // LinkCellEnter into `entry`.
    ErrCode (*readBox)(FileHandle* h, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) = nullptr;
};
void LinkCacheSetReader(const LinkCacheReader& reader);

LinkCacheEntry* LinkCacheGet(FileId link, bool create, ErrCode* error = nullptr);
ErrCode LinkCacheAddRange(uint16_t flags, CellAddr start, CellAddr end, LinkCacheEntry* entry);
ErrCode LinkCacheNoteRange(FileId link, CellAddr start, CellAddr end);
ErrCode LinkCacheNoteAll(FileId link);
ErrCode LinkCacheMake(FileId link, CellAddr start, CellAddr end, LinkCacheEntry** out);
ErrCode LinkCacheLoad(LinkCacheEntry* entry);
ErrCode LinkNamesLoad(FileId link);

CellRef LinkCellRefAt(const LinkCacheEntry* entry, CellAddr a);
// Stores a cell (the cache takes over its data); 9218 when memory fails.
ErrCode LinkCellEnter(CellAddr a, LinkCacheEntry* entry, CellRef ref);
LinkCacheEntry* LinkCacheLastUsed();

int LinkSheetRange(FileId link, int* lastSheet);
const char* LinkSheetName(uint8_t sheet, FileId link);
int LinkSheetByName(const char* name, FileId link);
ErrCode LinkSheetNameSet(LinkCacheEntry* entry, uint8_t sheet, const char* name);

void LinkCacheRelease(FileId link, bool full);
void LinkCacheFree(LinkCacheEntry* entry);
void LinkCacheFreeAll();
// Drops every entry without freeing its cells: for shutdown, after the heap
// the cells lived in has gone with the pools.
void LinkCacheForget();

bool LinkIdValid(FileId link);
// Converts a range of a link's own sheet numbering into the program-wide
// numbering; 0 when it lies beyond the link's sheets.
int LinkRangeRebase(CellAddr* start, CellAddr* end, FileId link);

// Reading a cell of a linked file: the store when the file is open, else
// the cache (empty when the cell was never loaded).
CellRef LinkCellRead(FileId link, CellAddr a);

// Every stored cell of a range of a linked file (corners in order, in the
// link's own numbering), sheet by sheet, column by column, row by row: the
// store's cells while the file is open, else the cached ones. The range is
// resolved once, and only stored cells are visited. fn answers 0 to go on;
// the walk answers 0 or fn's first other answer.
int LinkForEachStored(FileId link, CellAddr start, CellAddr end, int (*fn)(void* ctx, CellAddr a, CellRef ref),
                      void* ctx);

// The first cell the cached copy holds at or after `from` in the order of
// the range start..end (corners in order): sheet by sheet, column by column,
// row by row. kAddrNone when there is none.
CellAddr LinkCellNextStored(const LinkCacheEntry* entry, CellAddr from, CellAddr start, CellAddr end);

// Entry fields for the callers and tests.
FileId LinkCacheLinkId(const LinkCacheEntry* entry);
void LinkCacheBox(const LinkCacheEntry* entry, CellAddr* start, CellAddr* end);
void LinkCacheSheetBoxes(const LinkCacheEntry* entry, uint8_t sheet, CellAddr* requestedStart,
                         CellAddr* requestedEnd, CellAddr* loadedStart, CellAddr* loadedEnd);
int LinkCacheHighestSheet(const LinkCacheEntry* entry);
ErrCode LinkCacheResult(const LinkCacheEntry* entry);
int LinkCacheEntryCount();
