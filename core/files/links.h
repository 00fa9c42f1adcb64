// The link table: every file that formulas name, open or not. A reference
// to another file carries a FileId: an open file's number (0 and up) or a
// link id, 0x8000 plus the slot index of an entry here (negative as a
// 16-bit FileId). An entry remembers the path, which open file has it, its
// sheet count, its date, time and size on disk and whether it could be read.
//
// Entry (pooled block, owner tag 54, kept as bytes): +0 u16 open file (-1
// when not open), +2 u16 sheet count, +4 u16 flags, +6 u16 status, +8 3 x
// u16 date (year since 1900, month, day), +14 3 x u16 time, +20 u32 size,
// +24 path text and its zero.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "core/files/filename.h"

constexpr uint8_t kTagLink = 54;
constexpr uint16_t kLinkIdBase = 0x8000;
constexpr FileId kLinkKeepValues = -3;

// Entry flags.
constexpr uint16_t kLinkRefresh = 0x0001;
constexpr uint16_t kLinkChanged = 0x0010;
constexpr uint16_t kLinkCheck = 0x0020;


inline bool LinkIdIsLink(FileId id) { return id < 0 && id != -1 && id != -2 && id != -3; }
inline FileId LinkIdOf(uint16_t index) { return static_cast<FileId>(kLinkIdBase + index); }
inline uint16_t LinkIndexOf(FileId id) { return static_cast<uint16_t>(static_cast<uint16_t>(id) - kLinkIdBase); }

// What the table needs of the other layers; each may be null.
struct LinkHooks {
    // Marks (byte per slot) every link id a formula of the cell store uses.
    void (*markUsed)(uint8_t* marks, uint16_t slots) = nullptr;
    // Rewrites formulas whose references name an unmarked link.
    void (*rewriteUnused)(const uint8_t* marks, uint16_t slots) = nullptr;
    // The reference layer: told before an entry changes its open file, then
    // the new state (0 open, 1 not open, 2 other); told an entry changed; a
    // link id to refresh.
    void (*refBefore)(FileId id) = nullptr;
    void (*refState)(FileId id, int state) = nullptr;
    void (*refChanged)(FileId id) = nullptr;
    void (*refRefresh)(FileId id) = nullptr;
    // The charts: whether the link went dead.
    void (*chartLink)(FileId id, bool dead) = nullptr;
    // The views of all open files are redrawn.
    void (*redrawViews)() = nullptr;
    // Identifies a worksheet from the first bytes of its file: version word
    // and, for the versions that have it, the sheet count. False when the
    // bytes are not a worksheet.
    bool (*identify)(const uint8_t* bytes, uint32_t size, uint16_t* version, uint16_t* sheets) = nullptr;
};
void LinkSetHooks(const LinkHooks& hooks);

// Start-up: registers the undo replays (types 55, 56, 57, 76).
void LinkTableInit();

ErrCode LinkFindOrAdd(FileId* id, const FileSpec* spec);
ErrCode LinkEntrySpec(uint16_t index, const char* defaultExt, const char* defaultDir, FileSpec* out);
ErrCode LinkFindOpen(uint16_t index, FileId* number, FileSpec* spec);
FileId LinkResolveId(FileId id);
bool LinkIdIsOpen(FileId id);
int LinkFirstSheet(FileId id);
int LinkLastSheet(FileId id);
int LinkSheetSpan(FileId id);
int LinkPathText(uint16_t index, char* buffer, uint16_t size);
using LinkIdFn = int (*)(FileId id, void* context);
int LinkForEach(LinkIdFn routine, void* context, FileId openNumber);
void LinkForEachAll();
void LinkSetFlags(uint16_t index, uint16_t bits);
void LinkClearFlags(uint16_t index, uint16_t bits);
uint16_t LinkStatus(uint16_t index);
ErrCode LinkCheck(uint16_t index);
ErrCode LinkRefreshEntry(uint16_t index);
ErrCode LinkSetOpen(uint16_t index, FileId number, int mode, bool notify);
ErrCode LinkDetachFile(FileId n);
ErrCode LinkRematchFile(FileId n, uint16_t flags);
ErrCode LinkRefreshFile(FileId n);
ErrCode LinkUpdateOpenState();
ErrCode LinkRefreshAll();
ErrCode LinkFree(uint16_t index, bool undoable);
ErrCode LinkTableClear();
ErrCode LinkCollectUnused(int* slot, bool rewrite);
ErrCode LinkReadHeader(uint16_t index);
void LinkStamp(uint16_t index);

// Entry fields (0 / -1 for a free or unknown slot).
uint16_t LinkSlotCount();
bool LinkSlotUsed(uint16_t index);
FileId LinkEntryOpenFile(uint16_t index);
uint16_t LinkEntrySheetCount(uint16_t index);
uint16_t LinkEntryFlags(uint16_t index);
ErrCode LinkEntryStatus(uint16_t index);
uint32_t LinkEntrySize(uint16_t index);
void LinkEntryDate(uint16_t index, uint16_t date[3], uint16_t time[3]);

// Start of a session and tests: frees everything without undo.
void LinkTableReset();
