// Opening files, holds and seals. Before the worksheet reader reads a file,
// FileOpenPrepare resolves the name, refuses a file already open, holds the
// file (a second handle with sharing deny-write, so other programs cannot
// change it while it is open), opens it for reading, identifies it and
// checks that its sheets fit the shared numbering of 256.
//
// Every per-file value lives in the file's open-file record: the hold
// (held word and hold handle), the seal and reservation (locked and
// reserved words, the 16-byte lock password), the file's own password flag
// and key, the save-allowed and kept-on-disk words and the file's date,
// time and size when opened. Only the state of an open in progress is
// kept here.
//
// The lock password is kept as its text, zero-padded to 16 bytes: the
// worksheet file stores it in that form and re-creates the lock from it.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/access.h"
#include "core/files/openfiles.h"
#include "core/files/filename.h"


constexpr uint16_t kUndoSeal = 10;
constexpr uint16_t kUndoHold = 45;
constexpr uint16_t kEventReserve = 744;
constexpr uint16_t kEventSeal = 745;
constexpr uint16_t kEventOpenRequest = 672;

constexpr int kFilePasswordBytes = 16;

// What a worksheet's first record says (filled by the identification).
struct WsHeader {
    uint8_t firstSheet = 0;
    uint8_t lastSheet = 0;
    uint16_t flags = 0;       // bit 1 sealed, bit 2 reserved
    uint32_t startCell = 0;
    uint32_t endCell = 0;
};
constexpr uint16_t kWsHeaderSealed = 0x0002;
constexpr uint16_t kWsHeaderReserved = 0x0004;

struct FileOpenHooks {
    // Reads the first record of the open current file handle: 0, 9381 (a
    // password is needed) or the message of a file that does not identify.
    ErrCode (*identify)(FileHandle* h, WsHeader* header) = nullptr;
    void (*recalcPending)() = nullptr;
    bool (*dataExchangeActive)() = nullptr;
    void (*loadForeignAddin)() = nullptr;
    bool (*autoSaveOn)() = nullptr;
    void (*clearDrawSelection)() = nullptr;
    bool (*macroRunning)() = nullptr;
    void (*showClassicPanel)() = nullptr;
    void (*startupView)() = nullptr;
    // "DD.MM.YYYY"-style date text of the open-files list.
    void (*dateText)(uint16_t year, uint16_t month, uint16_t day, char* buffer, int size) = nullptr;
    // Whether any sheet of the file holds data.
    bool (*fileHasData)(FileId n) = nullptr;
};
void FileSetOpenHooks(const FileOpenHooks& hooks);
const FileOpenHooks& FileGetOpenHooks();

// Start-up: registers the undo replays of seals (10) and holds (45).
void FileHoldsInit();
// Releases the hold of every open file and forgets the open state
// (session start and tests).
void FileHoldsReset();

// The working file: mode 1 opens in its place.
void FileSetWorking(FileId n);
FileId FileWorking();
// Program-wide name options (their meaning belongs to the reader).
void FileSetOpenOptions(bool checkWithCw4, uint16_t translatorExt);

