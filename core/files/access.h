// The file access layer: every file input and output of the program goes
// through here. A FileHandle reaches a DOS file; the program-wide current
// file handle may instead read and write the current value of an open
// container, or a memory image while one is active.
//
// Routines answer 0 or a small layer error number (mostly DOS's own); the
// layer turns them into messages only at its edge (FileErrorToMessage).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/filename.h"

struct FileHandle {
    uint16_t handle = 0xFFFF;   // DOS handle; 0xFFFF when closed
    uint16_t flags = 0;         // kFileHeld, kFileLocked
};
constexpr uint16_t kFileNoHandle = 0xFFFF;
constexpr uint16_t kFileHeld = 0x0001;
constexpr uint16_t kFileLocked = 0x0002;
inline bool FileHandleIsClosed(const FileHandle& h) { return h.handle == kFileNoHandle; }

// Layer errors.
constexpr uint16_t kFileErrShortRead = 1;
constexpr uint16_t kFileErrBadName = 4;
constexpr uint16_t kFileErrWriteFault = 7;
constexpr uint16_t kFileErrReadFault = 8;
constexpr uint16_t kFileErrSeek = 9;
constexpr uint16_t kFileErrNotFound = 20;
constexpr uint16_t kFileErrNotDir = 21;
constexpr uint16_t kFileErrDiskFull = 27;
constexpr uint16_t kFileErrHandles = 29;
constexpr uint16_t kFileErrMemory = 30;
constexpr uint16_t kFileErrDrive = 31;
constexpr uint16_t kFileErrLock = 33;
constexpr uint16_t kFileErrDriveLetter = 34;
constexpr uint16_t kFileErrContainer = 35;
constexpr uint16_t kFileErrBreak = 36;
constexpr uint16_t kFileErrOther = 37;


uint16_t FileErrorFromDos(uint16_t dosError);
ErrCode FileErrorToMessage(uint16_t layerError);

// The program-wide current file handle (the worksheet reader's and writer's).
FileHandle* FileCurrentHandle();

// ---- Streams ----
uint16_t FileOpenRead(const FileSpec* spec, FileHandle* h, bool lock);
uint16_t FileOpenWrite(const FileSpec* spec, FileHandle* h, bool lock);
uint16_t FileOpenExisting(const FileSpec* spec, FileHandle* h, bool lock);
uint16_t FileOpenReplace(const FileSpec* spec, FileHandle* h, bool lock);
uint16_t FileOpenHeld(const FileSpec* spec, FileHandle* h, bool create);
uint16_t FileRead(FileHandle* h, void* buffer, uint32_t count, uint32_t* done);
uint16_t FileReadDirect(FileHandle* h, void* buffer, uint32_t count, uint32_t* done);
uint16_t FileReadLine(FileHandle* h, char* buffer, uint16_t size, uint16_t* length);
uint16_t FileWrite(FileHandle* h, const void* buffer, uint32_t count);
uint16_t FileSeek(FileHandle* h, int32_t offset, int origin);
uint16_t FileTell(FileHandle* h, uint32_t* position);
uint16_t FileClose(FileHandle* h);
uint16_t FileRelease(FileHandle* h);
uint16_t FileCloseForce(FileHandle* h);
void FileSetCloseSuppressed(bool suppressed);
uint16_t FileLock(FileHandle* h, const FileSpec* spec, bool lock);
// Cuts the file at the current position, stamps it now and commits it; 9388
// or the commit's message on failure.
ErrCode FileFinish(FileHandle* h);

// ---- Memory image ----
// A block owned by the data-exchange code; while active, the current file
// handle reads, writes, seeks and tells in it. A write past the capacity
// grows the capacity in steps of 1,024 bytes through the owner's routine.
struct FileImage {
    uint32_t position = 0;
    uint32_t capacity = 0;   // bytes allocated (for a read image: the data length)
    uint32_t end = 0;        // highest position written
    uint8_t* data = nullptr;
    // Reallocates to the new capacity; null when memory is short.
    uint8_t* (*grow)(uint8_t* data, uint32_t newCapacity) = nullptr;
};
void FileImageBegin(FileImage* image);
void FileImageEnd();
bool FileImageActive();
// Set while a save writes into the image (FileFinish does nothing then).
void FileImageSetSaving(bool saving);

// ---- File system ----
struct FileInfo {
    char name[24];
    uint32_t size;
    uint16_t year;     // since 1900
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;   // even
    uint8_t attributes;
};
uint16_t FileExists(const FileSpec* spec);
uint16_t FileGetInfo(const FileSpec* spec, FileInfo* info);
uint16_t FileDelete(const FileSpec* spec);
uint16_t FileRename(const FileSpec* oldSpec, const FileSpec* newSpec);
uint16_t FileTruePath(const FileSpec* spec, FileSpec* out);
int FileIsInUse(const FileSpec* spec, int kind);
int FileAnyOnDisk();
uint16_t FileSearchPath(const FileSpec* spec, FileSpec* out);
uint32_t FileDiskFree();
struct BlkList;
// kind 0 files (the read extension fills a missing extension), 1
// directories, other: the pattern as given.
uint16_t FileList(const FileSpec* pattern, BlkList* list, int kind);
uint16_t FileInitHandles();
// Resolves a name by kind: 0 as it is, 1 the read-extension defaults, 2-7
// the default extension texts 3358, 3348, 3352, 3340, 3338, 3351.
ErrCode FileResolveByKind(const FileSpec* spec, int kind, FileSpec* out);

// Automatic and temporary names, backups.
ErrCode FileMakeTemp(FileSpec* spec, FileHandle* h, int kind);
// The worksheet's backup; a ".CW1" or ".CW3" also has its companion
// (".FMT", ".FC3") backed up by FileCompanionBackup.
ErrCode FileMakeBackup(const FileSpec* spec, FileHandle* h);
// A format companion copied to the same name with extension ".FMB" in
// 1,024-byte blocks: 0, also when there is no companion to copy; the
// backup error when the copy cannot be made (a partial copy is deleted).
ErrCode FileCompanionBackup(const FileSpec* companion);

// ---- What the layer asks of the rest of the program ----
// Each may be null; then the built-in answer is used (no break, no key,
// no macro, a real sleep).
struct FileLayerHooks {
    bool (*userBreak)() = nullptr;          // the user-break test
    void (*discardKeys)() = nullptr;
    // The first pending key press (0 none); not removed.
    uint16_t (*peekKey)() = nullptr;
    bool (*macroRunning)() = nullptr;
    void (*sleepMs)(uint32_t ms) = nullptr;
    // The run time's operating-system mode word (bit 0 or 2: no region
    // locks, commits or cuts).
    uint16_t (*osMode)() = nullptr;
};
void FileSetLayerHooks(const FileLayerHooks& hooks);
const FileLayerHooks& FileGetLayerHooks();

// Internal: the stream under the current file handle, never a container
// value (the memory image while active, else the DOS file); the cut ends
// the stream at the current position.
uint16_t FileStreamRead(FileHandle* h, void* buffer, uint32_t count, uint32_t* done);
uint16_t FileStreamWrite(FileHandle* h, const void* buffer, uint32_t count);
uint16_t FileStreamCut(FileHandle* h);

// Internal: path text of a spec converted to the DOS character set.
uint16_t FileDosPath(const FileSpec* spec, char* out, uint16_t size);
