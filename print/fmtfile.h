// Byte input and output of format files: companion files (".FMT", ".FMC",
// ".FC3") and the module's font and page-layout libraries are read and
// written a byte, a word or a block at a time through one transfer buffer
// of 1,024 bytes. Where the bytes come from or go to is hidden here: a file
// on disk, the "FC3 Property" value inside a worksheet's container, a
// memory image of the file the worksheet layer already holds, or the
// shared memory stream (copy and paste of drawn objects).
//
// One format file is open at a time; the record readers and writers of the
// worksheet files call these between FmtFileOpen and FmtFileClose.
#pragma once

#include <cstdint>

// ---- open modes ----
constexpr int kFmtOpenCreate = 0;   // create (or truncate) for writing
constexpr int kFmtOpenWrite = 1;    // an existing file, for writing
constexpr int kFmtOpenRead = 64;    // an existing file, for reading

// Where the bytes of the next open go. Set by the worksheet files before
// FmtFileOpen, which takes it (failing or not): the open after goes to a
// file unless chosen again.
enum class FmtFileSink : uint8_t {
    kFile,        // the path given to FmtFileOpen
    kContainer,   // the open container value, from offset 0 on
    kMemoryImage, // the active memory image (of the file being loaded)
    kStream,      // the shared memory stream (journal memory), both ways
};
// The container value must be open (its bytes are read and written from
// offset 0 on), or a memory image active (the current file handle then
// reads and writes it), before FmtFileOpen; the shared stream is the
// journal memory, read from its start.
void FmtFileUse(FmtFileSink sink);
FmtFileSink FmtFileSinkInUse();
// The shared stream's state: 1 once the stream is chosen, 255 after a
// read came short or a write failed; it stays until the stream is chosen
// again, so the caller sees it after the close.
int FmtFileStreamState();

// 0, or 1 when the open failed (the file layer's error is kept). A path
// whose Windows-set form with its terminator would not fit 157 bytes is
// refused, never cut. An open while another is open closes that one.
int FmtFileOpen(const char* path, int mode);
// Flushes when writing, closes the file unless a container, memory image
// or stream was in use, and answers the write-error flag (1 when any write
// since the open came short or the file's close failed, else 0).
int FmtFileClose();
void FmtFileRewind();
int FmtFileFlush();
int FmtFileRefill();
bool FmtFileIsOpen();
bool FmtFileWriting();
// The file layer's error of the last failure since the open (a layer
// error for FileErrorToMessage), 0 when none.
int FmtFileLastError();

// ---- reading ----
int FmtFileReadByte();               // 0..255, or -1 at the end or on error
int FmtFileReadWord();               // low byte first; -1 when either is -1
int FmtFileRead(void* buffer, int n);  // the count read
void FmtFileSkip(int n);

// ---- writing ----
int FmtFileWriteByte(int byte);      // answers the byte
void FmtFileWriteWord(int word);
void FmtFileWrite(const void* bytes, int n);
// The text with its terminator.
void FmtFileWriteText(const char* text);

// ---- system primitives (each answers -1 and keeps the error on failure) ----
// Over the program's file layer: names without a folder are in the
// default folder; access 0 reads (sharing), 1 and 2 write an existing file
// exclusively; a create replaces what is there.
int FmtDosCreate(const char* path, int attributes);
int FmtDosOpen(const char* path, int access);
int FmtDosClose(int handle);
int FmtDosRead(int handle, void* buffer, int n);
int FmtDosWrite(int handle, const void* buffer, int n);
long FmtDosSeek(int handle, int method, long offset);

// A record callback of the worksheet files that always answers 0.
int FmtAnswerZero(int length, int type);
bool FmtFileExists(const char* path);

// ---- pointer codes of the writer ----
// 239 slots for codes 16..254; the 32-bit values -8..-1 are codes 1..8.
struct FmtCodeTable {
    const void* slots[239] = {};
    bool used[239] = {};
    uint8_t limit = 0;      // the highest slot in use: a find scans limit + 1 slots
    uint8_t flags = 0;      // bit 0: overflow
};
constexpr uint8_t kFmtCodeOverflow = 0x01;
// The first free slot from code 16 on; 255 when the table is missing,
// marked overflowing, or full (the overflow bit is then set). A value is
// taken out by clearing its used flag, then FmtCodeTableCheck.
int FmtCodeAdd(const void* value, FmtCodeTable* table);
// 0 for null, 1..8 for the reserved values, 16..254 when held, else 255.
int FmtCodeFind(const void* value, const FmtCodeTable* table);
int FmtCodeFindValue(uint32_t value, const FmtCodeTable* table);
// Sets the limit to the highest slot in use and the overflow bit when no
// slot is free.
void FmtCodeTableCheck(FmtCodeTable* table);

// ---- names ----
// The worksheet of a companion name (".FMT"/".FMC" → ".CW1", ".FC3" →
// ".CW3"): 1 when it exists but cannot be written, else 0; with checkOpen
// and the worksheet being the current open file, 0.
int FmtWorksheetReadOnly(const char* companion, bool checkOpen);
// 9289 when FmtWorksheetReadOnly answers 1, else 0.
int FmtCompanionCheck(const char* companion, bool checkOpen);
// Adds the extension when the name has none (out has size bytes); a name
// that would not fit gives "".
void FmtFileAddExtension(const char* name, const char* extension, char* out, int size);
// The extension of a name with its dot ("" when none).
const char* FmtFileExtension(const char* name);
// Replaces the extension of name, or appends one; false when it would not fit.
bool FmtFileSetExtension(char* name, int size, const char* extension);
// The file name part of a path.
const char* FmtPathFileName(const char* path);