ErrCode FileOpenPrepare(int mode, const char* name);
ErrCode FileOpenStartup(const char* name);
ErrCode FileOpenByName(const char* name);
// The start-up file: the command-line file (or null), option bit 4. The
// file is opened by `open` when given (the program's open of a named file,
// which reads it into its window), else only prepared for the reader.
using FileOpenByNameFn = ErrCode (*)(const char* name);
ErrCode FileOpenAtStart(const char* commandLineFile, uint16_t startupOptions, FileOpenByNameFn open = nullptr);
// After a successful prepare: the header values of the new record
// (FileOpenNewRecord) from the prepared open: the file's path, the hold
// taken for the open (the current file handle, which the reader's close
// leaves open), the file's date, time and size when opened. The path
// points at storage of this module, valid until the next call.
void FileOpenFillTemplate(FileTemplate* t);
// For a record made without a template (FileListAppend): the hold taken
// for the open becomes file n's, with the file's date, time and size, and
// a password state that no new record took. A record that has that hold
// already is left as it is.
void FileOpenTakeHold(FileId n);
// Header of the last prepared file.
const WsHeader& FileOpenHeader();
uint16_t FileOpenSheetCount();
// Restores the state saved by the last failed prepare (for the reader).
void FileOpenRestoreState();
// Keeps the file-open state (with the program-wide open spec) for its
// lifetime and puts it back at its end: a walk whose routines prepare opens
// of their own leaves the open in progress around it as it found it.
class FileOpenStateKeeper {
public:
    FileOpenStateKeeper();
    ~FileOpenStateKeeper();
    FileOpenStateKeeper(const FileOpenStateKeeper&) = delete;
    FileOpenStateKeeper& operator=(const FileOpenStateKeeper&) = delete;

private:
    void* saved_;
};

int FileIsPasswordProtected(const FileSpec* spec, int kind);
int FileIsReservedByOther(const FileSpec* spec, int kind);
FileId FileIsOpenBySpec(const FileSpec* spec);

// Takes or releases the hold (held word: FileGetHoldFlag; handle:
// FileGetHoldHandle). A hold on a file that was on disk already sets the
// kept-on-disk word, so that the file is never deleted as empty later.
ErrCode FileSetHold(FileId n, bool on, bool create);
// The hold's part of the record's tear-down: closes the hold (unless the
// file is being reopened in place through it) and deletes the file when
// it is empty on disk, was empty when it came and the kept-on-disk word is
// clear; to be called before the record leaves the list.
void FileHoldTearDown(FileId n);

ErrCode FileSetSeal(FileId n, const char* password, uint16_t value, bool reserve);
ErrCode FileSeal(FileId n, const char* password, uint16_t value);
ErrCode FileReserve(FileId n, const char* password, uint16_t value);
// The values of the locked and reserved words (FileIsLocked and
// FileIsLockedOrReserved answer whether they are set).
uint16_t FileLockedWord(FileId n);
uint16_t FileReservedWord(FileId n);
// The save-allowed word (FileGetWord10); 9361 while the file is sealed or
// reserved.
ErrCode FileSetSaveAllowed(FileId n, uint16_t value);
int FileCurrentIsLocked();
ErrCode FileCurrentLockMessage();
ErrCode FileSheetFileLocked(int sheet);
ErrCode FileSheetFileNotLocked(int sheet);

// The file's own password (flag and key), kept per file. A getter for a
// file that is not open answers false and clears the outputs.
ErrCode FileSetPassword(FileId n, bool flag, const uint8_t key[kFilePasswordBytes]);
bool FileGetPassword(FileId n, bool* flag, uint8_t key[kFilePasswordBytes]);
// The program-wide password state of the file being opened or created:
// FileOpenNewRecord gives it to the new record and clears it.
void FilePendingPasswordSet(bool flag, const uint8_t key[kFilePasswordBytes]);
void FilePendingPasswordGet(bool* flag, uint8_t key[kFilePasswordBytes]);
void FilePendingPasswordClear();

// The read bracket (host services 554 and 555); the save block is 10 bytes.
void FileReadRangeBegin(uint8_t save[10], FileId n);
void FileReadRangeEnd(const uint8_t save[10]);
struct FileReadState {
    uint8_t newSheets;
    uint8_t firstSheet;
    uint8_t lastSheet;
    uint32_t startCell;
    uint32_t endCell;
};
FileReadState* FileReadStateGet();

// The open-files list of the file dialogs: 50-byte entries.
constexpr uint16_t kFileListEntry = 50;
constexpr int kFileListRowWidth = 74;
struct BlkList;
ErrCode FileListForDialog(BlkList* list);
int FileListRow(BlkList* list, uint16_t index, char* buffer);
